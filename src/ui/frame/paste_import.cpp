// Importing a pasted Nuitka or PyInstaller command into the form.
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
    auto* help_text = new wxStaticText(&dialog, wxID_ANY,
                                       _("Paste a Nuitka or PyInstaller command. Multi-line CMD "
                                         "commands ending in ^ are supported."));
    help_text->Wrap(680);
    auto* command_text = new wxTextCtrl(&dialog, wxID_ANY, wxString(), wxDefaultPosition,
                                        wxDefaultSize, wxTE_MULTILINE | wxTE_DONTWRAP);
    set_accessible(command_text, _("Pasted build command"));
    command_text->SetMinSize(wxSize(720, 260));
    layout->Add(help_text, 0, wxALL | wxEXPAND, 12);
    layout->Add(command_text, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
    layout->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 12);
    dialog.SetSizerAndFit(layout);
    dialog.SetMinSize(wxSize(760, 390));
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
