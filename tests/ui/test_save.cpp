// Saving the build files, end to end on the real frame through the scripted
// dialogs.
#include "base/convert.h"
#include "model/build_files.h"
#include "model/config_file.h"
#include "model/command_text.h"
#include "model/startup_constants.h"
#include "support/checks.h"
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::Choice;
using orvane::test::Box;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::read_bytes;
using orvane::test::FrameHarness;
using orvane::test::pump;

namespace {

// Fixture with a form that is ready to save: PyInstaller, one Cython source and two environment
// variables. A test changes the one thing it is about, queues the chooser's answer, calls save and
// looks at the target folder, the status bar, the dialogs and the sounds.
class SaveBuildFiles : public ::testing::Test {
protected:
    // Has to come before f, which is initialised from it.
    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }
    fs::path root;
    fs::path project;  // the source script's folder
    fs::path target;   // where the batch file is saved

    void SetUp() override {
        std::random_device random;
        // A random number in the name keeps runs at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("orvane-save-" + std::to_string(random()));
        // The blank in the folder name makes the paths in the batch file depend on their quotes.
        project = root / "my project";
        target = root / "saved";
        fs::create_directories(project);
        fs::create_directories(target);
        // An empty file will do: the interpreter is looked for but not run by a save.
        std::ofstream(root / "python.exe") << "";
        std::ofstream(project / "app.py") << "print('hi')\n";
        std::ofstream(project / "fast.pyx") << "";

        driver().set(Field::python, at(root / "python.exe"));
        // The blanks around the path are deliberate. The tests expect the bare path, so they also
        // show that the field is trimmed.
        driver().set(Field::source, " " + at(project / "app.py") + " ");
        driver().choose(Choice::pyinstaller, true);
        driver().tick(Box::cython, true);
        f->cython_list->append_row({at(project / "fast.pyx")});
        // The percent sign and the ampersand both mean something to cmd, so the values show
        // whether the batch file keeps them literal.
        driver().set(Field::environment, "RATE=100%\nNAME=R&D");
        pump();
        // Drops the dialogs recorded during setup, so that a test counts only its own.
        h.dialogs->calls.clear();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static wxString at(const fs::path& path) { return from_fs_path(path); }
    void save() {
        // Runs the Save button's handler to its end. The chooser's answer must be queued
        // beforehand; with none queued the chooser counts as cancelled, which several tests use on
        // purpose.
        wxCommandEvent event(wxEVT_BUTTON, f->save_button->GetId());
        event.SetEventObject(f->save_button);
        f->save_button->ProcessWindowEvent(event);
        pump();
    }
    std::vector<test::DialogCall> choosers() const {
        // Picks the file choosers out of everything recorded, in the order they opened. The result
        // is a copy and outlives a later clearing of the calls.
        std::vector<test::DialogCall> out;
        for (const auto& call : h.dialogs->calls)
            if (call.kind == "files") out.push_back(call);
        return out;
    }
    // Counts the entries directly in the folder, subfolders included, without going into them. The
    // folder must exist, or the iterator throws.
    size_t files_in(const fs::path& folder) const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
    wxString status() const { return f->GetStatusBar()->GetStatusText(0); }
    // Loads a configuration file through the Load button and the chooser.
    void load(const std::string& json) {
        // Lies in root and not in target, so that it does not add to the files counted there. Each
        // load overwrites the one before.
        const fs::path file = root / "tried.builder.json";
        std::ofstream(file, std::ios::binary) << json;
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(file)});
        wxCommandEvent event(wxEVT_BUTTON, f->load_button->GetId());
        event.SetEventObject(f->load_button);
        f->load_button->ProcessWindowEvent(event);
        pump();
    }
};

TEST_F(SaveBuildFiles, SuccessWritesTheThreeFilesAndAnnouncesIt) {
    // Answers with .cmd although the files below are expected as build.bat: the save swaps the
    // extension.
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.cmd")});
    save();

    const auto asked = choosers();
    // An ASSERT, because the next lines index the first element.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Save compile batch file");
    // In a recorded file chooser, text is the dialog's title and caption the folder it starts in,
    // here the source script's.
    EXPECT_EQ(asked[0].caption, at(project));
    EXPECT_EQ(asked[0].default_value, "compile_app_pyinstaller.bat");
    EXPECT_EQ(asked[0].wildcard, "Batch files (*.bat)|*.bat");
    EXPECT_EQ(asked[0].style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);

    const fs::path batch = target / "build.bat";
    // The two companion names are formed differently: the configuration adds to the full name,
    // build.bat, while the setup script adds to the stem, build.
    const fs::path config = target / "build.bat.builder.json";
    const fs::path setup = target / "build_cython_setup.py";
    // An exact count also shows that no temporary file is left behind.
    EXPECT_EQ(files_in(target), 3u);

    // The batch file runs the plan with the saved setup script, from the
    // source's folder, with the environment's percent signs doubled.
    const std::string bytes = read_bytes(batch);
    const BuildPlan steps = f->command_steps(true, at(setup));
    ASSERT_EQ(steps.size(), 2u);
    // In the first step, argument 0 is the program and argument 1 the script it runs, which must
    // be the saved setup script.
    EXPECT_EQ(steps[0][1], at(setup));
    // The expected bytes come from the same functions that the save uses, so this comparison tests
    // the input the save gives them: title, folder, environment, builder and steps. The searches
    // after it check two lines literally, without relying on those functions.
    BatchFileInput expected;
    expected.title = startup_constants().APP_TITLE;
    expected.working_folder = at(project);
    // The value is given with a single percent sign; the doubling to 100%% happens when the batch
    // text is made.
    expected.environment = {{"RATE", "100%"}, {"NAME", "R&D"}};
    expected.builder = "PyInstaller";
    expected.steps = steps;
    EXPECT_EQ(bytes, batch_file_bytes(batch_file_text(expected)));
    EXPECT_NE(bytes.find("pushd \"" + at(project).utf8_string() + "\"\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("set \"RATE=100%%\"\r\n"), std::string::npos);

    EXPECT_EQ(read_bytes(config), config_file_text(f->config()));
    EXPECT_EQ(read_bytes(setup), windows_line_ends(f->cython_setup_text()).utf8_string());
    // The statement has 28 characters, and CR LF makes 30. A plain LF would bring in the first
    // character of the next line instead.
    EXPECT_EQ(read_bytes(setup).substr(0, 30), "from setuptools import setup\r\n");

    EXPECT_EQ(h.sounds_played(), std::vector<platform::SystemSound>{platform::SystemSound::ok});
    EXPECT_EQ(status(), "Batch file saved: build.bat.");
    // Searched for, not compared as a whole, because other announcements may have been spoken as
    // well.
    EXPECT_NE(std::find(h.spoken().begin(), h.spoken().end(), "Batch file saved: build.bat."),
              h.spoken().end());
    const auto boxes = h.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Build Files Saved");
    EXPECT_EQ(boxes[0].text, "Saved:\n" + at(batch) + "\n\nConfiguration:\n" + at(config));
    EXPECT_EQ(boxes[0].style, wxOK | wxICON_INFORMATION);
}

// A relative source with no working folder: the file changes to the folder
// the run would use, the absolute one, not to the folder it is started from.
TEST_F(SaveBuildFiles, RelativeSourceGivesTheRunsAbsoluteFolder) {
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the checks.
    // Nothing between here and there may be an ASSERT, which would leave the test with the folder
    // still changed.
    fs::current_path(project);
    driver().set(Field::source, "app.py");
    driver().tick(Box::cython, false);
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    fs::current_path(before);
    EXPECT_EQ(status(), "Batch file saved: build.bat.");
    const std::string bytes = read_bytes(target / "build.bat");
    // An empty pushd is what a relative source with no folder part would give if it were not
    // resolved first.
    EXPECT_EQ(bytes.find("pushd \"\"\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("pushd \"" + at(project).utf8_string() + "\"\r\n"), std::string::npos)
        << bytes;
}

TEST_F(SaveBuildFiles, OutputNameAndBuilderNameTheDefaultFile) {
    driver().set(Field::output_name, " tool ");
    driver().choose(Choice::nuitka, true);
    // No answer is queued, so the chooser is cancelled. The name it offered is recorded all the
    // same: compile_, the trimmed output name, then the builder.
    save();
    const auto asked = choosers();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].default_value, "compile_tool_nuitka.bat");
}

TEST_F(SaveBuildFiles, NoSetupScriptWithoutCythonStepAndExistingFileReplaced) {
    std::ofstream(target / "release.bat") << "old";
    driver().tick(Box::cython, false);
    // Swapping .beta for .bat leads to the release.bat that is already there, whose old content
    // must be gone afterwards.
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "release.beta")});
    save();
    EXPECT_TRUE(fs::exists(target / "release.bat.builder.json"));
    EXPECT_FALSE(fs::exists(target / "release_cython_setup.py"));
    // The first 11 bytes are "@echo off", 9 characters, and CR LF.
    EXPECT_EQ(read_bytes(target / "release.bat").substr(0, 11), "@echo off\r\n");
    EXPECT_EQ(files_in(target), 2u);
    EXPECT_EQ(h.dialogs->messages().size(), 1u);  // the success box only
}

TEST_F(SaveBuildFiles, ValidationFailureWritesNothingAndOpensNoChooser) {
    // Two levels that do not exist yet, so the check on the outer one notices even a folder that
    // was only partly made.
    const fs::path out = root / "out" / "nested";
    driver().set(Field::output_dir, at(out));
    driver().set(Field::python, at(root / "missing.exe"));
    // Queued although it must stay unused: if the chooser did open, the save would go on to write
    // files, and the count below would show it.
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_TRUE(choosers().empty());
    EXPECT_EQ(files_in(target), 0u);
    EXPECT_FALSE(fs::exists(root / "out"));
    EXPECT_EQ(status(), "The selected Python interpreter could not be found.");
    const auto boxes = h.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The selected Python interpreter could not be found.");
    EXPECT_EQ(h.sounds_played(), std::vector<platform::SystemSound>{platform::SystemSound::hand});
}

TEST_F(SaveBuildFiles, EnvironmentThatABatchFileCannotHoldIsRefusedBeforeTheChooser) {
    driver().set(Field::environment, "# settings\nGREETING=say \"hi\"");
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_TRUE(choosers().empty());
    EXPECT_EQ(files_in(target), 0u);
    EXPECT_EQ(status(),
              "Environment line 2 cannot be written to a batch file: a value must not contain a "
              "double quote.");
}

// cmd gives the last exit code as %ERRORLEVEL% only while no variable of that name is set, and
// variable names ignore case, hence the three spellings.
TEST_F(SaveBuildFiles, VariableNamedErrorlevelIsRefusedInAnyLetterCase) {
    for (const char* line : {"ERRORLEVEL=0", "errorlevel=1", "ErrorLevel=x"}) {
        SCOPED_TRACE(line);
        // Calls are cleared before each round and the unused answer after it, so that no round
        // sees what another left.
        h.dialogs->calls.clear();
        driver().set(Field::environment, wxString("RATE=1\n") + line);
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
        save();
        h.dialogs->file_answers.clear();
        EXPECT_TRUE(choosers().empty());
        EXPECT_EQ(files_in(target), 0u);
        EXPECT_EQ(status(), "Environment line 2 cannot be written to a batch file: a variable "
                            "must not be named ERRORLEVEL.");
    }
    // The whole name has to match: one that only begins with ERRORLEVEL, or is a part of it, is
    // accepted.
    driver().set(Field::environment, "ERRORLEVEL_LOG=1\nLEVEL=0");
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_TRUE(fs::exists(target / "build.bat"));
    EXPECT_EQ(status(), "Batch file saved: build.bat.");
}

// A line longer than cmd reads would run its tail as a command of its own.
// Each field is loaded from a configuration file as tried (over 9,000
// characters ending in a command) and refused at the save before the
// chooser, naming its line and length: no file is written and the output
// folder is not made.
TEST_F(SaveBuildFiles, LinesLongerThanCmdReadsAreRefusedAndNothingIsMade) {
    // Without the Cython step the builder's command is the first one, which is why the rows below
    // expect "Build step 1".
    driver().tick(Box::cython, false);
    driver().choose(Choice::nuitka, true);  // it takes the package-data and data-file patterns
    driver().set(Field::output_dir, at(root / "out"));
    // Parsed after the settings above, so every row starts from a configuration that differs in
    // one key only.
    const nlohmann::ordered_json base = nlohmann::ordered_json::parse(config_file_text(f->config()));
    // The 9000 filler characters alone exceed the limit of 8190, so the command at the end lies
    // entirely past it.
    const std::string long_text = std::string(9000, 'A') + "&echo.INJ>pwned.txt&rem";
    struct Case {
        const char* key;
        // Nested braces become JSON by their shape: pairs beginning with a string make an object,
        // as in the environment row, and other lists an array. The data_items row is an array
        // holding one object.
        nlohmann::ordered_json value;
        // How the expected message begins. The environment row names a line of that field, the
        // second since LONG follows RATE; the other values end up in the builder's command and are
        // reported by its step.
        const char* field;
    };
    const Case cases[] = {
        {"output_name", "x " + long_text + " ", "Build step 1"},
        {"packages", {"requests", long_text}, "Build step 1"},
        {"data_items",
         {{{"source", at(project / "app.py").utf8_string()},
           {"destination", long_text},
           {"kind", "file"}}},
         "Build step 1"},
        {"environment_variables", {{"RATE", "100%"}, {"LONG", long_text}}, "Environment line 2"},
        {"extra_options", "--x=" + long_text, "Build step 1"},
        {"hidden_imports", "yaml " + long_text, "Build step 1"},
        {"excluded_modules", long_text, "Build step 1"},
        {"package_data_patterns", {long_text}, "Build step 1"},
        {"data_file_patterns", {long_text}, "Build step 1"},
        {"output_directory", (at(root / "out") + "/").utf8_string() + long_text, "Build step 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        nlohmann::ordered_json tried = base;
        tried[c.key] = c.value;
        load(tried.dump());
        // An ASSERT, because if the load were refused the save below would test the previous form.
        ASSERT_EQ(status(), "Configuration loaded.");
        h.dialogs->calls.clear();
        h.sounds.played.clear();
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
        save();
        h.dialogs->file_answers.clear();
        EXPECT_TRUE(status().StartsWith(wxString(c.field) + " cannot be written to a batch file: "
                                                            "its line would be "))
            << status();
        // After the first colon comes " its line would be ", 19 characters, so Mid(19) starts at
        // the number and BeforeFirst cuts at the blank behind it. A colon earlier in the message
        // would shift this.
        long length = 0;
        EXPECT_TRUE(status().AfterFirst(':').Mid(19).BeforeFirst(' ').ToLong(&length)) << status();
        EXPECT_GT(length, 9000) << status();
        EXPECT_TRUE(status().EndsWith(" bytes long, more than the 8190 that cmd reads as one line."))
            << status();
        EXPECT_EQ(h.sounds_played(), std::vector<platform::SystemSound>{platform::SystemSound::hand});
        EXPECT_TRUE(choosers().empty());
        EXPECT_EQ(files_in(target), 0u);
        EXPECT_FALSE(fs::exists(root / "out"));
    }
}

// A save refused for a line it cannot write, or cancelled, makes nothing:
// the output folder that the validation would make comes only with a save
// that writes, after every refusal and the chooser.
TEST_F(SaveBuildFiles, RefusedOrCancelledSaveMakesNoOutputFolder) {
    // 0x1A is a control character that a POSIX file name may hold but a batch-file line may not.
    const fs::path out = root / "out\x1A" / "dist";
    driver().set(Field::output_dir, at(out));
    // Makes sure the field kept the control character; had it been filtered out, there would be
    // nothing left to refuse.
    ASSERT_EQ(driver().text(Field::output_dir), at(out));
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    // The refused save did not use its answer. Left in the queue, it would be taken by the next
    // save, which is meant to be cancelled.
    h.dialogs->file_answers.clear();
    EXPECT_EQ(status(), "Output directory cannot be written to a batch file: it holds a control "
                        "character that ends a batch-file line.");
    EXPECT_TRUE(choosers().empty());
    EXPECT_FALSE(fs::exists(root / "out\x1A"));

    const fs::path dist = root / "dist";
    driver().set(Field::output_dir, at(dist));
    save();  // cancelled
    EXPECT_EQ(choosers().size(), 1u);
    EXPECT_FALSE(fs::exists(dist));

    // The name is checked after the chooser (the Cython step runs the setup
    // script by it).
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "bu\nild.bat")});
    save();
    EXPECT_EQ(status(), "The batch file's name cannot be written to a batch file: it holds a line "
                        "break.");
    EXPECT_FALSE(fs::exists(dist));
    EXPECT_EQ(files_in(target), 0u);

    // An output folder that cannot be made stops the save with nothing written.
    std::ofstream(root / "taken") << "";
    // A plain file already has this name, so no folder can be made there. The end of the message
    // varies with the system's error text, so only its start is compared.
    driver().set(Field::output_dir, at(root / "taken"));
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_TRUE(status().StartsWith("Could not create the output directory: ")) << status();
    EXPECT_EQ(files_in(target), 0u);

    // The folder that the refused and cancelled saves left unmade is now created by a save that
    // goes through.
    driver().set(Field::output_dir, at(dist));
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_EQ(status(), "Batch file saved: build.bat.");
    EXPECT_TRUE(fs::is_directory(dist));
}

TEST_F(SaveBuildFiles, CancelWritesNothingAndShowsNoStatus) {
    // A known text in the status bar lets the test tell an untouched bar from one that was
    // cleared.
    f->SetStatusText("before", 0);
    save();
    EXPECT_EQ(choosers().size(), 1u);
    EXPECT_EQ(files_in(target), 0u);
    EXPECT_EQ(status(), "before");
    EXPECT_TRUE(h.dialogs->messages().empty());
    EXPECT_TRUE(h.sounds_played().empty());
}

TEST_F(SaveBuildFiles, ConfigurationWriteFailureWritesNoneOfTheFilesAndReportsIt) {
    // A folder with the configuration file's name makes that one write fail. The batch file and
    // the setup script must then be absent too, so the single entry counted in target is this
    // folder.
    fs::create_directories(target / "build.bat.builder.json");
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(target / "build.bat")});
    save();
    EXPECT_FALSE(fs::exists(target / "build.bat"));
    EXPECT_FALSE(fs::exists(target / "build_cython_setup.py"));
    EXPECT_EQ(files_in(target), 1u);
    EXPECT_TRUE(fs::is_directory(target / "build.bat.builder.json"));
    EXPECT_TRUE(status().StartsWith("Could not save build files: ")) << status().utf8_string();
    EXPECT_NE(status().find("build.bat.builder.json"), wxString::npos);
    const auto boxes = h.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the success caption is ruled out; the wording of the error box is left open.
    EXPECT_NE(boxes[0].caption, "Build Files Saved");
    EXPECT_EQ(h.sounds_played(), std::vector<platform::SystemSound>{platform::SystemSound::hand});
}

TEST_F(SaveBuildFiles, MissingTargetFolderFailsBeforeAnyFile) {
    // The chosen folder does not exist, and the save must report that instead of making it.
    h.dialogs->file_answers.push_back(std::vector<wxString>{at(root / "gone" / "build.bat")});
    save();
    EXPECT_FALSE(fs::exists(root / "gone"));
    EXPECT_TRUE(status().StartsWith("Could not save build files: ")) << status().utf8_string();
}

}  // namespace
