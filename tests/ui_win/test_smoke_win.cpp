// The real main window on wxMSW (under Wine on the build host): the build
// files are saved and a build with a stand-in python.exe runs to its end.
#include "base/convert.h"
#include "support/checks.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::FormDriver;
using orvane::test::Field;

namespace {

size_t count_processes(const wchar_t* name) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    size_t count = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, name) == 0) ++count;
    ::CloseHandle(snapshot);
    return count;
}

class SmokeWin : public ::testing::Test {
protected:
    test::FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    fs::path root = test::make_temp_dir("orvane-smoke-");

    void SetUp() override {
        std::ofstream(root / "app.py") << "print('hi')\n";
        FormDriver(*f).set(Field::python, test::windows_fixture(L"python.exe"));
        FormDriver(*f).set(Field::source, from_fs_path(root / "app.py"));
        test::pump();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    void press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        test::pump();
    }
    wxString status() const { return f->GetStatusBar()->GetStatusText(0); }
    // Pumping alone does not deliver WM_TIMER here, so the window's 100 ms
    // drain of the build output is run by hand between rounds.
    bool drain_until(const std::function<bool()>& done) {
        return test::pump_until(
            [&] {
                wxTimerEvent tick(*f->timer);
                f->on_timer(tick);
                return done();
            },
            60000);
    }
};

TEST_F(SmokeWin, SavesTheBuildFilesAndRunsABuildToItsEnd) {
    h.dialogs->file_answers.push_back(std::vector<wxString>{from_fs_path(root / "build.bat")});
    press(f->save_button);
    EXPECT_TRUE(fs::exists(root / "build.bat"));
    EXPECT_TRUE(fs::exists(root / "build.bat.builder.json"));
    EXPECT_EQ(status(), "Batch file saved: build.bat.");

    press(f->run_button);
    ASSERT_TRUE(drain_until([&] { return !f->build_in_progress(); }))
        << f->output_ctrl->GetValue().utf8_string();
    EXPECT_EQ(status(), "Build completed successfully.");
    EXPECT_TRUE(f->output_ctrl->GetValue().Contains("Successfully created the program."))
        << f->output_ctrl->GetValue().utf8_string();
}

// A NUL byte among 400 lines written at once, and a line in the ANSI code
// page: every line reaches the window's edit control, in order, the NUL as
// U+FFFD, the other line as its text.
TEST_F(SmokeWin, EveryLineOfTheOutputArrives) {
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_NUL", L"1");
    press(f->run_button);
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_NUL", nullptr);
    ASSERT_TRUE(drain_until([&] { return !f->build_in_progress(); }));
    wxString expected;
    for (int i = 0; i < 400; ++i) {
        if (i == 200) expected += L"x\uFFFDy\n";
        expected += wxString::Format("plain %03d\n", i);
    }
    expected += L"Nuitka: caf\u00E9 \u00FCber\n";
    const wxString text = f->output_ctrl->GetValue();
    EXPECT_TRUE(text.Contains(expected)) << text.utf8_string();
    EXPECT_EQ(status(), "Build completed successfully.");
}

TEST_F(SmokeWin, StopEndsARunningBuild) {
    // The stand-in sleeps when asked to build by this variable.
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_SLEEP", L"1");
    press(f->run_button);
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_SLEEP", nullptr);
    ASSERT_TRUE(drain_until(
        [&] { return f->output_ctrl->GetValue().Contains("Starting Python compilation"); }));
    press(f->stop_button);
    ASSERT_TRUE(drain_until([&] { return !f->build_in_progress(); }));
    EXPECT_EQ(status(), "Build failed with exit code 1.");
    // Neither the step nor the copy it started is left running.
    EXPECT_TRUE(test::pump_until([] { return count_processes(L"python.exe") == 0; }, 30000));
}

// A one-line edit control holds a line feed set into it as a character:
// the field turns every line break into a blank, whether set, written at
// the caret or pasted (the control may also keep only the first line of a
// paste; either way no break stays).
TEST_F(SmokeWin, OneLineFieldsHoldNoLineBreak) {
    for (Field field : {Field::extra_options, Field::output_name, Field::python}) {
        wxTextCtrl* control = FormDriver(*f).control(field);
        SCOPED_TRACE(control->GetName().utf8_string());
        control->SetValue("--a\r\n--b\n--c\r--d");
        EXPECT_EQ(control->GetValue().utf8_string(), "--a --b --c --d");
        control->SetValue("[]");
        control->SetInsertionPoint(1);
        control->WriteText("x\r\ny");
        EXPECT_EQ(control->GetValue().utf8_string(), "[x y]");

        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject("--a\r\n--b"));
        wxTheClipboard->Close();
        control->SetValue("[]");
        control->SetInsertionPoint(1);
        control->Paste();
        test::pump();
        const wxString pasted = control->GetValue();
        EXPECT_TRUE(pasted.StartsWith("[--a")) << pasted.utf8_string();
        EXPECT_EQ(pasted.find_first_of("\r\n"), wxString::npos) << pasted.utf8_string();
    }
}

}  // namespace
