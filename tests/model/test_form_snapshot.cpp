// What the preview and a save derive from one snapshot of the form.
#include "model/form_snapshot.h"

#include "model/form_values.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvane;

namespace {

FormSnapshot nuitka_form() {
    FormSnapshot form;
    form.builder = BuilderKind::Nuitka;
    form.interpreter = L"C:\\Python\\python.exe";
    form.python = L"C:\\Python\\python.exe";
    form.source = L"  C:\\proj\\app.py  ";
    form.onefile = true;
    return form;
}

}  // namespace

// The Cython pre-build exists only with the box ticked and a source listed.
TEST(FormSnapshot, CythonStepRule) {
    struct Case {
        bool enabled;
        std::vector<wxString> sources;
        bool step;
    } cases[] = {
        {true, {L"fast.pyx"}, true},
        {true, {L"a.pyx", L"b.py"}, true},
        {true, {}, false},
        {false, {L"fast.pyx"}, false},
        {false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", " << c.sources.size()
                                        << " sources");
        FormSnapshot form = nuitka_form();
        form.cython_enabled = c.enabled;
        form.cython_sources = c.sources;
        EXPECT_EQ(has_cython_step(form.cython_enabled, form.cython_sources), c.step);

        const BuildPlan plan = form_steps(form, false, std::nullopt, nullptr);
        ASSERT_EQ(plan.size(), c.step ? 2u : 1u);
        if (c.step) {
            EXPECT_EQ(plan[0][1], CYTHON_SETUP_PLACEHOLDER);
        }
        EXPECT_EQ(plan.back()[2], L"nuitka");
    }
}

TEST(FormSnapshot, SaveStart) {
    struct Case {
        const wchar_t* source;
        const wchar_t* output_name;
        const wchar_t* builder;
        const wchar_t* folder;       // where the chooser starts
        const wchar_t* file_name;    // its default name
    } cases[] = {
        {L"C:\\proj\\app.py", L"", BuilderKind::Nuitka, L"C:\\proj", L"compile_app_nuitka.bat"},
        {L" C:\\proj\\app.py ", L" My Tool ", BuilderKind::PyInstaller, L"C:\\proj",
         L"compile_My Tool_pyinstaller.bat"},
        // A share's root keeps its closing separator.
        {L"\\\\server\\share\\tool.spec", L"", BuilderKind::PyInstaller, L"\\\\server\\share\\",
         L"compile_tool_pyinstaller.bat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString(c.source).utf8_string());
        FormSnapshot form = nuitka_form();
        form.source = c.source;
        form.output_name = c.output_name;
        form.builder = c.builder;
        const SaveStart start = save_start(form);
        EXPECT_EQ(start.folder, c.folder);
        EXPECT_EQ(start.file_name, c.file_name);
    }
}

TEST(FormSnapshot, SavePathsFollowTheChosenName) {
    const SavePaths paths = save_paths(L"C:\\out\\make.cmd");
    EXPECT_EQ(paths.batch, L"C:\\out\\make.bat");
    EXPECT_EQ(paths.config, L"C:\\out\\make.bat.builder.json");
    EXPECT_EQ(paths.setup, L"C:\\out\\make_cython_setup.py");
}

// The preview reads the form while a line of the environment box is still
// being typed: only the whole record parses it.
TEST(FormSnapshot, ConfigReadings) {
    FormSnapshot form = nuitka_form();
    form.environment = L"NOT A SETTING";
    form.data_items = {{L"C:\\proj\\data", L"data", DataItemKind::directory}};
    form.source = L" C:\\proj\\app.SPEC ";

    const BuildConfig commands = form_config(form, FormReading::commands);
    EXPECT_TRUE(commands.environment_variables.empty());
    EXPECT_TRUE(commands.data_items.empty());
    EXPECT_EQ(commands.source_script, L"C:\\proj\\app.SPEC");
    EXPECT_EQ(commands.spec_file, L"C:\\proj\\app.SPEC");
    EXPECT_THROW(form_config(form), EnvironmentError);

    form.environment = L"A=1\nB = two ";
    const BuildConfig whole = form_config(form);
    EXPECT_EQ(whole.environment_variables, (OrderedTextMap{{L"A", L"1"}, {L"B", L" two"}}));
    ASSERT_EQ(whole.data_items.size(), 1u);
    EXPECT_EQ(whole.data_items[0], form.data_items[0].to_map());
}
