// What a run and the validation gate derive from one snapshot of the form.
#include "runner/form_plan.h"

#include "build/file_system.h"
#include "build/form_values.h"
#include "runner/probes.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orvane;
using orvane::test::TempDir;

namespace fs = std::filesystem;

namespace {

wxString str(const fs::path& path) { return from_fs_path(path); }

}  // namespace

// The builder is filled in first: a detail that happens to hold a
// placeholder is the tool's own text and stays as it is.
TEST(FormPlan, BuilderMissingMessageKeepsTheDetail) {
    EXPECT_EQ(builder_missing_message(L"Nuitka", L"No module named 'nuitka'"),
              L"Nuitka is not available in the selected interpreter: No module named 'nuitka'");
    EXPECT_EQ(builder_missing_message(L"PyInstaller", L"odd {builder} and {detail}"),
              L"PyInstaller is not available in the selected interpreter: odd {builder} and {detail}");
}

TEST(FormPlan, ValidationInputTakesTheSnapshot) {
    FormSnapshot form;
    form.interpreter = L"/venv/bin/python";
    form.python = L"ignored, the interpreter is resolved";
    form.source = L"  app.py ";
    form.working_dir = L" work ";
    form.output_dir = L"\tdist ";
    form.builder = BuilderKind::PyInstaller;
    form.cython_sources = {L"a.pyx"};
    form.search_paths = {L"lib"};
    form.environment = L"A=1";

    ValidationInput input = validation_input(form);
    EXPECT_EQ(input.python_path, L"/venv/bin/python");
    EXPECT_EQ(input.source, L"app.py");
    EXPECT_EQ(input.working_dir, L"work");
    EXPECT_EQ(input.output_dir, L"dist");
    EXPECT_EQ(input.builder, BuilderKind::PyInstaller);
    EXPECT_EQ(input.cython_sources, form.cython_sources);
    EXPECT_EQ(input.search_paths, form.search_paths);
    EXPECT_FALSE(input.environment_error);

    form.environment = L"A=1\nnot a setting";
    input = validation_input(form);
    ASSERT_TRUE(input.environment_error);
    EXPECT_EQ(*input.environment_error, L"Environment line 2 must use KEY=VALUE.");
    // The gate reports it as its own failure.
    EXPECT_TRUE(validate_form(form));
}

// Without a working folder a run enters the source script's real folder;
// the batch file's rule (text only) is not the run's.
TEST(FormPlan, RunWorkingFolder) {
    TempDir dir;
    const fs::path real = dir.path / "real";
    fs::create_directories(real);
    std::ofstream(real / "app.py") << "print(1)\n";

    FormSnapshot form;
    form.working_dir = L"  " + str(dir.path / "chosen") + L" ";
    form.source = str(real / "app.py");
    EXPECT_EQ(run_working_folder(form), str(dir.path / "chosen"));

    form.working_dir = L"   ";
    EXPECT_EQ(run_working_folder(form), str(fs::weakly_canonical(real)));
    // A script that does not exist yet still names its folder.
    form.source = L" " + str(real / "later.py") + L" ";
    EXPECT_EQ(run_working_folder(form), str(fs::weakly_canonical(real)));
    EXPECT_EQ(setup_script_folder(form), str(real));

#ifndef _WIN32
    // Links are resolved: the steps run where the script really is.
    fs::create_directory_symlink(real, dir.path / "link");
    form.source = str(dir.path / "link" / "app.py");
    EXPECT_EQ(run_working_folder(form), str(fs::weakly_canonical(real)));
    // The temporary setup script goes beside the script as named.
    EXPECT_EQ(setup_script_folder(form), str(dir.path / "link"));
#endif
}

TEST(FormPlan, RunPlan) {
    FormSnapshot form;
    form.builder = BuilderKind::Nuitka;
    form.interpreter = L"python-for-test";
    form.source = L"app.py";
    form.working_dir = L"work";
    form.cython_enabled = true;
    form.cython_sources = {L"fast.pyx"};
    form.environment = L"# set for the build\nMODE=fast";
    form.search_paths = {L"lib"};

    const EnvironmentBlock inherited{{L"PATH", L"/bin"}, {L"MODE", L"slow"}};
    RunPlan plan = plan_run(form, wxString(L"tmp_setup.py"), inherited, nullptr);
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0], (CommandStep{L"python-for-test", L"tmp_setup.py", L"build_ext",
                                          L"--inplace"}));
    EXPECT_EQ(plan.steps[1][0], L"python-for-test");
    EXPECT_EQ(plan.steps[1].back(), L"app.py");
    EXPECT_EQ(plan.working_folder, L"work");
    const auto value = [&](const wxString& name) {
        for (const auto& [key, text] : plan.environment)
            if (key == name) return text;
        return wxString(L"<unset>");
    };
    EXPECT_EQ(value(L"PATH"), L"/bin");
    EXPECT_EQ(value(L"MODE"), L"fast");
    EXPECT_EQ(value(L"PYTHONPATH"), L"lib");

    // PyInstaller takes no search paths through the environment.
    form.builder = BuilderKind::PyInstaller;
    plan = plan_run(form, std::nullopt, inherited, nullptr);
    EXPECT_EQ(plan.steps[0][1], CYTHON_SETUP_PLACEHOLDER);
    EXPECT_EQ(value(L"PYTHONPATH"), L"<unset>");

    form.environment = L"broken";
    EXPECT_THROW(plan_run(form, std::nullopt, inherited, nullptr), EnvironmentError);
}
