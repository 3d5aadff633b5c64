// Importing a pasted Nuitka or PyInstaller command into the form.
#include "layout/text_sizes.h"
#include "layout/work_area.h"
#include "model/command_text.h"
#include "model/pasted_command.h"
#include "text/i18n.h"
#include "ui/frame/builder_frame.h"
#include "ui/widgets/a11y.h"
#include "ui/frame/form_writer.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::on_import_command(wxCommandEvent&) {
    // Made for this one use; destroyed when the operation ends, on every path.
    wxDialog dialog(this, wxID_ANY, _("Paste Build Command"), wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    const int border = dialog.FromDIP(12);
    auto* help_text = new wxStaticText(&dialog, wxID_ANY,
                                       _("Paste a Nuitka or PyInstaller command. Multi-line CMD "
                                         "commands ending in ^ are supported."));
    wrap_in_chars(help_text, 110);
    auto* command_text = new wxTextCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition,
                                        wxDefaultSize, wxTE_MULTILINE | wxTE_DONTWRAP);
    set_accessible(command_text, _("Pasted build command"));
    // A long command's lines side by side, at any scale: the dialog is fitted
    // to this, which is also its least size.
    keep_text_box_size(command_text, 120, 18);
    layout->Add(help_text, 0, wxALL | wxEXPAND, border);
    layout->Add(command_text, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, border);
    layout->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, border);
    dialog.SetSizerAndFit(layout);
    fit_within_work_area(&dialog);
    dialog.CentreOnParent();
    command_text->SetFocus();

    if (dialogs().show_modal(dialog) != wxID_OK) return;
    apply_pasted_command(command_text->GetValue());
}

void BuilderFrame::apply_pasted_command(const wxString& command) {
    PastedCommand pasted;
    try {
        // Read whole first: a command that cannot be read leaves the form as it was.
        pasted = read_pasted_command(command);
    } catch (const PastedCommandError& failure) {
        error(failure.message());
        return;
    }
    write_pasted_command(*this, pasted);
    update_preview();
    set_status(_("Pasted build command imported."));
}

}  // namespace orvane::ui
