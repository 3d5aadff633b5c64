#include "ui/widgets/scrolled_page.h"

#include "base/threads.h"

#include <wx/weakref.h>

namespace orvane::ui {

int scroll_start_showing(int start, int step, int view_height, int top, int bottom) {
    if (step <= 0) return start;
    const int view_top = start * step;
    if (top >= view_top && bottom <= view_top + view_height) return start;
    const int show_top = top / step;
    if (top < view_top || bottom - top > view_height) return show_top;
    // Below the view: bring its bottom up to the view's bottom, unless the
    // rounding to whole units would take its top out of sight.
    const int show_bottom = (bottom - view_height + step - 1) / step;
    return show_bottom * step > top ? show_top : show_bottom;
}

ScrolledPage::ScrolledPage(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxTAB_TRAVERSAL | wxVSCROLL) {
    SetScrollRate(0, FromDIP(16));
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        event.Skip();
        SetScrollRate(0, FromDIP(16));
    });
    // The page is laid out by the scroll helper, which sizes the scrolled
    // area before the layout. The window's own layout on a size change would
    // come first, at the previous (or, the first time, no) scrolled height,
    // and squeeze the controls below their least size for a moment: GTK
    // warns of every control allocated a height below its least.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        // A new view height: the page shows from its top, as far down as the
        // control with focus needs. A position worked out for another height
        // (before the page had its real size, for one) would leave the top
        // of the page out of view for no reason.
        const int height = GetClientSize().y;
        if (height == view_height_) return;
        view_height_ = height;
        wxWeakRef<ScrolledPage> self(this);
        post_to_main_thread([self] {
            if (self) self->show_from_top();
        });
    });
    Bind(wxEVT_CHILD_FOCUS, &ScrolledPage::on_child_focus, this);
}

void ScrolledPage::show_from_top() {
    int start_x = 0;
    int start_y = 0;
    GetViewStart(&start_x, &start_y);
    if (start_y != 0) Scroll(-1, 0);
    wxWindow* focused = wxWindow::FindFocus();
    if (focused && IsDescendant(focused)) show(focused);
}

bool ScrolledPage::ShouldScrollToChildOnFocus(wxWindow*) { return false; }

void ScrolledPage::on_child_focus(wxChildFocusEvent& event) {
    event.Skip();  // the frame remembers the focused control
    show(event.GetWindow());
}

void ScrolledPage::show(wxWindow* control) {
    if (!control || control == this || !IsDescendant(control)) return;
    int step_x = 0;
    int step_y = 0;
    GetScrollPixelsPerUnit(&step_x, &step_y);
    int start_x = 0;
    int start_y = 0;
    GetViewStart(&start_x, &start_y);
    // In content coordinates: wherever the control sits (inside a static
    // box or a panel of the page), its place on the screen tells.
    const int top = ScreenToClient(control->GetScreenPosition()).y + start_y * step_y;
    const int bottom = top + control->GetSize().y;
    const int wanted = scroll_start_showing(start_y, step_y, GetClientSize().y, top, bottom);
    if (wanted != start_y) Scroll(-1, wanted);
}

ScrolledPage* ScrolledPage::of(wxWindow* control) {
    for (wxWindow* window = control ? control->GetParent() : nullptr; window;
         window = window->GetParent()) {
        if (auto* page = dynamic_cast<ScrolledPage*>(window)) return page;
    }
    return nullptr;
}

}  // namespace orvane::ui
