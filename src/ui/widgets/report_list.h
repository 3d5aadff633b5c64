// A report-style list (columns of text, single selection) that a screen
// reader can read on every platform: wxListCtrl on Windows, a native
// GtkTreeView (wxDataViewListCtrl) on GTK, where wxListCtrl's generic report
// view exposes no rows to AT-SPI.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <memory>
#include <vector>

namespace orvane::ui {

struct ReportColumn {
    wxString heading;
    // Room for this many average characters of the list's font (its typical
    // content); never narrower than the heading.
    int chars = 0;
};

class ReportList {
public:
    virtual ~ReportList() = default;

    // The control itself: the focus target, the window to name, and the one
    // that receives wxEVT_KEY_DOWN (Delete, Backspace...) while the list has
    // focus. On GTK that is the wxDataViewCtrl itself (its GetMainWindow());
    // key presses on the inner tree view reach handlers bound on it. Null once
    // the control is destroyed.
    virtual wxWindow* window() const = 0;

    virtual int row_count() const = 0;
    virtual int column_count() const = 0;
    virtual wxString column_heading(int column) const = 0;
    // Appends a row; missing cells are empty. Returns its index.
    virtual int append_row(const std::vector<wxString>& cells) = 0;
    virtual wxString text(int row, int column) const = 0;
    virtual void set_text(int row, int column, const wxString& text) = 0;
    virtual void delete_row(int row) = 0;
    virtual void delete_all() = 0;
    // The selected row, or -1.
    virtual int selected_row() const = 0;
    // Selects `row` alone (-1 clears the selection) and makes it current.
    virtual void select(int row) = 0;
};

// Makes the platform's list as a child of `parent` with the given columns.
std::unique_ptr<ReportList> make_report_list(wxWindow* parent,
                                             const std::vector<ReportColumn>& columns);

}  // namespace orvane::ui
