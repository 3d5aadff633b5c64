// Entry of the GUI tests: starts the toolkit under the display it is given
// (Xvfb in CI), makes a failed wxASSERT fail the test instead of opening a
// modal box, and sends toolkit logs to stderr.
#include "model/startup_constants.h"
#include "services/service_host.h"
#include "support/failing_assert.h"
#include "support/gui_support.h"
#include "ui/guarded_app.h"

#include <gtest/gtest.h>
#include <wx/cshelp.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

// Also the services' host, as the real application is; its answers come
// from test_app_host().
class TestApp : public orvane::ui::GuardedApp, public orvane::services::ServiceHost {
public:
    bool OnInit() override { return true; }
    wxWindow* parent_window() override { return orvane::test::test_app_host().window; }
    void restore_focus() override { ++orvane::test::test_app_host().restore_focus_calls; }
    void Close() override { ++orvane::test::test_app_host().close_calls; }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    orvane::test::record_toolkit_warnings();
    wxHelpProvider::Set(new wxSimpleHelpProvider);
    wxApp::SetInstance(new TestApp());
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler(orvane::test::failing_assert_handler);
    delete wxLog::SetActiveTarget(new wxLogStderr());

    orvane::StartupConstants constants;
    constants.DEFAULT_PYTHON_EXECUTABLE = "/opt/orvane/python38.exe";
    orvane::set_startup_constants(constants);

    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
