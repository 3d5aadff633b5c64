/*
 * Checks generated batch files from their text down to the bytes on disk, together with the
 * refusals given for input that a batch line cannot hold. The text tests start from one shared
 * input, change a field of it and look at what batch_file_text or batch_file_bytes makes of the
 * result. Line-end problems are found by passing batch_line_values to batch_line_problem, and
 * over-long lines by giving batch_length_problem the same input that the writer takes. Further
 * tests cover the derived file names and path parts. The writing tests run in a fresh folder and
 * compare its whole listing afterwards, so a temporary file left behind shows up as an extra name.
 */
#include "base/convert.h"
#include "model/batch_escape.h"
#include "model/build_files.h"

#include "model/build_config.h"
#include "model/command_text.h"

#include "support/checks.h"

#ifdef _WIN32
#include "base/system_error.h"
#include "base/windows_headers.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::read_bytes;

namespace {

// A missing file is reported with its full path, but EXPECT_TRUE does not stop the test, so
// read_bytes is still called and the caller's comparison still runs.
std::string fixture(const std::string& name) {
    const fs::path path = fs::path(ORVANE_FIXTURES_DIR) / "build_files" / name;
    EXPECT_TRUE(fs::exists(path)) << path;
    return read_bytes(path);
}

// The steps as the batch flag of the command generation gives them: every
// argument through bat_escape.
BuildPlan escaped(BuildPlan plan) {
    // The plan came in by value, so escaping in place leaves the caller's own plan as it was.
    for (auto& step : plan)
        for (auto& arg : step) arg = bat_escape(arg);
    return plan;
}

// A two-step Cython + Nuitka plan with the characters that batch files get
// wrong: blanks, "%", "&", "<", ">" and a quote inside an argument.
BatchFileInput cython_nuitka_input() {
    // The path holds both a blank and an "&", and it is the first word of both steps, so quoting
    // is tested on the command itself as well as on its arguments.
    const wxString python = "C:\\Users\\Ann Lee\\R&D\\venv\\Scripts\\python.exe";
    BatchFileInput input;
    input.title = "Orvane <R&D> 100%";
    input.working_folder = "C:\\Users\\Ann Lee\\R&D\\app 100%";
    // Three kinds of value: one that refers to another variable, one whose leading blank has to
    // survive, and one that is empty. The whole-file comparison covers how they are written.
    input.environment = {{"TOOLS", "C:\\tools;%PATH%"}, {"GREETING", " hello & bye"}, {"EMPTY", ""}};
    input.builder = "Nuitka";
    input.search_paths = {"C:\\src\\lib", "D:\\R&D\\shared"};
    // The writer gets steps that are already escaped. Without that, cmd would replace the "%1" in
    // "app%1" with the batch file's own first argument.
    input.steps = escaped({
        {python, "C:\\Users\\Ann Lee\\R&D\\compile_app_nuitka_cython_setup.py", "build_ext",
         "--inplace"},
        {python, "-m", "nuitka", "--mode=onefile", "--output-dir=C:\\out\\R&D",
         "--output-filename=app%1", "--title=\"R&D app\"", "C:\\src\\main.py"},
    });
    return input;
}

// Compares with a stored file, as bytes, so that line ends, encoding and the order of the lines
// count as much as the words do.
TEST(BatchFile, WholeFileMatchesByteForByte) {
    EXPECT_EQ(batch_file_bytes(batch_file_text(cython_nuitka_input())),
              fixture("cython_nuitka.bat"));
}

// cmd reads a signature as part of the first command, and reads the file in
// the console's code page until chcp switches it to UTF-8.
TEST(BatchFile, NoSignatureCodePageSecondAndEveryLineEndsWithOneCrLf) {
    const std::string bytes = batch_file_bytes(batch_file_text(cython_nuitka_input()));
    // The three lines take 11, 17 and 10 bytes with their line ends, 38 together. A UTF-8
    // signature in front would move them by three bytes and fail here.
    ASSERT_EQ(bytes.substr(0, 38), "@echo off\r\nchcp 65001 >nul\r\nsetlocal\r\n");
    // This has to hold before the loop runs: with CR LF at the very end, the byte after a CR is
    // still inside the string. The fixed beginning does the same for the byte before an LF.
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_EQ(bytes[i - 1], '\r') << "bare LF at " << i;
        }
        if (bytes[i] == '\r') {
            EXPECT_EQ(bytes[i + 1], '\n') << "bare CR at " << i;
        }
    }
    // CR CR LF is what a text-mode write on Windows makes of a CR LF that is already in the text.
    EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
}

// Walks through both conditions on one input: the right builder with paths, another builder with
// the same paths, then the right builder without paths.
TEST(BatchFile, PythonPathLineOnlyForNuitkaWithSearchPaths) {
    BatchFileInput input = cython_nuitka_input();
    EXPECT_NE(batch_file_text(input).find("PYTHONPATH"), wxString::npos);
    input.builder = "PyInstaller";
    EXPECT_EQ(batch_file_text(input).find("PYTHONPATH"), wxString::npos);
    // The builder has to go back to Nuitka before the paths are cleared. Otherwise the last check
    // would pass because of the builder and say nothing about the empty list.
    input.builder = "Nuitka";
    input.search_paths.clear();
    EXPECT_EQ(batch_file_text(input).find("PYTHONPATH"), wxString::npos);
}

// A folder without a blank gets no quotes, so nothing shields its "&" from cmd and it needs a
// caret: R&D is written as R^&D. The line breaks on both sides of the searched text pin the whole
// line.
TEST(BatchFile, WorkingFolderWithoutBlankIsBare) {
    BatchFileInput input = cython_nuitka_input();
    input.working_folder = "C:\\work\\R&D";
    EXPECT_NE(batch_file_text(input).find("\r\npushd C:\\work\\R^&D\r\n"), wxString::npos);
}

// If pushd failed and the script went on, the build steps would run in whatever folder cmd
// happened to be in, so the check has to be the very next line.
TEST(BatchFile, FailedPushdGoesToTheErrorPathBeforeAnythingElse) {
    const wxString text = batch_file_text(cython_nuitka_input());
    const size_t pushd = text.find("\r\npushd ");
    ASSERT_NE(pushd, wxString::npos);
    // The search starts two characters on, past the CR LF that was matched in front of pushd;
    // otherwise it would find that same break again. The final 2 steps over the break that ends
    // the pushd line.
    const size_t next = text.find("\r\n", pushd + 2) + 2;
    // The expected line is 33 characters plus CR LF, hence 35.
    EXPECT_EQ(text.substr(next, 35), "if %ERRORLEVEL% neq 0 goto :error\r\n");
}

TEST(BatchFile, OneStepPlanGivesOneGroup) {
    BatchFileInput input = cython_nuitka_input();
    // Drops the Cython step, so the Nuitka step moves to the front and has to be announced as step
    // 1 rather than keep its old number.
    input.steps.erase(input.steps.begin());
    const wxString text = batch_file_text(input);
    // The searched text runs across the line break into the quoted interpreter, so it also proves
    // that the announcement stands directly before its command.
    EXPECT_NE(text.find("echo Running build step 1...\r\n\"C:\\Users\\Ann Lee\\R&D\\venv"), wxString::npos);
    EXPECT_EQ(text.find("echo Running build step 2"), wxString::npos);
}

// cmd flips between inside and outside at every double quote, and its special characters need a
// caret only outside. The C runtime's rule that a backslash protects a quote plays no part in
// this.
TEST(CaretEscape, FollowsCmdQuoteStateNotTheRuntimes) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // In the third case the second quote, after the backslash, closes the state for cmd, so the
    // "&" lies outside and gets a caret; the third quote opens it again. In the fourth the quote
    // is never closed, so the rest of the line counts as inside and gets none.
    const Case cases[] = {
        {"a&b|c<d>e^f", "a^&b^|c^<d^>e^^f"},
        {"\"a&b\" c&d", "\"a&b\" c^&d"},
        // A backslash does not stop cmd from toggling its state at the quote.
        {"\"x=\\\"R&D a\\\"\"", "\"x=\\\"R^&D a\\\"\""},
        {"unclosed \"a&b", "unclosed \"a&b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(caret_escape(c.line), wxString(c.expected)) << c.line;
}

// The environment text is checked as it was typed, before any file is made. The answer is empty
// when every kept variable can be written, else a message with the line number in the text box and
// the rule that was broken.
TEST(BatchEnvironment, RefusesWhatASetLineCannotHoldNamingTheLine) {
    struct Case {
        const char* text;
        // No value means that the text can be written.
        std::optional<wxString> expected;
    };
    const wxString name_rule = ": a variable name must not contain a double quote or a percent sign.";
    const wxString value_rule = ": a value must not contain a double quote.";
    const wxString level_rule = ": a variable must not be named ERRORLEVEL.";
    const wxString line_end_rule = ": it holds a control character that ends a batch-file line.";
    const wxString prefix = "Environment line ";
    const Case cases[] = {
        {"A=1\n# B=\"x\"\n\nC=%PATH% & more", std::nullopt},
        {"A=1\n\nB=say \"hi\"", prefix + "3 cannot be written to a batch file" + value_rule},
        {"A=1\r\nB%C=2", prefix + "2 cannot be written to a batch file" + name_rule},
        {"  \"Q\" = 1", prefix + "1 cannot be written to a batch file" + name_rule},
        // A value that is replaced later is never written.
        {"A=\"x\"\nA=y", std::nullopt},
        {"A=x\nB=1\nA=\"y\"", prefix + "3 cannot be written to a batch file" + value_rule},
        // The earliest offending line is named.
        {"B=\"v\"\nX%=1", prefix + "1 cannot be written to a batch file" + value_rule},
        // ERRORLEVEL in any letter case would stand for every exit code.
        {"ERRORLEVEL=0", prefix + "1 cannot be written to a batch file" + level_rule},
        {"A=1\n errorlevel = 1", prefix + "2 cannot be written to a batch file" + level_rule},
        {"ErrorLevel=x\nB=\"v\"", prefix + "1 cannot be written to a batch file" + level_rule},
        {"B=\"v\"\nErrorLevel=x", prefix + "1 cannot be written to a batch file" + value_rule},
        {"ERRORLEVEL_X=0\nMY_ERRORLEVEL=1\n# ERRORLEVEL=0", std::nullopt},
        // What cmd reads as the end of a line, in a name or a kept value.
        {"A=1\nB=x\x1A" "echo.HIT>x", prefix + "2 cannot be written to a batch file" + line_end_rule},
        {"A\x1A" "B=1", prefix + "1 cannot be written to a batch file" + line_end_rule},
        {"A=x\x1A\nA=y\n# \x1A", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(batch_environment_problem(c.text), c.expected) << c.text;
    // A NUL, which a text literal cannot carry.
    wxString with_nul = "A=1\nB=x";
    with_nul += wxUniChar(0);
    with_nul += "y";
    EXPECT_EQ(batch_environment_problem(with_nul),
              prefix + "2 cannot be written to a batch file" + line_end_rule);
}

// Every text that reaches a batch-file line, from every field and list: one
// that holds a character ending the line is refused, naming where it is.
TEST(BatchLines, TextsThatWouldEndTheirLineAreRefusedNamingTheField) {
    // Built from a character, which gives a string of length one. A literal "\0" would be read as
    // an empty string.
    const wxString nul(wxUniChar(0));
    // The flag line_break chooses between the two messages: CR, LF and CR LF are called a line
    // break, NUL and Ctrl+Z a control character.
    const struct {
        const char* name;
        wxString text;
        bool line_break;
    } endings[] = {
        {"CR", "\r", true}, {"LF", "\n", true}, {"CR LF", "\r\n", true},
        {"NUL", nul, false}, {"Ctrl+Z", wxString(wxUniChar(0x1A)), false},
    };
    const wxString bad_input = "x\"";  // a line of its own would follow the mark
    // One place that a text can come from. The name is what the message must call it, and put
    // stores the text there; its parameters are the configuration, the interpreter, the data
    // items, the working folder and the text.
    struct Field {
        wxString name;
        std::function<void(BuildConfig&, wxString&, std::vector<DataItem>&, wxString&,
                           const wxString&)>
            put;
    };
    // Where a list is involved, the number in the name is the position counted from one. "Package
    // 2" has an ordinary entry in front, which shows that entries are counted and not just the
    // offending ones.
    const Field fields[] = {
        {"Python executable", [](auto&, wxString& py, auto&, auto&, const wxString& v) { py = v; }},
        {"Working directory", [](auto&, auto&, auto&, wxString& wd, const wxString& v) { wd = v; }},
        {"Source script", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.source_script = v; }},
        {"Output directory", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.output_directory = v; }},
        {"Output file name", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.output_name = v; }},
        {"Application icon", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.icon_path = v; }},
        {"Package 2", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.packages = {"ok", v}; }},
        {"Data item 1 source", [](auto&, auto&, std::vector<DataItem>& d, auto&, const wxString& v) { d = {{v, "a", "file"}}; }},
        {"Data item 2 destination", [](auto&, auto&, std::vector<DataItem>& d, auto&, const wxString& v) { d = {{"a", "b", "file"}, {"c", v, "directory"}}; }},
        {"Search path 1", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.search_paths = {v}; }},
        {"Package data pattern 1", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.package_data_patterns = {v}; }},
        {"Data file pattern 1", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.data_file_patterns = {v}; }},
        {"Nuitka plugin 1", [](BuildConfig& c, auto&, auto&, auto&, const wxString& v) { c.nuitka_plugins = {v}; }},
    };
    for (const Field& field : fields) {
        for (const auto& ending : endings) {
            // The two loops give 13 fields times 5 endings, 65 combinations, so a failure has to
            // say which pair it belongs to.
            SCOPED_TRACE(field.name.utf8_string() + " with " + ending.name);
            // Everything is made anew for each pair. A value left from the pair before could be
            // reported in place of the one under test.
            BuildConfig config;
            wxString python = "C:\\Python\\python.exe";
            wxString folder = "C:\\proj";
            std::vector<DataItem> items;
            // With CR LF the value breaks after the quote, and the rest would stand on a line of
            // its own, where cmd would run it as an echo command that writes a file.
            field.put(config, python, items, folder, bad_input + ending.text + "echo.HIT>pwned.txt");
            const wxString expected =
                field.name + " cannot be written to a batch file: it holds " +
                (ending.line_break ? "a line break." : "a control character that ends a batch-file line.");
            EXPECT_EQ(batch_line_problem(batch_line_values(config, python, items, folder)), expected);
        }
    }

    // An interpreter found in the virtual environment is named by it.
    BuildConfig in_venv;
    // The interpreter path below is built from this folder and so carries the same line break. The
    // message has to name the folder, not "Python executable".
    in_venv.virtual_environment = "C:\\env\r\necho.HIT";
    EXPECT_EQ(batch_line_problem(batch_line_values(in_venv, in_venv.virtual_environment +
                                                                "\\Scripts\\python.exe",
                                                   {}, "C:\\p")),
              "Virtual environment cannot be written to a batch file: it holds a line break.");

    // Module names and extra options are split at line breaks, so only the
    // other endings reach a line; the Cython sources never reach one.
    BuildConfig config;
    config.hidden_imports = "a\r\nb";
    config.excluded_modules = "c\nd";
    config.extra_options = "--a\r\n--b";
    config.cython_sources = {"x\r\necho.HIT", "y" + nul};
    const std::vector<DataItem> none;
    // The line breaks in the three text fields act as separators and are gone once the text is
    // split, and the sources are not among the checked values, so no problem remains.
    EXPECT_EQ(batch_line_problem(batch_line_values(config, "py", none, "C:\\p")), std::nullopt);
    for (const auto& ending : endings) {
        // A line break would only split the text further and could not reach a batch line, so just
        // NUL and Ctrl+Z are tried here.
        if (ending.line_break) continue;
        SCOPED_TRACE(ending.name);
        BuildConfig each;
        // The blank splits the text into "a" and "b" plus the control character, which makes the
        // second name the offending one. The control character does not act as a separator.
        each.hidden_imports = "a b" + ending.text;
        EXPECT_EQ(batch_line_problem(batch_line_values(each, "py", none, "C:\\p")),
                  "Included module 2 cannot be written to a batch file: it holds a control "
                  "character that ends a batch-file line.");
        // Starts again from an empty configuration; otherwise the module set above would still be
        // there and could be the one reported.
        each = BuildConfig();
        each.excluded_modules = ending.text + "c";
        EXPECT_NE(batch_line_problem(batch_line_values(each, "py", none, "C:\\p")), std::nullopt);
        each = BuildConfig();
        // The bad character is in the second option, yet the message has no number: the extra
        // options are named as one field.
        each.extra_options = "--a\n--b" + ending.text;
        EXPECT_EQ(batch_line_problem(batch_line_values(each, "py", none, "C:\\p")),
                  "Extra command-line options cannot be written to a batch file: it holds a "
                  "control character that ends a batch-file line.");
    }
}

// A line longer than cmd reads whole would run its tail as a command of its
// own. Lines are measured in the UTF-8 bytes the file holds (cmd fills its
// buffer byte by byte), carets and doubled percent signs included: a line
// of exactly BATCH_LINE_LIMIT bytes is written, one byte more is refused,
// naming where the line comes from and its length.
TEST(BatchLines, LinesLongerThanCmdReadsAreRefusedNamingTheirSource) {
    // Has no blank, so it is written without quotes and the start of the second step can be looked
    // up as plain text.
    const wxString python = "C:\\Python\\python.exe";
    // The byte length of the written line that starts with `start`.
    const auto line_bytes = [](const BatchFileInput& input, const std::string& start) {
        const std::string bytes = batch_file_bytes(batch_file_text(input));
        // Searching with the line break in front finds the text only at the start of a line, not
        // in the middle of another one.
        const size_t begin = bytes.find("\r\n" + start);
        EXPECT_NE(begin, std::string::npos) << start;
        // The distance between two line breaks, less the two bytes of the first: breaks at 100 and
        // 150 enclose a line of 48 bytes. The CR LF at its end is not counted.
        return bytes.find("\r\n", begin + 2) - begin - 2;
    };
    // One kind of line that can grow too long: the name the message must use, the start by which
    // the line is found in the finished file, and how a value gets into it.
    struct Source {
        const char* field;
        std::string start;
        std::function<void(BatchFileInput&, const wxString&)> put;
    };
    const Source sources[] = {
        {"The window title", "title ", [](BatchFileInput& in, const wxString& v) { in.title = v; }},
        {"Working directory", "pushd ",
         [](BatchFileInput& in, const wxString& v) { in.working_folder = "C:\\" + v; }},
        // The box's blank and comment lines count: the variable was set on line 5.
        {"Environment line 5", "set \"LONG=",
         [](BatchFileInput& in, const wxString& v) { in.environment = {{"A", "1"}, {"LONG", v}}; }},
        {"Search paths", "set \"PYTHONPATH=",
         [](BatchFileInput& in, const wxString& v) { in.search_paths = {"C:\\lib", v}; }},
        {"Build step 2", "C:\\Python\\python.exe -m nuitka",
         [&](BatchFileInput& in, const wxString& v) {
             // Both steps begin with the same interpreter, so the "-m nuitka" in the searched
             // start is what tells the second line from the first.
             in.steps = {{python, "x.py"}, {python, "-m", "nuitka", "--output-filename=" + v}};
         }},
    };
    // Characters of one to four bytes, and two that the file writes twice.
    const char* const units[] = {"A", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "&", "%"};
    for (const Source& source : sources) {
        for (const char* unit_bytes : units) {
            const wxString unit = wxString::FromUTF8(unit_bytes);
            SCOPED_TRACE(std::string(source.field) + " filled with " + unit_bytes);
            BatchFileInput input;
            input.title = "Orvane";
            input.working_folder = "C:\\proj";
            input.builder = "Nuitka";
            input.steps = {{python, "x.py"}, {python, "-m", "nuitka", "app.py"}};
            // Works on a copy, so the values tried one after another do not pile up in the shared
            // input.
            const auto with = [&](const wxString& value) {
                BatchFileInput each = input;
                source.put(each, value);
                return each;
            };
            // How many bytes the line has with one "A", and what each unit adds.
            const size_t base = line_bytes(with("A"), source.start);
            // Taken as the difference between two measured lines rather than from the length of
            // the unit, so the bytes that escaping adds are included, whatever kind of line it is.
            const size_t per = line_bytes(with("A" + unit), source.start) - base;
            // With a base of 7 and a unit of 3 bytes, 8183 bytes are left: 2727 units fill 8181 of
            // them and two more "A" bring the line to exactly 8190.
            const size_t room = BATCH_LINE_LIMIT - base;
            wxString fitting = "A";
            for (size_t i = 0; i < room / per; ++i) fitting += unit;
            // The remainder is filled with "A", which takes one byte and needs no escaping, so the
            // limit can be hit exactly for any unit size.
            fitting += wxString('A', room % per);
            const BatchFileInput at_limit = with(fitting);
            // Checks the arithmetic above against the real file. Without it, a line that came out
            // too short would let the next expectation pass for nothing.
            ASSERT_EQ(line_bytes(at_limit, source.start), BATCH_LINE_LIMIT);
            EXPECT_EQ(batch_length_problem(at_limit, {2, 5}), std::nullopt);
            // One more "A" is one more byte, the smallest step over the limit.
            EXPECT_EQ(batch_length_problem(with(fitting + "A"), {2, 5}),
                      wxString(source.field) +
                          " cannot be written to a batch file: its line would be 8191 bytes "
                          "long, more than the 8190 that cmd reads as one line.");
        }
    }
    // The first long line is named; without box line numbers a variable is
    // counted by its place.
    BatchFileInput input;
    // Three lines are too long at once. They are then mended one at a time, which shows the order
    // of the checks: working folder, environment, build steps.
    input.environment = {{"A", wxString('x', 9000)}};
    input.working_folder = "C:\\" + wxString('y', 9000);
    input.steps = {{python, wxString('z', 9000)}};
    // "pushd " takes 6 bytes, "C:\" takes 3 and the filling 9000, together 9009.
    EXPECT_EQ(batch_length_problem(input, {}),
              "Working directory cannot be written to a batch file: its line would be 9009 bytes "
              "long, more than the 8190 that cmd reads as one line.");
    input.working_folder = "C:\\proj";
    EXPECT_TRUE(batch_length_problem(input, {})->StartsWith("Environment line 1 cannot"));
    input.environment.clear();
    EXPECT_TRUE(batch_length_problem(input, {})->StartsWith("Build step 1 cannot"));
}

TEST(AsciiJson, NestedAndScalarValues) {
    // ordered_json keeps its keys in the order they were added, on which the expected text relies.
    // Nested values are indented by two blanks a level, while the empty object stays on one line.
    nlohmann::ordered_json value = {{"a", nlohmann::ordered_json::array({1, nullptr})},
                                    {"b", nlohmann::ordered_json::object()}};
    EXPECT_EQ(ascii_json(value, "\n"), "{\n  \"a\": [\n    1,\n    null\n  ],\n  \"b\": {}\n}");
    // Bytes that are not UTF-8 never leak through as non-ASCII.
    EXPECT_EQ(ascii_json(std::string("a\xFF" "b"), "\n"), "\"a\\ufffdb\"");
}

TEST(FileNames, DefaultBatchName) {
    // The builder's name is put in lower case, while the script's name keeps its letter case and
    // its blanks.
    EXPECT_EQ(default_batch_name("app", "PyInstaller"), "compile_app_pyinstaller.bat");
    EXPECT_EQ(default_batch_name("My Tool", "Nuitka"), "compile_My Tool_nuitka.bat");
}

TEST(FileNames, ForcedBatExtension) {
    struct Case {
        const char* chosen;
        const char* batch;
        const char* setup;
    };
    // Only the last extension of the last path part is replaced: "a.b.c" becomes "a.b.bat", and
    // the dot in the folder "x.y" is left alone. A dot at the start or the end of a name does not
    // begin an extension, so there ".bat" is added.
    const Case cases[] = {
        {"/x/build.cmd", "/x/build.bat", "/x/build_cython_setup.py"},
        {"/x/build", "/x/build.bat", "/x/build_cython_setup.py"},
        {"/x/release.beta", "/x/release.bat", "/x/release_cython_setup.py"},
        {"/x/build.bat", "/x/build.bat", "/x/build_cython_setup.py"},
        {"/x/.hidden", "/x/.hidden.bat", "/x/.hidden_cython_setup.py"},
        {"/x/name.", "/x/name..bat", "/x/name._cython_setup.py"},
        {"/x.y/build", "/x.y/build.bat", "/x.y/build_cython_setup.py"},
        {"C:\\x.y\\a.b.c", "C:\\x.y\\a.b.bat", "C:\\x.y\\a.b_cython_setup.py"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(force_bat_extension(c.chosen), wxString(c.batch)) << c.chosen;
        // The setup script's path is made from the batch path, not from the chosen one: build.cmd
        // first becomes build.bat, and that gives build_cython_setup.py.
        EXPECT_EQ(setup_script_path(force_bat_extension(c.chosen)), wxString(c.setup)) << c.chosen;
    }
}

TEST(FileNames, WindowsPathParts) {
    struct Case {
        const char* path;
        const char* dir;
        const char* stem;
    };
    // Both slashes separate, and a root keeps its separator: the folder of "C:\app.py" is "C:\",
    // not "C:", which would mean the current folder of that drive. The stem loses just the last
    // extension, and the dot that begins ".profile" starts none.
    const Case cases[] = {
        {"C:\\src\\app.py", "C:\\src", "app"},
        {"C:/src/tools/app.tar.py", "C:/src/tools", "app.tar"},
        {"C:\\app.py", "C:\\", "app"},
        {"C:app.py", "C:", "app"},
        {"\\\\server\\share\\app.py", "\\\\server\\share\\", "app"},
        {"app.py", "", "app"},
        {"/home/u/.profile", "/home/u", ".profile"},
        {"/srv//x//main.spec", "/srv//x", "main"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windows_dirname(c.path), wxString(c.dir)) << c.path;
        EXPECT_EQ(windows_stem(c.path), wxString(c.stem)) << c.path;
    }
    EXPECT_EQ(windows_basename("C:\\src\\app.py"), "app.py");
}

TEST(FileNames, WindowsLineEnds) {
    EXPECT_EQ(windows_line_ends("a\nb\n"), "a\r\nb\r\n");
}

// Gives a test a folder of its own and ways to lock it, to unlock it and to list it. The list is
// what proves that a write, whether it worked or failed, left nothing but the expected files.
class AtomicWrite : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        std::random_device random;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("orvane-write-" + std::to_string(random()));
        fs::create_directories(root);
    }
    void TearDown() override {
        // The lock has to go first: nothing can be deleted from a folder without write permission
        // or with the immutable flag. The removal takes an error code, so a failed clean-up does
        // not throw.
        make_writable();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Tries it for real by making a file, because the permission bits tell nothing about what the
    // superuser may do. The probe is removed at once so that it does not show up in names().
    bool can_create_in_root() {
        const bool created = static_cast<bool>(std::ofstream(root / "probe"));
        std::error_code ec;
        fs::remove(root / "probe", ec);
        return created;
    }
    // Takes away the right to create files in the folder: by permission bits,
    // or, for the superuser whom those do not bind, by the immutable flag.
    bool make_unwritable() {
        fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        if (!can_create_in_root()) return true;
        // Taking the bits away did not help, so they are put back before the flag is tried. At
        // this point immutable_ is still false, so no chattr is run here.
        make_writable();
        // The command succeeds only where the tool exists, the file system knows the flag and the
        // user may set it. Otherwise the function returns false and the test is skipped.
        immutable_ = std::system(("chattr +i '" + root.string() + "' 2>/dev/null").c_str()) == 0;
        // A successful command is not taken as proof: the folder counts as locked only once making
        // a file has failed.
        return immutable_ && !can_create_in_root();
    }
    void make_writable() {
        // The flag must be cleared before the permissions are changed, since an immutable folder
        // refuses that too.
        if (immutable_) std::system(("chattr -i '" + root.string() + "' 2>/dev/null").c_str());
        // Lets this be called twice, by the test and again by TearDown, without a second chattr.
        immutable_ = false;
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    }

private:
    // True only while the flag set by make_unwritable is on the folder, so that make_writable
    // knows whether there is one to clear.
    bool immutable_ = false;

protected:
    // Takes the name as UTF-8 and converts it by way of wxString, so that names beyond ASCII do
    // not depend on the system's narrow encoding.
    wxString at(const std::string& name) const {
        return from_fs_path(root / fs_path(wxString::FromUTF8(name)));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root)) out.push_back(from_fs_path(entry.path().filename()).utf8_string());
        // A directory iterator promises no order, so the names are sorted to be comparable with a
        // fixed list. Only the top level is listed, not what subfolders hold.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(AtomicWrite, WritesAndReplacesWholeFiles) {
    write_file_atomic(at("a.bat"), "first\r\n");
    EXPECT_EQ(read_bytes(root / "a.bat"), "first\r\n");
    // The new content is one byte shorter than the old, so a write that merely overwrote the
    // beginning would leave a trailing byte.
    write_file_atomic(at("a.bat"), "second");
    EXPECT_EQ(read_bytes(root / "a.bat"), "second");
    write_file_atomic(at("\xC3\xA4 b.bat"), "");
    EXPECT_TRUE(fs::exists(fs_path(at("\xC3\xA4 b.bat"))));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.bat", "\xC3\xA4 b.bat"}));
}

TEST_F(AtomicWrite, TargetThatIsAFolderFailsAndStaysAsItWas) {
    // The folder gets content of its own, whose survival shows that the target was neither removed
    // nor emptied on the way to the error.
    fs::create_directories(root / "x.bat" / "inside");
    try {
        write_file_atomic(at("x.bat"), "data");
        // FAIL leaves the test by a return and throws nothing, so the handler below does not take
        // it for the expected error.
        FAIL() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_NE(e.message().find(at("x.bat")), wxString::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(root / "x.bat" / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"x.bat"});
}

TEST_F(AtomicWrite, MissingFolderFails) {
    EXPECT_THROW(write_file_atomic(at("nowhere/x.bat"), "data"), FileWriteError);
    // The missing folder is not created on the way, and no temporary file lands in the folder
    // above it.
    EXPECT_TRUE(names().empty());
}

TEST_F(AtomicWrite, UnwritableFolderKeepsTheExistingFile) {
    // Has to come before the lock, which would stop this write as well.
    write_file_atomic(at("keep.bat"), "old");
    if (!make_unwritable()) GTEST_SKIP() << "cannot make a folder unwritable here";
    try {
        write_file_atomic(at("keep.bat"), "new");
        FAIL() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_NE(e.message().find("keep.bat"), wxString::npos);
    }
    make_writable();
    EXPECT_EQ(read_bytes(root / "keep.bat"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.bat"});
}

TEST_F(AtomicWrite, LongNamesPermissionBitsAndLinksSurviveReplacing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and symbolic links (which Wine cannot make)";
#endif
    // Names are commonly limited to 255 bytes, so a temporary name made by adding more than five
    // bytes to this one could not be created.
    const std::string long_name = std::string(246, 'n') + ".bat";  // 250 bytes
    write_file_atomic(at(long_name), "old");
    write_file_atomic(at(long_name), "new");
    EXPECT_EQ(read_bytes(root / long_name), "new");

    write_file_atomic(at("secret.bat"), "old");
    // Read and write for the owner alone. A replacement made as a new file would get the default
    // bits unless those of the old one are carried over.
    fs::permissions(root / "secret.bat", fs::perms::owner_read | fs::perms::owner_write);
    write_file_atomic(at("secret.bat"), "new");
    EXPECT_EQ(fs::status(root / "secret.bat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::create_directories(root / "real");
    write_file_atomic(at("real/x.bat"), "old");
    // The link's target is relative and is resolved from the folder that holds the link, so it
    // leads to real/x.bat.
    fs::create_symlink("real/x.bat", root / "x.bat");
    write_file_atomic(at("x.bat"), "new");
    // symlink_status looks at the link itself and does not follow it. Renaming a new file over the
    // link would have turned it into a plain file and left the target with its old text.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root / "x.bat")));
    EXPECT_EQ(read_bytes(root / "real" / "x.bat"), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{long_name, "real", "secret.bat", "x.bat"}));
}

TEST_F(AtomicWrite, FailureOfTheSecondFileLeavesBothOldFiles) {
    write_files_atomic({{at("a.bat"), "old a"}, {at("a.bat.builder.json"), "old b"}});
    // The second target cannot be replaced: the first must come back.
    if (std::system(("chattr +i '" + (root / "a.bat.builder.json").string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot make a file immutable here";
    // The immutable flag lets nothing take the second file's place, so the group must fail as a
    // whole, with the first file holding its old text again.
    EXPECT_THROW(write_files_atomic({{at("a.bat"), "new a"}, {at("a.bat.builder.json"), "new b"}}),
                 FileWriteError);
    // Cleared right after the attempt, since TearDown could not delete an immutable file.
    std::system(("chattr -i '" + (root / "a.bat.builder.json").string() + "'").c_str());
    EXPECT_EQ(read_bytes(root / "a.bat"), "old a");
    EXPECT_EQ(read_bytes(root / "a.bat.builder.json"), "old b");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.bat", "a.bat.builder.json"}));

    // A second file that fails before anything is replaced changes nothing either.
    fs::create_directories(root / "b.json");
    // The second target is a folder, which can be refused before the first file is touched.
    EXPECT_THROW(write_files_atomic({{at("a.bat"), "new a"}, {at("b.json"), "x"}}), FileWriteError);
    EXPECT_EQ(read_bytes(root / "a.bat"), "old a");
}

// The old files of a group are replaced only once they can be put back: by a
// second name, else by a copy; when neither can be made, nothing is replaced.
TEST_F(AtomicWrite, OldFilesAreReplacedOnlyWhenTheyCanBePutBack) {
    // Makes a replacement for a link or copy call that does nothing but report the given error
    // through its error code. The error is captured by value because the returned function
    // outlives this call.
    const auto fail_with = [](std::errc error) {
        return [error](const fs::path&, const fs::path&, std::error_code& ec) {
            ec = std::make_error_code(error);
        };
    };
    // Fails the rename over the second file only: the first is then in.
    const auto fail_second_rename = [](const fs::path& from, const fs::path& to,
                                       std::error_code& ec) {
        // Decides by the target's name, so the rename that brings in the first file goes through,
        // and so does one that puts its old version back.
        if (to.filename() == "a.bat.builder.json") {
            ec = std::make_error_code(std::errc::io_error);
            return;
        }
        fs::rename(from, to, ec);
    };
    struct Case {
        const char* name;
        bool link_fails;
        bool copy_fails;
        bool second_fails;
        bool replaced;  // both new, else both old
    };
    // A copy is tried only when the link fails, so the cases that are to use one set link_fails.
    // With both failing there is no way back for the first file, and the write must stop before it
    // replaces anything.
    const Case cases[] = {
        {"second name", false, false, false, true},
        {"copy where no second name can be made", true, false, false, true},
        {"second fails, first put back from its second name", false, false, true, false},
        {"second fails, first put back from its copy", true, false, true, false},
        {"neither second name nor copy: nothing replaced", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_files_atomic({{at("a.bat"), "old a"}, {at("a.bat.builder.json"), "old b"}});
        // Calls that are not replaced below keep their defaults and do the real work, as the first
        // case shows by changing none.
        GroupWriteCalls calls;
        if (c.link_fails) calls.hard_link = fail_with(std::errc::too_many_links);
        if (c.copy_fails) calls.copy = fail_with(std::errc::no_space_on_device);
        if (c.second_fails) calls.rename = fail_second_rename;
        bool failed = false;
        try {
            write_files_atomic({{at("a.bat"), "new a"}, {at("a.bat.builder.json"), "new b"}},
                               calls);
        } catch (const FileWriteError& e) {
            failed = true;
            // The file that could not be written is named.
            const wxString named = c.second_fails ? at("a.bat.builder.json") : at("a.bat");
            // Without link or copy it is the first file that could not be prepared, so that one is
            // named; when the second rename fails it is the second.
            EXPECT_NE(e.message().find(named), wxString::npos) << e.what();
        }
        EXPECT_EQ(failed, !c.replaced);
        EXPECT_EQ(read_bytes(root / "a.bat"), c.replaced ? "new a" : "old a");
        EXPECT_EQ(read_bytes(root / "a.bat.builder.json"), c.replaced ? "new b" : "old b");
        // No temporary file, second name or copy stays behind.
        EXPECT_EQ(names(), (std::vector<std::string>{"a.bat", "a.bat.builder.json"}));
    }
}

#ifdef _WIN32
// A file that another program holds open without sharing cannot be
// replaced: the message is the system's own for it (a file in use, not
// "Permission denied"), names the file, and nothing is replaced or left.
TEST_F(AtomicWrite, AFileAnotherProgramHoldsOpenIsSaidToBeInUse) {
    // Its words, whatever language the system speaks; the path follows them.
    wxString in_use = windows_error_text(ERROR_SHARING_VIOLATION);
    // In the finished message the path follows these words, so the full stop that ends the
    // system's text would not be found there.
    if (in_use.EndsWith(".")) in_use.RemoveLast();
    const std::string in_use_words = in_use.utf8_string();
    // The held file is once the first of a pair, once the second and once the only one, so the
    // message has to be right wherever in the group the failure happens.
    const struct {
        const char* held;
        std::vector<const char*> written;
    } cases[] = {
        {"a.bat", {"a.bat", "a.bat.builder.json"}},
        {"a.bat.builder.json", {"a.bat", "a.bat.builder.json"}},
        {"a.bat", {"a.bat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        write_files_atomic({{at("a.bat"), "old a"}, {at("a.bat.builder.json"), "old b"}});
        // A share mode of 0 refuses any other opening of the file until this handle is closed.
        HANDLE file = ::CreateFileW(at(c.held).wc_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::vector<FileContent> files;
        for (const char* name : c.written) files.push_back({at(name), "new"});
        try {
            write_files_atomic(files);
            // ADD_FAILURE records the failure and goes on. FAIL would return before the handle is
            // closed and leave the file locked for the clean-up.
            ADD_FAILURE() << "no error";
        } catch (const FileWriteError& e) {
            EXPECT_NE(e.message().utf8_string().find(in_use_words), std::string::npos) << e.what();
            EXPECT_NE(e.message().find(at(c.held)), wxString::npos) << e.what();
        }
        ::CloseHandle(file);
        // Read only after the handle is closed, because the share mode also keeps readers out.
        EXPECT_EQ(read_bytes(root / "a.bat"), "old a");
        EXPECT_EQ(read_bytes(root / "a.bat.builder.json"), "old b");
        EXPECT_EQ(names(), (std::vector<std::string>{"a.bat", "a.bat.builder.json"}));
    }
}
#endif

// A folder no one may create files in, also as the superuser.
TEST(AtomicWriteSystem, FolderTheSystemRefusesFailsWithItsDescription) {
    // The folder is provided by the Linux kernel, which lets no one create files in it, so no lock
    // has to be set up; elsewhere the test is skipped.
    if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
    try {
        write_file_atomic("/proc/self/orvane.bat", "data");
        FAIL() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_NE(e.message().find("/proc/self/orvane.bat"), wxString::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists("/proc/self/orvane.bat"));
}

}  // namespace
