// Focus tracking and restoration: a screen-reader user must never be left
// without keyboard focus in the window.
#include "ui/a11y.h"
#include "ui/builder_frame.h"
#include "ui/report_list.h"
#include "ui/scrolled_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::on_child_focus(wxChildFocusEvent& event) {
    wxWindow* window = event.GetWindow();
    if (window && window != notebook && window->AcceptsFocusFromKeyboard()) _last_focus = window;
    event.Skip();
}

void BuilderFrame::on_activate(wxActivateEvent& event) {
    if (event.GetActive()) post([](BuilderFrame& frame) { frame.restore_focus(); });
    event.Skip();
}

void BuilderFrame::on_page_changed(wxBookCtrlEvent& event) { event.Skip(); }

void BuilderFrame::focus_window(wxWindow* control) {
    if (!control) return;
    if (control->IsBeingDeleted()) return;
    if (!control->IsShownOnScreen()) return;
    if (!control->IsEnabled()) return;
    control->SetFocus();
    // Focus already there does not move, and so scrolls nothing by itself: a
    // page scrolled away from the control shows it again.
    if (ScrolledPage* page = ScrolledPage::of(control)) page->show(control);
}

wxWindow* BuilderFrame::current_page_focus_target() {
    return page_focus_target(notebook ? notebook->GetSelection() : wxNOT_FOUND);
}

wxWindow* BuilderFrame::page_focus_target(int index) {
    auto list_window = [](const std::unique_ptr<ReportList>& list) -> wxWindow* {
        return list ? list->window() : nullptr;
    };
    switch (index) {
        case 0: return source_text;
        case 1: return package_text;
        case 2: return include_module_text;
        case 3: return list_window(data_list);
        case 4: return cython_enabled;
        case 5: return output_ctrl;
        default: return run_button;
    }
}

void BuilderFrame::focus_current_page() { focus_window(current_page_focus_target()); }

bool BuilderFrame::show_page_target(int index) {
    // Selecting a page while focus is inside the notebook makes the toolkit
    // put focus on a control of the new page (its first, or the one last
    // used there) before the page's target gets it, and a screen reader
    // announces both. The page is selected without that move and the target
    // focused at once, so that focus changes once. Where the target cannot
    // take focus, the toolkit's choice is better than no focus at all.
    wxWindow* target = page_focus_target(index);
    if (!target || !target->IsEnabled()) {
        notebook->SetSelection(static_cast<size_t>(index));
        return false;
    }
    if (index != notebook->GetSelection()) select_page_without_focus(notebook, index);
    if (!target->IsShownOnScreen()) return false;
    focus_window(target);
    return true;
}

void BuilderFrame::restore_focus() {
    // A call made while a dialog is open (the window is activated as the
    // dialog appears) would pull focus behind it; the dialog's closing, and
    // the window's activation then, restore it.
    if (modal_watch_.dialog_open()) return;
    // Until the window is active again (a box has just closed and the window
    // manager has not yet given the window back its focus), nothing inside
    // has focus, so the cases below would move focus away from the control
    // the window gives it back as it is activated. The activation posts a
    // restoration of its own, which finds that control in place.
    if (!IsActive()) return;
    wxWindow* focused = wxWindow::FindFocus();
    if (focused && focused != notebook && IsDescendant(focused)) return;

    // With no pages there is no output page to show: "no page selected"
    // (-1) must not pass for "the last page" (page count less one).
    const int last_page = static_cast<int>(notebook->GetPageCount()) - 1;
    if (last_page >= 0 && (_focus_after_build || notebook->GetSelection() == last_page)) {
        notebook->SetSelection(static_cast<size_t>(last_page));
        if (output_ctrl) output_ctrl->SetInsertionPointEnd();
        focus_window(output_ctrl);
        _focus_after_build = false;
        return;
    }

    wxWindow* remembered = _last_focus.get();
    if (remembered && !remembered->IsBeingDeleted() && remembered->IsShownOnScreen()) {
        focus_window(remembered);
        return;
    }
    focus_current_page();
}

}  // namespace orvane::ui
