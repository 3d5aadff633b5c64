// The data items of the form and the rows of the data list, held together:
// row k of the list always shows record k. Every write of either goes
// through this class (adding, removing, loading a configuration), so the two
// cannot drift apart.
#pragma once

#include "model/build_config.h"
#include "ui/widgets/report_list.h"

#include <optional>
#include <vector>

namespace orvane::ui {

class DataItems {
public:
    // The list that mirrors the records; null until the page is built, and
    // then only the records are kept.
    void attach(ReportList* list);

    const std::vector<DataItem>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const DataItem& operator[](size_t index) const { return items_[index]; }
    std::vector<DataItem>::const_iterator begin() const { return items_.begin(); }
    std::vector<DataItem>::const_iterator end() const { return items_.end(); }

    // Appends the record and its row and selects the row; returns its index.
    int add(const DataItem& item);
    // The index of the selected row, or -1.
    int selected() const;
    // Removes record and row `index`; nothing when there is no such index.
    std::optional<DataItem> remove(int index);
    // Replaces every record and row (loading a configuration).
    void replace_all(std::vector<DataItem> items);

private:
    static std::vector<wxString> cells(const DataItem& item);

    std::vector<DataItem> items_;
    ReportList* list_ = nullptr;
};

}  // namespace orvane::ui
