// A static text that wraps its words to the width its sizer gives it (add
// it with wxEXPAND): never cut off by a narrow window, and never holding its
// page wider than the window.
#pragma once

#include <wx/stattext.h>

namespace orvane::ui {

class WrappingText : public wxStaticText {
public:
    // Until its first layout it is wrapped at `first_width` pixels (the
    // width it is expected to get), so that the window's first size fits
    // its height.
    WrappingText(wxWindow* parent, const wxString& text, int first_width);

    // The text as given, without the line breaks of the wrapping.
    const wxString& text() const { return text_; }

private:
    void on_size(wxSizeEvent& event);
    // Wraps the text at `width` unless it is wrapped there already, and
    // asks the page for a new layout when that changes its least size.
    void wrap_to(int width);

    wxString text_;
    int wrapped_width_ = -1;
};

}  // namespace orvane::ui
