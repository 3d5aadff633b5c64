// Announcement services: status bar, speech, sounds and the error box.
// None of them ever stops an operation: speech and sound failures are absorbed.
#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/frame/builder_frame.h"

#include <wx/msgdlg.h>
#include <wx/statusbr.h>

namespace orvane::ui {

void BuilderFrame::speak(const wxString& message, bool interrupt) {
    if (!speaker) return;
    try {
        speaker->output(message, interrupt);
    } catch (const platform::InterruptNotSupported&) {
        try {
            speaker->output(message);
        } catch (...) {
        }
    } catch (...) {
    }
}

namespace {
void play_or_bell(const FrameServices& services, platform::SystemSound sound) {
    bool played = false;
    if (services.sounds) {
        try {
            played = services.sounds->play(sound);
        } catch (...) {
            played = false;
        }
    }
    if (!played && services.bell) {
        try {
            services.bell();
        } catch (...) {
        }
    }
}
}  // namespace

void BuilderFrame::sound_success() { play_or_bell(services_, platform::SystemSound::ok); }

void BuilderFrame::sound_error() { play_or_bell(services_, platform::SystemSound::hand); }

void BuilderFrame::set_status(const wxString& message, bool speak_it) {
    SetStatusText(message, 0);
    set_status_accessible(status, message);
    if (speak_it) speak(message, true);
}

void BuilderFrame::error(const wxString& message) {
    SetStatusText(message, 0);
    set_status_accessible(status, message);
    sound_error();
    speak(message, true);
    dialogs().message_box(this, message, _("Builder Error"), wxOK | wxICON_ERROR);
    post([](BuilderFrame& frame) { frame.restore_focus(); });
}

}  // namespace orvane::ui
