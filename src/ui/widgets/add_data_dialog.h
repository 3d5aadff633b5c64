// The small dialog that asks where a data file or folder goes inside the
// packaged application.
#pragma once

#include <wx/dialog.h>

class wxStaticText;
class wxTextCtrl;

namespace orvane::ui {

class AddDataDialog : public wxDialog {
public:
    AddDataDialog(wxWindow* parent, const wxString& source, const wxString& kind);

    // The destination field without white space at either end, or "." (the
    // application's root) when that leaves nothing.
    wxString destination() const;

    // The destination offered for a new item: a folder's own name for a
    // directory (nothing for a drive root), "." for anything else.
    static wxString default_destination(const wxString& source, const wxString& kind);

    wxTextCtrl* source_text = nullptr;
    wxTextCtrl* destination_text = nullptr;
};

}  // namespace orvane::ui
