// The report list on GTK: a wxDataViewListCtrl, i.e. a native GtkTreeView,
// whose rows and cells AT-SPI exposes as a table. (wxGTK's report-mode
// wxListCtrl is drawn generically and shows no rows to a screen reader.)
#include "ui/widgets/report_list.h"
#include "ui/widgets/report_list_base.h"

#include <wx/dataview.h>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace orvane::ui {
namespace {

// What the column's header needs to show its heading whole: GTK draws it in
// the theme's own style (bold in many) with the theme's padding.
int header_width(wxDataViewColumn* column) {
#ifdef ORVANE_HAVE_GTK
    if (GtkWidget* button =
            gtk_tree_view_column_get_button(GTK_TREE_VIEW_COLUMN(column->GetGtkHandle()))) {
        int least = 0;
        int natural = 0;
        gtk_widget_get_preferred_width(button, &least, &natural);
        return natural;
    }
#endif
    (void)column;
    return 0;
}

class DataViewReportList final : public ReportListBase<wxDataViewListCtrl> {
public:
    DataViewReportList(wxWindow* parent, const std::vector<ReportColumn>& columns)
        : ReportListBase(new wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                wxDV_SINGLE | wxDV_ROW_LINES | wxBORDER_SUNKEN),
                         columns) {
        for (const ReportColumn& column : columns) {
            const int width = report_column_width(list_, column);
            wxDataViewColumn* added = list_->AppendTextColumn(
                column.heading, wxDATAVIEW_CELL_INERT, width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
            if (added && header_width(added) > width) added->SetWidth(header_width(added));
        }
    }

    int append_row(const std::vector<wxString>& cells) override {
        if (!list_) return -1;
        wxVector<wxVariant> values;
        for (size_t i = 0; i < headings_.size(); ++i)
            values.push_back(wxVariant(i < cells.size() ? cells[i] : wxString()));
        list_->AppendItem(values);
        return row_count() - 1;
    }

    wxString text(int row, int column) const override {
        if (!valid_row(row) || !valid_column(column)) return wxString();
        return list_->GetTextValue(static_cast<unsigned>(row), static_cast<unsigned>(column));
    }

    void set_text(int row, int column, const wxString& text) override {
        if (!valid_row(row) || !valid_column(column)) return;
        list_->SetTextValue(text, static_cast<unsigned>(row), static_cast<unsigned>(column));
    }

    void delete_row(int row) override {
        if (!valid_row(row)) return;
        list_->DeleteItem(static_cast<unsigned>(row));
    }

    int selected_row() const override {
        if (!list_ || !list_->HasSelection()) return -1;
        return list_->GetSelectedRow();
    }

    void select(int row) override {
        if (!list_) return;
        list_->UnselectAll();
        if (!valid_row(row)) return;
        const wxDataViewItem item = list_->RowToItem(row);
        list_->SetCurrentItem(item);
        list_->Select(item);
        list_->EnsureVisible(item);
    }
};

}  // namespace

std::unique_ptr<ReportList> make_report_list(wxWindow* parent,
                                             const std::vector<ReportColumn>& columns) {
    return std::make_unique<DataViewReportList>(parent, columns);
}

}  // namespace orvane::ui
