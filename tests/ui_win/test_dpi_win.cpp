// The window on wxMSW at the DPI of the run (Wine's LogPixels; the Windows
// tests run at 96, and again at 144 and 192 DPI in sessions of their own,
// which name the DPI in ORVANE_WINE_DPI). The program is per-monitor DPI
// aware, so nothing stretches it: each multi-line box must still show the
// lines it shows at 96 DPI, each list column must hold its heading, and the
// window must start within its monitor's work area; and so again after it
// moves to a monitor of twice its DPI.
#include "support/gui_support.h"
#include "support/text_sizes.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

using namespace orvane;
using orvane::test::FrameHarness;
using orvane::test::pump;

namespace {

int dpi_of_run() {
    const char* asked = std::getenv("ORVANE_WINE_DPI");
    return asked && *asked ? std::atoi(asked) : 96;
}

void show_page_of(ui::BuilderFrame& f, wxWindow* control) {
    for (size_t i = 0; i < f.pages.size(); ++i)
        if (f.pages[i]->IsDescendant(control)) f.notebook->SetSelection(i);
    pump();
}

void expect_boxes_show_their_lines(ui::BuilderFrame& f) {
    for (const test::BoxLines& row : test::frame_boxes(f)) {
        show_page_of(f, row.box);
        const int shown = test::lines_shown(row.box);
        std::printf("%s: %d lines shown in %d px\n", row.what, shown, row.box->GetSize().y);
        EXPECT_GE(shown, row.lines) << row.what;
    }
}

void expect_columns_hold_their_headings(ui::BuilderFrame& f) {
    for (const auto& [what, list] : test::frame_lists(f)) {
        const std::vector<test::ColumnFit> fits = test::column_fits(list);
        EXPECT_FALSE(fits.empty()) << what;
        for (const test::ColumnFit& fit : fits) {
            std::printf("%s, %s: %d px, heading %d px\n", what, fit.heading.utf8_string().c_str(),
                        fit.width, fit.heading_width);
            EXPECT_GE(fit.width, fit.heading_width) << what << ": " << fit.heading.utf8_string();
        }
    }
}

class DpiWin : public ::testing::Test {
protected:
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
};

// The run is at the DPI it was given, and the window knows it is: a test
// at 96 DPI by mistake would pass whatever the sizes.
TEST_F(DpiWin, RunsAtTheDpiItWasGiven) {
    EXPECT_EQ(f.GetDPI().y, dpi_of_run());
    std::printf("window at %d DPI: %dx%d\n", f.GetDPI().y, f.GetSize().x, f.GetSize().y);
}

TEST_F(DpiWin, EachBoxShowsItsLines) { expect_boxes_show_their_lines(f); }

TEST_F(DpiWin, EachDialogBoxShowsItsLines) {
    for (const test::DialogBoxLines& row : test::dialog_boxes(h)) {
        std::printf("%s: %d lines shown\n", row.what, row.shown);
        EXPECT_GE(row.shown, row.lines) << row.what;
    }
}

TEST_F(DpiWin, EachColumnHoldsItsHeading) { expect_columns_hold_their_headings(f); }

TEST_F(DpiWin, TheWindowStartsWithinTheWorkArea) {
    HWND window = static_cast<HWND>(f.GetHWND());
    RECT bounds{};
    ASSERT_TRUE(::GetWindowRect(window, &bounds));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = monitor.rcWork;
    EXPECT_GE(bounds.left, area.left);
    EXPECT_GE(bounds.top, area.top);
    EXPECT_LE(bounds.right, area.right);
    EXPECT_LE(bounds.bottom, area.bottom);
}

// A move to a monitor of twice the DPI, as the toolkit handles Windows'
// WM_DPICHANGED: every control gets the new DPI's font and its given sizes
// scaled, then the window takes the size Windows suggests. (Wine reports
// its per-monitor awareness as the first version's, for which the toolkit
// ignores the message, so the test makes the toolkit's calls; the window's
// own DPI stays the run's.)
TEST_F(DpiWin, TheLayoutFollowsAMoveToAMonitorOfTwiceTheDpi) {
    const wxSize dpi = f.GetDPI();
    const int char_height = f.command_preview->GetCharHeight();
    f.MSWUpdateOnDPIChange(dpi, 2 * dpi);
    f.SetSize(2 * f.GetSize());
    pump();
    // The change reached the controls: their text is about twice as tall.
    ASSERT_GE(f.command_preview->GetCharHeight(), char_height * 9 / 5);
    expect_boxes_show_their_lines(f);
    expect_columns_hold_their_headings(f);
}

// A move to a monitor of another DPI, as far as one monitor allows: the
// boxes are measured again from their new font (the toolkit only scales
// sizes by the DPI's ratio, which a font's rounded height may exceed).
TEST_F(DpiWin, EachBoxShowsItsLinesAfterADpiChange) {
    test::grow_as_on_a_dpi_change(&f, 150);
    expect_boxes_show_their_lines(f);
}

}  // namespace
