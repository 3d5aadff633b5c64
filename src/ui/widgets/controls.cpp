#include "ui/widgets/controls.h"

#include "model/form_values.h"
#include "ui/widgets/a11y.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace orvane::ui {
namespace {

// A one-line field holds no line break, however text reaches it: GTK keeps
// the line feeds of text pasted (or dropped, or middle-clicked) into a
// one-line entry, and SetValue puts them in on any toolkit. Watching the
// text itself catches every way in. Each line break becomes a blank, the
// caret keeps its place in the text, and the clean text is set with its own
// text event: handlers of the field run in the reverse order of binding, so
// those bound after this one have already seen the raw text, and must see
// the clean text last.
void keep_on_one_line(wxTextCtrl* field) {
    field->Bind(wxEVT_TEXT, [field](wxCommandEvent& event) {
        event.Skip();
        const wxString value = field->GetValue();
        const wxString clean = on_one_line(value);
        if (clean == value) return;
        const long caret = field->GetInsertionPoint();
        const long kept = static_cast<long>(
            on_one_line(value.substr(0, static_cast<size_t>(std::max(caret, 0L)))).length());
        field->SetValue(clean);
        field->SetInsertionPoint(std::min(kept, field->GetLastPosition()));
    });
}

}  // namespace

wxButton* make_button(wxWindow* parent, const wxString& label, const wxString& name,
                      const wxString& help) {
    auto* button = new wxButton(parent, wxID_ANY, label);
    if (!name.empty()) set_accessible(button, name, help);
    return button;
}

wxTextCtrl* make_text(wxWindow* parent, const wxString& name, const wxString& help, long style,
                      const wxString& value, const wxSize& size) {
    const bool one_line = !(style & wxTE_MULTILINE);
    auto* text = new wxTextCtrl(parent, wxID_ANY, one_line ? on_one_line(value) : value,
                                wxDefaultPosition, size, style);
    set_accessible(text, name, help);
    if (one_line) keep_on_one_line(text);
    return text;
}

}  // namespace orvane::ui
