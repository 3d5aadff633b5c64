// Reading a pasted build command into what the form receives.
#include "base/convert.h"
#include "model/pasted_command.h"

#include "model/build_config.h"
#include "model/command_text.h"
#include "model/form_values.h"
#include "text/unicode.h"

#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace orvane {
namespace {

using test::fuzz_iterations;
using test::fuzz_seed;
using Texts = std::vector<wxString>;

std::string show(const Texts& texts) {
    std::string out = "[";
    for (const wxString& t : texts) out += "<" + to_utf8(t) + ">";
    return out + "]";
}

std::string show(const std::optional<wxString>& text) {
    return text ? "<" + to_utf8(*text) + ">" : "none";
}

std::string show(const PastedCommand& c) {
    return "builder=" + to_utf8(c.builder) + " python=" + show(c.python) +
           " mode=" + show(c.bundle_mode) + " out=" + show(c.output_directory) +
           " name=" + show(c.output_name) + " icon=" + show(c.icon_path) +
           " ticks=" + std::to_string(c.no_console) + std::to_string(c.clean_build) +
           std::to_string(c.assume_yes) + std::to_string(c.show_progress) +
           " plugins=" + show(c.plugins) + " include=" + show(c.included_modules) +
           " exclude=" + show(c.excluded_modules) + " packages=" + show(c.packages) +
           " paths=" + show(c.search_paths) + " pkgdata=" + show(c.package_data_patterns) +
           " datafiles=" + show(c.data_file_patterns) + " extras=" + show(c.extras) +
           " positionals=" + show(c.positionals);
}

PastedCommand nuitka(const std::function<void(PastedCommand&)>& fill = {}) {
    PastedCommand c;
    c.builder = BuilderKind::Nuitka;
    if (fill) fill(c);
    return c;
}

PastedCommand pyinstaller(const std::function<void(PastedCommand&)>& fill = {}) {
    PastedCommand c;
    c.builder = BuilderKind::PyInstaller;
    if (fill) fill(c);
    return c;
}

// What reading gives: the record, or the message of the refusal.
std::variant<PastedCommand, std::string> read(const wxString& text) {
    try {
        return read_pasted_command(text);
    } catch (const PastedCommandError& failure) {
        return to_utf8(failure.message());
    }
}

TEST(PastedCommand, ReadsEachOptionIntoItsPlace) {
    struct Case {
        const char* text;
        std::variant<PastedCommand, std::string> expected;
    };
    const std::vector<Case> cases = {
        {"python -m nuitka --mode=onefile --windows-console-mode=disable --output-dir=dist "
         "--include-module=foo app.py",
         nuitka([](auto& c) {
             c.python = "python";
             c.bundle_mode = "onefile";
             c.no_console = true;
             c.output_directory = "dist";
             c.included_modules = {"foo"};
             c.positionals = {"app.py"};
         })},
        {"pyinstaller --onefile --name MyTool --hidden-import yaml --collect-all requests main.py",
         pyinstaller([](auto& c) {
             c.bundle_mode = "onefile";
             c.output_name = "MyTool";
             c.included_modules = {"yaml"};
             c.packages = {"requests"};
             c.positionals = {"main.py"};
         })},
        // The builder word in any case, with ".exe"; "-m" in any case.
        {"PYINSTALLER x.py", pyinstaller([](auto& c) { c.positionals = {"x.py"}; })},
        {"PyInstaller.EXE x.py", pyinstaller([](auto& c) { c.positionals = {"x.py"}; })},
        {"C:\\Py\\python.exe -M NUITKA", nuitka([](auto& c) { c.python = "C:\\Py\\python.exe"; })},
        {"py -3.8 -m nuitka app.py", nuitka([](auto& c) {
             c.python = "-3.8";
             c.positionals = {"app.py"};
         })},
        {"\"C:\\Program Files\\Python\\python.exe\" -m nuitka",
         nuitka([](auto& c) { c.python = "C:\\Program Files\\Python\\python.exe"; })},
        // Before the builder: ignored, apart from the interpreter.
        {"set PYTHONUTF8=1 & python -m nuitka a.py", nuitka([](auto& c) {
             c.python = "python";
             c.positionals = {"a.py"};
         })},
        {"-m nuitka", nuitka()},  // "-m" at index 0: no interpreter
        {"nuitka --onefile --onedir", nuitka([](auto& c) { c.bundle_mode = "onedir"; })},
        {"nuitka --standalone --onefile=yes", nuitka([](auto& c) { c.bundle_mode = "onefile"; })},
        {"nuitka --MODE=standalone", nuitka([](auto& c) { c.bundle_mode = "onedir"; })},
        {"nuitka --mode=onedir --noconsole --windowed --clean --remove-output "
         "--assume-yes-for-downloads --show-progress",
         nuitka([](auto& c) {
             c.bundle_mode = "onedir";
             c.no_console = c.clean_build = c.assume_yes = c.show_progress = true;
         })},
        // Attached values that their row does not test, and the blank form.
        {"nuitka --mode=ONEFILE --mode=app --windows-console-mode=force",
         nuitka([](auto& c) { c.extras = {"--mode=ONEFILE", "--mode=app", "--windows-console-mode=force"}; })},
        {"nuitka --mode onefile", nuitka([](auto& c) {
             c.extras = {"--mode"};
             c.positionals = {"onefile"};
         })},
        {"nuitka --windows-console-mode disable app.py", nuitka([](auto& c) {
             c.extras = {"--windows-console-mode"};
             c.positionals = {"disable", "app.py"};
         })},
        // A value option takes the next token whatever it is; "=" keeps the rest.
        {"pyinstaller --name --onefile", pyinstaller([](auto& c) { c.output_name = "--onefile"; })},
        {"pyinstaller --name= x.py", pyinstaller([](auto& c) {
             c.output_name = "";
             c.positionals = {"x.py"};
         })},
        {"nuitka --Output-Dir=A=B --output-dir C --icon a.ico --windows-icon-from-ico=b.ico",
         nuitka([](auto& c) {
             c.output_directory = "C";
             c.icon_path = "b.ico";
         })},
        {"pyinstaller --distpath d --name a --name b --output-filename=c",
         pyinstaller([](auto& c) {
             c.output_directory = "d";
             c.output_name = "c";
         })},
        // List options add in order and keep duplicates. A module value gives
        // a row per name, split as a typed or loaded one is (a row "a,b"
        // would come back from the configuration file as two); a package
        // value stays whole.
        {"nuitka --include-module=a,b --hidden-import a --include-module a --nofollow-import-to=x "
         "--exclude-module y --include-package p --collect-all=q",
         nuitka([](auto& c) {
             c.included_modules = {"a", "b", "a", "a"};
             c.excluded_modules = {"x", "y"};
             c.packages = {"p", "q"};
         })},
        {"nuitka \"--include-module= a b;c \" --include-module= --nofollow-import-to \"x\ny\" "
         "--collect-all \"p q,r\" --include-package=",
         nuitka([](auto& c) {
             c.included_modules = {"a", "b", "c"};
             c.excluded_modules = {"x", "y"};
             c.packages = {"p q,r", ""};
         })},
        {"nuitka --paths a --paths=b --include-package-data=pkg:*.txt --include-data-files x=y",
         nuitka([](auto& c) {
             c.search_paths = {"a", "b"};
             c.package_data_patterns = {"pkg:*.txt"};
             c.data_file_patterns = {"x=y"};
         })},
        {"nuitka --enable-plugin pylint-warnings --enable-plugin=Qt-Plugins --enable-plugin=qt-plugins "
         "--enable-plugin tk-inter --enable-plugin=multiprocessing --ENABLE-PLUGIN=anti-bloat",
         nuitka([](auto& c) {
             c.extras = {"--enable-plugin=pylint-warnings", "--enable-plugin=Qt-Plugins"};
             c.plugins = {"qt-plugins", "tk-inter", "multiprocessing", "anti-bloat"};
         })},
        // Options without a control, whole and in order; a single dash is never cut.
        {"nuitka --nofollow-imports --lto=yes -O -x=y - app.py", nuitka([](auto& c) {
             c.extras = {"--nofollow-imports", "--lto=yes", "-O", "-x=y", "-"};
             c.positionals = {"app.py"};
         })},
        {"nuitka \"--output-dir=C:\\My Apps\" \"--title=R D\" \"my app.py\"", nuitka([](auto& c) {
             c.output_directory = "C:\\My Apps";
             c.extras = {"--title=R D"};
             c.positionals = {"my app.py"};
         })},
        {"nuitka a.py b.py app.SPEC", nuitka([](auto& c) { c.positionals = {"a.py", "b.py", "app.SPEC"}; })},
        // Refusals, with their texts exactly.
        {"", std::string("Paste a build command first.")},
        {"  \r\n\t ", std::string("Paste a build command first.")},
        {"C:\\proj> ", std::string("Paste a build command first.")},
        {"python app.py", std::string("The pasted command does not appear to contain Nuitka or PyInstaller.")},
        {"C:\\Python\\Scripts\\pyinstaller.exe x.py",
         std::string("The pasted command does not appear to contain Nuitka or PyInstaller.")},
        {"nuitka \"app.py", std::string("Could not parse the pasted command: No closing quotation")},
        {"nuitka app.py --output-dir", std::string("Missing value after --output-dir")},
        {"nuitka --include-module=a --Hidden-Import", std::string("Missing value after --Hidden-Import")},
        {"nuitka --enable-plugin", std::string("Missing value after --enable-plugin")},
        // A line break in a value bound for a one-line field: refused, the
        // field named. An extra keeps it here; the field gets a blank
        // (ExtrasAreQuotedSoTheBuildSplitsThemBack). A dropped positional
        // goes nowhere and is not looked at.
        {"\"py\nthon\" -m nuitka app.py",
         std::string("The pasted value for Python executable holds a line break, which its "
                     "one-line field cannot hold.")},
        {"nuitka \"app\r\n.py\"",
         std::string("The pasted value for Source script holds a line break, which its one-line "
                     "field cannot hold.")},
        {"nuitka \"--output-dir=dist\n\" app.py",
         std::string("The pasted value for Output directory holds a line break, which its "
                     "one-line field cannot hold.")},
        {"pyinstaller --name \"a\rb\"",
         std::string("The pasted value for Output file name holds a line break, which its "
                     "one-line field cannot hold.")},
        {"nuitka \"--windows-icon-from-ico=\na.ico\"",
         std::string("The pasted value for Application icon holds a line break, which its "
                     "one-line field cannot hold.")},
        {"nuitka \"--output-dir=a\nb\" --output-dir=c \"x\ny.py\" app.py \"--foo=a\nb\"",
         nuitka([](auto& c) {
             c.output_directory = "c";
             c.positionals = {"x\ny.py", "app.py"};
             c.extras = {"--foo=a\nb"};
         })},
    };
    for (const Case& c : cases) {
        const auto got = read(wxString::FromUTF8(c.text));
        if (const auto* expected = std::get_if<PastedCommand>(&c.expected)) {
            const auto* command = std::get_if<PastedCommand>(&got);
            ASSERT_NE(command, nullptr) << c.text << " failed: " << std::get<std::string>(got);
            EXPECT_EQ(*command, *expected) << c.text << "\n got      " << show(*command)
                                           << "\n expected " << show(*expected);
        } else {
            const auto* message = std::get_if<std::string>(&got);
            ASSERT_NE(message, nullptr) << c.text << " read as " << show(std::get<PastedCommand>(got));
            EXPECT_EQ(*message, std::get<std::string>(c.expected)) << c.text;
        }
    }
}

TEST(PastedCommand, PromptAndCaretContinuationsReadLikeOneLine) {
    const wxString one_line =
        "python -m nuitka --mode=onefile --output-dir=dist --include-module=foo app.py";
    const PastedCommand expected = read_pasted_command(one_line);
    for (const wxString& text : {
             wxString("C:\\proj> ") + one_line,
             wxString("python -m nuitka ^\r\n  --mode=onefile ^\r\n  --output-dir=dist ^\r\n"
                      "  --include-module=foo ^\r\n  app.py\r\n"),
             wxString("C:\\proj>python -m nuitka ^\n--mode=onefile --output-dir=dist ^  \n"
                      "\t--include-module=foo app.py"),
         })
        EXPECT_EQ(read_pasted_command(text), expected) << text;
}

TEST(PastedCommand, ExtrasAreQuotedSoTheBuildSplitsThemBack) {
    struct Case {
        Texts extras;
        wxString text;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"--nofollow-imports", "--lto=yes"}, "--nofollow-imports --lto=yes"},
        {{"--title=R D"}, "\"--title=R D\""},
        {{"--x=a\"b"}, "--x=a\\\"b"},
        {{"--dir=C:\\my dir\\", "-"}, "\"--dir=C:\\my dir\\\\\" -"},
        {{"--t=\ttab", wxString::FromUTF8("--n=caf\xC3\xA9")}, wxString::FromUTF8("\"--t=\ttab\" --n=caf\xC3\xA9")},
    };
    for (const Case& c : cases) {
        PastedCommand command;
        command.extras = c.extras;
        EXPECT_EQ(command.extra_options(), c.text) << show(c.extras);
        const auto back = split_msvcrt_command_line(command.extra_options());
        ASSERT_TRUE(back) << show(c.extras);
        EXPECT_EQ(*back, c.extras);
    }
    // The field is one line: each line break of an extra (CR LF, CR or LF)
    // becomes one blank, and the extra stays one argument.
    PastedCommand broken;
    broken.extras = {"--foo=a\nb", "--bar=1\r\n2\r3", "--x\n"};
    EXPECT_EQ(broken.extra_options(), "\"--foo=a b\" \"--bar=1 2 3\" \"--x \"");
    EXPECT_EQ(split_msvcrt_command_line(broken.extra_options()),
              (Texts{"--foo=a b", "--bar=1 2 3", "--x "}));
    // From a pasted text: a token with a quote inside it comes back whole.
    const PastedCommand pasted = read_pasted_command("nuitka --x=a\"b \"--y=1 2\" --z='q r'");
    EXPECT_EQ(split_msvcrt_command_line(pasted.extra_options()), pasted.extras);
}

TEST(PastedCommand, AnyTextGivesARecordOrAMessageNeverACrash) {
    // Token lists from the words that matter, and raw random characters.
    const std::vector<std::string> words = {
        "nuitka", "PyInstaller", "pyinstaller.exe", "python", "-m", "-M", "--mode=onefile", "--mode",
        "--onefile", "--name", "--name=", "--output-dir", "--paths", "--enable-plugin",
        "--enable-plugin=qt-plugins", "--include-module=a,b", "--collect-all", "-x=y", "-", "--",
        "=", "app.py", "app.spec", "\"", "'", "\"a b\"", "'a b'", "^", "^\n", "\r\n", "\n", "\t",
        "C:\\proj>", ">", "\\", "\\\"", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\xC2\xA0",
        "%PATH%", "&", "|"};
    std::mt19937 random(fuzz_seed());
    const size_t iterations = fuzz_iterations(3000);
    size_t read_ok = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < iterations; ++i) {
        std::string text;
        if (i % 4 == 3) {
            for (unsigned n = random() % 40; n > 0; --n) text += static_cast<char>(1 + random() % 127);
        } else {
            for (unsigned n = random() % 12; n > 0; --n) {
                text += words[random() % words.size()];
                if (random() % 4) text += ' ';
            }
        }
        const wxString pasted = wxString::FromUTF8(text);
        try {
            const PastedCommand command = read_pasted_command(pasted);
            ++read_ok;
            ASSERT_TRUE(command.builder == BuilderKind::Nuitka || command.builder == BuilderKind::PyInstaller);
            // Extras come back through the build's splitting as they went
            // in, each line break a blank; nothing bound for a one-line
            // field holds a line break.
            std::vector<wxString> one_line_extras;
            for (const wxString& extra : command.extras) one_line_extras.push_back(on_one_line(extra));
            ASSERT_EQ(split_msvcrt_command_line(command.extra_options()), one_line_extras) << text;
            for (const std::optional<wxString>& field :
                 {command.python, command.source(), command.output_directory, command.output_name,
                  command.icon_path, std::optional<wxString>(command.extra_options())})
                ASSERT_FALSE(field && field->find_first_of("\r\n") != wxString::npos) << text;
            // Module rows are single names, as a load would split them.
            for (const auto* rows : {&command.included_modules, &command.excluded_modules})
                for (const wxString& row : *rows)
                    ASSERT_EQ(split_module_names(row), std::vector<wxString>{row}) << text;
        } catch (const PastedCommandError& failure) {
            ASSERT_FALSE(failure.message().empty()) << text;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("pasted-command reader: %zu inputs (%zu read as commands) in %.2f s\n", iterations,
                read_ok, seconds);
}

}  // namespace
}  // namespace orvane
