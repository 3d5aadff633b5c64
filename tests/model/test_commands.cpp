// Command generation from plain form values, the Cython setup script and the
// form-value readers (environment lines, module names, plug-ins, interpreter).
#include "model/command_text.h"
#include "model/commands.h"
#include "model/form_values.h"
#include "model/startup_constants.h"

#include "support/default_interpreter_fixture.h"
#include "support/temp_dir.h"

#include <wx/arrstr.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Args = std::vector<wxString>;

// Puts each argument in angle brackets so that empty ones and blanks at the ends can be seen: "py"
// and an empty argument show as [<py>, <>].
std::string show(const Args& args) {
    std::string out = "[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ", ";
        out += "<" + std::string(args[i].utf8_str()) + ">";
    }
    return out + "]";
}

// Copies both sides first, so each expression is evaluated once although it is used twice.
// Expected lists need parentheses of their own, as in (Args{...}), because the preprocessor splits
// macro arguments at commas inside braces.
#define EXPECT_ARGS(actual, expected)                                    \
    do {                                                                 \
        const Args actual_args = (actual);                               \
        const Args expected_args = (expected);                           \
        EXPECT_EQ(actual_args, expected_args)                            \
            << "actual:   " << show(actual_args) << "\n"                 \
            << "expected: " << show(expected_args);                      \
    } while (0)

// Passed to command_steps as an argument of its own. The interpreter field of the configuration
// holds another value, so the two cannot be mixed up unnoticed.
const wxString kPython = "C:\\venv\\Scripts\\python.exe";

// Every switch off and every field empty: only the fixed arguments remain.
BuildConfig bare(const wxString& builder) {
    BuildConfig config;
    config.builder = builder;
    // If a plan took its interpreter from this field, the check of the first argument in
    // builder_args would fail.
    config.python_executable = "ignored.exe";
    // The switches are turned off one by one so that the tests do not depend on the defaults of
    // BuildConfig. The bundle mode is not touched, and its default gives the one-file form seen in
    // several expected lists.
    config.no_console = false;
    config.clean_build = false;
    config.assume_yes = false;
    config.show_progress = false;
    return config;
}

// The builder step's arguments after the interpreter and "-m".
Args builder_args(const BuildConfig& config, const std::vector<DataItem>& items = {}) {
    // The builder's step is taken from the end of the plan, since a Cython step may stand before
    // it.
    const BuildPlan plan = command_steps(config, kPython, items);
    EXPECT_FALSE(plan.empty());
    // The expectation above only records a failure, and back() on an empty plan is undefined. The
    // ASSERT forms cannot be used here because they return without a value.
    if (plan.empty()) return {};
    const CommandStep& step = plan.back();
    EXPECT_GE(step.size(), 2u);
    EXPECT_EQ(step[0], kPython);
    EXPECT_EQ(step[1], "-m");
    return Args(step.begin() + 2, step.end());
}

// Sets every option that Nuitka takes at once, so the expected list fixes the order of the
// arguments and not just their presence.
TEST(CommandSteps, NuitkaArgumentsFollowTheTableInOrder) {
    BuildConfig config = bare(BuilderKind::Nuitka);
    // The mode for a folder build is called "standalone" on Nuitka's command line, as the expected
    // list shows.
    config.bundle_mode = BundleMode::onedir;
    config.no_console = config.clean_build = config.assume_yes = config.show_progress = true;
    config.output_directory = "C:\\out";
    config.output_name = "My App";
    config.icon_path = "app.ico";
    // Commas, blanks and line breaks all separate names here, and the semicolon in the next field
    // does as well; each name becomes an argument of its own.
    config.hidden_imports = "a, b\nc";
    config.excluded_modules = "x;y";
    config.nuitka_plugins = {"qt-plugins", "anti-bloat"};
    // Blanks around the "=" are dropped, so "pkg = *.txt" becomes "pkg=*.txt". Further "=" signs
    // stay, and a pattern without one is passed as it is.
    config.package_data_patterns = {"pkg = *.txt", "a=b=c", "plain"};
    config.data_file_patterns = {"data/*.json"};
    config.packages = {"requests", "numpy"};
    config.search_paths = {"C:\\libs"};  // PYTHONPATH only: never an argument
    config.extra_options = "--lto=no";
    config.source_script = "C:\\src\\app.py";
    // The file has no destination and goes to the root under its own name. The folder loses its
    // trailing backslash, and the slash in the file's source becomes a backslash.
    const std::vector<DataItem> items = {{"img/logo.png", "", "file"},
                                         {"C:\\res\\", "res", "directory"}};

    EXPECT_ARGS(builder_args(config, items),
                (Args{"nuitka",
                      "--mode=standalone",
                      "--windows-console-mode=disable",
                      "--remove-output",
                      "--assume-yes-for-downloads",
                      "--show-progress",
                      "--output-dir=C:\\out",
                      "--output-filename=My App",
                      "--windows-icon-from-ico=app.ico",
                      "--include-module=a",
                      "--include-module=b",
                      "--include-module=c",
                      "--nofollow-import-to=x",
                      "--nofollow-import-to=y",
                      "--enable-plugin=qt-plugins",
                      "--enable-plugin=anti-bloat",
                      "--include-package-data=pkg=*.txt",
                      "--include-package-data=a=b=c",
                      "--include-package-data=plain",
                      "--include-data-files=data/*.json",
                      "--include-package=requests",
                      "--include-package=numpy",
                      "--include-data-files=img\\logo.png=logo.png",
                      "--include-data-dir=C:\\res=res",
                      "--lto=no",
                      "C:\\src\\app.py"}));
}

TEST(CommandSteps, PyInstallerArgumentsFollowTheTableInOrder) {
    BuildConfig config = bare(BuilderKind::PyInstaller);
    config.no_console = config.clean_build = true;
    config.assume_yes = config.show_progress = true;  // not PyInstaller options
    config.output_directory = "C:\\out";
    // PyInstaller takes the search paths as arguments, with "--paths" repeated for each, while for
    // Nuitka they stay out of the command line.
    config.search_paths = {"C:\\libs", "D:\\more"};
    config.output_name = "tool";
    config.icon_path = "app.ico";
    config.hidden_imports = "a\nb";
    config.excluded_modules = "tkinter";
    config.packages = {"requests"};
    // This and the two pattern fields below belong to Nuitka. They are filled to show that nothing
    // of them reaches a PyInstaller command.
    config.nuitka_plugins = {"tk-inter"};
    config.package_data_patterns = {"pkg=*.txt"};
    config.data_file_patterns = {"x/*"};
    config.extra_options = "--log-level=WARN";
    config.source_script = "main.py";
    // Here the source is passed exactly as typed, mixed slashes included, joined to its
    // destination by ";". An empty destination becomes ".", the root of the bundle.
    const std::vector<DataItem> items = {{"C:/data\\a.txt", "cfg\\sub", "file"},
                                         {"assets", "", "directory"}};

    // "--noconfirm" hangs on no switch: it also appears in the tests that turn every switch off.
    EXPECT_ARGS(builder_args(config, items),
                (Args{"PyInstaller", "--noconfirm", "--clean", "--distpath", "C:\\out", "--paths",
                      "C:\\libs", "--paths", "D:\\more", "--onefile", "--noconsole", "--name",
                      "tool", "--icon", "app.ico", "--hidden-import", "a", "--hidden-import", "b",
                      "--exclude-module", "tkinter", "--collect-all", "requests", "--add-data",
                      "C:/data\\a.txt;cfg\\sub", "--add-data", "assets;.", "--log-level=WARN",
                      "main.py"}));
}

TEST(CommandSteps, SwitchesAndFieldsLeftOffAddNothing) {
    struct Case {
        wxString builder;
        wxString bundle_mode;
        Args expected;
    };
    // The comparison is exact for both fields. "OneFile" is not the one-file mode and falls to the
    // folder build, and "nuitka" in small letters is not Nuitka.
    const Case cases[] = {
        {BuilderKind::Nuitka, BundleMode::onefile, {"nuitka", "--mode=onefile"}},
        {BuilderKind::Nuitka, BundleMode::onedir, {"nuitka", "--mode=standalone"}},
        {BuilderKind::Nuitka, "OneFile", {"nuitka", "--mode=standalone"}},
        {BuilderKind::PyInstaller, BundleMode::onefile, {"PyInstaller", "--noconfirm", "--onefile"}},
        {BuilderKind::PyInstaller, BundleMode::onedir, {"PyInstaller", "--noconfirm", "--onedir"}},
        // Any builder text other than "Nuitka" means PyInstaller.
        {"nuitka", BundleMode::onefile, {"PyInstaller", "--noconfirm", "--onefile"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.builder + " " + c.bundle_mode).utf8_string());
        BuildConfig config = bare(c.builder);
        config.bundle_mode = c.bundle_mode;
        const BuildPlan plan = command_steps(config, kPython, {});
        // Has to hold before the arguments are compared, because builder_args looks at the last
        // step only and would not notice an extra one in front.
        ASSERT_EQ(plan.size(), 1u);  // no Cython step, no source argument
        EXPECT_ARGS(builder_args(config), c.expected);
    }
}

TEST(CommandSteps, SpecFileKeepsOnlyTheGeneralPyInstallerOptions) {
    // The extension is recognised in any letter case, while the path itself reaches the command as
    // it was typed.
    for (const char* source : {"C:\\app\\Build.SPEC", "build.spec", "x.Spec"}) {
        SCOPED_TRACE(source);
        BuildConfig config = bare(BuilderKind::PyInstaller);
        config.clean_build = config.no_console = true;
        config.output_directory = "dist";
        config.search_paths = {"lib"};
        config.output_name = "name";
        config.icon_path = "i.ico";
        config.hidden_imports = "a";
        config.excluded_modules = "b";
        config.packages = {"p"};
        // Two words this time, so the options are still split into separate arguments when the
        // source is a spec file.
        config.extra_options = "--log-level DEBUG";
        config.source_script = source;
        // Missing from the list are the bundle mode, console switch, name, icon, modules, packages
        // and the data item, although all of them are set.
        EXPECT_ARGS(builder_args(config, {{"s", "d", "file"}}),
                    (Args{"PyInstaller", "--noconfirm", "--clean", "--distpath", "dist", "--paths",
                          "lib", "--log-level", "DEBUG", source}));
    }
    // Not a spec file: the one-file choice and the rest follow.
    BuildConfig config = bare(BuilderKind::PyInstaller);
    // Contains ".spec" but ends in ".py", so it counts as a script.
    config.source_script = "app.spec.py";
    EXPECT_ARGS(builder_args(config),
                (Args{"PyInstaller", "--noconfirm", "--onefile", "app.spec.py"}));
}

TEST(CommandSteps, NuitkaDataItemArguments) {
    struct Case {
        DataItem item;
        const char* expected;
    };
    // The two sides of the "=" are written differently. The source gets backslashes, with doubled
    // separators and "." parts removed, so "C:/proj//data/./config.ini" becomes
    // "C:\proj\data\config.ini"; the two backslashes that begin a server path stay. The
    // destination gets forward slashes.
    const Case cases[] = {
        // A file with no destination goes to the root under its own name.
        {{"C:/proj//data/./config.ini", "", "file"},
         "--include-data-files=C:\\proj\\data\\config.ini=config.ini"},
        {{"logo.png", ".", "file"}, "--include-data-files=logo.png=logo.png"},
        // A folder destination gets the file name, with "/" separators.
        {{"img\\logo.png", "assets\\img", "file"},
         "--include-data-files=img\\logo.png=assets/img/logo.png"},
        {{"logo.png", "assets/", "file"}, "--include-data-files=logo.png=assets/logo.png"},
        {{"logo.png", "assets\\\\", "file"}, "--include-data-files=logo.png=assets/logo.png"},
        // A destination whose last part has an extension names the target file.
        {{"defaults.cfg", "conf\\app.ini", "file"}, "--include-data-files=defaults.cfg=conf/app.ini"},
        {{"a.txt", "conf.d/sub", "file"}, "--include-data-files=a.txt=conf.d/sub/a.txt"},
        // A leading or trailing dot is not an extension.
        {{"a.txt", ".hidden", "file"}, "--include-data-files=a.txt=.hidden/a.txt"},
        {{"a.txt", "dir.", "file"}, "--include-data-files=a.txt=dir./a.txt"},
        // The destination is not trimmed.
        {{"a.txt", " sub", "file"}, "--include-data-files=a.txt= sub/a.txt"},
        // Any kind other than "directory" is a file.
        {{"a.txt", "", "File"}, "--include-data-files=a.txt=a.txt"},
        {{"\\\\server\\share\\f.txt", "", "file"},
         "--include-data-files=\\\\server\\share\\f.txt=f.txt"},
        // Folders.
        {{"data", "", "directory"}, "--include-data-dir=data=."},
        {{"res/data/", "res\\data", "directory"}, "--include-data-dir=res\\data=res/data"},
        {{"", "x", "directory"}, "--include-data-dir=.=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item.source.utf8_str()) + " -> " +
                     std::string(c.item.destination.utf8_str()));
        const Args args = builder_args(bare(BuilderKind::Nuitka), {c.item});
        // Besides "nuitka" and "--mode=onefile" there must be exactly one argument, the data
        // item's, at index 2.
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[2], c.expected);
    }
}

TEST(CommandSteps, TheWindowsDataItemsCountNotTheRecordsCopy) {
    BuildConfig config = bare(BuilderKind::Nuitka);
    // The configuration can carry data items too, in map form. The list passed to command_steps is
    // empty here, so nothing of this entry may show up.
    config.data_items = {DataItem{"stale.txt", "", "file"}.to_map()};
    EXPECT_ARGS(builder_args(config), (Args{"nuitka", "--mode=onefile"}));
}

TEST(CommandSteps, ExtraOptionsAreSplitLikeTheBuildersCommandLine) {
    struct Case {
        const char* extra;
        Args expected;
    };
    // Quotes group text and are then dropped; blanks, tabs and line breaks outside them separate.
    // Without a closing quote the text cannot be split reliably, so it stays one argument with its
    // quote and any line break turned into a blank.
    const Case cases[] = {
        {"--windows-company-name=\"My Company\" --lto=no",
         {"--windows-company-name=My Company", "--lto=no"}},
        {"\"a b\"\tc\r\nd", {"a b", "c", "d"}},
        {"--flag", {"--flag"}},
        // An unclosed quote: the whole text, as it stands, is one argument.
        {"--foo \"unclosed value", {"--foo \"unclosed value"}},
        // Line breaks (possible in a loaded configuration) never reach an
        // argument: a batch-file line cannot hold one.
        {"--a \"x\ny", {"--a \"x y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        BuildConfig config = bare(BuilderKind::Nuitka);
        config.extra_options = c.extra;
        config.source_script = "app.py";
        Args expected{"nuitka", "--mode=onefile"};
        // The extra options go after the generated arguments and before the source, which stays
        // last.
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("app.py");
        EXPECT_ARGS(builder_args(config), expected);
    }

    // Shown as one line, the quoted value reads back as typed.
    BuildConfig config = bare(BuilderKind::Nuitka);
    config.extra_options = "--windows-company-name=\"My Company\"";
    // Quotes are put around the whole argument rather than around the value alone. Both forms are
    // read back as the same single argument.
    EXPECT_EQ(one_line_command(command_steps(config, "py", {})),
              "py -m nuitka --mode=onefile \"--windows-company-name=My Company\"");
}

TEST(CommandSteps, CythonStepComesFirstOnlyWithSourcesAndTheSwitch) {
    BuildConfig config = bare(BuilderKind::Nuitka);
    config.cython_sources = {"mod.pyx"};
    // The step needs two things, the switch and at least one source. Each is tried alone before
    // both are set together.
    EXPECT_EQ(command_steps(config, kPython, {}).size(), 1u) << "switch off";

    config.cython_enabled = true;
    config.cython_sources.clear();
    EXPECT_EQ(command_steps(config, kPython, {}).size(), 1u) << "no sources";

    config.cython_sources = {"mod.pyx"};
    struct Case {
        std::optional<wxString> setup_path;
        wxString expected;
    };
    // A missing path and an empty one both give the placeholder, so a command can be shown before
    // a setup script has been written.
    const Case cases[] = {
        {std::nullopt, CYTHON_SETUP_PLACEHOLDER},
        {wxString(), CYTHON_SETUP_PLACEHOLDER},
        {wxString("C:\\build\\app_cython_setup.py"), "C:\\build\\app_cython_setup.py"},
    };
    for (const Case& c : cases) {
        const BuildPlan plan = command_steps(config, kPython, {}, false, c.setup_path);
        ASSERT_EQ(plan.size(), 2u);
        // This step runs a script by its path, so unlike the builder's step it has no "-m".
        EXPECT_ARGS(plan[0], (Args{kPython, c.expected, "build_ext", "--inplace"}));
        // Index 2 comes after the interpreter and "-m" and shows that the builder's step is the
        // second one.
        EXPECT_EQ(plan[1][2], "nuitka");
    }
}

// Makes the same plan twice, differing only in the batch flag, and requires the two to differ by
// nothing but doubled percent signs, in the interpreter and the setup path too.
TEST(CommandSteps, BatchEscapesEveryArgumentOfEveryStep) {
    BuildConfig config = bare(BuilderKind::PyInstaller);
    config.cython_enabled = true;
    config.cython_sources = {"m.pyx"};
    config.output_directory = "C:\\%OUT%";
    config.extra_options = "--name=50%";
    config.source_script = "C:\\%USERNAME%\\app.py";
    const wxString python = "C:\\%PY%\\python.exe";
    const wxString setup = "C:\\tmp\\100%setup.py";

    const BuildPlan plain = command_steps(config, python, {}, false, setup);
    const BuildPlan batch = command_steps(config, python, {}, true, setup);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(batch.size(), plain.size());
    for (size_t s = 0; s < plain.size(); ++s) {
        ASSERT_EQ(batch[s].size(), plain[s].size());
        for (size_t a = 0; a < plain[s].size(); ++a) {
            // For example "100%setup.py" must become "100%%setup.py", while an argument without a
            // percent sign has to come out unchanged.
            wxString doubled = plain[s][a];
            doubled.Replace("%", "%%");
            EXPECT_EQ(batch[s][a], doubled);
        }
    }
    // The loop above only relates the two plans to each other. These lines fix actual values, so a
    // plan that had lost its percent signs altogether would not pass.
    EXPECT_EQ(plain[0][0], python);
    EXPECT_EQ(plain[0][1], setup);
    EXPECT_EQ(batch[0][0], "C:\\%%PY%%\\python.exe");
    EXPECT_EQ(batch[0][1], "C:\\tmp\\100%%setup.py");
    EXPECT_EQ(batch[1].back(), "C:\\%%USERNAME%%\\app.py");
}

TEST(OneLineCommand, StepsJoinedByCrLfWithoutATrailingBreak) {
    // Ends with an empty argument, which has to be shown as a pair of quotes; left out, it would
    // vanish from the command when it is pasted.
    const BuildPlan plan = {{"C:\\Program Files\\py.exe", "setup.py", "build_ext", "--inplace"},
                            {"py", "-m", "nuitka", ""}};
    EXPECT_EQ(one_line_command(plan),
              "\"C:\\Program Files\\py.exe\" setup.py build_ext --inplace\r\npy -m nuitka \"\"");
    // Without steps there is nothing to join, so not even a line break comes out.
    EXPECT_EQ(one_line_command({}), "");
}

// The command window's form, byte for byte: every argument quoted alone, a
// caret after every line of a step but its last, steps joined by CR LF.
TEST(CaretCommand, PlansByteForByte) {
    BuildConfig nuitka = bare(BuilderKind::Nuitka);
    nuitka.output_directory = "C:\\out dir";
    nuitka.source_script = "C:\\src\\app.py";
    BuildConfig pyinstaller = bare(BuilderKind::PyInstaller);
    pyinstaller.source_script = "main.py";
    // No setup path is given for this plan, so the placeholder stands in the expected texts.
    BuildConfig cython = bare(BuilderKind::Nuitka);
    cython.cython_enabled = true;
    cython.cython_sources = {"fast.pyx"};
    cython.source_script = "app.py";

    struct Case {
        const char* name;
        BuildPlan plan;
        const char* one_line;
        const char* caret;
    };
    // In the caret form each argument stands on a line of its own, indented by four blanks after
    // the first. A step of one argument has no caret at all, which is why "py" is followed
    // directly by CR LF and the next step.
    const Case cases[] = {
        {"nuitka", command_steps(nuitka, "C:\\py\\python.exe", {}),
         "C:\\py\\python.exe -m nuitka --mode=onefile \"--output-dir=C:\\out dir\" "
         "C:\\src\\app.py",
         "C:\\py\\python.exe ^\r\n    -m ^\r\n    nuitka ^\r\n    --mode=onefile ^\r\n"
         "    \"--output-dir=C:\\out dir\" ^\r\n    C:\\src\\app.py"},
        {"pyinstaller",
         command_steps(pyinstaller, "python", {DataItem{"C:\\data files\\a.txt", "assets", "file"}}),
         "python -m PyInstaller --noconfirm --onefile --add-data \"C:\\data files\\a.txt;assets\" "
         "main.py",
         "python ^\r\n    -m ^\r\n    PyInstaller ^\r\n    --noconfirm ^\r\n    --onefile ^\r\n"
         "    --add-data ^\r\n    \"C:\\data files\\a.txt;assets\" ^\r\n    main.py"},
        {"interpreter with a blank and a Cython step",
         command_steps(cython, "C:\\Program Files\\Python\\python.exe", {}),
         "\"C:\\Program Files\\Python\\python.exe\" <generated-cython-setup.py> build_ext "
         "--inplace\r\n"
         "\"C:\\Program Files\\Python\\python.exe\" -m nuitka --mode=onefile app.py",
         "\"C:\\Program Files\\Python\\python.exe\" ^\r\n    <generated-cython-setup.py> ^\r\n"
         "    build_ext ^\r\n    --inplace\r\n"
         "\"C:\\Program Files\\Python\\python.exe\" ^\r\n    -m ^\r\n    nuitka ^\r\n"
         "    --mode=onefile ^\r\n    app.py"},
        {"one-argument step and an empty argument", BuildPlan{{"py"}, {"py", ""}}, "py\r\npy \"\"",
         "py\r\npy ^\r\n    \"\""},
        {"no steps", BuildPlan{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString caret = caret_command(c.plan);
        EXPECT_EQ(one_line_command(c.plan), wxString::FromUTF8(c.one_line));
        EXPECT_EQ(caret, wxString::FromUTF8(c.caret));
        // A line break at the end would make a command window run the last command as soon as the
        // text is pasted.
        EXPECT_FALSE(caret.EndsWith("\r\n"));
        // wxSplit takes a backslash as its escape character unless told otherwise. Passing '\0'
        // turns that off, so the backslashes in the paths are left alone.
        for (const wxString& line : wxSplit(caret, '\n', '\0')) {
            wxString bare_line = line;
            // The text is split at LF, so the CR is still at the end of a line and would hide a
            // blank before it.
            if (bare_line.EndsWith("\r")) bare_line.RemoveLast();
            // A caret continues a line only when it is the last character. With a blank after it
            // the caret would apply to the blank, and the command would end there.
            EXPECT_FALSE(bare_line.EndsWith(" ")) << line;
        }
    }
}

TEST(CythonSetupText, ThreeLinesWithAPythonListLiteral) {
    // Together with the tail this fixes everything around the list, so the cases differ only in
    // the literal.
    const wxString head = "from setuptools import setup\nfrom Cython.Build import cythonize\n";
    const wxString tail = ", compiler_directives={'language_level': 3}))\n";
    struct Case {
        std::vector<wxString> sources;
        wxString literal;
    };
    const Case cases[] = {
        {{}, "[]"},
        {{"C:\\src\\fast.pyx", "b.py"}, "['C:\\\\src\\\\fast.pyx', 'b.py']"},
        // The quote that needs no escape is chosen.
        {{"it's.pyx"}, "[\"it's.pyx\"]"},
        {{"say \"hi\".pyx"}, "['say \"hi\".pyx']"},
        {{"a'b\"c"}, "['a\\'b\"c']"},
        // Control characters and DEL.
        {{wxString::FromUTF8("a\tb\nc\rd\x01\x1f\x7f")}, "['a\\tb\\nc\\rd\\x01\\x1f\\x7f']"},
        // Beyond ASCII: printable characters stay, the rest get the shortest escape.
        {{wxString::FromUTF8("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80")},
         wxString::FromUTF8("['\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80']")},
        {{wxString::FromUTF8("\xc2\xa0\xc2\x85\xc2\xad")}, "['\\xa0\\x85\\xad']"},
        {{wxString::FromUTF8("\xe2\x80\x8b\xe2\x80\xa8\xe3\x80\x80\xee\x80\x80\xcd\xb8")},
         "['\\u200b\\u2028\\u3000\\ue000\\u0378']"},
        {{wxString::FromUTF8("\xf3\xb0\x80\x80")}, "['\\U000f0000']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.literal.utf8_str()));
        EXPECT_EQ(cython_setup_text(c.sources),
                  head + "setup(ext_modules=cythonize(" + c.literal + tail);
    }
}

TEST(EnvironmentLines, ParsesKeysAndValues) {
    struct Case {
        const char* text;
        // An ordered map, so the order in which the variables were set is compared along with
        // their values.
        OrderedTextMap expected;
    };
    // A line is trimmed as a whole and the name once more at its end, but not the start of the
    // value: "KEY = value" gives the value " value". Names that differ in letter case are two
    // entries here.
    const Case cases[] = {
        // The blank after "=" stays, the one before it goes with the key.
        {"KEY = value", {{"KEY", " value"}}},
        {"KEY=", {{"KEY", ""}}},
        {"KEY=a=b", {{"KEY", "a=b"}}},
        {"  K=v  \t", {{"K", "v"}}},
        // Comments (also holding "="), blank lines; a later key keeps the first place.
        {"A=1\n  #B=2\n\n   \nC=3\nA=2", {{"A", "2"}, {"C", "3"}}},
        {"a=1\nA=2", {{"a", "1"}, {"A", "2"}}},
        {"# only a comment\n\n\t\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_environment(c.text), c.expected);
    }
}

TEST(EnvironmentLines, FirstMalformedLineFailsWithItsNumber) {
    struct Case {
        wxString text;
        const char* message;
    };
    // Blank and comment lines are counted, CR LF counts as one line end, and U+2028 ends a line as
    // well. Where two lines are malformed the earlier one is reported, whichever of the two rules
    // it breaks.
    const Case cases[] = {
        {"A=1\n\nB", "Environment line 3 must use KEY=VALUE."},
        {"=x", "Invalid environment-variable name on line 1."},
        {"A=1\n# c\n  = x", "Invalid environment-variable name on line 3."},
        {"A=1\r\n\r\nB\r\n=x", "Environment line 3 must use KEY=VALUE."},
        {"B\n=x", "Environment line 1 must use KEY=VALUE."},
        {wxString::FromUTF8("A=1\xe2\x80\xa8" "B"), "Environment line 2 must use KEY=VALUE."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.utf8_str()));
        try {
            parse_environment(c.text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no failure";
        } catch (const EnvironmentError& error) {
            EXPECT_EQ(error.message(), c.message);
            // The exception offers its text twice, as a wxString and as plain characters, and the
            // two must not drift apart.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(FormValues, SplitModuleNames) {
    // Separators in a row give no empty names: ";;" separates like a single ";".
    EXPECT_EQ(split_module_names(" a, b;;c\nd "), (Args{"a", "b", "c", "d"}));
    // The no-break space and the ideographic space separate names too, as text pasted from a web
    // page may contain them.
    EXPECT_EQ(split_module_names(wxString::FromUTF8("x\xc2\xa0y\xe3\x80\x80z")),
              (Args{"x", "y", "z"}));
    // A repeated name is kept, so the splitting does not remove duplicates.
    EXPECT_EQ(split_module_names("a a"), (Args{"a", "a"}));
    EXPECT_TRUE(split_module_names(",;, ;").empty());
    EXPECT_TRUE(split_module_names("").empty());
}

TEST(FormValues, TrimmedLinesDropEmptyOnes) {
    // The second line holds only blanks, a tab and the CR of its line end. It is empty once
    // trimmed and gives no entry.
    EXPECT_EQ(trimmed_lines("  C:\\a  \n\n \t\r\nD:\\b"), (Args{"C:\\a", "D:\\b"}));
    EXPECT_TRUE(trimmed_lines("\n \n").empty());
}

TEST(FormValues, OnOneLineMakesEachLineBreakOneBlank) {
    struct Case {
        const char* text;
        const char* one_line;
    };
    // CR LF has to be looked at as a pair before a single CR, or it would give two blanks. The
    // text "\n\r\r\n\r" shows it: LF, CR, CR LF and CR make four.
    const Case cases[] = {
        {"", ""},
        {"--a --b", "--a --b"},
        {"--a\n--b", "--a --b"},
        {"--a\r\n--b", "--a --b"},  // CR LF is one break
        {"--a\r--b", "--a --b"},
        {"\n\r\r\n\r", "    "},    // LF, CR, CR LF, CR: four breaks, four blanks
        {"path\r\n", "path "},
        // Other line boundaries and control characters are no line break here.
        {"a\vb\fc\x1A\td", "a\vb\fc\x1A\td"},
    };
    for (const Case& c : cases) EXPECT_EQ(on_one_line(c.text), c.one_line) << c.text;
    // U+2028 stays here, although parse_environment takes it for a line end. The characters of
    // several bytes around it check that nothing is cut in the middle.
    EXPECT_EQ(on_one_line(wxString::FromUTF8("caf\xC3\xA9\n\xE2\x80\xA8\xF0\x9F\x98\x80")),
              wxString::FromUTF8("caf\xC3\xA9 \xE2\x80\xA8\xF0\x9F\x98\x80"));
}

TEST(FormValues, NuitkaPluginsInTheirFixedOrder) {
    EXPECT_TRUE(nuitka_plugins(false, false, false, false).empty());
    // Each switch stands for the plug-in at the same place in the full list below, so the first
    // and the last give "qt-plugins" and "anti-bloat" with no gap between them.
    EXPECT_EQ(nuitka_plugins(true, false, false, true), (Args{"qt-plugins", "anti-bloat"}));
    EXPECT_EQ(nuitka_plugins(true, true, true, true),
              (Args{"qt-plugins", "tk-inter", "multiprocessing", "anti-bloat"}));
}

TEST(FormValues, SpecFileInAnyLetterCase) {
    EXPECT_TRUE(is_spec_file("C:\\x\\APP.SPEC"));
    EXPECT_TRUE(is_spec_file("a.Spec"));
    // Only the end of the name decides, not a ".spec" somewhere within it.
    EXPECT_FALSE(is_spec_file("a.spec.py"));
    EXPECT_FALSE(is_spec_file(""));
}

// The fixed default interpreter, and a folder with a virtual environment and
// an empty folder beside it.
class PythonPath : public test::DefaultInterpreterTest {
protected:
    void SetUp() override {
        // The base class has to be set up first, as its default interpreter is what the tests
        // below fall back to.
        DefaultInterpreterTest::SetUp();
        std::filesystem::create_directories(root_.path / "empty");
        std::filesystem::create_directories(root_.path / "venv" / "bin");
        // An empty file is enough: python_path looks for the interpreter but does not run it.
        std::ofstream(root_.path / "venv" / "bin" / "python3") << "";
    }
    wxString dir(const char* name) const { return wxString((root_.path / name).string()); }

    test::TempDir root_{"orvane_python_path_"};
};

TEST_F(PythonPath, PrefersTheVirtualEnvironmentThenTheFieldThenTheDefault) {
    const wxString venv_python_path = wxString((root_.path / "venv" / "bin" / "python3").string());
    // Blanks around the folder are ignored, and the interpreter found in it wins over the typed
    // one.
    EXPECT_EQ(python_path("  " + dir("venv") + " ", "C:\\typed\\python.exe"), venv_python_path);
    // The folder exists but holds no interpreter, so the typed path is used, with the blank and
    // the tab around it removed.
    EXPECT_EQ(python_path(dir("empty"), " C:\\typed\\python.exe\t"), "C:\\typed\\python.exe");
    // A field with nothing but blanks counts as empty, so the search goes on to the default.
    EXPECT_EQ(python_path(dir("empty"), "   "), default_python);
    EXPECT_EQ(python_path("", ""), default_python);
}

}  // namespace
}  // namespace orvane

namespace orvane {

// Kept list arguments give exactly the plan made from nothing, and the
// preview's text made from the kept blocks' quoted text is exactly the
// one-line form of that plan, through a series of edits of every list and
// of the other fields; a list's block is made again only when that list (or
// the builder) changed. Values with blanks, quotes and backslashes make the
// quoting visible; one set of blocks serves plans and previews in turn, a
// second serves previews alone, so a block's text cannot outlive its list
// whichever asks first.
TEST(ArgumentBlocks, SamePlansAndTextOnlyChangedListsRebuilt) {
    BuildConfig config;
    config.source_script = "C:\\app\\main.py";
    config.packages = {"requests", "numpy"};
    config.hidden_imports = "a.b, c";
    config.excluded_modules = "tkinter";
    config.extra_options = "--name=\"My App\"";
    // Contains a source that has to be tidied and one with a blank and a trailing backslash, so
    // that a kept block with stale or unquoted text would differ from a new one.
    std::vector<DataItem> items = {{"C:/data//x/./y.txt", "", DataItemKind::file},
                                   {"C:\\My Assets\\", "assets\\img", DataItemKind::directory}};
    // A copy, because one of the edits below changes the interpreter.
    wxString python = kPython;
    // Carried through all the edits, which is the point of the test: what was kept after one edit
    // must still be right, or be made again, after the next.
    ArgumentBlocks blocks;
    ArgumentBlocks preview_blocks;

    // The edits build on each other, so their order matters. Each one starts from the state that
    // those before it left behind.
    struct Edit {
        const char* name;
        std::function<void()> apply;
        size_t blocks_made;  // blocks made by the plan after the edit
    };
    // Four lists are kept: packages, included modules, excluded modules and data items. The first
    // plan therefore makes 4 blocks, and a change of builder makes all 4 again because the options
    // are written differently. Emptying a list counts as a change like any other.
    const Edit edits[] = {
        {"first plan", [] {}, 4},
        {"nothing changed", [] {}, 0},
        {"another field", [&] { config.output_name = "App"; }, 0},
        {"the interpreter", [&] { python = "C:\\Program Files\\Python\\python.exe"; }, 0},
        {"a package", [&] { config.packages.push_back("six"); }, 1},
        {"a package with a blank and a quote", [&] { config.packages.push_back("odd \"name\\\""); }, 1},
        {"the included modules", [&] { config.hidden_imports += "\nd"; }, 1},
        {"the excluded modules", [&] { config.excluded_modules = ""; }, 1},
        {"a data item", [&] { items[0].destination = "docs"; }, 1},
        {"a data item's source with a blank",
         [&] { items[0].source = "C:\\Program Files\\data\\"; }, 1},
        {"data item removed", [&] { items.pop_back(); }, 1},
        {"a Cython step before the builder's",
         [&] {
             // Adds a step before the builder's. The kept blocks belong to the builder's step, so
             // none of them has to be made again.
             config.cython_enabled = true;
             config.cython_sources = {"C:\\src\\fast.pyx"};
         },
         0},
        {"the builder", [&] { config.builder = BuilderKind::PyInstaller; }, 4},
        {"PyInstaller, another field", [&] { config.clean_build = false; }, 0},
        {"PyInstaller, a package", [&] { config.packages.clear(); }, 1},
        {"PyInstaller, every data item removed", [&] { items.clear(); }, 1},
        {"back to Nuitka", [&] { config.builder = BuilderKind::Nuitka; }, 4},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply();
        // The counter in the blocks runs on through the whole test, so only the difference since
        // this point belongs to the current edit.
        const size_t before = blocks.made;
        // Both forms share one set of blocks. The count checked after the loop covers the two
        // plans together, so the second must make nothing, and the percent signs doubled for a
        // batch file must not stay in the kept arguments.
        for (const bool batch : {false, true}) {
            // The plan made without blocks is the reference. Only the last step is compared here;
            // a Cython step is covered by the text comparison further down.
            EXPECT_ARGS(command_steps(config, python, items, batch, std::nullopt, &blocks).back(),
                        command_steps(config, python, items, batch).back());
        }
        EXPECT_EQ(blocks.made - before, edit.blocks_made);
        const wxString expected = one_line_command(command_steps(config, python, items));
        EXPECT_EQ(one_line_preview(config, python, items, blocks), expected);
        // This set has never been used for a plan, so its blocks and their quoted text are brought
        // up to date by the preview alone.
        EXPECT_EQ(one_line_preview(config, python, items, preview_blocks), expected);
        EXPECT_EQ(blocks.made - before, edit.blocks_made);  // the text made nothing again
    }
}

}  // namespace orvane
