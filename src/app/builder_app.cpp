#include "app/builder_app.h"

#include "app/program_icon.h"
#include "app/startup.h"
#include "build/startup_constants.h"
#include "platform/library_search.h"
#include "ui/a11y.h"
#include "ui/builder_frame.h"

#include <wx/cshelp.h>
#include <wx/init.h>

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
    set_program_icon(*frame);
    SetTopWindow(frame);
    main_window_ = frame;

    // From here on, failures of every thread reach the reporter (when an
    // address is set); one raised before this point is reported nowhere.
    crash_reporter = make_crash_reporter(constants, frame->services().dialogs);

    update_manager = make_update_manager(*this, *frame, constants);

    frame->Show();
    frame->Raise();
    // Runs after the call the frame posted while it was being built.
    frame->post([](ui::BuilderFrame& f) { f.focus_current_page(); });
    update_check_timer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, &BuilderApp::on_update_check_timer, this, update_check_timer_->GetId());
    update_check_timer_->StartOnce(1200);
    return true;
}

wxWindow* BuilderApp::parent_window() {
    // A late result must not reach a window that is closing, nor fall back
    // to whichever top-level window the toolkit would name instead.
    wxWindow* window = main_window_.get();
    if (!window || window->IsBeingDeleted()) return nullptr;
    if (wxTheApp && wxTheApp->IsScheduledForDestruction(window)) return nullptr;
    return window;
}

void BuilderApp::restore_focus() {
    if (auto* frame = dynamic_cast<ui::BuilderFrame*>(parent_window())) frame->restore_focus();
}

void BuilderApp::Close() {
    if (wxWindow* window = parent_window()) window->Close();
}

std::unique_ptr<services::CrashReporter> make_crash_reporter(const StartupConstants& constants,
                                                             std::shared_ptr<DialogService> dialogs) {
    auto reporter = std::make_unique<services::CrashReporter>(
        constants.CRASH_REPORT_URL, constants.APP_TITLE, constants.APP_VERSION);
    if (dialogs) {
        // The window's own box: named by its title for a screen reader and, on
        // GTK, shown without first activating the window behind it.
        reporter->message_box = [dialogs](const wxString& text, const wxString& caption, long style,
                                          wxWindow* parent) { dialogs->message_box(parent, text, caption, style); };
    }
    reporter->name_control = ui::set_accessible_name;
    if (!constants.CRASH_REPORT_URL.empty()) reporter->install_exception_hooks();
    return reporter;
}

std::unique_ptr<services::UpdateManager> make_update_manager(services::ServiceHost& host,
                                                             ui::BuilderFrame& frame,
                                                             const StartupConstants& constants) {
    services::UpdateServices update_services = services::UpdateServices::defaults();
    update_services.dialogs = frame.services().dialogs;
    update_services.name_control = ui::set_accessible_name;
    return std::make_unique<services::UpdateManager>(
        &host, constants.UPDATE_PRODUCT_NAME, constants.APP_VERSION, constants.PORTABLE_BUILD,
        services::UpdateSite::from_build(), std::move(update_services));
}

int run_program(int argc, char** argv, wxApp* application) {
    try {
        // Before anything loads a library by name.
        platform::restrict_library_search();
        // Help texts are dropped unless a help provider exists before any window.
        wxHelpProvider::Set(new wxSimpleHelpProvider);
        wxApp::SetInstance(application);
        // The toolkit gets the program name only: the program takes no arguments.
        int toolkit_argc = argc > 0 ? 1 : 0;
        if (!wxEntryStart(toolkit_argc, argv)) return 1;
        run_startup();
        int code = 1;
        if (wxTheApp->CallOnInit()) {
            wxTheApp->OnRun();
            code = 0;
        }
        wxTheApp->OnExit();
        wxEntryCleanup();
        return code;
    } catch (...) {
        return 1;
    }
}

void BuilderApp::on_update_check_timer(wxTimerEvent&) {
    if (update_manager) update_manager->check_async();
}

}  // namespace orvane::app
