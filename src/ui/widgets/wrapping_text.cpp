#include "ui/widgets/wrapping_text.h"

#include "base/threads.h"
#include "layout/text_sizes.h"
#include "ui/widgets/scrolled_page.h"

#include <wx/weakref.h>

namespace orvane::ui {

namespace {
// The least width asked of the sizer: a few words a line.
constexpr int least_chars = 30;
}  // namespace

WrappingText::WrappingText(wxWindow* parent, const wxString& text, int first_width)
    // No automatic resizing to the label: the sizer gives the width.
    : wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE),
      text_(text) {
    Wrap(first_width);
    SetMinSize(wxSize(chars_width(this, least_chars), GetBestSize().y));
    Bind(wxEVT_SIZE, &WrappingText::on_size, this);
    // Another DPI, another font: the words are wrapped anew, even at the
    // same width.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        event.Skip();
        wrapped_width_ = -1;
        wrap_to(GetSize().x);
    });
}

void WrappingText::on_size(wxSizeEvent& event) {
    event.Skip();
    wrap_to(event.GetSize().x);
}

void WrappingText::wrap_to(int width) {
    if (width <= 0 || width == wrapped_width_) return;
    wrapped_width_ = width;
    SetLabel(text_);
    Wrap(width);
    InvalidateBestSize();
    const wxSize least(chars_width(this, least_chars), GetBestSize().y);
    if (least == GetMinSize()) return;
    SetMinSize(least);
    // The page lays out again for the new height once this layout is done
    // (a scrolled page also sizes its scrolled area anew).
    wxWeakRef<wxWindow> self(this);
    post_to_main_thread([self] {
        if (!self) return;
        if (ScrolledPage* page = ScrolledPage::of(self.get()))
            page->SendSizeEvent();
        else if (wxWindow* parent = self->GetParent())
            parent->Layout();
    });
}

}  // namespace orvane::ui
