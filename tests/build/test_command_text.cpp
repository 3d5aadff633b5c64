#include "base/convert.h"
#include "build/build_config.h"
#include "build/batch_escape.h"
#include "build/command_text.h"
#include "build/windows_path.h"
#include "support/argument_lists.h"
#include "support/checks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Args = std::vector<wxString>;

wxString w(const wchar_t* s) { return wxString(s); }

std::string show(const Args& args) {
    std::string out = "[";
    for (const auto& a : args) out += "<" + to_utf8(a) + ">";
    return out + "]";
}

TEST(QuoteArgs, QuotesOnlyEmptyArgumentsAndThoseWithBlankOrTab) {
    struct Case {
        Args args;
        wxString line;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a \"\" b"},
        {{"a b"}, "\"a b\""},
        {{"a\tb"}, "\"a\tb\""},
        {{"python", "-m", "nuitka"}, "python -m nuitka"},
        // Shell characters and other white space do not cause quoting.
        {{"100%", "a&b", "x^y", "a|b", "<in>", "%PATH%"}, "100% a&b x^y a|b <in> %PATH%"},
        {{"a\nb", w(L"a\u00A0b")}, w(L"a\nb a\u00A0b")},
        // Trailing backslash: kept single when unquoted, doubled before a closing quote.
        {{"C:\\dir\\"}, "C:\\dir\\"},
        {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
        {{"C:\\my dir\\\\"}, "\"C:\\my dir\\\\\\\\\""},
        // Backslashes not before a quote are literal.
        {{"a\\\\b", "\\\\server\\share"}, "a\\\\b \\\\server\\share"},
        // A quote is escaped and the run in front of it doubled: 2 → 5.
        {{"a\\\\\"b"}, "a\\\\\\\\\\\"b"},
        {{"\""}, "\\\""},
        {{"\\\""}, "\\\\\\\""},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {{"--include-data-dir=C:\\my data=data"}, "\"--include-data-dir=C:\\my data=data\""},
        {{w(L"caf\u00E9 \u65E5\u672C")}, w(L"\"caf\u00E9 \u65E5\u672C\"")},
    };
    for (const auto& c : cases) EXPECT_EQ(quote_args(c.args), c.line) << show(c.args);
}

TEST(BatEscape, DoublesEveryPercentSignAndNothingElse) {
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"", ""},
        {"%", "%%"},
        {"%%", "%%%%"},
        {"100%PATH%x", "100%%PATH%%x"},
        {"a^b&c|d \"e\" !f!", "a^b&c|d \"e\" !f!"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(bat_escape(in), out) << to_utf8(in);
}

// An argv parser for the Microsoft C runtime rules, written from the rules
// themselves so that it checks both quote_args and split_msvcrt_command_line:
//  - outside quotes, blanks and tabs end an argument;
//  - 2n backslashes + quote → n backslashes, quote toggles quoting;
//  - 2n+1 backslashes + quote → n backslashes and a literal quote;
//  - inside quotes, "" is a literal quote and quoting continues;
//  - any other backslash is literal.
std::optional<Args> reference_argv(const std::wstring& line) {
    Args args;
    std::wstring current;
    bool have_arg = false;
    bool quoted = false;
    size_t pending = 0;  // backslashes not yet written
    for (size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'\\') {
            ++pending;
            have_arg = true;
            continue;
        }
        if (c == L'"') {
            current.append(pending / 2, L'\\');
            const bool escaped = pending % 2 == 1;
            pending = 0;
            have_arg = true;
            if (escaped) {
                current += L'"';
            } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                current += L'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        current.append(pending, L'\\');
        pending = 0;
        if ((c == L' ' || c == L'\t') && !quoted) {
            if (have_arg) args.emplace_back(current);
            current.clear();
            have_arg = false;
            continue;
        }
        current += c;
        have_arg = true;
    }
    current.append(pending, L'\\');
    if (quoted) return std::nullopt;
    if (have_arg) args.emplace_back(current);
    return args;
}

TEST(QuoteArgs, RoundTripsThroughTheCRuntimeRules) {
    for (const Args& args : test::awkward_argument_lists()) {
        const wxString line = quote_args(args);
        const auto parsed = reference_argv(line.ToStdWstring());
        ASSERT_TRUE(parsed.has_value()) << to_utf8(line);
        EXPECT_EQ(*parsed, args) << show(args) << " as " << to_utf8(line);
        const auto split = split_msvcrt_command_line(line);
        ASSERT_TRUE(split.has_value()) << to_utf8(line);
        EXPECT_EQ(*split, args) << show(args) << " as " << to_utf8(line);
    }
}

TEST(SplitMsvcrtCommandLine, FollowsTheCRuntimeRules) {
    struct Case {
        wxString line;
        std::optional<Args> args;
    };
    const std::vector<Case> cases = {
        {"", Args{}},
        {"  \t ", Args{}},
        {" a  b\t", Args{"a", "b"}},
        {"\"\"", Args{""}},
        {"a \"\" b", Args{"a", "", "b"}},
        {"a\"b c\"d", Args{"ab cd"}},
        {"\"a\"\"b\"", Args{"a\"b"}},   // a pair of quotes inside quotes
        {"a\\\\b\\", Args{"a\\\\b\\"}},
        {"a\\\\\\\"b", Args{"a\\\"b"}},  // three backslashes + quote
        {"\"a\\\\\" b", Args{"a\\", "b"}},
        {"--x=\"a b\"", Args{"--x=a b"}},
        {"a\nb", Args{"a\nb"}},           // only blank and tab separate
        {"\"unclosed", std::nullopt},
        {"a \"b\\\"", std::nullopt},      // the escaped quote does not close
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_msvcrt_command_line(c.line), c.args) << to_utf8(c.line);
        EXPECT_EQ(reference_argv(c.line.ToStdWstring()), c.args) << to_utf8(c.line);
    }
}

TEST(SplitMsvcrtCommandLine, LineBreaksSeparateOnlyWhenAsked) {
    const wxString line = "\"a b\"\tc\r\nd \"e\nf\"";
    EXPECT_EQ(split_msvcrt_command_line(line), (Args{"a b", "c\r\nd", "e\nf"}));
    EXPECT_EQ(split_msvcrt_command_line(line, true), (Args{"a b", "c", "d", "e\nf"}));
    EXPECT_EQ(split_msvcrt_command_line("\r\n", true), Args{});
    EXPECT_EQ(split_msvcrt_command_line("\"x\ny", true), std::nullopt);
}

TEST(NormalizePastedCommand, JoinsContinuationsAndDropsThePrompt) {
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"", ""},
        {"python app.py", "python app.py"},
        {w(L"\u00A0 python app.py \u3000\n"), "python app.py"},
        // Three lines, each joint a caret with blanks after it.
        {"python -m nuitka^   \n--onefile^ \t\n   app.py", "python -m nuitka --onefile app.py"},
        {"a^\r\nb^\rc", "a b c"},
        {"a ^\nb", "a  b"},     // the blank before the caret stays
        {"a ^ b", "a ^ b"},     // a caret not at a line end is text
        {"a ^", "a ^"},         // trimmed before joining: nothing follows
        {"C:\\Users\\me>python -m nuitka app.py", "python -m nuitka app.py"},
        {"C:\\Users\\me> \t python app.py", "python app.py"},
        {"(venv) PS C:\\proj> python app.py", "python app.py"},
        {"python app.py > log.txt", "log.txt"},  // text before the first ">" goes
        {"C:\\p> python^\n  app.py", "python app.py"},
        {"C:\\p>\n python", "python"},
        {"python app.py\n> later", "python app.py\n> later"},  // ">" only on a later line
        {">python", ">python"},
        {"C:\\proj>", ""},
        {"  C:\\proj>   ", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_pasted_command(in), out) << to_utf8(in);
}

TEST(TokenizeCommand, KeepsQuotesAndFailsOnAnUnclosedOne) {
    EXPECT_EQ(tokenize_command("\"a b\" 'c d' e\\f #g"),
              (Args{"\"a b\"", "'c d'", "e\\f", "#g"}));
    EXPECT_EQ(tokenize_command("\r\n\t "), Args{});
    try {
        tokenize_command("a 'b");
        FAIL() << "no error";
    } catch (const TokenizeError& e) {
        EXPECT_STREQ(e.what(), "No closing quotation");
    }
}

TEST(SplitWindowsCommand, CutsTokensByTheShellLikeRules) {
    struct Case {
        wxString command;
        Args tokens;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"C:\\proj>", {}},
        {"\"C:\\Program Files\\Python\\python.exe\" -m nuitka app.py",
         {"C:\\Program Files\\Python\\python.exe", "-m", "nuitka", "app.py"}},
        {"echo 'a b'", {"echo", "'a b'"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"\"abc\"def", {"abc", "def"}},
        {"\"a\"\"b\"", {"a", "b"}},
        {"'a'b", {"'a'", "b"}},
        {"\"it's\" 'say \"x\"'", {"it's", "'say \"x\"'"}},
        {"--opt=\"a b\"", {"--opt=\"a", "b\""}},  // quotes inside a word are ordinary
        {"a\\\"b c\\", {"a\\\"b", "c\\"}},
        {"a\t\tb", {"a", "b"}},
        {"C:\\p> python -m nuitka ^\n  --onefile \"my app.py\"",
         {"python", "-m", "nuitka", "--onefile", "my app.py"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_windows_command(c.command), c.tokens) << to_utf8(c.command);
}

TEST(SplitWindowsCommand, UnclosedQuoteFailsWithTheMessage) {
    for (const wxString command : {"python \"C:\\my dir\\app.py", "'abc", "a \"", "\"x\" \""}) {
        try {
            split_windows_command(command);
            ADD_FAILURE() << "no error for " << to_utf8(command);
        } catch (const PastedCommandError& e) {
            EXPECT_STREQ(e.what(), "Could not parse the pasted command: No closing quotation");
        }
    }
}

TEST(WindowsNormpath, UsesWindowsSeparatorsAndDropsEmptyAndDotParts) {
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"", "."},
        {".", "."},
        {"./", "."},
        {"C:/envs/app/", "C:\\envs\\app"},
        {"C:\\envs\\\\app\\.\\", "C:\\envs\\app"},
        {"./a/./b//c/", "a\\b\\c"},
        {"a/../b", "a\\..\\b"},
        {"C:/", "C:\\"},
        {"C:", "C:"},
        {"C:a/b", "C:a\\b"},
        {"/", "\\"},
        {"/x//y", "\\x\\y"},
        {"//server/share/x/", "\\\\server\\share\\x"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"///x", "\\x"},
        {w(L"D:/caf\u00E9/"), w(L"D:\\caf\u00E9")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(windows_normpath(in), out) << to_utf8(in);
}

TEST(VenvPythonCandidates, FourPlacesInOrderForEachPathStyle) {
    EXPECT_EQ(venv_python_candidates("C:/envs/app/", true),
              (Args{"C:\\envs\\app\\Scripts\\python.exe", "C:\\envs\\app\\Scripts\\python",
                    "C:\\envs\\app\\bin\\python", "C:\\envs\\app\\bin\\python3"}));
    EXPECT_EQ(venv_python_candidates("", true),
              (Args{"Scripts\\python.exe", "Scripts\\python", "bin\\python", "bin\\python3"}));
    EXPECT_EQ(venv_python_candidates("C:/", true)[0], "C:\\Scripts\\python.exe");
    EXPECT_EQ(venv_python_candidates("C:", true)[0], "C:Scripts\\python.exe");
    EXPECT_EQ(venv_python_candidates("/srv//env/", false),
              (Args{"/srv/env/Scripts/python.exe", "/srv/env/Scripts/python", "/srv/env/bin/python",
                    "/srv/env/bin/python3"}));
    EXPECT_EQ(venv_python_candidates(".", false)[2], "bin/python");
    EXPECT_EQ(venv_python_candidates("/", false)[3], "/bin/python3");
}

// A throw-away folder holding the virtual environments of one test.
class VenvPython : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the cases are written for POSIX paths: '/' joins and symbolic "
                        "links (which Wine cannot make)";
#endif
        root_ = test::make_temp_dir("orvane-venv-");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::filesystem::path file(const std::string& relative) {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        return path;
    }
    static wxString text(const std::filesystem::path& path) { return from_utf8(path.string()); }

    std::filesystem::path root_;
};

TEST_F(VenvPython, TakesTheFirstCandidateThatIsARegularFile) {
    file("bin/python3");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "bin/python3"));
    file("bin/python");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "bin/python"));
    file("Scripts/python");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "Scripts/python"));
    file("Scripts/python.exe");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "Scripts/python.exe"));
    // Trailing and repeated separators are dropped from the answer.
    EXPECT_EQ(venv_python(text(root_) + "//./"), text(root_ / "Scripts/python.exe"));
}

TEST_F(VenvPython, PassesOverFoldersAndDanglingLinks) {
    std::filesystem::create_directories(root_ / "Scripts/python.exe");
    std::filesystem::create_symlink(root_ / "missing", root_ / "Scripts/python");
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directory_symlink(root_ / "Scripts", root_ / "bin/python");
    EXPECT_EQ(venv_python(text(root_)), std::nullopt);
    file("bin/python3");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "bin/python3"));
}

TEST_F(VenvPython, ALinkToARegularFileCounts) {
    const auto target = file("real/python3.11");
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_symlink(target, root_ / "bin/python");
    EXPECT_EQ(venv_python(text(root_)), text(root_ / "bin/python"));
}

TEST_F(VenvPython, NothingForAMissingEmptyOrMalformedFolder) {
    EXPECT_EQ(venv_python(text(root_)), std::nullopt);
    EXPECT_EQ(venv_python(text(root_ / "absent")), std::nullopt);
    file("bin/python");
    wxString with_nul = text(root_);
    with_nul += wxUniChar(0);
    with_nul += "x";
    EXPECT_EQ(venv_python(with_nul), std::nullopt);
}

TEST_F(VenvPython, NonAsciiFolderNames) {
    const std::string name = to_utf8(w(L"caf\u00E9 \u65E5\u672C"));
    file(name + "/bin/python");
    EXPECT_EQ(venv_python(text(root_) + "/" + from_utf8(name)),
              text(root_) + "/" + from_utf8(name) + "/bin/python");
}

TEST_F(VenvPython, RelativeFoldersAreReadFromTheCurrentFolder) {
    file("env/bin/python");
    file("Scripts/python");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    EXPECT_EQ(venv_python("env"), wxString("env/bin/python"));
    EXPECT_EQ(venv_python("./env/"), wxString("env/bin/python"));
    EXPECT_EQ(venv_python(""), wxString("Scripts/python"));
    EXPECT_EQ(venv_python("missing"), std::nullopt);
    std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace orvane
