// Control factories: each makes a control and gives it its window name and
// help text (mirrored to the accessibility tree) as it is created, so no
// control of a page is left unnamed by accident.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxButton;
class wxTextCtrl;
class wxWindow;

namespace orvane::ui {

// A push button; an empty `name` leaves the button announced by its label.
wxButton* make_button(wxWindow* parent, const wxString& label, const wxString& name = wxString(),
                      const wxString& help = wxString());

// A text field with the given style (wxTE_PROCESS_ENTER, wxTE_MULTILINE...).
// A one-line field (without wxTE_MULTILINE) never holds a line break: each
// one that reaches it (set, written, pasted or dropped) becomes a blank.
wxTextCtrl* make_text(wxWindow* parent, const wxString& name, const wxString& help = wxString(),
                      long style = 0, const wxString& value = wxString(),
                      const wxSize& size = wxDefaultSize);

}  // namespace orvane::ui
