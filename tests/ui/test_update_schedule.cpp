// The application's one update check: started by OnInit's one-shot timer
// about 1.2 s after start, on the thread "update-check".
#include "app/builder_app.h"
#include "base/threads.h"
#include "services/update_manager.h"

#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/stopwatch.h>

#include <mutex>

namespace orvane::app {
namespace {

TEST(UpdateSchedule, OneCheckAbout1200MsAfterStartOnItsThread) {
    // Not the running application: only its start-up, on the test's toolkit.
    // Making an application object makes it the instance; the test's own
    // application stays the one that runs posted calls.
    wxAppConsole* const running = wxApp::GetInstance();
    auto owned = std::make_unique<BuilderApp>();
    wxApp::SetInstance(running);
    BuilderApp& app = *owned;
    wxStopWatch since_start;
    ASSERT_TRUE(app.OnInit());
    ASSERT_NE(app.update_manager, nullptr);
    wxWindow* window = app.parent_window();
    ASSERT_NE(window, nullptr);

    // The same manager, reading a scripted site instead of the build's.
    std::mutex mutex;
    std::vector<std::pair<long, std::string>> requests;  // ms after start, thread
    services::UpdateServices s;
    s.http_available = [] { return true; };
    s.get = [&](const std::string&, std::chrono::milliseconds) -> std::string {
        std::lock_guard lock(mutex);
        requests.emplace_back(since_start.Time(), platform::current_thread_name().utf8_string());
        throw std::runtime_error("404 Client Error: Not Found");
    };
    app.update_manager = std::make_unique<services::UpdateManager>(
        &app, "Orvane", "1.0", false, services::UpdateSite{"http://127.0.0.1:9", "p"}, s);

    test::pump_until([&] { return since_start.Time() > 2500; }, 4000);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_GE(requests[0].first, 1200);
        EXPECT_EQ(requests[0].second, "update-check");
    }

    // The window closes: the application no longer hands it out.
    window->Destroy();
    EXPECT_EQ(app.parent_window(), nullptr);
    test::pump();
    owned.reset();
    wxApp::SetInstance(running);
}

}  // namespace
}  // namespace orvane::app
