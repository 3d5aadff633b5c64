#include "services/update_dialog.h"

#include "base/threads.h"
#include "layout/text_sizes.h"
#include "layout/work_area.h"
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
    const int border = FromDIP(12);
    const int gap = FromDIP(8);
    // The versions come from outside: an "&" in them is shown, not taken
    // for a mnemonic.
    root->Add(new wxStaticText(this, wxID_ANY,
                               wxControl::EscapeMnemonics("You are running version " +
                                                          current_version + ". Version " +
                                                          new_version + " is available.")),
              0, wxALL | wxEXPAND, border);
    root->Add(new wxStaticText(this, wxID_ANY, "Changes:"), 0, wxLEFT | wxRIGHT, border);

    // Wrapped by the box, and long lines broken before: one line of the
    // notes is laid out whole, and a very long one would hold the window.
    changes = new wxTextCtrl(this, wxID_ANY, break_long_lines(changes_text), wxDefaultPosition,
                             wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    if (name_control) {
        name_control(changes, "Changes in the new version");
    } else {
        changes->SetName("Changes in the new version");
    }
    // A screenful of notes at any scale: the dialog is fitted to this, which
    // is also its least size.
    keep_text_box_size(changes, 100, 22);
    changes->SetInsertionPoint(0);
    root->Add(changes, 1, wxALL | wxEXPAND, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    update_button = new wxButton(this, wxID_OK, "Update now");
    skip_button = new wxButton(this, wxID_CANCEL, "Skip");
    subscribe_button = new wxButton(this, wxID_ANY, "Subscribe to release updates");
    buttons->Add(update_button, 0, wxRIGHT, gap);
    buttons->Add(skip_button, 0, wxRIGHT, gap);
    buttons->Add(subscribe_button, 0);
    root->Add(buttons, 0, wxALL | wxALIGN_RIGHT, border);
    update_button->SetDefault();
    subscribe_button->Bind(wxEVT_BUTTON,
                           [open = std::move(open_subscribe_page)](wxCommandEvent&) {
                               if (open) open();
                           });

    SetSizerAndFit(root);
    fit_within_work_area(this);
    CentreOnParent();

    // Once the dialog runs, the notes get the focus with the caret at the start.
    wxWeakRef<wxTextCtrl> box(changes);
    post_to_main_thread([box] {
        if (wxTextCtrl* text = box.get()) {
            text->SetFocus();
            text->SetInsertionPoint(0);
        }
    });
}

}  // namespace orvane::services
