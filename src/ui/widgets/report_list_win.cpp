// The report list on Windows: the native list view (wxListCtrl in report
// mode), which screen readers read through MSAA/UIA row by row.
#include "ui/widgets/report_list.h"
#include "ui/widgets/report_list_base.h"

#include <wx/listctrl.h>

namespace orvane::ui {
namespace {

class ListViewReportList final : public ReportListBase<wxListCtrl> {
public:
    ListViewReportList(wxWindow* parent, const std::vector<ReportColumn>& columns)
        : ReportListBase(new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
                         columns) {
        long index = 0;
        for (const ReportColumn& column : columns)
            list_->InsertColumn(index++, column.heading, wxLIST_FORMAT_LEFT,
                                report_column_width(list_, column));
    }

    int append_row(const std::vector<wxString>& cells) override {
        if (!list_) return -1;
        const long row = list_->InsertItem(list_->GetItemCount(),
                                           cells.empty() ? wxString() : cells[0]);
        if (row < 0) return -1;
        for (size_t i = 1; i < cells.size() && i < headings_.size(); ++i)
            list_->SetItem(row, static_cast<int>(i), cells[i]);
        return static_cast<int>(row);
    }

    wxString text(int row, int column) const override {
        if (!valid_row(row) || !valid_column(column)) return wxString();
        return list_->GetItemText(row, column);
    }

    void set_text(int row, int column, const wxString& text) override {
        if (!valid_row(row) || !valid_column(column)) return;
        list_->SetItem(row, column, text);
    }

    void delete_row(int row) override {
        if (!valid_row(row)) return;
        list_->DeleteItem(row);
    }

    int selected_row() const override {
        if (!list_) return -1;
        return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    }

    void select(int row) override {
        if (!list_) return;
        for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
             item != -1; item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            list_->SetItemState(item, 0, wxLIST_STATE_SELECTED);
        if (!valid_row(row)) return;
        const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        list_->SetItemState(row, state, state);
        list_->EnsureVisible(row);
    }
};

}  // namespace

std::unique_ptr<ReportList> make_report_list(wxWindow* parent,
                                             const std::vector<ReportColumn>& columns) {
    return std::make_unique<ListViewReportList>(parent, columns);
}

}  // namespace orvane::ui
