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
    // Destroying the application object clears the instance: the test's own
    // is put back on every way out, or a failure here breaks every later test.
    struct RestoreInstance {
        wxAppConsole* app;
        ~RestoreInstance() { wxApp::SetInstance(app); }
    } restore{running};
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
    s.get = [&](const std::string&, const services::HttpLimits&) -> std::string {
        std::lock_guard lock(mutex);
        requests.emplace_back(since_start.Time(), platform::current_thread_name().utf8_string());
        throw std::runtime_error("404 Client Error: Not Found");
    };
    app.update_manager = std::make_unique<services::UpdateManager>(
        &app, "Orvane", "1.0", false, services::UpdateSite{"http://127.0.0.1:9", "p"}, s);

    // The wait is generous (a sanitizer build starts slowly); a second
    // check would come within the next turns.
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return requests.size();
    };
    EXPECT_TRUE(test::pump_until([&] { return count() > 0; }, 20000));
    const long first_seen = since_start.Time();
    test::pump_until([&] { return since_start.Time() > first_seen + 1500; }, 4000);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(requests.size(), 1u);
        if (!requests.empty()) {
            EXPECT_GE(requests[0].first, 1200);
            EXPECT_EQ(requests[0].second, "update-check");
        }
    }

    // The window closes: the application no longer hands it out.
    window->Destroy();
    EXPECT_EQ(app.parent_window(), nullptr);
    test::pump();
    // Its manager's thread goes before the state that the scripted site uses.
    owned.reset();
}

}  // namespace
}  // namespace orvane::app
