#include "services/update_dialog.h"

#include "base/threads.h"
#include "services/update_rules.h"

#include <wx/button.h>
#include <wx/control.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace orvane::services {

UpdateDialog::UpdateDialog(wxWindow* parent, const wxString& current_version,
                           const wxString& new_version, const wxString& changes_text,
                           std::function<void()> open_subscribe_page,
                           const NameControl& name_control)
    : wxDialog(parent, wxID_ANY, "A new version is available: " + new_version,
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* root = new wxBoxSizer(wxVERTICAL);
    // The versions come from outside: an "&" in them is shown, not taken
    // for a mnemonic.
    root->Add(new wxStaticText(this, wxID_ANY,
                               wxControl::EscapeMnemonics("You are running version " +
                                                          current_version + ". Version " +
                                                          new_version + " is available.")),
              0, wxALL | wxEXPAND, 12);
    root->Add(new wxStaticText(this, wxID_ANY, "Changes:"), 0, wxLEFT | wxRIGHT, 12);

    // Wrapped by the box, and long lines broken before: one line of the
    // notes is laid out whole, and a very long one would hold the window.
    changes = new wxTextCtrl(this, wxID_ANY, break_long_lines(changes_text), wxDefaultPosition,
                             wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    if (name_control) {
        name_control(changes, "Changes in the new version");
    } else {
        changes->SetName("Changes in the new version");
    }
    changes->SetMinSize(wxSize(650, 300));
    changes->SetInsertionPoint(0);
    root->Add(changes, 1, wxALL | wxEXPAND, 12);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    update_button = new wxButton(this, wxID_OK, "Update now");
    skip_button = new wxButton(this, wxID_CANCEL, "Skip");
    subscribe_button = new wxButton(this, wxID_ANY, "Subscribe to release updates");
    buttons->Add(update_button, 0, wxRIGHT, 8);
    buttons->Add(skip_button, 0, wxRIGHT, 8);
    buttons->Add(subscribe_button, 0);
    root->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 12);
    update_button->SetDefault();
    subscribe_button->Bind(wxEVT_BUTTON,
                           [open = std::move(open_subscribe_page)](wxCommandEvent&) {
                               if (open) open();
                           });

    SetSizerAndFit(root);
    SetMinSize(wxSize(700, 460));
    CentreOnParent();

    // Once the dialog runs, the notes get the focus with the caret at the start.
    wxWeakRef<wxTextCtrl> box(changes);
    platform::post_to_main_thread([box] {
        if (wxTextCtrl* text = box.get()) {
            text->SetFocus();
            text->SetInsertionPoint(0);
        }
    });
}

}  // namespace orvane::services
