// The report list: rows of text cells, single selection, and key events
// reaching a handler bound on its window.
#include "support/gui_support.h"
#include "support/text_sizes.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/report_list.h"

#include <gtest/gtest.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

using namespace orvane;
using orvane::test::pump;
using orvane::test::pump_until;

namespace {

// Gives each test a shown frame with one empty two-column list. The frame belongs to wxWidgets and
// is freed through Destroy, while the list object belongs to the fixture.
class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Report list test", wxDefaultPosition,
                            wxSize(500, 300));
        // The numbers are column widths in characters of typical content, not pixels.
        list = ui::make_report_list(frame, {{"Package", 30}, {"Status", 20}});
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list->window(), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // Brings the frame to the front, which helps the test with real key presses to get
        // keyboard focus.
        frame->Raise();
        pump();
    }
    void TearDown() override {
        // The list object goes first, while its window still exists. Destroying the frame also
        // destroys its child windows, and the list must not outlive its own.
        list.reset();
        // A top-level window is only queued for deletion here. The pump that follows lets the
        // deletion happen before the next test creates its frame.
        frame->Destroy();
        pump();
    }

    // Reads the cells back through the list's own text(), so the tests compare what the list
    // reports after appends, changes and deletions.
    std::vector<wxString> column(int index) const {
        std::vector<wxString> cells;
        for (int row = 0; row < list->row_count(); ++row) cells.push_back(list->text(row, index));
        return cells;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<ui::ReportList> list;
};

using Cells = std::vector<wxString>;

}  // namespace

TEST_F(ReportListTest, ColumnsAndEmptyStart) {
    EXPECT_EQ(list->column_count(), 2);
    EXPECT_EQ(list->column_heading(0), "Package");
    EXPECT_EQ(list->column_heading(1), "Status");
    // Index 2 is one past the last column. Headings follow the same rule as cells: out of range
    // gives empty text.
    EXPECT_EQ(list->column_heading(2), "");
    EXPECT_EQ(list->row_count(), 0);
    // -1 stands for "no row selected" throughout these tests.
    EXPECT_EQ(list->selected_row(), -1);
    EXPECT_EQ(list->text(0, 0), "") << "reading past the end gives empty text";
}

// A column is as wide as its typical content in characters of the list's
// font, and never narrower than its heading (a translated heading may be
// far longer than the content).
TEST_F(ReportListTest, ColumnsHoldTheirContentAndTheirHeadings) {
    // The second list joins the sizer of a frame that is already shown, so Layout must be called
    // by hand. The pump then lets the control settle before its columns are measured.
    auto* sizer = frame->GetSizer();
    // Two opposite cases: in the first column the content decides the width, in the second a
    // heading of 46 characters stands over content of 4.
    auto wide = ui::make_report_list(frame, {{"Kind", 30}, {"A heading far longer than its column's content", 4}});
    sizer->Add(wide->window(), 1, wxEXPAND);
    frame->Layout();
    pump();
    const std::vector<test::ColumnFit> fits = test::column_fits(wide->window());
    // Stops here on a mismatch, because fits[0] and fits[1] are read below.
    ASSERT_EQ(fits.size(), 2u);
    EXPECT_GE(fits[0].width, 30 * wide->window()->GetCharWidth());
    for (const test::ColumnFit& fit : fits)
        EXPECT_GE(fit.width, fit.heading_width) << fit.heading.utf8_string();
    // The bound is 4 * 3 = 12 character widths. Content of 4 characters alone would stay well
    // below it, so only the heading can push the column past.
    EXPECT_GT(fits[1].width, 4 * wide->window()->GetCharWidth() * 3);
}

TEST_F(ReportListTest, AppendReadAndChangeCells) {
    // append_row returns the index of the new row, which is why the three calls give 0, 1 and 2.
    EXPECT_EQ(list->append_row({"requests", "Installed"}), 0);
    // The escapes encode a two-byte and a three-byte character, so the later comparisons also show
    // that non-ASCII text survives storage.
    EXPECT_EQ(list->append_row({wxString::FromUTF8("numpy \xc3\xa9\xe2\x82\xac")}), 1)
        << "a short row is padded with empty cells";
    // A row with too many cells is still added. The surplus cell is dropped because the list has
    // two columns.
    EXPECT_EQ(list->append_row({"a", "b", "ignored third"}), 2);
    ASSERT_EQ(list->row_count(), 3);
    EXPECT_EQ(column(0), (Cells{"requests", wxString::FromUTF8("numpy \xc3\xa9\xe2\x82\xac"), "a"}));
    EXPECT_EQ(column(1), (Cells{"Installed", "", "b"}));

    list->set_text(1, 1, "Not installed");
    EXPECT_EQ(list->text(1, 1), "Not installed");
    EXPECT_EQ(list->text(1, 0), wxString::FromUTF8("numpy \xc3\xa9\xe2\x82\xac"));

    // Out of range: nothing changes, nothing breaks.
    list->set_text(5, 0, "x");
    // Column 7 is out of range in an existing row, whereas the calls around it use a row past the
    // end and a negative one.
    list->set_text(0, 7, "x");
    list->set_text(-1, 0, "x");
    EXPECT_EQ(column(0), (Cells{"requests", wxString::FromUTF8("numpy \xc3\xa9\xe2\x82\xac"), "a"}));
    EXPECT_EQ(list->text(0, -1), "");
}

TEST_F(ReportListTest, DeleteRowsKeepsOrder) {
    for (const char* name : {"a", "b", "c", "d"}) list->append_row({name, "-"});
    // Later rows move up after a deletion. Removing index 1 from a, b, c, d leaves a, c, d, so the
    // next call with index 2 removes "d" and not "c".
    list->delete_row(1);
    EXPECT_EQ(column(0), (Cells{"a", "c", "d"}));
    list->delete_row(2);
    EXPECT_EQ(column(0), (Cells{"a", "c"}));
    // With two rows left, 9 and -1 are both out of range and must be ignored.
    list->delete_row(9);
    list->delete_row(-1);
    EXPECT_EQ(column(0), (Cells{"a", "c"}));
    list->delete_all();
    EXPECT_EQ(list->row_count(), 0);
    EXPECT_EQ(list->selected_row(), -1);
    EXPECT_EQ(list->append_row({"e"}), 0) << "the list is usable after clearing";
}

TEST_F(ReportListTest, SingleSelection) {
    for (const char* name : {"a", "b", "c"}) list->append_row({name});
    list->select(1);
    EXPECT_EQ(list->selected_row(), 1);
    list->select(2);
    EXPECT_EQ(list->selected_row(), 2) << "selecting another row replaces the selection";
    auto* control = list->window();
    ASSERT_NE(control, nullptr);
    auto* dataview = dynamic_cast<wxDataViewCtrl*>(control);
    // The list exposes only a plain window. When that is a wxDataViewCtrl, its own count is
    // checked as well, so the selection in the control has to agree with selected_row(). With
    // another kind of control this step is skipped.
    if (dataview) {
        EXPECT_EQ(dataview->GetSelectedItemsCount(), 1);
    }
    // Selecting -1 is the way to clear the selection.
    list->select(-1);
    EXPECT_EQ(list->selected_row(), -1);
    list->select(7);
    EXPECT_EQ(list->selected_row(), -1) << "a row past the end selects nothing";

    // After the deletion "b" takes index 0, so a remembered index would now point at a different
    // row. The selection has to become -1 instead of passing to it.
    list->select(0);
    list->delete_row(0);
    EXPECT_EQ(list->selected_row(), -1) << "deleting the selected row leaves no stale selection";
}

TEST_F(ReportListTest, KeyEventReachesHandlerOnWindow) {
    std::vector<int> keys;
    // Skip lets the event continue to the control's normal handling. Without it this handler would
    // swallow the key.
    list->window()->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        keys.push_back(event.GetKeyCode());
        event.Skip();
    });
    // A key event processed by the window itself reaches the handler.
    wxKeyEvent event(wxEVT_KEY_DOWN);
    // The constructor takes only the event type, so the key code is set through the public member.
    event.m_keyCode = WXK_DELETE;
    event.SetEventObject(list->window());
    // GetEventHandler returns the head of the window's handler chain, so handlers pushed onto the
    // window are included. Processing is synchronous and needs no pump.
    list->window()->GetEventHandler()->ProcessEvent(event);
    ASSERT_EQ(keys, std::vector<int>{WXK_DELETE});
}

TEST_F(ReportListTest, RealKeysReachHandlerOnWindow) {
    list->append_row({"a"});
    list->append_row({"b"});
    list->select(0);
    std::vector<int> keys;
    list->window()->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        keys.push_back(event.GetKeyCode());
        event.Skip();
    });
    // Focus may arrive only after some events have run, hence the wait. Simulated keys go to
    // whatever has focus, so without it the test is skipped rather than failed.
    list->window()->SetFocus();
    if (!pump_until([&] { return list->window()->HasFocus(); }, 3000))
        GTEST_SKIP() << "no keyboard focus on this display (no window manager)";

    wxUIActionSimulator sim;
    sim.Char(WXK_DELETE);
    // Waits for the first key before sending the second, which keeps their order certain. The
    // result is not checked, because a missing key makes the final comparison fail anyway.
    pump_until([&] { return keys.size() >= 1; }, 3000);
    sim.Char(WXK_BACK);
    pump_until([&] { return keys.size() >= 2; }, 3000);
    EXPECT_EQ(keys, (std::vector<int>{WXK_DELETE, WXK_BACK}));
}

#ifdef ORVANE_HAVE_GTK
// What a screen reader reads: the list's rows as a table of cells, and the
// window name as the table's accessible name.
TEST_F(ReportListTest, RowsReadableThroughAccessibility) {
    list->append_row({"requests", "Installed"});
    list->append_row({"numpy", "Not installed"});
    ui::set_accessible(list->window(), "Package list", "Packages to bundle.");
    pump();

    auto* dataview = dynamic_cast<wxDataViewCtrl*>(list->window());
    ASSERT_NE(dataview, nullptr);
    // On GTK the control's outer widget is a scrolling container. The rows, and the accessible
    // table that describes them, belong to the tree view inside it.
    GtkWidget* tree = dataview->GtkGetTreeView();
    ASSERT_TRUE(GTK_IS_TREE_VIEW(tree));
    AtkObject* accessible = gtk_widget_get_accessible(tree);
    ASSERT_TRUE(ATK_IS_TABLE(accessible));
    EXPECT_STREQ(atk_object_get_name(accessible), "Package list");
    EXPECT_STREQ(atk_object_get_description(accessible), "Packages to bundle.");
    AtkTable* table = ATK_TABLE(accessible);
    EXPECT_EQ(atk_table_get_n_rows(table), 2);
    EXPECT_EQ(atk_table_get_n_columns(table), 2);

    // atk_table_ref_at hands over a reference that must be released. The name belongs to the cell
    // object, so it is copied into a std::string before the unref. A missing cell gives "<no
    // cell>", which keeps it apart from an empty one.
    auto cell_text = [&](int row, int column) {
        AtkObject* cell = atk_table_ref_at(table, row, column);
        if (!cell) return std::string("<no cell>");
        const char* name = atk_object_get_name(cell);
        std::string text = name ? name : "";
        g_object_unref(cell);
        return text;
    };
    EXPECT_EQ(cell_text(0, 0), "requests");
    EXPECT_EQ(cell_text(0, 1), "Installed");
    EXPECT_EQ(cell_text(1, 0), "numpy");
    EXPECT_EQ(cell_text(1, 1), "Not installed");

    // Takes the column description if there is one, otherwise the name of the header object.
    // Unlike a cell, the header is only borrowed, so it is not released here.
    auto heading = [&](int column) {
        const char* text = atk_table_get_column_description(table, column);
        if (text && *text) return std::string(text);
        AtkObject* header = atk_table_get_column_header(table, column);
        const char* name = header ? atk_object_get_name(header) : nullptr;
        return std::string(name ? name : "");
    };
    EXPECT_EQ(heading(0), "Package");
    EXPECT_EQ(heading(1), "Status");
}

// The same on the main window: a row of the package list is read by a screen
// reader as one table row with both columns, under the list's name.
TEST(ReportListOnFrame, PackageRowReadableThroughAccessibility) {
    orvane::test::FrameHarness h;
    // A reference to the list owned by the frame, valid only as long as the harness above lives.
    ui::ReportList& packages = *h.frame->package_list;
    packages.append_row({"requests", "Installed"});
    packages.append_row({"numpy", "Not installed"});
    // Changes a cell and removes a row after both were added, leaving one row, "requests" with
    // "Unknown". The accessible table has to follow these edits and not only the appends.
    packages.set_text(0, 1, "Unknown");
    packages.delete_row(1);
    pump();

    auto* dataview = dynamic_cast<wxDataViewCtrl*>(packages.window());
    ASSERT_NE(dataview, nullptr);
    AtkObject* accessible = gtk_widget_get_accessible(dataview->GtkGetTreeView());
    ASSERT_TRUE(ATK_IS_TABLE(accessible));
    EXPECT_STREQ(atk_object_get_name(accessible), "Collected packages list");
    EXPECT_STREQ(atk_object_get_description(accessible),
                 "Press Delete to remove the selected package.");
    EXPECT_EQ(atk_object_get_role(accessible), ATK_ROLE_TABLE);

    AtkTable* table = ATK_TABLE(accessible);
    ASSERT_EQ(atk_table_get_n_rows(table), 1);
    ASSERT_EQ(atk_table_get_n_columns(table), 2);
    // One entry per column, heading first and then the cell of the remaining row.
    const char* expected[][2] = {{"Package", "requests"},
                                 {"Status in selected environment", "Unknown"}};
    for (int column = 0; column < 2; ++column) {
        // Adds the column number to any failure message from the loop body, which would otherwise
        // look the same for both columns.
        SCOPED_TRACE(column);
        AtkObject* header = atk_table_get_column_header(table, column);
        ASSERT_NE(header, nullptr);
        EXPECT_STREQ(atk_object_get_name(header), expected[column][0]);
        AtkObject* cell = atk_table_ref_at(table, 0, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_STREQ(atk_object_get_name(cell), expected[column][1]);
        EXPECT_EQ(atk_object_get_role(cell), ATK_ROLE_TABLE_CELL);
        // Releases the reference from atk_table_ref_at. The header was only borrowed and must not
        // be released.
        g_object_unref(cell);
    }
}
#endif
