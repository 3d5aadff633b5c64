// What the platforms' report lists keep alike: the control, held by a weak
// reference (it is owned by its parent window, and a call that comes after
// the window is gone must not touch freed memory), the column headings, and
// the checks of row and column numbers. Only the back-ends include this.
#pragma once

#include "ui/widgets/report_list.h"

#include <wx/weakref.h>

namespace orvane::ui {

// A column's width in pixels, from the list's font: its typical content, and
// at least its heading with the header's padding (a few characters' room on
// either side, also for a sort mark). At another DPI the toolkit scales the
// widths with the font.
int report_column_width(wxWindow* list, const ReportColumn& column);

// `Control` is the toolkit's list class: GetItemCount() and DeleteAllItems().
template <class Control>
class ReportListBase : public ReportList {
public:
    wxWindow* window() const override { return list_.get(); }

    int row_count() const override { return list_ ? static_cast<int>(list_->GetItemCount()) : 0; }
    int column_count() const override { return static_cast<int>(headings_.size()); }

    wxString column_heading(int column) const override {
        return valid_column(column) ? headings_[static_cast<size_t>(column)] : wxString();
    }

    void delete_all() override {
        if (list_) list_->DeleteAllItems();
    }

protected:
    ReportListBase(Control* list, const std::vector<ReportColumn>& columns) : list_(list) {
        for (const ReportColumn& column : columns) headings_.push_back(column.heading);
        // On a page that scrolls, a list gets no more than its least
        // height: at least its headings and a few rows, never a single row.
        if (list) list->SetMinSize(wxSize(-1, (least_rows + 1) * row_height(list)));
    }
    static constexpr int least_rows = 5;
    // A row of text with the toolkit's padding, from the list's own font.
    static int row_height(wxWindow* list) {
        return list->GetCharHeight() * 3 / 2 + list->FromDIP(4);
    }

    bool valid_row(int row) const { return row >= 0 && row < row_count(); }
    bool valid_column(int column) const { return column >= 0 && column < column_count(); }

    wxWeakRef<Control> list_;
    std::vector<wxString> headings_;
};

}  // namespace orvane::ui
