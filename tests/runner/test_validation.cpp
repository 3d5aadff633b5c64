#include "runner/validation.h"

#include "base/convert.h"
#include "model/build_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using orvane::ValidationInput;
using orvane::validate_configuration;

namespace {

const wxString kInterpreter = "The selected Python interpreter could not be found.";
const wxString kSource = "Choose an existing source Python script or PyInstaller spec file.";
const wxString kSpec = "PyInstaller spec files can only be built with PyInstaller.";
const wxString kVenv = "The selected virtual environment does not contain a Python interpreter.";
const wxString kOutputName = "Output file name must not contain a directory path.";
const wxString kIcon = "The selected application icon could not be found.";
const wxString kWorkingDir = "The selected working directory does not exist.";

class ValidationTest : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        std::random_device random;
        root = fs::temp_directory_path() / ("orvane-validation-" + std::to_string(random()));
        fs::create_directories(root);
        touch("python.exe");
        touch("app.py");
        touch("app.ico");
        touch("mod.pyx");
        touch("App.SPEC");
        fs::create_directories(root / "work");
        fs::create_directories(root / "lib");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // `name` is UTF-8 with "/" between parts.
    fs::path path(const std::string& name) const {
        return root / orvane::fs_path(wxString::FromUTF8(name));
    }
    wxString touch(const std::string& name) {
        fs::create_directories(path(name).parent_path());
        std::ofstream(path(name)) << "x";
        return at(name);
    }
    wxString at(const std::string& name) const { return orvane::from_fs_path(path(name)); }

    // A form that passes every check.
    ValidationInput valid() const {
        ValidationInput input;
        input.python_path = at("python.exe");
        input.source = at("app.py");
        input.icon = at("app.ico");
        input.cython_sources = {at("mod.pyx")};
        input.working_dir = at("work");
        input.search_paths = {at("lib")};
        input.builder = "Nuitka";
        return input;
    }
};

TEST_F(ValidationTest, ValidFormPassesAndTextsAreTrimmed) {
    EXPECT_EQ(validate_configuration(valid()), std::nullopt);

    ValidationInput padded = valid();
    padded.source = "  " + padded.source + "\t";
    padded.working_dir = wxString(L"\u3000") + padded.working_dir + " ";
    padded.icon = " " + padded.icon + " ";
    padded.output_name = "   ";
    EXPECT_EQ(validate_configuration(padded), std::nullopt);
}

// Each row breaks one check of an otherwise valid form; the output folder
// set on every row must stay uncreated, since the folder is made only after
// every other check has passed.
TEST_F(ValidationTest, EachCheckFailsWithItsMessageAndCreatesNothing) {
    struct Case {
        const char* what;
        std::function<void(ValidationInput&)> change;
        wxString expected;
    };
    const std::vector<Case> cases = {
        {"missing interpreter", [&](auto& in) { in.python_path = at("nope.exe"); }, kInterpreter},
        {"interpreter is a folder", [&](auto& in) { in.python_path = at("work"); }, kInterpreter},
        {"bad environment line",
         [&](auto& in) { in.environment_error = wxString("Environment line 3 must use KEY=VALUE."); },
         "Environment line 3 must use KEY=VALUE."},
        {"blank source", [&](auto& in) { in.source = "   "; }, kSource},
        {"missing source", [&](auto& in) { in.source = at("gone.py"); }, kSource},
        {"source is a folder", [&](auto& in) { in.source = at("work"); }, kSource},
        {"spec with Nuitka", [&](auto& in) { in.source = at("App.SPEC"); }, kSpec},
        {"venv without interpreter", [&](auto& in) { in.venv = at("work"); }, kVenv},
        {"output name with slash", [&](auto& in) { in.output_name = "dist/app"; }, kOutputName},
        {"output name with backslash", [&](auto& in) { in.output_name = "dist\\app"; }, kOutputName},
        {"output name starting with backslash", [&](auto& in) { in.output_name = "\\app"; },
         kOutputName},
        {"missing icon", [&](auto& in) { in.icon = at("gone.ico"); }, kIcon},
        {"missing Cython source, listed second",
         [&](auto& in) { in.cython_sources = {at("mod.pyx"), "gone.pyx", "also_gone.pyx"}; },
         "Cython source not found: gone.pyx"},
        {"working folder names a file", [&](auto& in) { in.working_dir = at("app.py"); },
         kWorkingDir},
        {"missing working folder", [&](auto& in) { in.working_dir = at("nowhere"); }, kWorkingDir},
        {"missing search path",
         [&](auto& in) { in.search_paths = {at("lib"), at("missing_lib")}; },
         "Search path not found: " + at("missing_lib")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValidationInput input = valid();
        input.output_dir = at("out/a/b");
        c.change(input);
        EXPECT_EQ(validate_configuration(input), std::optional<wxString>(c.expected));
        EXPECT_FALSE(fs::exists(root / "out"));
    }
}

TEST_F(ValidationTest, EarlierCheckWins) {
    ValidationInput input = valid();
    input.python_path = at("nope.exe");
    input.environment_error = wxString("Invalid environment-variable name on line 1.");
    input.source = "";
    EXPECT_EQ(validate_configuration(input), std::optional<wxString>(kInterpreter));

    input.python_path = at("python.exe");
    EXPECT_EQ(validate_configuration(input),
              std::optional<wxString>("Invalid environment-variable name on line 1."));
}

TEST_F(ValidationTest, SpecFilePassesWithPyInstaller) {
    ValidationInput input = valid();
    input.source = at("App.SPEC");
    input.builder = "PyInstaller";
    EXPECT_EQ(validate_configuration(input), std::nullopt);
    // Letter case of the builder text matters: only "PyInstaller" builds spec files.
    input.builder = "pyinstaller";
    EXPECT_EQ(validate_configuration(input), std::optional<wxString>(kSpec));
}

TEST_F(ValidationTest, OutputNamesWithoutFolderPass) {
    for (const char* name : {"app.exe", "", "my app"}) {
        ValidationInput input = valid();
        input.output_name = name;
        EXPECT_EQ(validate_configuration(input), std::nullopt) << name;
    }
}

TEST_F(ValidationTest, VirtualEnvironmentWithInterpreterPasses) {
    touch("venv/bin/python");
    ValidationInput input = valid();
    input.venv = at("venv");
    EXPECT_EQ(validate_configuration(input), std::nullopt);
}

TEST_F(ValidationTest, CythonSourcesAreCheckedAsListedWithoutTrimming) {
    ValidationInput input = valid();
    input.cython_sources = {" " + at("mod.pyx")};
    EXPECT_EQ(validate_configuration(input),
              std::optional<wxString>("Cython source not found:  " + at("mod.pyx")));
}

TEST_F(ValidationTest, SearchPathMayNameAFileOrAFolder) {
    ValidationInput input = valid();
    input.search_paths = {at("app.py"), at("lib")};
    EXPECT_EQ(validate_configuration(input), std::nullopt);
}

TEST_F(ValidationTest, NestedOutputFolderIsCreatedWithItsParents) {
    ValidationInput input = valid();
    input.output_dir = " " + at("build/a/b") + " ";
    EXPECT_EQ(validate_configuration(input), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "build/a/b"));
    // An existing folder is accepted as it is.
    touch("build/a/b/keep.txt");
    EXPECT_EQ(validate_configuration(input), std::nullopt);
    EXPECT_TRUE(fs::exists(root / "build/a/b/keep.txt"));
}

// The two parts an operation with refusals of its own runs apart: the
// checks make nothing, even when all pass; the folder comes with the second.
TEST_F(ValidationTest, ChecksAloneMakeNoFolder) {
    ValidationInput input = valid();
    input.output_dir = at("later/dist");
    EXPECT_EQ(check_configuration(input), std::nullopt);
    EXPECT_FALSE(fs::exists(root / "later"));
    EXPECT_EQ(make_output_folder(input), std::nullopt);
    EXPECT_TRUE(fs::is_directory(root / "later/dist"));

    input.output_dir = at("app.py");
    EXPECT_EQ(check_configuration(input), std::nullopt);
    ASSERT_TRUE(make_output_folder(input));
    EXPECT_TRUE(make_output_folder(input)->StartsWith("Could not create the output directory: "));
    // A failing check is the first part's, as in the whole validation.
    input.python_path = at("nope.exe");
    EXPECT_EQ(check_configuration(input), std::optional<wxString>(kInterpreter));
}

TEST_F(ValidationTest, OutputFolderThatCannotBeCreatedFails) {
    const wxString prefix = "Could not create the output directory: ";
    for (const std::string& name : {std::string("app.py"), std::string("app.py/sub/dir")}) {
        SCOPED_TRACE(name);
        ValidationInput input = valid();
        input.output_dir = at(name);
        const auto message = validate_configuration(input);
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(message->StartsWith(prefix)) << message->utf8_string();
        // The system's description names the path.
        EXPECT_NE(message->find(at(name)), wxString::npos) << message->utf8_string();
        EXPECT_TRUE(fs::is_regular_file(root / "app.py"));
    }
}

TEST_F(ValidationTest, NonAsciiPathsReachTheFileSystem) {
    const wxString source = touch("Pr\u00fcfung/\u00e4pp\U0001F600.py");
    ValidationInput input = valid();
    input.source = source;
    input.output_dir = at("\u00fcout");
    EXPECT_EQ(validate_configuration(input), std::nullopt);
    EXPECT_TRUE(fs::is_directory(path("\u00fcout")));
}

}  // namespace
