// What the preview and a save derive from one snapshot of the form.
#include "model/form_snapshot.h"

#include "model/form_values.h"
#include "model/windows_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace orvane;

namespace {

// These tests fill a form snapshot in memory and compare what is derived from it: the build steps,
// the names a save starts from and writes to, and the configuration record. Most start from one
// Nuitka form whose source path has spaces around it, so trimming is exercised along the way, and
// then change the fields they are about. The last test builds its own form, because there the
// relative paths and the folder they are joined to matter. Form and expected values share a loop
// body, so each table row gets a fresh form and cannot inherit a change from the row before.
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
        // The rows share the same assertion lines, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", " << c.sources.size()
                                        << " sources");
        FormSnapshot form = nuitka_form();
        form.cython_enabled = c.enabled;
        form.cython_sources = c.sources;
        EXPECT_EQ(has_cython_step(form.cython_enabled, form.cython_sources), c.step);

        // The rule is checked twice, by itself and through the plan, so that the two cannot drift
        // apart.
        const BuildPlan plan = form_steps(form, false, std::nullopt, nullptr);
        // This has to stop the test on a mismatch, because the lines below index into the plan.
        ASSERT_EQ(plan.size(), c.step ? 2u : 1u);
        if (c.step) {
            // The plan does not name a real setup script here: the argument after the interpreter
            // is still the placeholder.
            EXPECT_EQ(plan[0][1], CYTHON_SETUP_PLACEHOLDER);
        }
        // The main build comes last with or without a Cython step, so back() finds it in both
        // cases.
        EXPECT_EQ(plan.back()[2], L"nuitka");
    }
}

// The default name is "compile_", a name, "_", the builder and ".bat". The name is the trimmed
// output name, or the source's file name without its extension when that is empty: " My Tool "
// keeps its inner space, while an empty one with app.py gives "app".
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

// The batch file gets .bat whatever extension was chosen. The configuration name is appended to
// the full batch name, while the setup script replaces the extension: make.cmd gives make.bat,
// make.bat.builder.json and make_cython_setup.py.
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
    // Text without an equals sign cannot be parsed as a setting, so a reading that touches it must
    // throw.
    form.environment = L"NOT A SETTING";
    form.data_items = {{L"C:\\proj\\data", L"data", DataItemKind::directory}};
    // The padding and the upper-case extension show that the path is trimmed and that .SPEC still
    // counts as a spec file.
    form.source = L" C:\\proj\\app.SPEC ";

    // This reading leaves the environment and the data items empty instead of failing on the
    // unfinished line.
    const BuildConfig commands = form_config(form, FormReading::commands);
    EXPECT_TRUE(commands.environment_variables.empty());
    EXPECT_TRUE(commands.data_items.empty());
    EXPECT_EQ(commands.source_script, L"C:\\proj\\app.SPEC");
    EXPECT_EQ(commands.spec_file, L"C:\\proj\\app.SPEC");
    EXPECT_THROW(form_config(form), EnvironmentError);

    // The name loses its spaces but the value keeps its leading one: "B = two " becomes B with "
    // two".
    form.environment = L"A=1\nB = two ";
    const BuildConfig whole = form_config(form);
    EXPECT_EQ(whole.environment_variables, (OrderedTextMap{{L"A", L"1"}, {L"B", L" two"}}));
    ASSERT_EQ(whole.data_items.size(), 1u);
    EXPECT_EQ(whole.data_items[0], form.data_items[0].to_map());
}

// A step runs in the working folder, not where the checks looked: every path
// it is given is read from the snapshot's folder, by that folder's rules. The
// configuration keeps the fields as typed, and the builder's own texts (extra
// options, patterns, destinations) are passed on as they are.
TEST(FormSnapshot, StepsTakeEveryPathFromTheCurrentFolder) {
    struct Case {
        // The flag beside the folder selects Windows rules when true. With it false, "/W" is
        // joined with forward slashes and "sub/app.py" keeps its own.
        PathBase base;
        const wchar_t* prefix;  // the folder as a joined path begins
        const wchar_t* script;  // "sub/app.py" joined
        const wchar_t* data;    // "data/x.txt" joined
    } cases[] = {
        {{L"C:\\W", true}, L"C:\\W\\", L"C:\\W\\sub\\app.py", L"C:\\W\\data\\x.txt"},
        {{L"/W", false}, L"/W/", L"/W/sub/app.py", L"/W/data/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.folder.utf8_string());
        const auto in = [&](const wchar_t* name) { return c.prefix + wxString(name); };
        FormSnapshot form;
        form.builder = BuilderKind::Nuitka;
        form.interpreter = L"python3";
        form.python = L"python3";
        // A virtual environment is set, yet the steps below are still expected to start with the
        // form's python3, joined to the folder.
        form.venv = L" venv ";
        form.source = L" sub/app.py ";
        form.output_dir = L"dist";
        form.working_dir = L"work";
        form.icon = L"app.ico";
        form.extra_options = L"--include-data-dir=rel=rel";
        form.cython_enabled = true;
        form.cython_sources = {L"fast.pyx"};
        form.search_paths = {L"lib"};
        form.data_file_patterns = {L"data/*.txt=data/"};
        form.data_items = {{L"data/x.txt", L"assets", DataItemKind::file}};
        form.path_base = c.base;

        const BuildPlan nuitka = form_steps(form, false, std::nullopt, nullptr);
        ASSERT_EQ(nuitka.size(), 2u);
        // With Cython enabled, index 0 is the pre-build and index 1 the Nuitka command. This is a
        // reference into the plan, so the plan must outlive it.
        const CommandStep& step = nuitka[1];
        const auto has = [&](const wxString& argument) {
            return std::find(step.begin(), step.end(), argument) != step.end();
        };
        EXPECT_EQ(nuitka[0][0], in(L"python3"));
        EXPECT_EQ(step[0], in(L"python3"));
        EXPECT_EQ(step.back(), c.script);
        EXPECT_TRUE(has(L"--output-dir=" + in(L"dist")));
        EXPECT_TRUE(has(L"--windows-icon-from-ico=" + in(L"app.ico")));
        // The file's own name is added to the destination folder, so data/x.txt sent to "assets"
        // arrives as assets/x.txt. The expected source goes through windows_normpath under both
        // bases.
        EXPECT_TRUE(has(L"--include-data-files=" + windows_normpath(c.data) + L"=assets/x.txt"));
        EXPECT_TRUE(has(L"--include-data-files=data/*.txt=data/"));
        EXPECT_TRUE(has(L"--include-data-dir=rel=rel"));
        // The setup script is text rather than a step, so its source path needs the same joining
        // and is checked separately.
        EXPECT_EQ(form_cython_setup_text(form), cython_setup_text({in(L"fast.pyx")}));

        // The same form is reused with the other builder. Cython is still enabled, so back() skips
        // past the pre-build, and the step is copied because the plan is a temporary.
        form.builder = BuilderKind::PyInstaller;
        const CommandStep pyinstaller = form_steps(form, false, std::nullopt, nullptr).back();
        // Returns the argument that follows an option. A missing option, or one with nothing after
        // it, gives an empty string, so the comparison fails instead of reading past the end.
        const auto after = [&](const wxChar* option) {
            const auto at = std::find(pyinstaller.begin(), pyinstaller.end(), option);
            return at == pyinstaller.end() || at + 1 == pyinstaller.end() ? wxString() : *(at + 1);
        };
        EXPECT_EQ(after(L"--distpath"), in(L"dist"));
        EXPECT_EQ(after(L"--paths"), in(L"lib"));
        EXPECT_EQ(after(L"--icon"), in(L"app.ico"));
        // PyInstaller is given the destination folder without the file name, and the separator is
        // a semicolon under both bases.
        EXPECT_EQ(after(L"--add-data"), c.data + wxString(L";assets"));
        EXPECT_EQ(pyinstaller.back(), c.script);

        // What the configuration file keeps: the form as typed.
        const BuildConfig typed = form_config(form);
        // Only the outer spaces are gone: " sub/app.py " is stored as "sub/app.py", with no folder
        // joined to it.
        EXPECT_EQ(typed.source_script, L"sub/app.py");
        EXPECT_EQ(typed.output_directory, L"dist");
        EXPECT_EQ(typed.icon_path, L"app.ico");
        EXPECT_EQ(typed.virtual_environment, L"venv");
        EXPECT_EQ(typed.python_executable, L"python3");
        EXPECT_EQ(typed.working_directory, L"work");
        EXPECT_EQ(typed.cython_sources, form.cython_sources);
        EXPECT_EQ(typed.search_paths, form.search_paths);
        ASSERT_EQ(typed.data_items.size(), 1u);
        EXPECT_EQ(typed.data_items[0], form.data_items[0].to_map());

        // Full paths pass unchanged, and so does everything a second time.
        const FormSnapshot steps = with_absolute_paths(form);
        // form_steps joins paths itself, so a form that is already absolute must yield the same
        // plan: C:\W\sub\app.py must not get C:\W put in front again.
        EXPECT_EQ(form_steps(steps, false, std::nullopt, nullptr),
                  form_steps(form, false, std::nullopt, nullptr));
        EXPECT_EQ(with_absolute_paths(steps).source, steps.source);
        // The working folder is the exception: it stays "work" when the other paths are made
        // absolute.
        EXPECT_EQ(steps.working_dir, form.working_dir);
    }
}
