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

    // From here on, failures of every thread reach the reporter (when an
    // address is set); one raised before this point is reported nowhere.
    crash_reporter = make_crash_reporter(constants);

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

wxWindow* BuilderApp::parent_window() { return GetTopWindow(); }

void BuilderApp::restore_focus() {
    if (auto* frame = dynamic_cast<ui::BuilderFrame*>(GetTopWindow())) {
        if (!frame->IsBeingDeleted()) frame->restore_focus();
    }
}

void BuilderApp::Close() {
    if (wxWindow* window = GetTopWindow()) window->Close();
}

std::unique_ptr<services::CrashReporter> make_crash_reporter(const StartupConstants& constants) {
    auto reporter = std::make_unique<services::CrashReporter>(
        constants.CRASH_REPORT_URL, constants.APP_TITLE, constants.APP_VERSION);
    if (!constants.CRASH_REPORT_URL.empty()) reporter->install_exception_hooks();
    return reporter;
}

void BuilderApp::on_update_check_timer(wxTimerEvent&) {
    // TODO(update manager): update_manager->check_async().
}

}  // namespace orvane::app
