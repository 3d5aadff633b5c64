// The application object: builds the main window and the two background
// services, and defers the first focus and the update check.
#pragma once

#include "ui/guarded_app.h"

#include <wx/timer.h>

#include <memory>

namespace orvane::app {

class BuilderApp : public ui::GuardedApp {
public:
    bool OnInit() override;

    // TODO(crash reporter): `crash_reporter` (CrashReporter) lives here.
    // TODO(update manager): `update_manager` (UpdateManager) lives here.

private:
    // One shot, 1,200 ms after OnInit: starts the update check, never before
    // the event loop runs. Made in OnInit: a timer needs the running toolkit.
    std::unique_ptr<wxTimer> update_check_timer_;
    void on_update_check_timer(wxTimerEvent& event);
};

}  // namespace orvane::app
