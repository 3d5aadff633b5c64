// A notebook page that scrolls vertically when the window is too small for
// it (a small screen, large fonts, a tall theme), and keeps the control that
// has keyboard focus in view.
#pragma once

#include <wx/scrolwin.h>

namespace orvane::ui {

// The first scroll position, in units of `step` pixels, at which content
// rows [top, bottom) show in a view `view_height` pixels tall, starting from
// position `start`: unchanged when they show already, else the least move;
// where they cannot show whole (too tall, or a position between units would
// be needed), their top shows.
int scroll_start_showing(int start, int step, int view_height, int top, int bottom);

class ScrolledPage : public wxScrolledWindow {
public:
    explicit ScrolledPage(wxWindow* parent);

    // Scrolls the least that shows `control` (a control of the page), or its
    // top where it cannot show whole.
    void show(wxWindow* control);

    // The page that holds `control`, if any.
    static ScrolledPage* of(wxWindow* control);

protected:
    // The page scrolls to a focused control itself (see on_child_focus).
    bool ShouldScrollToChildOnFocus(wxWindow* child) override;

private:
    // Whatever moved focus (Tab, a shortcut, the program, a click), the
    // focused control scrolls into view. The toolkit's own rule leaves a
    // control taller than the view where it is, even wholly out of sight.
    void on_child_focus(wxChildFocusEvent& event);
    // Back to the top, then as far down as the focused control needs.
    void show_from_top();

    int view_height_ = -1;
};

}  // namespace orvane::ui
