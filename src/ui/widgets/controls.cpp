#include "ui/widgets/controls.h"

#include "model/form_values.h"
#include "ui/widgets/a11y.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace orvane::ui {
namespace {

// A field that never holds a line break, however text reaches it: GTK keeps
// the line feeds of text pasted, dropped or middle-clicked into a one-line
// entry, and a Windows edit control keeps any that are set into it. Each
// line break becomes a blank (on_one_line).
// - The program's own writes are made clean before they reach the control.
//   (wxMSW refuses a new value set from inside the text event of its own
//   SetValue, so these must never need the next step.)
// - What the toolkit inserts by itself is cleaned on its text event: the
//   clean text is set with a text event of its own, because the field's
//   handlers run in the reverse order of binding, so those bound after this
//   one have seen the raw text and must see the clean text last. The caret
//   keeps its place in the text.
class OneLineField : public wxTextCtrl {
public:
    OneLineField(wxWindow* parent, const wxString& value, const wxSize& size, long style)
        : wxTextCtrl(parent, wxID_ANY, on_one_line(value), wxDefaultPosition, size, style) {
        Bind(wxEVT_TEXT, &OneLineField::on_text, this);
    }

    void WriteText(const wxString& text) override { wxTextCtrl::WriteText(on_one_line(text)); }
    void AppendText(const wxString& text) override { wxTextCtrl::AppendText(on_one_line(text)); }

protected:
    void DoSetValue(const wxString& value, int flags) override {
        wxTextCtrl::DoSetValue(on_one_line(value), flags);
    }

private:
    void on_text(wxCommandEvent& event) {
        event.Skip();
        const wxString value = GetValue();
        const wxString clean = on_one_line(value);
        if (clean == value) return;
        const long caret = GetInsertionPoint();
        const long kept = static_cast<long>(
            on_one_line(value.substr(0, static_cast<size_t>(std::max(caret, 0L)))).length());
        SetValue(clean);
        SetInsertionPoint(std::min(kept, GetLastPosition()));
    }
};

}  // namespace

wxButton* make_button(wxWindow* parent, const wxString& label, const wxString& name,
                      const wxString& help) {
    auto* button = new wxButton(parent, wxID_ANY, label);
    if (!name.empty()) set_accessible(button, name, help);
    return button;
}

wxTextCtrl* make_text(wxWindow* parent, const wxString& name, const wxString& help, long style,
                      const wxString& value, const wxSize& size) {
    auto* text = style & wxTE_MULTILINE
                     ? new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, size, style)
                     : new OneLineField(parent, value, size, style);
    set_accessible(text, name, help);
    return text;
}

}  // namespace orvane::ui
