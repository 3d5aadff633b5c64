#include "app/builder_app.h"

#include "app/startup.h"
#include "build/startup_constants.h"
#include "ui/builder_frame.h"

namespace orvane::app {

bool BuilderApp::OnInit() {
    // No wxApp::OnInit: the program reads no command-line arguments.
    const StartupConstants& constants = startup_constants();
    SetAppName(constants.APP_TITLE);

    // Facilities found absent at start-up are switched off for the window:
    // no speech object, and the toolkit's bell in place of system sounds.
    ui::FrameServices services = ui::FrameServices::defaults();
    if (!facilities().screen_reader_output) services.make_speaker = nullptr;
    if (!facilities().system_sounds) services.sounds = nullptr;
    auto* frame = new ui::BuilderFrame(std::move(services));
    SetTopWindow(frame);

    // TODO(crash reporter): crash_reporter = CrashReporter(CRASH_REPORT_URL,
    // APP_TITLE, APP_VERSION), made whether or not an address is set; install
    // its exception hooks only when CRASH_REPORT_URL is not empty.

    // TODO(update manager): update_manager = UpdateManager(frame,
    // UPDATE_PRODUCT_NAME, APP_VERSION, PORTABLE_BUILD).

    frame->Show();
    frame->Raise();
    // Runs after the call the frame posted while it was being built.
    frame->post([](ui::BuilderFrame& f) { f.focus_current_page(); });
    update_check_timer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &BuilderApp::on_update_check_timer, this, update_check_timer_->GetId());
    update_check_timer_->StartOnce(1200);
    return true;
}

void BuilderApp::on_update_check_timer(wxTimerEvent&) {
    // TODO(update manager): update_manager->check_async().
}

}  // namespace orvane::app
