// Runs saved batch files in a real cmd under Wine, with a MinGW-built
// stand-in for python.exe that records the argv its C runtime hands it.
// Skipped when Wine or the MinGW compiler is missing or Wine cannot start.
// Wine is the way a POSIX host runs cmd; on Windows there is nothing to emulate.
//
// Every run of the tests has a Wine prefix of its own in a fresh temporary
// folder, booted once with one server for all of them (scripts/wine-session.sh),
// and waits only for processes to end, never for a time.
//
// Code page: the file's "chcp 65001" makes Windows' cmd read the rest of it
// as UTF-8. Wine 8's cmd reads batch files in the OEM code page whatever
// chcp says, so the runs here use a Windows locale whose OEM code page is
// UTF-8 (Hindi, a Unicode-only locale), which is what chcp gives on Windows.
// The Unix side of that locale is C.UTF-8 under the Hindi name, so Wine maps
// file names as UTF-8.
#ifndef _WIN32
#include "model/build_files.h"

#include "model/batch_escape.h"
#include "model/build_config.h"
#include "model/command_text.h"
#include "model/commands.h"
#include "model/config_file.h"
#include "model/file_system.h"
#include "model/form_snapshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvane;

// Readable failure output for argument lists.
[[maybe_unused]] static void PrintTo(const wxString& text, std::ostream* out) {
    *out << '"' << text.utf8_string() << '"';
}

namespace {

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool have_program(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The Windows name Wine gives a host path: drive Z: is the host's root.
wxString windows_path(const fs::path& path) {
    const std::u8string bytes = path.u8string();
    wxString text = "Z:" + wxString::FromUTF8(std::string(bytes.begin(), bytes.end()));
    text.Replace("/", "\\");
    return text;
}

struct Recorded {
    wxString cwd;
    std::vector<wxString> args;
    std::map<wxString, wxString> env;  // "unset" variables are missing
};

std::vector<Recorded> read_record(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<Recorded> runs;
    std::string line;
    while (std::getline(in, line)) {
        const wxString text = wxString::FromUTF8(line);
        if (text == "run") {
            runs.emplace_back();
            continue;
        }
        if (runs.empty()) continue;
        const wxString kind = text.BeforeFirst('\t');
        const wxString rest = text.AfterFirst('\t');
        if (kind == "cwd") runs.back().cwd = rest;
        if (kind == "arg") runs.back().args.push_back(rest);
        if (kind == "env" && rest.find('=') != wxString::npos)
            runs.back().env[rest.BeforeFirst('=')] = rest.AfterFirst('=');
    }
    return runs;
}

struct CmdResult {
    int status = -1;
    std::string output;
};

class BatchUnderWine : public ::testing::Test {
protected:
    static inline fs::path suite_dir;
    static inline fs::path recorder;
    static inline std::string skip_reason;

    // A step of the shared script that boots the prefix, runs Wine for it and
    // ends it, in the environment of every Wine program here (the boot's too).
    static std::string wine_session(const std::string& arguments,
                                    const std::map<std::string, std::string>& env = {}) {
        std::string command = "cd " + shell_quote(suite_dir.string()) +
                              " && env -u LANGUAGE WINEDEBUG=-all DISPLAY= "
                              // no Mono or Gecko installer prompts while the prefix is made
                              "WINEDLLOVERRIDES=mscoree,mshtml= "
                              "LOCPATH=" + shell_quote((suite_dir / "locale").string()) +
                              " LC_ALL=hi_IN.UTF-8 WINEPREFIX=" + shell_quote(prefix().string());
        for (const auto& [name, value] : env) command += " " + name + "=" + shell_quote(value);
        return command + " " +
               shell_quote((fs::path(ORVANE_SCRIPTS_DIR) / "wine-session.sh").string()) + " " +
               arguments + " </dev/null 2>&1";
    }

    static fs::path prefix() { return suite_dir / "prefix"; }

    static CmdResult run_shell(const std::string& command) {
        CmdResult result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    static CmdResult wine(const std::string& arguments,
                          const std::map<std::string, std::string>& env = {}) {
        return run_shell(wine_session("exec timeout 120 wine " + arguments, env));
    }

    static void SetUpTestSuite() {
        if (!have_program("wine")) {
            skip_reason = "wine is not installed";
            return;
        }
        if (!have_program("x86_64-w64-mingw32-g++")) {
            skip_reason = "x86_64-w64-mingw32-g++ is not installed";
            return;
        }
        const fs::path utf8_locale = "/usr/lib/locale/C.utf8";
        if (!fs::is_directory(utf8_locale)) {
            skip_reason = "no C.UTF-8 locale at " + utf8_locale.string();
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "orvane-wine-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            skip_reason = "no temporary folder";
            return;
        }
        suite_dir = pattern;
        fs::create_directories(suite_dir / "locale");
        fs::create_directory_symlink(utf8_locale, suite_dir / "locale" / "hi_IN.UTF-8");
        recorder = suite_dir / "argv_recorder.exe";
        const fs::path source = fs::path(ORVANE_FIXTURES_DIR) / "wine" / "argv_recorder.cpp";
        const std::string compile = "x86_64-w64-mingw32-g++ -municode -static -O1 -o " +
                                    shell_quote(recorder.string()) + " " +
                                    shell_quote(source.string()) + " 2>&1";
        if (std::system(compile.c_str()) != 0 || !fs::exists(recorder)) {
            skip_reason = "the stand-in interpreter did not build";
            return;
        }
        // One booted prefix and one server for all the runs: a server that
        // ends with each run could be shutting down as the next one starts.
        const CmdResult booted = run_shell(wine_session("start " + shell_quote(prefix().string())));
        if (booted.status != 0) {
            skip_reason = "wine cannot start here: " + booted.output;
            return;
        }
        const CmdResult started = wine("cmd /c echo ready");
        if (started.output.find("ready") == std::string::npos) {
            skip_reason = "wine cannot start here: " + started.output;
            return;
        }
    }

    static void TearDownTestSuite() {
        if (suite_dir.empty()) return;
        // Ends this prefix's server and its programs: nothing outlives the tests.
        run_shell(wine_session("stop " + shell_quote(prefix().string())));
        std::error_code ec;
        fs::remove_all(suite_dir, ec);
    }

    fs::path case_dir;
    fs::path work;    // the working folder: a blank, "&", "%" and letters beyond ASCII
    fs::path source;  // the source script's folder, beyond ASCII too
    fs::path record;
    BuildConfig config;
    std::vector<DataItem> data_items;
    wxString python;
    wxString setup;
    BatchFileInput batch;

    void SetUp() override {
        if (!skip_reason.empty()) GTEST_SKIP() << skip_reason;
        std::random_device random;
        case_dir = suite_dir / ("case" + std::to_string(random()));
        work = case_dir / fs::path(u8"R&D app 100% caf\u00E9 \u00FC \u65E5\u672C");
        source = case_dir / fs::path(u8"src \u00E9 \u00FC \u65E5");
        fs::create_directories(source);
        fs::create_directories(work / "venv" / "Scripts");
        fs::create_directories(work / "lib");
        fs::copy_file(recorder, work / "venv" / "Scripts" / "python.exe");
        std::ofstream(source / fs::path(u8"m\u00E4in.py")) << "print('hi')\n";
        record = case_dir / "record.txt";

        python = windows_path(work / "venv" / "Scripts" / "python.exe");
        setup = windows_path(work / "compile_app_nuitka_cython_setup.py");
        config.builder = "Nuitka";
        config.source_script = windows_path(source / fs::path(u8"m\u00E4in.py"));
        config.output_directory = windows_path(work / "out R&D");
        config.output_name = "app%1";
        config.cython_enabled = true;
        config.cython_sources = {windows_path(work / "mod.pyx")};
        config.extra_options = "--title=\"R&D <app>\" --x=a^b|c<d>e %PATH% \"100%\"";
        config.search_paths = {windows_path(work / "lib"), "Z:\\other 100%"};
        data_items = {DataItem{windows_path(work / "data & more.txt"), "assets", "file"}};

        batch.title = "Orvane <R&D> 100%";
        batch.working_folder = windows_path(work);
        batch.environment = {{"ORVANE_TEST_VALUE", " 100% & <ok> ^ | end"}, {"ORVANE_PLAIN", "R&D"}};
        batch.builder = config.builder;
        batch.search_paths = config.search_paths;
        batch.steps = command_steps(config, python, data_items, true, setup);
    }

    CmdResult run_batch(const std::map<std::string, std::string>& extra_env = {}) {
        const fs::path file = case_dir / "compile_app_nuitka.bat";
        std::ofstream(file, std::ios::binary) << batch_file_bytes(batch_file_text(batch));
        std::map<std::string, std::string> env = {
            {"ORVANE_RECORD_FILE", windows_path(record).utf8_string()},
            {"ORVANE_RECORD_ENV", "ORVANE_TEST_VALUE;ORVANE_PLAIN;PYTHONPATH"},
        };
        env.insert(extra_env.begin(), extra_env.end());
        return wine("cmd /c " + shell_quote(windows_path(file).utf8_string()), env);
    }
};

// What a file that cmd misreads shows: an unknown command (a signature
// before "@echo off", a line cut in the wrong code page) or echoed commands.
void expect_clean_output(const std::string& output) {
    for (const char* sign : {"not recognized", "Can't recognize", "chcp", "echo Running build step",
                             "setlocal", "pushd", "truncated", "too long"})
        EXPECT_EQ(output.find(sign), std::string::npos) << sign << " in:\n" << output;
}

TEST_F(BatchUnderWine, ArgumentsFolderAndEnvironmentArriveIntact) {
    const CmdResult result = run_batch();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Build completed successfully."), std::string::npos)
        << result.output;
    expect_clean_output(result.output);

    const BuildPlan plan = command_steps(config, python, data_items, false, setup);
    const std::vector<Recorded> runs = read_record(record);
    ASSERT_EQ(runs.size(), 2u) << result.output;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].args, plan[i]);
        EXPECT_EQ(runs[i].cwd, windows_path(work));
        EXPECT_EQ(runs[i].env.at("ORVANE_TEST_VALUE"), " 100% & <ok> ^ | end");
        EXPECT_EQ(runs[i].env.at("ORVANE_PLAIN"), "R&D");
        EXPECT_TRUE(runs[i].env.at("PYTHONPATH").StartsWith(
            windows_path(work / "lib") + ";Z:\\other 100%;"))
            << runs[i].env.at("PYTHONPATH").utf8_string();
    }
}

TEST_F(BatchUnderWine, MissingWorkingFolderTakesTheErrorPathBeforeAnyStep) {
    batch.working_folder = windows_path(case_dir / fs::path(u8"gone \u00E9"));
    const CmdResult result = run_batch();
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("Build failed with exit code 1."), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Running build step"), std::string::npos) << result.output;
    EXPECT_TRUE(read_record(record).empty());
}

TEST_F(BatchUnderWine, CrashExitCodeTakesTheErrorPath) {
    const CmdResult result = run_batch({{"ORVANE_EXIT_CODE", "3221225477"}});
    EXPECT_NE(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Build failed with exit code -1073741819."), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("Build completed successfully."), std::string::npos);
    // The builder step never ran.
    EXPECT_EQ(read_record(record).size(), 1u);
}

TEST_F(BatchUnderWine, OrdinaryFailureCodeTakesTheErrorPath) {
    const CmdResult result = run_batch({{"ORVANE_EXIT_CODE", "2"}});
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("Build failed with exit code 2."), std::string::npos)
        << result.output;
    EXPECT_EQ(read_record(record).size(), 1u);
}

// A configuration that tries to run commands of its own from the saved file.
// What would end a line (CR, LF, NUL, Ctrl+Z) is refused before any file is
// written; every other character, the other Unicode line boundaries among
// them, stays inside its line: the file runs the build and nothing else.
TEST_F(BatchUnderWine, ConfigurationThatTriesToRunCommandsRunsNothingElse) {
    // Written into the working folder, where the steps run.
    const fs::path pwned = work / "pwned.txt";
    const std::string payload = "echo.INJECTED>pwned.txt&rem";
    const auto tried = [&](const std::string& end) {
        nlohmann::ordered_json json;
        json["builder"] = "Nuitka";
        json["source_script"] = config.source_script.utf8_string();
        json["packages"] = {"x\"" + end + payload, "y" + end + payload};
        json["output_name"] = "app" + end + payload;
        json["extra_options"] = "--x=\"a" + end + payload + "\"";
        json["data_items"] = {{{"source", "d" + end + payload},
                               {"destination", "e\"" + end + payload},
                               {"kind", "file"}}};
        json["search_paths"] = {"s" + end + payload};
        return json;
    };
    const auto items_of = [](const BuildConfig& cfg) {
        std::vector<DataItem> items;
        for (const auto& map : cfg.data_items) items.push_back(DataItem::from_map(map));
        return items;
    };

    // Never written: refused at the load (the one-line output name), and the
    // lists, which load, at the save.
    for (const char* end : {"\r\n", "\r", "\n", "\x1A"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        const nlohmann::ordered_json json = tried(end);
        if (std::string(end) != "\x1A") {
            EXPECT_THROW(read_config_text(json.dump()), ConfigFileError);
        }
        nlohmann::ordered_json lists = json;
        lists.erase("output_name");
        lists.erase("extra_options");
        const BuildConfig cfg = read_config_text(lists.dump());
        EXPECT_NE(batch_line_problem(batch_line_values(cfg, python, items_of(cfg), batch.working_folder)),
                  std::nullopt);
    }
    nlohmann::ordered_json with_nul = tried("x");
    with_nul["packages"] = {"x\"" + std::string(1, '\0') + payload};
    EXPECT_THROW(read_config_text(with_nul.dump()), ConfigFileError);

    // Written and run: the near misses.
    const std::string ends[] = {"\v", "\f", "\x1C", "\x1E", "\xC2\x85", "\xE2\x80\xA8",
                                "\xE2\x80\xA9", "\" \"", "^", "%"};
    for (const std::string& end : ends) {
        SCOPED_TRACE(::testing::PrintToString(end));
        std::error_code ec;
        fs::remove(record, ec);
        const BuildConfig cfg = read_config_text(tried(end).dump());
        const std::vector<DataItem> items = items_of(cfg);
        ASSERT_EQ(batch_line_problem(batch_line_values(cfg, python, items, batch.working_folder)),
                  std::nullopt);
        batch.search_paths = cfg.search_paths;
        batch.steps = command_steps(cfg, python, items, true, setup);
        const CmdResult result = run_batch();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("Build completed successfully."), std::string::npos)
            << result.output;
        EXPECT_EQ(result.output.find("INJECTED"), std::string::npos) << result.output;
        expect_clean_output(result.output);
        EXPECT_FALSE(fs::exists(pwned));
        const std::vector<Recorded> runs = read_record(record);
        ASSERT_EQ(runs.size(), 1u) << result.output;
        EXPECT_EQ(runs[0].args, command_steps(cfg, python, items, false, setup)[0]);
    }
}

// A line longer than cmd reads runs its tail as a command of its own: the
// output name as tried (over 9,000 characters ending in a command) is
// refused. The longest step line that is written, made of characters of one
// to four bytes with the same command at its end, runs as one step: every
// argument arrives whole and nothing else runs.
TEST_F(BatchUnderWine, LongestStepLineThatIsWrittenRunsWhole) {
    const fs::path pwned = work / "pwned.txt";
    const std::string payload = "&echo.INJ>pwned.txt&rem";
    const auto with_name = [&](const wxString& name) {
        BuildConfig each = config;
        each.output_name = name;
        batch.steps = command_steps(each, python, data_items, true, setup);
        return each;
    };
    // The bytes of the builder's step line as written.
    const auto step_bytes = [&] {
        const std::string bytes = batch_file_bytes(batch_file_text(batch));
        const std::string header = "\r\necho Running build step 2...\r\n";
        const size_t begin = bytes.find(header) + header.size();
        return bytes.find("\r\n", begin) - begin;
    };

    with_name("x " + wxString('A', 9000) + wxString::FromUTF8(payload) + " ");
    std::optional<wxString> problem = batch_length_problem(batch, {});
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->StartsWith("Build step 2 cannot be written to a batch file: its line "
                                    "would be 9")) << *problem;

    const wxString pattern = wxString::FromUTF8("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80" "A");
    with_name("x " + wxString::FromUTF8(payload));
    const size_t room = BATCH_LINE_LIMIT - step_bytes();
    wxString filler;
    for (size_t i = 0; i < room / 10; ++i) filler += pattern;
    filler += wxString('A', room % 10);
    const BuildConfig longest = with_name("x " + filler + wxString::FromUTF8(payload));
    ASSERT_EQ(step_bytes(), BATCH_LINE_LIMIT);
    EXPECT_EQ(batch_length_problem(batch, {}), std::nullopt);

    const CmdResult result = run_batch();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("Build completed successfully."), std::string::npos)
        << result.output;
    expect_clean_output(result.output);
    EXPECT_EQ(result.output.find("INJ"), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(pwned));
    const std::vector<Recorded> runs = read_record(record);
    ASSERT_EQ(runs.size(), 2u) << result.output;
    EXPECT_EQ(runs[1].args, command_steps(longest, python, data_items, false, setup)[1]);

    // One byte more is refused.
    with_name("x " + filler + "A" + wxString::FromUTF8(payload));
    EXPECT_EQ(batch_length_problem(batch, {}),
              "Build step 2 cannot be written to a batch file: its line would be 8191 bytes long, "
              "more than the 8190 that cmd reads as one line.");
}

// The host path of a Windows path on drive Z: (the host's root).
fs::path host_path(const wxString& windows) {
    if (!windows.StartsWith("Z:")) return {};
    wxString path = windows.Mid(2);
    path.Replace("\\", "/");
    return fs::path(path.utf8_string());
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !a.empty() && fs::equivalent(a, b, ec) && !ec;
}

// The Windows program, started in W, reads the form's relative paths from
// there. Every source and working folder, with the interpreter given as a
// relative virtual environment, a relative Python path or a full one: the
// saved file enters the folder the run uses, starts the interpreter that the
// checks found and hands it the script they found.
TEST_F(BatchUnderWine, RelativePathsReachTheFilesTheChecksFound) {
    const fs::path w = case_dir / "prog W";
    for (const fs::path& folder : {w / "sub", w / "wd", w / "venv" / "Scripts", case_dir / "x",
                                   case_dir / "absw", case_dir / "py"})
        fs::create_directories(folder);
    for (const fs::path& script : {w / "app.py", w / "sub" / "app.py", case_dir / "x" / "app.py"})
        std::ofstream(script) << "print('hi')\n";
    fs::copy_file(recorder, w / "venv" / "Scripts" / "python.exe");
    fs::copy_file(recorder, case_dir / "py" / "python.exe");

    struct Source {
        wxString typed;
        fs::path file;
        fs::path folder;  // the step's folder with an empty working-folder field
    };
    const Source sources[] = {
        {"app.py", w / "app.py", w},
        {"sub\\app.py", w / "sub" / "app.py", w / "sub"},
        {"../x/app.py", case_dir / "x" / "app.py", case_dir / "x"},
        {config.source_script, source / fs::path(u8"m\u00E4in.py"), source},
    };
    struct Working {
        wxString typed;
        fs::path folder;  // empty: the source's
    };
    const Working workings[] = {{"", {}}, {"wd", w / "wd"}, {windows_path(case_dir / "absw"), case_dir / "absw"}};
    struct Interpreter {
        wxString venv;
        wxString python;
        fs::path file;
    };
    const Interpreter interpreters[] = {
        {"venv", "", w / "venv" / "Scripts" / "python.exe"},
        {"", "venv\\Scripts\\python.exe", w / "venv" / "Scripts" / "python.exe"},
        {"", windows_path(case_dir / "py" / "python.exe"), case_dir / "py" / "python.exe"},
    };

    // One cmd calls every row's file; each row records into its own file.
    struct Row {
        wxString trace;
        fs::path record;
        fs::path folder;
        fs::path script;
        wxString interpreter;
    };
    std::vector<Row> rows;
    std::string calls = "@echo off\r\n";
    for (const Source& src : sources) {
        for (const Working& working : workings) {
            const Interpreter& interpreter = interpreters[rows.size() % std::size(interpreters)];
            FormSnapshot form;
            form.builder = BuilderKind::Nuitka;
            form.path_base = {windows_path(w), true};
            form.venv = interpreter.venv;
            form.python = interpreter.python;
            // As the Windows program finds it: the first place of the folder's
            // interpreter that is there, else the Python field.
            form.interpreter = interpreter.venv.empty()
                                   ? interpreter.python
                                   : venv_python_candidates(interpreter.venv, true).front();
            form.source = src.typed;
            form.working_dir = working.typed;

            const size_t number = rows.size() + 1;
            Row row{src.typed + " | " + working.typed + " | " + interpreter.venv + interpreter.python,
                    case_dir / ("record" + std::to_string(number) + ".txt"),
                    working.folder.empty() ? src.folder : working.folder, src.file,
                    windows_path(interpreter.file)};
            BatchFileInput input;
            input.title = "Orvane";
            input.working_folder = build_working_folder(form.working_dir, form.source, form.path_base);
            input.environment = {{"ORVANE_RECORD_FILE", windows_path(row.record)}};
            input.builder = form.builder;
            input.steps = form_steps(form, true, std::nullopt, nullptr);
            const fs::path file = case_dir / ("row" + std::to_string(number) + ".bat");
            std::ofstream(file, std::ios::binary) << batch_file_bytes(batch_file_text(input));
            calls += "call \"" + windows_path(file).utf8_string() + "\"\r\n";
            rows.push_back(row);
        }
    }
    const fs::path all = case_dir / "all.bat";
    std::ofstream(all, std::ios::binary) << calls;
    const CmdResult result = wine("cmd /c " + shell_quote(windows_path(all).utf8_string()));
    expect_clean_output(result.output);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.trace.utf8_string());
        const std::vector<Recorded> runs = read_record(row.record);
        ASSERT_EQ(runs.size(), 1u) << result.output;
        ASSERT_FALSE(runs[0].args.empty());
        EXPECT_EQ(runs[0].args[0], row.interpreter);
        EXPECT_TRUE(same_file(host_path(runs[0].cwd), row.folder)) << runs[0].cwd;
        EXPECT_TRUE(same_file(host_path(runs[0].args.back()), row.script)) << runs[0].args.back();
    }
    size_t completed = 0;
    for (size_t at = 0; (at = result.output.find("Build completed successfully.", at)) != std::string::npos;
         ++at)
        ++completed;
    EXPECT_EQ(completed, rows.size()) << result.output;
}

}  // namespace

#endif  // _WIN32
