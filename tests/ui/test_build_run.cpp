// Running builds from the main window, end to end: a real virtual
// environment with the stand-in builders, real child processes, the real
// timer draining the output into the window.
#include "base/convert.h"
#include "model/command_text.h"
#include "model/commands.h"
#include "runner/build_worker.h"
#include "support/checks.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "text/unicode.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace orvane;
using orvane::test::Choice;
using orvane::test::Box;
using orvane::test::read_bytes;
using orvane::test::process_runs;
using orvane::test::is_setup_script_name;
using orvane::test::Field;
using orvane::test::FormDriver;
using orvane::test::FrameHarness;
using orvane::test::pump;
using orvane::test::pump_until;

namespace {

namespace fs = std::filesystem;

// The name pattern ends in six X characters that mkdtemp replaces in place, which is why it is
// kept in a writable string and passed through data(). The directory exists when this returns, and
// the caller has to remove it.
fs::path make_temp_dir(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return fs::path(mkdtemp(pattern.data()));
}

// Paths go through UTF-8 explicitly, so a non-ASCII folder name does not depend on the locale.
wxString str(const fs::path& path) { return wxString::FromUTF8(path.string()); }

// Processes of process group `group` that still run.
int group_members(long group) {
    // Membership is read from /proc, so descendants that the test never started itself, such as a
    // grandchild, are counted as long as they stayed in the group.
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process entries in /proc are named by their pid; names such as "self" or "meminfo" are
        // passed over.
        if (name.empty() || name[0] < '0' || name[0] > '9') continue;
        std::ifstream stat(entry.path() / "stat");
        std::string content;
        // A process can end between the listing and this read. Its stat file then gives no line,
        // and it rightly does not count.
        if (!std::getline(stat, content)) continue;
        // The second field is the program name in parentheses, and the name may itself hold spaces
        // or a closing parenthesis. Scanning starts after the last one: for "42 (a) b) S 7 40 ..."
        // it reads state S, parent 7 and group 40.
        const size_t paren = content.rfind(')');
        if (paren == std::string::npos) continue;
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (std::sscanf(content.c_str() + paren + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
            continue;
        // A killed process stays listed as a zombie until its parent collects it. States Z and X
        // therefore count as ended, otherwise a stopped tree could still seem to have members.
        if (pgrp == group && state != 'Z' && state != 'X') ++count;
    }
    return count;
}

// Looks at the folder itself and not below it. An empty result means that no setup script was
// written or that it has been removed again.
std::vector<fs::path> setup_scripts(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (is_setup_script_name(entry.path().filename().string())) found.push_back(entry.path());
    }
    return found;
}

// Fixture for builds started from a real window. The virtual environment is slow to make, so the
// whole suite shares one; the window harness and the work folder are new for each test. Tests
// press buttons with command(), which returns once the handler has run, and then pump events until
// the output or the end of the build arrives.
class BuildRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The root is stored before the first assertion, so TearDownTestSuite can remove it even
        // when making the environment fails. In that case python_ stays null, and deleting null
        // does nothing.
        root_ = new fs::path(make_temp_dir("orvane-run-venv-"));
        const fs::path venv = *root_ / "venv";
        // Debian's Cython belongs to the system interpreter: the environment
        // must see its packages for the Cython step.
        const std::string command = "/usr/bin/python3 -m venv --without-pip --system-site-packages '" +
                                    venv.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        python_ = new fs::path(venv / "bin" / "python");
        // The folder under lib carries the Python version in its name, so it is found by listing
        // instead of being spelled out here.
        for (const auto& entry : fs::directory_iterator(venv / "lib")) {
            const fs::path site = entry.path() / "site-packages";
            for (const char* package : {"nuitka", "PyInstaller"})
                fs::copy(fs::path(ORVANE_FIXTURES_DIR) / "standins" / package, site / package,
                         fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }

    static void TearDownTestSuite() {
        // With an error code the removal reports trouble instead of throwing, so a leftover file
        // cannot turn the clean-up into a failure.
        std::error_code ignored;
        fs::remove_all(*root_, ignored);
        delete root_;
        delete python_;
    }

    // Gives each test a form that is ready to build: one script, the shared interpreter and an
    // output folder named "dist". That folder is not created here, so tests can check whether a
    // run made it.
    void SetUp() override {
        dir_ = make_temp_dir("orvane-run-");
        std::ofstream(dir_ / "app.py") << "print('hello')\n";
        driver().set(Field::python, str(*python_));
        driver().set(Field::source, str(dir_ / "app.py"));
        driver().set(Field::output_dir, str(dir_ / "dist"));
        // Lets the events caused by filling in the fields be handled before the test reads the
        // form or presses Run.
        pump();
    }

    void TearDown() override {
        // A test that failed half-way must not leave a build running.
        if (h_.frame && h_.frame->build_in_progress()) {
            command(h_.frame->stop_button);
            // The wait comes before the folder is removed, because a running child may still be
            // writing into it.
            wait_for_end();
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    ui::BuilderFrame& frame() { return *h_.frame; }
    // A driver is made anew on each call and bound to the current frame, so it is called only
    // while the window exists.
    FormDriver driver() { return FormDriver(frame()); }

    // Sends the click straight to the button's handler, with no mouse or focus involved.
    // Processing is synchronous: the state right after the press can be checked before any timer
    // event has delivered output.
    void command(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }

    // The Ctrl+<key> accelerator, as the toolkit sends it.
    void accelerator(int key) {
        // The command id is looked up in the frame's own accelerator table, so a shortcut that was
        // dropped or given other modifiers fails the test instead of being bypassed.
        for (const wxAcceleratorEntry& entry : frame().accelerator_entries) {
            if (entry.GetKeyCode() == key && entry.GetFlags() == wxACCEL_CTRL) {
                wxCommandEvent event(wxEVT_MENU, entry.GetCommand());
                event.SetEventObject(&frame());
                frame().GetEventHandler()->ProcessEvent(event);
                return;
            }
        }
        FAIL() << "no accelerator for Ctrl+" << static_cast<char>(key);
    }

    // Replaces the whole field. A test that needs a further variable after hold_build() must
    // append to the present text, or the hold is lost.
    void set_environment(const wxString& lines) { driver().set(Field::environment, lines); }

    // The build's step then runs until release_build(): what a test does
    // meanwhile happens during the build however slow the machine is.
    void hold_build() { set_environment("ORVANE_STANDIN_RELEASE=" + str(dir_ / "release")); }
    // Creating the empty file is the signal. It has the same path that hold_build() put into the
    // environment, which must be set before Run is pressed to reach the child.
    void release_build() { std::ofstream(dir_ / "release").close(); }

    // Events have to be pumped while waiting, since the window takes output and notices the end of
    // a build from its timer. Returns false when the time is up, so callers assert on the result.
    bool wait_for_end(int timeout_ms = 90000) {
        return pump_until([&] { return !frame().build_in_progress(); }, timeout_ms);
    }

    // Searches the text now in the window, so a line that was cleared away no longer counts as
    // seen.
    bool wait_for_output(const wxString& part, int timeout_ms = 30000) {
        return pump_until([&] { return output().Contains(part); }, timeout_ms);
    }

    // Starts a build whose stand-in sleeps for a minute and reads the pid of
    // the grandchild it reports (its output comes in whole lines).
    void start_sleeping_build(long& grandchild) {
        set_environment("ORVANE_STANDIN_SLEEP=60");
        command(frame().run_button);
        // An assertion in a helper leaves just the helper. Callers wrap this function in
        // ASSERT_NO_FATAL_FAILURE so that they do not go on with a pid that was never read.
        ASSERT_TRUE(wait_for_output("standin-grandchild-pid: "));
        const wxString text = output();
        grandchild = 0;
        // 24 is the length of the marker with its trailing space. From "standin-grandchild-pid:
        // 4711\n" Mid leaves "4711\n" and what follows, and BeforeFirst cuts that to "4711".
        text.Mid(text.find("standin-grandchild-pid: ") + 24).BeforeFirst('\n').ToLong(&grandchild);
        ASSERT_GT(grandchild, 0);
    }

    wxString output() { return frame().output_ctrl->GetValue(); }
    wxString label() { return frame().progress_label->GetLabelText(); }
    wxString status() { return frame().GetStatusBar()->GetStatusText(0); }

    // The text that a press of Run puts into the window before any child output: the heading, one
    // quoted command a line, then an empty line. Two steps A and B give "\n=== Build started
    // ===\nA\nB\n\n".
    wxString echo_of(const BuildPlan& steps) {
        wxString text = "\n=== Build started ===\n";
        for (size_t i = 0; i < steps.size(); ++i) text += (i ? "\n" : "") + quote_args(steps[i]);
        return text + "\n\n";
    }

    FrameHarness h_;
    fs::path dir_;
    // Pointers, so that the shared paths are made in SetUpTestSuite and freed in
    // TearDownTestSuite, not at program start and exit.
    static inline fs::path* root_ = nullptr;
    static inline fs::path* python_ = nullptr;
};

}  // namespace

TEST_F(BuildRun, NuitkaSucceeds) {
    // Taken before the press, so the echo is compared with what the form asked for at that moment.
    const BuildPlan plan = frame().command_steps();
    command(frame().run_button);
    // Straight after the press, before any output has been taken.
    EXPECT_TRUE(frame().build_in_progress());
    EXPECT_FALSE(frame().run_button->IsEnabled());
    EXPECT_TRUE(frame().stop_button->IsEnabled());
    EXPECT_EQ(label(), "Progress: starting");
    EXPECT_EQ(frame().progress_gauge->GetValue(), 0);
    EXPECT_EQ(status(), "Build started.");
    EXPECT_EQ(frame().notebook->GetSelection(), 5);
    // Equality, not a prefix: no child output may slip in before the event loop runs again.
    EXPECT_EQ(output(), echo_of(plan));

    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    // The step heading must follow the echo directly, with no text in between.
    EXPECT_TRUE(text.StartsWith(echo_of(plan) + "\n--- Step 1 of 1 ---\n")) << text;
    for (const char* line : {"Nuitka-Progress: Optimizing module 'app', 1 done, 0 todo.\n",
                             "Nuitka: Running C compilation via Scons.\n",
                             "Nuitka-Onefile: Using compression for onefile payload.\n"})
        EXPECT_TRUE(text.Contains(line)) << line;
    EXPECT_TRUE(text.EndsWith("Nuitka: Successfully created '" + str(dir_ / "dist" / "app.bin") +
                              "'.\n\n=== Build completed successfully ===\n"))
        << text;
    EXPECT_TRUE(fs::exists(dir_ / "dist" / "app.bin"));

    EXPECT_EQ(label(), "Progress: completed successfully");
    EXPECT_EQ(frame().progress_gauge->GetValue(), 100);
    EXPECT_EQ(status(), "Build completed successfully.");
    EXPECT_TRUE(frame().run_button->IsEnabled());
    EXPECT_FALSE(frame().stop_button->IsEnabled());
    // The whole list is compared, so a second sound or a different one fails as well.
    EXPECT_EQ(h_.sounds_played(), std::vector{platform::SystemSound::ok});
    const auto spoken = h_.spoken();
    // Speech may hold other messages too. The start has to be announced exactly once, and the
    // result must be the last thing said.
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Build started."), 1);
    EXPECT_EQ(spoken.back(), "Build completed successfully.");
    EXPECT_TRUE(frame()._focus_after_build);
    EXPECT_EQ(frame().notebook->GetSelection(), 5);
    // The process handle is given up at the end of a run, so code that uses build_process() must
    // expect null between builds.
    EXPECT_FALSE(frame().build_process());
}

TEST_F(BuildRun, PyInstallerSucceeds) {
    driver().choose(Choice::pyinstaller, true);
    // The space in the name checks that it travels as a single argument: the program must appear
    // as "My App", not "My".
    driver().set(Field::output_name, "My App");
    pump();
    // The builder is the last step of a plan; a Cython step, when there is one, comes before it.
    const CommandStep step = frame().command_steps().back();
    ASSERT_NE(std::find(step.begin(), step.end(), "--name"), step.end());
    command(frame().run_button);
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    EXPECT_TRUE(text.Contains("INFO: Building EXE from EXE-00.toc\n")) << text;
    EXPECT_TRUE(text.Contains("INFO: Building EXE from EXE-00.toc completed successfully.\n"));
    EXPECT_TRUE(text.EndsWith("\n=== Build completed successfully ===\n")) << text;
    EXPECT_TRUE(fs::exists(dir_ / "dist" / "My App")) << "the stand-in writes the promised program";
    EXPECT_EQ(status(), "Build completed successfully.");
}

TEST_F(BuildRun, FailingStep) {
    set_environment("ORVANE_STANDIN_EXIT=3");
    command(frame().run_button);
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    EXPECT_TRUE(text.EndsWith("FATAL: Failed unexpectedly in Scons C backend compilation.\n"
                              "\n=== Build failed with exit code 3 ===\n"))
        << text;
    EXPECT_EQ(label(), "Progress: failed with exit code 3");
    // Success moves the gauge to 100, while a failure leaves it at the last value reached, here
    // 70.
    EXPECT_EQ(frame().progress_gauge->GetValue(), 70) << "a failed run keeps the gauge";
    EXPECT_EQ(status(), "Build failed with exit code 3.");
    EXPECT_EQ(h_.spoken().back(), "Build failed with exit code 3.");
    EXPECT_EQ(h_.sounds_played(), std::vector{platform::SystemSound::hand});
    EXPECT_TRUE(h_.dialogs->messages().empty()) << "a failed run shows no box";
    EXPECT_FALSE(fs::exists(dir_ / "dist" / "app.bin"));
    EXPECT_TRUE(frame().run_button->IsEnabled());
}

TEST_F(BuildRun, ProgramThatCannotStart) {
    // An interpreter that passes the probes and is gone before the build
    // step starts.
    const fs::path vanishing = dir_ / "python";
    // Called with -c the script just succeeds. Called with -m it prints a version and then deletes
    // itself through $0, so the build step that follows finds no file to start.
    std::ofstream(vanishing) << "#!/bin/sh\ncase \"$1\" in -c) exit 0 ;; "
                                "-m) echo 2.4.8; rm -f \"$0\" ;; esac\n";
    fs::permissions(vanishing, fs::perms::owner_all);
    driver().set(Field::python, str(vanishing));
    command(frame().run_button);
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    // A start that fails is reported inside the output, below the step heading, and the run then
    // ends like any other failure with exit code 1.
    EXPECT_TRUE(text.EndsWith("\n--- Step 1 of 1 ---\nCould not run build: No such file or directory: '" +
                              str(vanishing) + "'\n\n=== Build failed with exit code 1 ===\n"))
        << text;
    EXPECT_EQ(status(), "Build failed with exit code 1.");
    EXPECT_EQ(label(), "Progress: failed with exit code 1");
}

// A step longer than Windows starts whole is refused before the run makes or
// starts anything: no probe of the interpreter, no output folder, no output.
TEST_F(BuildRun, CommandLineLongerThanWindowsTakesIsRefusedFirst) {
    const fs::path calls = dir_ / "calls.txt";
    const fs::path python = dir_ / "python";
    // Every call of this interpreter adds its arguments to calls.txt, so the absence of that file
    // later proves that it was never started.
    std::ofstream(python) << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\nexit 0\n";
    fs::permissions(python, fs::perms::owner_all);
    driver().set(Field::python, str(python));
    // The name alone is 32766 characters, as many as the limit allows. With the interpreter and
    // the other arguments the step must go over it.
    driver().set(Field::output_name, wxString('o', 32766));
    command(frame().run_button);
    // A run that had started by mistake would get the chance to show itself here, before the
    // checks that nothing happened.
    pump();
    EXPECT_TRUE(status().StartsWith("Build step 1 cannot be run: its command line would be "))
        << status();
    EXPECT_TRUE(status().EndsWith(" characters long, more than the 32766 that Windows takes."))
        << status();
    EXPECT_FALSE(frame().build_in_progress());
    EXPECT_TRUE(output().empty()) << output();
    EXPECT_FALSE(fs::exists(calls));
    EXPECT_FALSE(fs::exists(dir_ / "dist"));
}

TEST_F(BuildRun, SecondRunIsRefused) {
    // A minute of sleep keeps the first build running through both refused attempts; the Stop
    // press below ends it early.
    set_environment("ORVANE_STANDIN_SLEEP=60");
    command(frame().run_button);
    // At once, before the worker's first child exists.
    accelerator('R');
    ASSERT_EQ(h_.dialogs->messages().size(), 1u);
    EXPECT_EQ(h_.dialogs->messages()[0].text, "A build is already running.");
    EXPECT_EQ(h_.dialogs->messages()[0].caption, "Builder Error");

    // And while its child runs, also through the disabled Run button's key.
    ASSERT_TRUE(wait_for_output("standin-grandchild-pid: "));
    accelerator('R');
    ASSERT_EQ(h_.dialogs->messages().size(), 2u);
    EXPECT_EQ(h_.dialogs->messages()[1].text, "A build is already running.");
    EXPECT_TRUE(frame().build_in_progress());

    command(frame().stop_button);
    ASSERT_TRUE(wait_for_end());
    // Searching from the front and from the back gives the same position unless there is a second
    // heading.
    EXPECT_EQ(output().find("=== Build started ==="), output().rfind("=== Build started ==="))
        << "one run only";
}

TEST_F(BuildRun, MissingPackagesQuestion) {
    // With Cython on, a declined question must not leave a setup script.
    std::ofstream(dir_ / "fast.pyx") << "def add(int a, int b):\n    return a + b\n";
    driver().tick(Box::cython, true);
    frame().cython_list->append_row({str(dir_ / "fast.pyx")});
    // "json" belongs to Python's standard library and is found, so the question must list the
    // other package alone.
    frame().package_list->append_row({"json"});
    frame().package_list->append_row({"orvane_missing_package"});
    pump();

    // The answer is queued before the press, because the question is asked and answered inside the
    // Run handler.
    h_.dialogs->message_answers.push_back(wxNO);
    command(frame().run_button);
    ASSERT_EQ(h_.dialogs->messages().size(), 1u);
    const auto question = h_.dialogs->messages()[0];
    EXPECT_EQ(question.text,
              "These packages could not be found:\norvane_missing_package\n\nContinue anyway?");
    EXPECT_EQ(question.caption, "Missing Packages");
    EXPECT_EQ(question.style, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    EXPECT_EQ(status(), "Build cancelled because packages are missing.");
    // A declined run leaves no trace: not even the start heading is written, and the buttons stay
    // as they were before the press.
    EXPECT_EQ(output(), "");
    EXPECT_TRUE(setup_scripts(dir_).empty());
    EXPECT_FALSE(frame().build_in_progress());
    EXPECT_TRUE(frame().run_button->IsEnabled());
    EXPECT_FALSE(frame().stop_button->IsEnabled());
}

TEST_F(BuildRun, StopEndsTheWholeTree) {
    long grandchild = 0;
    ASSERT_NO_FATAL_FAILURE(start_sleeping_build(grandchild));
    ASSERT_TRUE(frame().build_process());
    // The pid is read while the build runs, since build_process() is null afterwards. It also
    // serves as the process group number when the survivors are counted.
    const long child = frame().build_process()->pid();
    EXPECT_TRUE(process_runs(grandchild));

    command(frame().stop_button);
    // Stop only asks for the end. The handler returns with this status, and the final result
    // arrives later through the event loop.
    EXPECT_EQ(status(), "Stopping build.");
    ASSERT_TRUE(wait_for_end());
    EXPECT_TRUE(output().EndsWith("\n=== Build failed with exit code 1 ===\n")) << output();
    EXPECT_EQ(status(), "Build failed with exit code 1.");
    EXPECT_EQ(label(), "Progress: failed with exit code 1");
    // There is no further waiting here: by the time the window reports the end of the build, the
    // grandchild must be gone already.
    EXPECT_FALSE(process_runs(grandchild));
    EXPECT_EQ(group_members(child), 0);
    EXPECT_FALSE(frame().build_process());
}

TEST_F(BuildRun, StopWithoutBuild) {
    command(frame().stop_button);
    EXPECT_EQ(status(), "No build is running.");
    // Pressing Stop with nothing to stop is answered in the status bar alone, without a sound or a
    // bell.
    EXPECT_TRUE(h_.sounds_played().empty());
    EXPECT_EQ(h_.bells, 0);
    accelerator('K');
    EXPECT_EQ(status(), "No build is running.");
}

TEST_F(BuildRun, CloseDuringRun) {
    long grandchild = 0;
    ASSERT_NO_FATAL_FAILURE(start_sleeping_build(grandchild));
    const long child = frame().build_process()->pid();

    // The weak reference turns null when the window is destroyed, so it can be asked about
    // afterwards, unlike h_.frame.
    wxWeakRef<wxWindow> ref(h_.frame);
    h_.dialogs->message_answers.push_back(wxNO);
    // Close() returns false when the close was vetoed, which is what answering No has to cause.
    EXPECT_FALSE(frame().Close());
    pump();
    EXPECT_TRUE(ref.get()) << "No keeps the window";
    EXPECT_TRUE(frame().build_in_progress());
    EXPECT_TRUE(process_runs(grandchild)) << "and the build goes on";

    h_.dialogs->message_answers.push_back(wxYES);
    frame().Close();
    // A frame is destroyed from the event loop, not inside Close(), so events must run before the
    // reference is checked.
    pump();
    EXPECT_FALSE(ref.get()) << "Yes closes";
    // The window is gone, so the pointer is dropped before TearDown looks at it.
    h_.frame = nullptr;
    // With the window closed nothing reports the end of the build any more. The group is polled
    // for up to ten seconds while its processes die.
    EXPECT_TRUE(pump_until([&] { return group_members(child) == 0; }, 10000));
    EXPECT_FALSE(process_runs(grandchild));
}

TEST_F(BuildRun, CloseThatCannotBeRefusedEndsTheBuild) {
    long grandchild = 0;
    ASSERT_NO_FATAL_FAILURE(start_sleeping_build(grandchild));
    const long child = frame().build_process()->pid();

    // The window goes whatever the answer: the build must not outlive it.
    wxWeakRef<wxWindow> ref(h_.frame);
    // Answering No shows that the answer makes no difference here: Close(true) is a close that
    // cannot be vetoed.
    h_.dialogs->message_answers.push_back(wxNO);
    frame().Close(true);
    pump();
    EXPECT_FALSE(ref.get());
    h_.frame = nullptr;
    EXPECT_TRUE(pump_until([&] { return group_members(child) == 0; }, 10000));
    EXPECT_FALSE(process_runs(grandchild));
}

TEST_F(BuildRun, UndecodableBytesLoneCarriageReturnsAndLastLine) {
    set_environment("ORVANE_STANDIN_RAW=1");
    command(frame().run_button);
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    // Two bad bytes must become two replacement characters, one for each byte, with the text
    // around them kept.
    EXPECT_TRUE(text.Contains(wxString::FromUTF8("Nuitka-Progress: bad bytes \xEF\xBF\xBD\xEF\xBF\xBD here\n")))
        << text;
    // Each lone carriage return ends a line, so progress that a terminal would overwrite in place
    // shows up as three separate lines.
    EXPECT_TRUE(text.Contains("PASS 1: 10%\nPASS 1: 55%\nPASS 1: 100%\nNuitka: Completed"));
    // The last output line has no newline, so the one that opens the closing message ends it.
    // Output that does end in a newline leaves an empty line there instead.
    EXPECT_TRUE(text.EndsWith("Nuitka: last line without end\n=== Build completed successfully ===\n"))
        << text;
}

// A NUL byte in the output: every line reaches the window, in order, and
// the NUL is shown as U+FFFD there and in the progress label.
TEST_F(BuildRun, NulInTheOutputLosesNothing) {
    hold_build();
    // Appended to the text from hold_build(), so that the release variable stays in force.
    set_environment(driver().text(Field::environment) + "\nORVANE_STANDIN_NUL=1");
    command(frame().run_button);
    const wxString replacement = wxString::FromUTF8("\xEF\xBF\xBD");
    const wxString progress_line = "Nuitka-Progress: a" + replacement + "b";
    ASSERT_TRUE(wait_for_output(progress_line + "\n")) << output();
    // Checked while the step is still held, because the end of the build replaces the label.
    EXPECT_EQ(label(), "Progress: " + progress_line);
    release_build();
    ASSERT_TRUE(wait_for_end());

    // The expected block runs from "plain 000" to "plain 399", with the NUL line between 199 and
    // 200 and the progress line last. Searching for it as one piece shows that no line is lost,
    // doubled or moved.
    wxString expected;
    for (int i = 0; i < 400; ++i) {
        if (i == 200) expected += "x" + replacement + "y\n";
        expected += wxString::Format("plain %03d\n", i);
    }
    expected += progress_line + "\n";
    const wxString text = output();
    EXPECT_TRUE(text.Contains("Nuitka-Scons: Backend C compiler: gcc (gcc 12).\n" + expected)) << text;
    EXPECT_TRUE(text.EndsWith("\n=== Build completed successfully ===\n")) << text;
}

TEST_F(BuildRun, EnvironmentAndWorkingFolder) {
    fs::create_directory(dir_ / "A");
    fs::create_directory(dir_ / "B");
    driver().set(Field::search_paths, str(dir_ / "A") + "\n" + str(dir_ / "B"));
    set_environment("ORVANE_STANDIN_ENV=1\nPYTHONPATH=P");
    command(frame().run_button);
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    // The working-folder field is empty: the source script's folder.
    EXPECT_TRUE(text.Contains("cwd=" + str(fs::canonical(dir_)) + "\n")) << text;
    // The form's search paths come first, in their order, and the user's own PYTHONPATH value is
    // added behind them: A, B, P.
    EXPECT_TRUE(text.Contains("PYTHONPATH=" + str(dir_ / "A") + ":" + str(dir_ / "B") + ":P\n"))
        << text;
}

// The program runs in W and the form names its files from there: for every
// source and working folder, the builder finds its script and is started by
// the interpreter that the checks found, given as a relative virtual
// environment, a relative Python path or a full one.
TEST_F(BuildRun, RelativePathsReachTheFilesTheChecksFound) {
    const fs::path w = dir_ / "W";
    for (const fs::path& folder : {w / "sub", w / "wd", dir_ / "x", dir_ / "absw"})
        fs::create_directories(folder);
    for (const fs::path& script : {w / "app.py", w / "sub" / "app.py", dir_ / "x" / "app.py"})
        std::ofstream(script) << "print('hello')\n";
    // python_ is venv/bin/python, so two steps up is the environment itself. The link makes it
    // reachable as "venv" from W without building a second one.
    fs::create_directory_symlink(python_->parent_path().parent_path(), w / "venv");
    set_environment("ORVANE_STANDIN_ENV=1");

    struct Source {
        const char* typed;  // empty: the full path of dir_/app.py
        fs::path file;
        fs::path folder;  // the step's folder with an empty working-folder field
    };
    const Source sources[] = {
        {"app.py", w / "app.py", w},
        {"sub/app.py", w / "sub" / "app.py", w / "sub"},
        {"../x/app.py", dir_ / "x" / "app.py", dir_ / "x"},
        {"", dir_ / "app.py", dir_},
    };
    struct Working {
        const char* typed;  // empty, relative, or absent: the full path of dir_/absw
        fs::path folder;
    };
    const Working workings[] = {{"", {}}, {"wd", w / "wd"}, {nullptr, dir_ / "absw"}};
    struct Interpreter {
        wxString venv;
        wxString python;
        fs::path runs;  // as the step names it
    };
    const Interpreter interpreters[] = {
        {"venv", "", w / "venv" / "bin" / "python"},
        {"", "venv/bin/python", w / "venv" / "bin" / "python"},
        {"", str(*python_), *python_},
    };

    // Relative names are resolved from the current folder of the whole program. The destructor
    // puts the old one back even when an assertion leaves the test early. "before" is initialised
    // ahead of the constructor body, so it still holds the old folder.
    struct CurrentFolder {
        fs::path before = fs::current_path();
        explicit CurrentFolder(const fs::path& folder) { fs::current_path(folder); }
        ~CurrentFolder() { fs::current_path(before); }
    } here(w);
    size_t row = 0;
    for (const Source& source : sources) {
        for (const Working& working : workings) {
            // Twelve runs in place of thirty-six: the counter goes round the three interpreters in
            // step with the three working folders. The empty one goes with the virtual
            // environment, "wd" with the relative Python path and the full path with the full one.
            const Interpreter& interpreter = interpreters[row++ % std::size(interpreters)];
            const wxString typed_source = *source.typed ? wxString(source.typed) : str(source.file);
            // The empty string has two meanings in these tables: for a source it asks for the full
            // path, for a working folder it leaves the field empty. There, null asks for the full
            // path.
            const wxString typed_working = working.typed ? wxString(working.typed) : str(working.folder);
            SCOPED_TRACE(typed_source.utf8_string() + " | " + typed_working.utf8_string() + " | " +
                         (interpreter.venv + interpreter.python).utf8_string());
            driver().set(Field::venv, interpreter.venv);
            driver().set(Field::python, interpreter.python);
            driver().set(Field::source, typed_source);
            driver().set(Field::working_dir, typed_working);
            pump();
            // The output of the previous row is removed, since the echo of this run is expected at
            // the very start of the text.
            frame().output_ctrl->Clear();
            const BuildPlan plan = frame().command_steps();
            frame().flush_preview();
            // The preview has to show the same commands that the run will use.
            EXPECT_EQ(frame().command_preview->GetValue(), one_line_command(plan));

            command(frame().run_button);
            ASSERT_TRUE(wait_for_end());
            const wxString text = output();
            const auto reported = [&](const char* name) {
                const wxString key = "\n" + wxString(name) + "=";
                const size_t at = text.find(key);
                return at == wxString::npos ? wxString()
                                            : text.Mid(at + key.length()).BeforeFirst('\n');
            };
            EXPECT_TRUE(text.StartsWith(echo_of(plan))) << text;
            EXPECT_TRUE(text.EndsWith("\n=== Build completed successfully ===\n")) << text;
            std::error_code ec;
            const fs::path folder = working.folder.empty() ? source.folder : working.folder;
            // Compares the files themselves and not their spelling, so links in the path do not
            // matter. With the error code, a path that does not exist gives false instead of an
            // exception.
            EXPECT_TRUE(fs::equivalent(fs_path(reported("cwd")), folder, ec)) << text;
            EXPECT_TRUE(fs::equivalent(fs_path(reported("script")), source.file, ec)) << text;
            // The interpreter the checks and the probes ran.
            EXPECT_EQ(frame().python_path(), str(interpreter.runs));
            EXPECT_EQ(plan.back()[0], str(interpreter.runs));
            EXPECT_EQ(reported("python"), str(interpreter.runs)) << text;
        }
    }
}

TEST_F(BuildRun, ClearDuringRun) {
    hold_build();
    command(frame().run_button);
    // Waiting for a child line makes sure that the step is running and has written something for
    // Clear to remove.
    ASSERT_TRUE(wait_for_output("standin-grandchild-pid: "));
    command(frame().clear_button);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(status(), "Build output cleared.");
    EXPECT_TRUE(frame().build_in_progress());
    release_build();
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    // Cleared text must not come back, while lines that arrive later still go into the emptied
    // window.
    EXPECT_FALSE(text.Contains("=== Build started ==="));
    EXPECT_TRUE(text.Contains("Nuitka: Successfully created")) << text;
    EXPECT_TRUE(text.EndsWith("\n=== Build completed successfully ===\n"));
}

TEST_F(BuildRun, CythonPreBuild) {
    std::ofstream(dir_ / "fast.pyx") << "def add(int a, int b):\n    return a + b\n";
    driver().tick(Box::cython, true);
    frame().cython_list->append_row({str(dir_ / "fast.pyx")});
    pump();

    command(frame().run_button);
    // The setup script exists while the build runs, written with CR LF.
    const auto scripts = setup_scripts(dir_);
    // The script is written inside the Run handler, so it is there as soon as the press returns.
    // The assertion protects the use of scripts[0] below.
    ASSERT_EQ(scripts.size(), 1u);
    const std::string script = read_bytes(scripts[0]);
    EXPECT_NE(script.find("from Cython.Build import cythonize\r\n"), std::string::npos) << script;
    EXPECT_TRUE(output().Contains(quote_args({str(*python_), str(scripts[0]), "build_ext", "--inplace"})))
        << output();

    // Twice the usual time, because this step compiles real C code.
    ASSERT_TRUE(wait_for_end(180000));
    const wxString text = output();
    EXPECT_TRUE(text.Contains("\n--- Step 1 of 2 ---\n")) << text;
    EXPECT_TRUE(text.Contains("\n--- Step 2 of 2 ---\n")) << text;
    EXPECT_TRUE(text.EndsWith("\n=== Build completed successfully ===\n")) << text;
    bool compiled = false;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        // The compiled module has a platform tag in its name, as in "fast.<tag>.so", so just the
        // start and the extension are compared. The source fast.pyx does not match.
        if (name.rfind("fast.", 0) == 0 && entry.path().extension() == ".so") compiled = true;
    }
    EXPECT_TRUE(compiled) << "the module is compiled in place";
    EXPECT_TRUE(setup_scripts(dir_).empty()) << "the temporary script is gone";
}

TEST_F(BuildRun, CythonWithoutSourcesWritesNoScript) {
    driver().tick(Box::cython, true);
    pump();
    command(frame().run_button);
    EXPECT_TRUE(setup_scripts(dir_).empty());
    ASSERT_TRUE(wait_for_end());
    // With no source listed, the ticked box adds no step, and the builder is counted as step 1 of
    // 1.
    EXPECT_FALSE(output().Contains("--- Step 1 of 2 ---"));
    EXPECT_TRUE(output().Contains("--- Step 1 of 1 ---"));
}

TEST_F(BuildRun, SetupScriptThatCannotBeWritten) {
    std::ofstream(dir_ / "fast.pyx") << "x = 1\n";
    driver().tick(Box::cython, true);
    frame().cython_list->append_row({str(dir_ / "fast.pyx")});
    frame().package_list->append_row({"orvane_missing_package"});
    pump();

    // The missing-packages question comes just before the script is
    // written: while it is open, a file-size limit is put on the program so
    // that writing the script fails after the file has been created.
    struct sigaction ignore {}, old {};
    // Going over the file-size limit raises SIGXFSZ, which by default ends the program. With the
    // signal ignored, the write fails with the error "File too large" instead.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    h_.dialogs->message_answers.push_back(wxYES);
    // The callback refers to local variables of this test, so it is removed again below before
    // they go out of scope.
    h_.dialogs->on_message = [&](const test::DialogCall& call) {
        if (call.caption != "Missing Packages") return;
        rlimit tiny = saved;
        // Lowers just the soft limit. The hard limit stays as it was, so the saved value can be
        // put back without special rights.
        tiny.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    };
    // The limit holds for the whole test program, so it and the signal handling are restored right
    // after the press, before anything else needs to write a file.
    command(frame().run_button);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);
    h_.dialogs->on_message = nullptr;

    const auto boxes = h_.dialogs->messages();
    // One box is the question that was answered with Yes, the other is the write error.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.StartsWith("Could not write the temporary Cython setup script: File too large"))
        << boxes[1].text;
    EXPECT_EQ(boxes[1].caption, "Builder Error");
    EXPECT_TRUE(setup_scripts(dir_).empty()) << "the partial script is removed";
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(frame().build_in_progress());
    EXPECT_TRUE(frame().run_button->IsEnabled());
    EXPECT_FALSE(frame().stop_button->IsEnabled());
}

TEST_F(BuildRun, ProgressLabelAndGauge) {
    struct Case {
        const char* progress;
        const char* label;
        int gauge;  // -1: pulsing, value not checked
    };
    const wxString long_message(wxUniChar('m'), 300);
    // For "percent" just the first two colons separate, so "percent:55:a:b:c" gives 55 and the
    // message "a:b:c". For "pulse" everything after the first colon is the message.
    const Case cases[] = {
        {"percent:45:Downloading 45% done", "Progress: 45 percent. Downloading 45% done", 45},
        {"step:1:2", "Progress: build step 1 of 2", -1},
        {"percent:100:Build step completed", "Progress: 100 percent. Build step completed", 100},
        {"percent:55:a:b:c", "Progress: 55 percent. a:b:c", 55},
        {"pulse:Nuitka-Progress: x:y", "Progress: Nuitka-Progress: x:y", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        frame().apply_progress(c.progress);
        EXPECT_EQ(label(), c.label);
        if (c.gauge >= 0) {
            EXPECT_EQ(frame().progress_gauge->GetValue(), c.gauge);
        }
    }
    // Nothing to show: the label stays.
    for (const char* nothing : {"done", "error", "other:1"}) {
        frame().apply_progress(nothing);
        // The expected text is the label left by the last case of the table, so the order of those
        // cases matters.
        EXPECT_EQ(label(), "Progress: Nuitka-Progress: x:y") << nothing;
    }
    // A pulse message shows its first 160 characters, a percent message whole.
    frame().apply_progress("pulse:" + long_message);
    // The message has 300 characters, so the cut at 160 shows in the pulse label and would show in
    // the percent label that follows.
    EXPECT_EQ(label(), "Progress: " + long_message.Left(160));
    frame().apply_progress("percent:12:" + long_message);
    EXPECT_EQ(label(), "Progress: 12 percent. " + long_message);
    // Ampersands are text, not mnemonics.
    frame().apply_progress("pulse:Tom & Jerry");
    // label() reads the text with mnemonic marks taken out, so an ampersand that was not escaped
    // would be missing here.
    EXPECT_EQ(label(), "Progress: Tom & Jerry");
}

TEST_F(BuildRun, ExitCodesShowUnsigned) {
    // No build is needed to show a result. The value does not fit a signed 32-bit number: squeezed
    // into one it would read -1073741819, which must not appear.
    static_cast<ui::BuilderFrame&>(frame()).finish_build(3221225477LL);
    EXPECT_EQ(label(), "Progress: failed with exit code 3221225477");
    EXPECT_TRUE(output().EndsWith("\n=== Build failed with exit code 3221225477 ===\n"));
    EXPECT_EQ(status(), "Build failed with exit code 3221225477.");
}

TEST_F(BuildRun, LoadAndImportDuringABuildLeaveItAlone) {
    hold_build();
    // Kept from before the press. Everything the build reports later is compared with this plan
    // and not with the changed form.
    const BuildPlan plan = frame().command_steps();
    command(frame().run_button);
    ASSERT_TRUE(wait_for_output("standin-grandchild-pid: "));

    // A whole new form, and then a pasted command, while the step runs.
    const fs::path config = dir_ / "other.builder.json";
    std::ofstream(config) << "{\"builder\": \"PyInstaller\", \"source_script\": \"other.py\", "
                             "\"output_directory\": \"" << (dir_ / "other").string() << "\"}";
    // The file dialog is answered from this queue, so the path must be in it before Load is
    // pressed.
    h_.dialogs->file_answers.push_back(std::vector<wxString>{str(config)});
    command(frame().load_button);
    EXPECT_EQ(status(), "Configuration loaded.");
    EXPECT_TRUE(frame().build_in_progress());
    frame().apply_pasted_command("nuitka --output-dir=elsewhere --mode=standalone b.py");
    EXPECT_EQ(status(), "Pasted build command imported.");
    EXPECT_TRUE(frame().build_in_progress());
    // Proves that the form really changed, without which the checks below would say nothing.
    EXPECT_NE(frame().command_steps(), plan);

    release_build();
    ASSERT_TRUE(wait_for_end());
    const wxString text = output();
    EXPECT_TRUE(text.StartsWith(echo_of(plan))) << text;
    // The builder reports its options without the first three words of the step, so these are left
    // out of the expected line.
    std::vector<wxString> arguments(plan[0].begin() + 3, plan[0].end());
    EXPECT_TRUE(text.Contains("Nuitka-Options: Used command line options: " +
                              text::join(arguments, " ") + "\n"))
        << text;
    EXPECT_TRUE(text.EndsWith("=== Build completed successfully ===\n")) << text;
    EXPECT_TRUE(fs::exists(dir_ / "dist" / "app.bin"));
    // The output went to the folder that was set when Run was pressed, and the loaded
    // configuration's folder was never made.
    EXPECT_FALSE(fs::exists(dir_ / "other"));
    EXPECT_EQ(status(), "Build completed successfully.");
    EXPECT_TRUE(h_.dialogs->messages().empty());
}
