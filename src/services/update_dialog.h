// The offer of a new version: what runs now, what is published, the change
// notes, and three buttons. Its texts stay English in every language.
#pragma once

#include "base/dialogs.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <functional>

class wxTextCtrl;
class wxButton;

namespace orvane::services {

class UpdateDialog : public wxDialog {
public:
    // `open_subscribe_page` runs on "Subscribe to release updates" (the
    // dialog stays open); `name_control` names a control for assistive
    // technology (SetName when empty).
    UpdateDialog(wxWindow* parent, const wxString& current_version, const wxString& new_version,
                 const wxString& changes, std::function<void()> open_subscribe_page,
                 const NameControl& name_control = {});

    // The read-only box with the change notes.
    wxTextCtrl* changes = nullptr;

    wxButton* update_button = nullptr;
    wxButton* skip_button = nullptr;
    wxButton* subscribe_button = nullptr;
};

}  // namespace orvane::services
