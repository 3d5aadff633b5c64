// The two copy buttons: the current plan on the clipboard as one line per
// step, or in the command window's caret-continued form.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"

namespace orvane::ui {

void BuilderFrame::_copy_text(const wxString& text, const wxString& status) {
    switch (services_.clipboard->put_text(text)) {
        case Clipboard::Result::copied:
            set_status(status);
            return;
        case Clipboard::Result::cannot_open:
            error(_("Could not open the clipboard."));
            return;
        case Clipboard::Result::cannot_set:
            // Announcing success here would send the user to paste nothing.
            error(_("Could not copy to the clipboard."));
            return;
    }
}

void BuilderFrame::on_copy_one_line(wxCommandEvent&) {
    _copy_text(one_line_command(command_steps()), _("One-line command copied."));
}

void BuilderFrame::on_copy_caret_command(wxCommandEvent&) {
    _copy_text(caret_command(command_steps()), _("CMD caret-formatted command copied."));
}

}  // namespace orvane::ui
