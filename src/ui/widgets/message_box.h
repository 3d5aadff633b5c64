// The program's message boxes: modal, parented to a window, with the styles
// and answers of wxMessageBox (wxOK, wxYES, wxNO or wxCANCEL).
#pragma once

#include <wx/string.h>

class wxWindow;

namespace orvane::ui {

int show_message_box(wxWindow* parent, const wxString& text, const wxString& caption, long style);

}  // namespace orvane::ui
