// The window at the usual text size and at larger ones (a low-vision
// user's setting): each multi-line box still shows its lines, each list
// column holds its heading, and the window starts within the screen. A
// size given in pixels fails at the larger scales: it stays as it was
// while the text grows.
#include "support/gui_support.h"
#include "support/text_sizes.h"
#include "ui/widgets/add_data_dialog.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

using namespace orvane;
using orvane::test::FrameHarness;
using orvane::test::pump;

namespace {

// The text resolution GTK lays text out at, as a percentage of the usual
// 96 DPI; put back after each test.
class TextScale : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GtkSettings* settings = gtk_settings_get_default();
        g_object_get(settings, "gtk-xft-dpi", &kept_, nullptr);
        g_object_set(settings, "gtk-xft-dpi", 96 * 1024 * GetParam() / 100, nullptr);
        pump();
    }
    void TearDown() override {
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", kept_, nullptr);
        pump();
    }

    // Shows `page` of the frame, so that its controls have their sizes.
    static void show_page(ui::BuilderFrame& f, wxWindow* control) {
        for (size_t i = 0; i < f.pages.size(); ++i)
            if (f.pages[i]->IsDescendant(control)) f.notebook->SetSelection(i);
        f.Layout();
        pump();
    }

    // Each multi-line box of the window, on its page, shows the lines it is
    // made for.
    static void expect_each_box_shows_its_lines(ui::BuilderFrame& f) {
        for (const test::BoxLines& row : test::frame_boxes(f)) {
            SCOPED_TRACE(row.what);
            show_page(f, row.box);
            EXPECT_GE(test::lines_shown(row.box), row.lines)
                << "box height " << row.box->GetSize().y;
        }
    }

    int kept_ = -1;
};

TEST_P(TextScale, EachBoxShowsItsLines) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    expect_each_box_shows_its_lines(f);
}

// A move to a monitor of another DPI, as far as one monitor allows: the
// boxes are measured again from their new font (the toolkit only scales
// sizes by the DPI's ratio, which a font's rounded height may exceed).
TEST_P(TextScale, EachBoxShowsItsLinesAfterADpiChange) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    test::grow_as_on_a_dpi_change(&f, 150);
    expect_each_box_shows_its_lines(f);
}

TEST_P(TextScale, EachColumnHoldsItsHeading) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    for (const auto& [what, list] : test::frame_lists(f)) {
        SCOPED_TRACE(what);
        show_page(f, list);
        const std::vector<test::ColumnFit> fits = test::column_fits(list);
        EXPECT_FALSE(fits.empty());
        for (const test::ColumnFit& fit : fits)
            EXPECT_GE(fit.width, fit.heading_width) << fit.heading.utf8_string();
    }
}

TEST_P(TextScale, TheWindowStartsWithinTheWorkArea) {
    FrameHarness h;
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = h.frame->GetSize();
    EXPECT_LE(size.x, area.width);
    EXPECT_LE(size.y, area.height);
}

// The dialogs' boxes: each dialog is fitted to its text, so its box shows
// the lines it was made for.
TEST_P(TextScale, EachDialogBoxShowsItsLines) {
    FrameHarness h;
    for (const test::DialogBoxLines& row : test::dialog_boxes(h))
        EXPECT_GE(row.shown, row.lines) << row.what;
}

// A box that is one line of a path: the add-data dialog's source field
// shows a long path whole.
TEST_P(TextScale, TheDataSourceFieldHoldsALongPath) {
    FrameHarness h;
    const wxString path = "C:\\Users\\someone\\Documents\\an application\\assets\\toolbar-48.png";
    ui::AddDataDialog dialog(h.frame, path, "file");
    dialog.Show();
    pump();
    EXPECT_GE(dialog.source_text->GetClientSize().x, dialog.source_text->GetTextExtent(path).x);
    dialog.Hide();
}

INSTANTIATE_TEST_SUITE_P(Percent, TextScale, ::testing::Values(100, 150, 200));

}  // namespace
