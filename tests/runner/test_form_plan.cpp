// What the validation gate, a save and a run derive from one snapshot of the form.
#include "runner/form_plan.h"

#include "base/convert.h"
#include "model/build_files.h"
#include "model/command_text.h"
#include "model/file_system.h"
#include "model/form_values.h"
#include "runner/build_setup.h"
#include "runner/probes.h"
#include "text/command_line.h"
#include "text/unicode.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

using namespace orvane;
using orvane::test::TempDir;

namespace fs = std::filesystem;

namespace {

wxString str(const fs::path& path) { return from_fs_path(path); }

// The program's current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(before_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path before_;
};

// The file `path` names for a child that runs in `folder`.
fs::path seen_from(const wxString& folder, const wxString& path) {
    const fs::path named = fs_path(path);
    return named.is_absolute() ? named : fs_path(folder) / named;
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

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

// The files of a save agree with the plan on the Cython step: the setup
// script is written, and its name checked, only when the batch file runs it.
TEST(FormPlan, SaveFilesFollowTheCythonStep) {
    struct Case {
        bool enabled;
        std::vector<wxString> sources;
        bool step;
    } cases[] = {
        {true, {L"fast.pyx"}, true},
        {true, {}, false},
        {false, {L"fast.pyx"}, false},
    };
    const SavePaths paths = save_paths(L"C:\\out\\build.bat");
    SavePaths broken = paths;
    broken.setup = L"C:\\out\\x\nfake.py";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << ", " << c.sources.size()
                                        << " sources");
        FormSnapshot form;
        form.builder = BuilderKind::Nuitka;
        form.interpreter = L"C:\\Python\\python.exe";
        form.source = L"C:\\proj\\app.py";
        form.cython_enabled = c.enabled;
        form.cython_sources = c.sources;

        const std::vector<FileContent> files = save_files(form, paths, L"C:\\proj", nullptr);
        ASSERT_EQ(files.size(), c.step ? 3u : 2u);
        size_t next = 0;
        if (c.step) {
            EXPECT_EQ(files[next].path, paths.setup);
            EXPECT_NE(files[next].bytes.find("cythonize"), std::string::npos);
            ++next;
        }
        EXPECT_EQ(files[next].path, paths.batch);
        const std::string& batch = files[next].bytes;
        EXPECT_EQ(batch.find("build_ext") != std::string::npos, c.step) << batch;
        EXPECT_EQ(batch.find(paths.setup.utf8_string()) != std::string::npos, c.step) << batch;
        EXPECT_NE(batch.find("C:\\proj"), std::string::npos) << batch;
        EXPECT_EQ(files[next + 1].path, paths.config);
        // The record keeps the tick and the list whether or not they make a step.
        EXPECT_NE(files[next + 1].bytes.find(c.enabled ? "\"cython_enabled\": true"
                                                       : "\"cython_enabled\": false"),
                  std::string::npos);

        EXPECT_FALSE(save_name_problem(form, paths, L"C:\\proj"));
        EXPECT_EQ(save_name_problem(form, broken, L"C:\\proj").has_value(), c.step);
    }
}

TEST(FormPlan, SaveProblems) {
    FormSnapshot form;
    form.builder = BuilderKind::PyInstaller;
    form.interpreter = L"C:\\Python\\python.exe";
    form.source = L"C:\\proj\\app.py";
    EXPECT_FALSE(save_problem(form, L"C:\\proj"));

    // The environment is checked first, then the texts in their form order.
    form.output_name = L"app\r\necho";
    EXPECT_EQ(save_problem(form, L"C:\\proj"),
              L"Output file name cannot be written to a batch file: it holds a line break.");
    EXPECT_EQ(save_problem(form, L"C:\\pro\nj"),
              L"Working directory cannot be written to a batch file: it holds a line break.");
    form.environment = L"A=1\x1a";
    const std::optional<wxString> problem = save_problem(form, L"C:\\proj");
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->StartsWith(L"Environment line 1 cannot be written")) << *problem;
}

// Every field that reaches a line of the batch file is measured there: the
// line it lands in is named, before the chooser, as the user knows it.
TEST(FormPlan, SaveRefusesLinesLongerThanCmdReads) {
    const wxString long_text = wxString('A', 9000) + L"&echo.INJ>pwned.txt&rem";
    struct Case {
        const char* name;
        std::function<void(FormSnapshot&, wxString&)> put;  // the form, the working folder
        const char* field;
    };
    const Case cases[] = {
        {"output name", [&](FormSnapshot& f, wxString&) { f.output_name = L"x " + long_text + L" "; },
         "Build step 2"},
        {"package", [&](FormSnapshot& f, wxString&) { f.packages = {L"ok", long_text}; },
         "Build step 2"},
        {"data destination",
         [&](FormSnapshot& f, wxString&) { f.data_items = {{L"C:\\d.txt", long_text, L"file"}}; },
         "Build step 2"},
        {"environment value",
         [&](FormSnapshot& f, wxString&) { f.environment = L"A=1\n# long\nLONG=" + long_text; },
         "Environment line 3"},
        {"extra options", [&](FormSnapshot& f, wxString&) { f.extra_options = L"--x=" + long_text; },
         "Build step 2"},
        {"included modules",
         [&](FormSnapshot& f, wxString&) { f.included_modules = {L"a", long_text}; },
         "Build step 2"},
        {"package-data pattern",
         [&](FormSnapshot& f, wxString&) { f.package_data_patterns = {long_text}; }, "Build step 2"},
        {"data-file pattern",
         [&](FormSnapshot& f, wxString&) { f.data_file_patterns = {long_text}; }, "Build step 2"},
        {"working folder", [&](FormSnapshot&, wxString& w) { w = L"C:\\" + long_text; },
         "Working directory"},
        {"search path", [&](FormSnapshot& f, wxString&) { f.search_paths = {long_text}; },
         "Search paths"},
        {"interpreter", [&](FormSnapshot& f, wxString&) { f.interpreter = long_text; },
         "Build step 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormSnapshot form;
        form.builder = BuilderKind::Nuitka;
        form.interpreter = L"C:\\Python\\python.exe";
        form.source = L"C:\\proj\\app.py";
        form.cython_enabled = true;
        form.cython_sources = {L"C:\\proj\\fast.pyx"};
        wxString working_folder = L"C:\\proj";
        c.put(form, working_folder);
        const std::optional<wxString> problem = save_problem(form, working_folder);
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->StartsWith(wxString(c.field) +
                                        L" cannot be written to a batch file: its line would be "))
            << *problem;
        EXPECT_TRUE(problem->EndsWith(L" bytes long, more than the 8190 that cmd reads as one line."))
            << *problem;
    }
}

// The Cython step runs the setup script by the name the user chooses: before
// the chooser it is counted with the shortest name there can be, and with
// the chosen one after.
TEST(FormPlan, CythonStepIsMeasuredWithTheChosenName) {
    FormSnapshot form;
    form.builder = BuilderKind::PyInstaller;
    form.source = L"app.py";
    form.cython_enabled = true;
    form.cython_sources = {L"fast.pyx"};
    const SavePaths chosen = save_paths(L"C:\\" + wxString('n', 200) + L"\\build.bat");
    // The Cython step is "<interpreter> <setup script> build_ext --inplace".
    // A full interpreter path: a step takes it as written.
    const size_t rest = chosen.setup.length() + wxString(L"  build_ext --inplace").length();
    form.interpreter = L"C:\\" + wxString('p', BATCH_LINE_LIMIT - rest - 3);
    EXPECT_FALSE(save_problem(form, L"C:\\w"));
    EXPECT_FALSE(save_name_problem(form, chosen, L"C:\\w"));
    form.interpreter += L"p";
    EXPECT_FALSE(save_problem(form, L"C:\\w"));
    EXPECT_EQ(save_name_problem(form, chosen, L"C:\\w"),
              L"Build step 1 cannot be written to a batch file: its line would be 8191 bytes long, "
              L"more than the 8190 that cmd reads as one line.");
}

// A step Windows would not start whole is refused before the run: counted in
// UTF-16 code units as CreateProcessW counts them, the temporary setup
// script at the length of the path it will get.
TEST(FormPlan, RunRefusesCommandLinesLongerThanWindowsTakes) {
    TempDir dir;
    // A relative source in a deep folder: the setup script's full path makes
    // the Cython step the longest. (Windows takes a current folder of less
    // than MAX_PATH characters.)
    const fs::path deep = dir.path / std::string(90, 'd') / std::string(90, 'e');
    fs::create_directories(deep);
    struct InFolder {
        fs::path before = fs::current_path();
        explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
        ~InFolder() { fs::current_path(before); }
    } in_folder(deep);

    FormSnapshot form;
    form.builder = BuilderKind::PyInstaller;
    form.source = L"app.py";
    form.cython_enabled = true;
    form.cython_sources = {L"fast.pyx"};
    const wxString real = write_temp_setup_script(setup_script_folder(form), L"pass\n");
    // The step takes the interpreter's name made absolute from this folder.
    const auto cython_line = [&](const wxString& python) {
        return text::utf16_length(
            quote_args({absolute_path(python), real, L"build_ext", L"--inplace"}));
    };
    // U+1F600 is two code units on Windows.
    const wxString wide = wxString::FromUTF8("\xF0\x9F\x98\x80");
    form.interpreter = wide + wxString('p', text::WINDOWS_COMMAND_LINE_LIMIT -
                                                cython_line(wide));
    ASSERT_EQ(cython_line(form.interpreter), text::WINDOWS_COMMAND_LINE_LIMIT);
    EXPECT_EQ(run_problem(form), std::nullopt);
    form.interpreter += L"p";
    EXPECT_EQ(run_problem(form),
              L"Build step 1 cannot be run: its command line would be 32767 characters long, "
              L"more than the 32766 that Windows takes.");

    // Without the Cython step, the builder's step is the one named.
    form.cython_enabled = false;
    form.output_name = wxString('o', text::WINDOWS_COMMAND_LINE_LIMIT);
    const std::optional<wxString> problem = run_problem(form);
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->StartsWith(L"Build step 1 cannot be run: its command line would be "))
        << *problem;
    form.output_name = L"app";
    form.interpreter = L"python";
    EXPECT_EQ(run_problem(form), std::nullopt);
}

// The temporary setup script of a run goes beside the script as named.
TEST(FormPlan, SetupScriptFolder) {
    TempDir dir;
    FormSnapshot form;
    form.source = L" " + str(dir.path / "sub" / "app.py") + L" ";
    EXPECT_EQ(setup_script_folder(form), str(dir.path / "sub"));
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
    // The relative paths are read from where the checks read them.
    form.path_base = {L"/proj", false};

    const EnvironmentBlock inherited{{L"PATH", L"/bin"}, {L"MODE", L"slow"}};
    RunPlan plan = plan_run(form, wxString(L"/tmp/tmp_setup.py"), inherited, nullptr);
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0], (CommandStep{L"/proj/python-for-test", L"/tmp/tmp_setup.py",
                                          L"build_ext", L"--inplace"}));
    EXPECT_EQ(plan.steps[1][0], L"/proj/python-for-test");
    EXPECT_EQ(plan.steps[1].back(), L"/proj/app.py");
    // The run and a saved batch file share the rule.
    EXPECT_EQ(plan.working_folder, form_working_folder(form));
    EXPECT_EQ(plan.working_folder, L"/proj/work");
    const auto value = [&](const wxString& name) {
        for (const auto& [key, text] : plan.environment)
            if (key == name) return text;
        return wxString(L"<unset>");
    };
    EXPECT_EQ(value(L"PATH"), L"/bin");
    EXPECT_EQ(value(L"MODE"), L"fast");
    EXPECT_EQ(value(L"PYTHONPATH"), L"/proj/lib");

    // PyInstaller takes no search paths through the environment.
    form.builder = BuilderKind::PyInstaller;
    plan = plan_run(form, std::nullopt, inherited, nullptr);
    EXPECT_EQ(plan.steps[0][1], CYTHON_SETUP_PLACEHOLDER);
    EXPECT_EQ(value(L"PYTHONPATH"), L"<unset>");

    form.environment = L"broken";
    EXPECT_THROW(plan_run(form, std::nullopt, inherited, nullptr), EnvironmentError);
}

// The program runs in W. Whatever the source, the working folder and the
// interpreter's form, the checks, the run, the preview and the batch file
// agree: the step runs in the folder the rule gives, and from there its
// interpreter and its script are the files the checks found.
TEST(FormPlan, StepsFindTheFilesTheChecksFound) {
    TempDir root;
    const fs::path w = root.path / "W";
    for (const fs::path& folder : {w / "sub", w / "wd", w / "venv" / "bin", w / "py",
                                   root.path / "x", root.path / "abs", root.path / "absw",
                                   root.path / "py"})
        fs::create_directories(folder);
    for (const fs::path& file : {w / "app.py", w / "sub" / "app.py", root.path / "x" / "app.py",
                                 root.path / "abs" / "app.py", w / "venv" / "bin" / "python3",
                                 w / "py" / "python3", root.path / "py" / "python3"})
        std::ofstream(file) << "";
    const CurrentFolder here(w);

    struct Source {
        wxString typed;
        fs::path file;
        fs::path folder;  // the step's folder with an empty working-folder field
    };
    const Source sources[] = {
        {"app.py", w / "app.py", w},
        {"sub/app.py", w / "sub" / "app.py", w / "sub"},
        {"../x/app.py", root.path / "x" / "app.py", root.path / "x"},
        {str(root.path / "abs" / "app.py"), root.path / "abs" / "app.py", root.path / "abs"},
    };
    struct Working {
        wxString typed;
        fs::path folder;  // empty: the source's
    };
    const Working workings[] = {{"", {}}, {"wd", w / "wd"}, {str(root.path / "absw"), root.path / "absw"}};
    struct Interpreter {
        wxString venv;
        wxString python;
        fs::path file;
    };
    const Interpreter interpreters[] = {
        {"venv", "", w / "venv" / "bin" / "python3"},
        {"", "py/python3", w / "py" / "python3"},
        {"", str(root.path / "py" / "python3"), root.path / "py" / "python3"},
    };

    for (const Source& source : sources) {
        for (const Working& working : workings) {
            for (const Interpreter& interpreter : interpreters) {
                SCOPED_TRACE(source.typed.utf8_string() + " | " + working.typed.utf8_string() +
                             " | " + interpreter.venv.utf8_string() + interpreter.python.utf8_string());
                FormSnapshot form;
                form.builder = BuilderKind::Nuitka;
                form.venv = interpreter.venv;
                form.python = interpreter.python;
                form.interpreter = python_path(form.venv, form.python);
                form.source = source.typed;
                form.working_dir = working.typed;
                ASSERT_EQ(validate_form(form), std::nullopt);

                const RunPlan plan = plan_run(form, std::nullopt, {}, nullptr);
                const CommandStep& step = plan.steps.back();
                const fs::path folder = working.folder.empty() ? source.folder : working.folder;
                EXPECT_TRUE(same_file(fs_path(plan.working_folder), folder)) << plan.working_folder;
                EXPECT_TRUE(same_file(seen_from(plan.working_folder, step.back()), source.file))
                    << step.back();
                EXPECT_TRUE(same_file(seen_from(plan.working_folder, step[0]), interpreter.file))
                    << step[0];
                // The checks and the probes run what the steps run.
                EXPECT_EQ(validation_input(form).python_path, step[0]);
                // The preview shows the run's steps.
                EXPECT_EQ(form_steps(form, false, std::nullopt, nullptr), plan.steps);

                // The batch file enters the same folder and runs the same line.
                const SavePaths paths = save_paths(str(root.path / "build.bat"));
                const std::vector<FileContent> files =
                    save_files(form, paths, form_working_folder(form), nullptr);
                const std::string batch = files[0].bytes;
                EXPECT_NE(batch.find("\r\npushd " + quote_args({plan.working_folder}).utf8_string() +
                                     "\r\n"),
                          std::string::npos)
                    << batch;
                EXPECT_NE(batch.find("\r\n" + quote_args(step).utf8_string() + "\r\n"),
                          std::string::npos)
                    << batch;
            }
        }
    }
}
