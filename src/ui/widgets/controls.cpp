#include "ui/widgets/controls.h"

#include "ui/widgets/a11y.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace orvane::ui {

wxButton* make_button(wxWindow* parent, const wxString& label, const wxString& name,
                      const wxString& help) {
    auto* button = new wxButton(parent, wxID_ANY, label);
    if (!name.empty()) set_accessible(button, name, help);
    return button;
}

wxTextCtrl* make_text(wxWindow* parent, const wxString& name, const wxString& help, long style,
                      const wxString& value, const wxSize& size) {
    auto* text = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, size, style);
    set_accessible(text, name, help);
    return text;
}

}  // namespace orvane::ui
