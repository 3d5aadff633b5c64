// Pages on a window too small for them: the control that takes keyboard
// focus is scrolled into view, whichever way focus got there.
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/real_focus.h"
#include "ui/widgets/scrolled_page.h"
#include "ui/widgets/wrapping_text.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <vector>

using namespace orvane;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::Box;
using orvane::test::FrameHarness;
using orvane::test::pump;
using orvane::test::pump_until;

TEST(ScrollStartShowing, LeastMoveThatShowsTheRows) {
    // View 100 px tall, 16 px units.
    struct Case {
        const char* what;
        int start, top, bottom, expected;
    };
    const Case cases[] = {
        {"already whole in view", 2, 40, 120, 2},
        {"touching both view edges", 2, 32, 132, 2},
        {"above the view: its top at the view's top", 5, 20, 40, 1},
        {"partly above", 2, 24, 60, 1},
        {"below the view: its bottom at the view's bottom", 0, 200, 230, 9},
        {"partly below", 0, 90, 110, 1},
        {"below, bottom on a unit", 0, 200, 260, 10},
        {"below, the unit rounding would hide its top", 0, 113, 210, 7},
        {"taller than the view, below: its top", 0, 300, 450, 18},
        {"taller than the view, above: its top", 30, 300, 450, 18},
        {"taller than the view, top already at the view's top", 18, 288, 450, 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::scroll_start_showing(c.start, 16, 100, c.top, c.bottom), c.expected)
            << c.what;
    }
    EXPECT_EQ(ui::scroll_start_showing(3, 0, 100, 500, 520), 3) << "no vertical scrolling";
}

namespace {

class SmallWindow : public test::RealFocusTest {
protected:
    // One for the whole test: making one waits a while for the display.
    wxUIActionSimulator sim;

    void SetUp() override {
        RealFocusTest::SetUp();
        if (IsSkipped()) return;
        f->SetSize(wxSize(860, 460));
        pump(10);
    }

    // The page (the notebook's child) that holds `window`, if any.
    wxWindow* page_of(wxWindow* window) const {
        for (wxWindow* w = window; w; w = w->GetParent())
            if (w->GetParent() == f->notebook) return w;
        return nullptr;
    }

    // Whether `window` shows whole within its page's visible part.
    static ::testing::AssertionResult in_view(wxWindow* window, wxWindow* page) {
        const wxRect view(page->ClientToScreen(wxPoint(0, 0)), page->GetClientSize());
        const wxRect rect = window->GetScreenRect();
        if (view.Contains(rect)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << window->GetName().utf8_str() << " at (" << rect.x << ", " << rect.y << ") .. ("
               << rect.GetRight() << ", " << rect.GetBottom() << "), view (" << view.x << ", "
               << view.y << ") .. (" << view.GetRight() << ", " << view.GetBottom() << ")";
    }

    // Presses `key` until focus leaves `page`, checking that every control
    // focused on the way shows; returns them in order.
    std::vector<wxWindow*> walk(wxWindow* page, int modifiers) {
        std::vector<wxWindow*> seen;
        for (int step = 0; step < 60; ++step) {
            wxWindow* focused = wxWindow::FindFocus();
            if (!focused || page_of(focused) != page) break;
            EXPECT_TRUE(in_view(focused, page));
            seen.push_back(focused);
            wxWindow* before = focused;
            sim.Char(WXK_TAB, modifiers);
            pump_until([&] { return wxWindow::FindFocus() != before; }, 2000);
            pump(5);
        }
        return seen;
    }

    void press_alt(size_t page_index) {
        sim.Char(static_cast<int>('1' + page_index), wxMOD_ALT);
        pump_until([&] { return f->notebook->GetSelection() == static_cast<int>(page_index); },
                   2000);
        pump(10);
    }
};

}  // namespace

TEST_F(SmallWindow, TabAndShiftTabKeepEachControlInView) {
    int pages_scrolled = 0;
    for (size_t index = 0; index < f->pages.size(); ++index) {
        SCOPED_TRACE(testing::Message() << "page " << index);
        wxWindow* page = f->pages[index];
        press_alt(index);
        if (page->GetVirtualSize().y > page->GetClientSize().y) ++pages_scrolled;
        const std::vector<wxWindow*> forward = walk(page, wxMOD_NONE);
        EXPECT_GE(forward.size(), 1u);
        // Back up from the page's last control to its first.
        if (forward.size() > 1) {
            forward.back()->SetFocus();
            pump_until([&] { return wxWindow::FindFocus() == forward.back(); }, 2000);
            pump(5);
            const std::vector<wxWindow*> backward = walk(page, wxMOD_SHIFT);
            EXPECT_GE(backward.size(), 2u);
        }
    }
    EXPECT_GE(pages_scrolled, 2) << "the window is too large to test scrolling";
}

TEST_F(SmallWindow, AltDigitShowsTheTargetOfAPageScrolledAway) {
    int scrolled_away = 0;
    for (size_t index = 0; index < f->pages.size(); ++index) {
        auto* page = dynamic_cast<wxScrolledWindow*>(f->pages[index]);
        ASSERT_NE(page, nullptr);
        // From another page, and on the page itself with focus on the
        // target already (so that focus does not move at all).
        for (const bool from_another_page : {true, false}) {
            SCOPED_TRACE(testing::Message() << "page " << index
                                            << (from_another_page ? ", from another page" : ""));
            press_alt(index);
            wxWindow* target = f->current_page_focus_target();
            page->Scroll(-1, page->GetVirtualSize().y);  // the page's end
            pump(5);
            if (!in_view(target, page)) ++scrolled_away;
            if (from_another_page) press_alt(index == 0 ? 1 : 0);
            press_alt(index);
            ASSERT_EQ(wxWindow::FindFocus(), target);
            EXPECT_TRUE(in_view(target, page));
        }
    }
    EXPECT_GE(scrolled_away, 2) << "the window is too large to test scrolling";
}

// Controls out of sight at the page's end: one inside a static box (its
// child, not the page's), one taller than the view.
TEST_F(SmallWindow, ControlBelowTheViewScrollsIntoView) {
    wxWindow* page = f->pages[0];
    const int view_height = page->GetClientSize().y;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, "Box");
    auto* boxed = new wxTextCtrl(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                 wxSize(200, -1));
    box->Add(boxed, 0);
    auto* tall = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition,
                                wxSize(200, 2 * view_height), wxTE_MULTILINE);
    page->GetSizer()->Add(box, 0);
    page->GetSizer()->Add(tall, 0);
    page->SendSizeEvent();
    pump(10);
    ASSERT_GT(page->GetVirtualSize().y, view_height + tall->GetSize().y);

    const struct {
        const char* what;
        wxWindow* control;
        bool shows_whole;  // else its top, at the view's top (to a scroll unit)
    } cases[] = {
        {"inside a static box", boxed, true},
        {"taller than the view", tall, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormDriver(*f).control(Field::source)->SetFocus();  // back to the page's top
        pump_until([&] { return wxWindow::FindFocus() == FormDriver(*f).control(Field::source); }, 2000);
        pump(5);
        ASSERT_FALSE(in_view(c.control, page)) << "starts out of sight";
        c.control->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == c.control; }, 2000));
        pump(5);
        if (c.shows_whole) {
            EXPECT_TRUE(in_view(c.control, page));
        } else {
            int unit_x = 0;
            int unit_y = 0;
            dynamic_cast<wxScrolledWindow*>(page)->GetScrollPixelsPerUnit(&unit_x, &unit_y);
            const int below_view_top =
                c.control->GetScreenPosition().y - page->ClientToScreen(wxPoint(0, 0)).y;
            EXPECT_GE(below_view_top, 0);
            EXPECT_LT(below_view_top, unit_y);
        }
    }
}

// A page whose view changes height (its first real size among them) shows
// from its top, as far down as the control with focus needs: a position
// worked out for another height never leaves the page's top out of view.
TEST_F(SmallWindow, NewViewHeightShowsThePageFromItsTop) {
    auto* page = dynamic_cast<wxScrolledWindow*>(f->pages[0]);
    ASSERT_NE(page, nullptr);
    const struct {
        const char* what;
        wxWindow* focused;
        bool at_top;
    } cases[] = {
        {"focus near the top", FormDriver(*f).control(Field::source), true},
        {"focus at the page's end", FormDriver(*f).control(Field::environment), false},
    };
    int height = 460;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.focused->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == c.focused; }, 2000));
        pump(5);
        page->Scroll(-1, c.at_top ? 1000 : 0);  // left where it does not belong
        pump(5);
        height += 20;
        f->SetSize(wxSize(860, height));
        pump_until([&] { return f->GetSize().y == height; }, 2000);
        pump(10);
        int start_x = 0;
        int start_y = 0;
        page->GetViewStart(&start_x, &start_y);
        if (c.at_top) {
            EXPECT_EQ(start_y, 0);
        } else {
            EXPECT_GT(start_y, 0);
        }
        EXPECT_TRUE(in_view(c.focused, page));
    }
}

// GTK warns (on stderr) of each control it is made to allocate below its
// least size: none when the window comes up too small for its pages, nor
// when it is made smaller again later.
TEST(PageLayout, SmallWindowSqueezesNoControl) {
    const test::ToolkitWarnings warnings;
    FrameHarness::Options options;
    options.show = false;
    FrameHarness h(options);
    ui::BuilderFrame* f = h.frame;
    f->SetSize(wxSize(860, 460));
    f->Show();
    pump(10);
    for (size_t index = 0; index < f->pages.size(); ++index) {
        f->notebook->SetSelection(index);
        pump(5);
    }
    for (const wxSize& size : {wxSize(1100, 1000), wxSize(860, 400), wxSize(700, 300)}) {
        f->SetSize(size);
        pump(10);
    }
    EXPECT_EQ(warnings.since(), std::vector<std::string>{});
}

// The General page's explanation wraps to the width the page gives it,
// whatever the window's width: no line runs past its edge, and a wider
// window takes fewer lines. The text itself is unchanged.
TEST(PageLayout, ExplanationWrapsToThePageWidth) {
    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    auto* explanation = dynamic_cast<ui::WrappingText*>(
        wxWindow::FindWindowByName("Advanced options explanation", f->pages[0]));
    ASSERT_NE(explanation, nullptr);
    const wxString text = explanation->text();
    size_t lines_before = 0;
    for (int width : {700, 1000, 1400}) {
        SCOPED_TRACE(width);
        f->SetSize(wxSize(width, 700));
        pump_until([&] { return f->GetSize().x == width; }, 3000);
        pump(20);
        const wxString shown = explanation->GetLabel();
        wxString joined = shown;
        joined.Replace("\n", " ");
        EXPECT_EQ(joined, text);
        const wxArrayString lines = wxSplit(shown, '\n', '\0');
        for (const wxString& line : lines)
            EXPECT_LE(explanation->GetTextExtent(line).x, explanation->GetClientSize().x) << line;
        const wxRect page(f->pages[0]->GetClientSize());
        const wxPoint right = f->pages[0]->ScreenToClient(
            explanation->ClientToScreen(wxPoint(explanation->GetClientSize().x, 0)));
        EXPECT_LE(right.x, page.GetRight() + 1) << "the text runs past the page";
        if (lines_before) {
            EXPECT_LE(lines.size(), lines_before);
        }
        lines_before = lines.size();
    }
    EXPECT_LE(lines_before, 2u) << "a wide window gets a wide text";
}
