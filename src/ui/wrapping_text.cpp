#include "ui/wrapping_text.h"

#include "base/threads.h"
#include "ui/scrolled_page.h"

#include <wx/weakref.h>

namespace orvane::ui {

namespace {
// The least width asked of the sizer: a few words a line.
constexpr int least_width = 200;
}  // namespace

WrappingText::WrappingText(wxWindow* parent, const wxString& text, int first_width)
    // No automatic resizing to the label: the sizer gives the width.
    : wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE),
      text_(text) {
    Wrap(first_width);
    SetMinSize(wxSize(least_width, GetBestSize().y));
    Bind(wxEVT_SIZE, &WrappingText::on_size, this);
}

void WrappingText::on_size(wxSizeEvent& event) {
    event.Skip();
    const int width = event.GetSize().x;
    if (width <= 0 || width == wrapped_width_) return;
    wrapped_width_ = width;
    SetLabel(text_);
    Wrap(width);
    InvalidateBestSize();
    const int height = GetBestSize().y;
    if (height == GetMinSize().y) return;
    SetMinSize(wxSize(least_width, height));
    // The page lays out again for the new height once this layout is done
    // (a scrolled page also sizes its scrolled area anew).
    wxWeakRef<wxWindow> self(this);
    platform::post_to_main_thread([self] {
        if (!self) return;
        if (ScrolledPage* page = ScrolledPage::of(self.get()))
            page->SendSizeEvent();
        else if (wxWindow* parent = self->GetParent())
            parent->Layout();
    });
}

}  // namespace orvane::ui
