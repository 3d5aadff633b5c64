// The real main window on wxMSW (under Wine on the build host): the build
// files are saved and a build with a stand-in python.exe runs to its end.
#include "build/file_system.h"
#include "support/checks.h"
#include "support/gui_support.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace orvane;

namespace {

class SmokeWin : public ::testing::Test {
protected:
    test::FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    fs::path root = test::make_temp_dir("orvane-smoke-");

    void SetUp() override {
        std::ofstream(root / "app.py") << "print('hi')\n";
        f->python_text->SetValue(test::windows_fixture(L"python.exe"));
        f->source_text->SetValue(from_fs_path(root / "app.py"));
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
};

TEST_F(SmokeWin, SavesTheBuildFilesAndRunsABuildToItsEnd) {
    h.dialogs->file_answers.push_back(std::vector<wxString>{from_fs_path(root / "build.bat")});
    press(f->save_button);
    EXPECT_TRUE(fs::exists(root / "build.bat"));
    EXPECT_TRUE(fs::exists(root / "build.bat.builder.json"));
    EXPECT_EQ(status(), "Batch file saved: build.bat.");

    press(f->run_button);
    ASSERT_TRUE(test::pump_until([&] { return !f->build_in_progress(); }, 60000))
        << f->output_ctrl->GetValue().utf8_string();
    EXPECT_EQ(status(), "Build completed successfully.");
    EXPECT_TRUE(f->output_ctrl->GetValue().Contains("Successfully created the program."))
        << f->output_ctrl->GetValue().utf8_string();
}

TEST_F(SmokeWin, StopEndsARunningBuild) {
    // The stand-in sleeps when asked to build by this variable.
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_SLEEP", L"1");
    press(f->run_button);
    ::SetEnvironmentVariableW(L"ORVANE_STANDIN_SLEEP", nullptr);
    ASSERT_TRUE(test::pump_until(
        [&] { return f->output_ctrl->GetValue().Contains("Starting Python compilation"); }, 60000));
    press(f->stop_button);
    ASSERT_TRUE(test::pump_until([&] { return !f->build_in_progress(); }, 60000));
    EXPECT_EQ(status(), "Build failed with exit code 1.");
}

}  // namespace
