// The report list on GTK: a wxDataViewListCtrl, i.e. a native GtkTreeView,
// whose rows and cells AT-SPI exposes as a table. (wxGTK's report-mode
// wxListCtrl is drawn generically and shows no rows to a screen reader.)
#include "ui/report_list.h"

#include <wx/dataview.h>
#include <wx/weakref.h>

namespace orvane::ui {
namespace {

class DataViewReportList final : public ReportList {
public:
    DataViewReportList(wxWindow* parent, const std::vector<ReportColumn>& columns)
        : list_(new wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxDV_SINGLE | wxDV_ROW_LINES | wxBORDER_SUNKEN)) {
        for (const ReportColumn& column : columns) {
            list_->AppendTextColumn(column.heading, wxDATAVIEW_CELL_INERT, column.width,
                                    wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
            headings_.push_back(column.heading);
        }
    }

    wxWindow* window() const override { return list_.get(); }

    int row_count() const override { return list_ ? list_->GetItemCount() : 0; }
    int column_count() const override { return static_cast<int>(headings_.size()); }

    wxString column_heading(int column) const override {
        return valid_column(column) ? headings_[static_cast<size_t>(column)] : wxString();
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

    void delete_all() override {
        if (list_) list_->DeleteAllItems();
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

private:
    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    bool valid_column(int column) const { return column >= 0 && column < column_count(); }

    // Owned by its parent window; the weak reference keeps a call that comes
    // after the window is gone from touching freed memory.
    wxWeakRef<wxDataViewListCtrl> list_;
    std::vector<wxString> headings_;
};

}  // namespace

std::unique_ptr<ReportList> make_report_list(wxWindow* parent,
                                             const std::vector<ReportColumn>& columns) {
    return std::make_unique<DataViewReportList>(parent, columns);
}

}  // namespace orvane::ui
