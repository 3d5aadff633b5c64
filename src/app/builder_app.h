// The application object: builds the main window and the two background
// services, and defers the first focus and the update check. It is also
// the services' way to the main window (ServiceHost).
#pragma once

#include "build/startup_constants.h"
#include "services/crash_reporter.h"
#include "services/service_host.h"
#include "services/update_manager.h"
#include "ui/guarded_app.h"

#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>

namespace orvane::ui {
class BuilderFrame;
}

namespace orvane::app {

class BuilderApp : public ui::GuardedApp, public services::ServiceHost {
public:
    bool OnInit() override;

    // Made whether or not an address is set; lives as long as the application.
    std::unique_ptr<services::CrashReporter> crash_reporter;
    // The one update manager; its check starts 1,200 ms after OnInit.
    std::unique_ptr<services::UpdateManager> update_manager;

    // ServiceHost: the main window is the top window.
    wxWindow* parent_window() override;
    void restore_focus() override;
    void Close() override;

private:
    // The main window while it lives; never a window that is being closed.
    wxWeakRef<wxWindow> main_window_;
    // One shot, 1,200 ms after OnInit: starts the update check, never before
    // the event loop runs. Made in OnInit: a timer needs the running toolkit.
    std::unique_ptr<wxTimer> update_check_timer_;
    void on_update_check_timer(wxTimerEvent& event);
};

// The program's run from its entry: the toolkit started with the program
// name only (arguments are ignored), start-up, `application`'s OnInit and
// event loop, and the toolkit's end. Takes `application` (made with new)
// as the toolkit's application object. Gives the exit code: 0 after a run,
// 1 when it could not start.
int run_program(int argc, char** argv, wxApp* application);

// The crash reporter for `constants`; its hooks are installed only when a
// report address is set, so that without one no failure is ever offered.
// `dialogs`: the window's, for the box that says a report could not be sent
// (without it, the toolkit's own box).
std::unique_ptr<services::CrashReporter> make_crash_reporter(
    const StartupConstants& constants, std::shared_ptr<DialogService> dialogs = nullptr);

// The update manager for `constants`, showing its boxes through `frame`'s
// dialogs and reaching the window through `host`.
std::unique_ptr<services::UpdateManager> make_update_manager(services::ServiceHost& host,
                                                             ui::BuilderFrame& frame,
                                                             const StartupConstants& constants);

}  // namespace orvane::app
