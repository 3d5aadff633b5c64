#include "ui/frame/data_items.h"

namespace orvane::ui {

std::vector<wxString> DataItems::cells(const DataItem& item) {
    return {item.kind, item.source, item.destination};
}

void DataItems::attach(ReportList* list) {
    list_ = list;
    if (!list_) return;
    list_->delete_all();
    for (const DataItem& item : items_) list_->append_row(cells(item));
}

int DataItems::add(const DataItem& item) {
    items_.push_back(item);
    if (!list_) return static_cast<int>(items_.size()) - 1;
    const int row = list_->append_row(cells(item));
    list_->select(row);
    return row;
}

int DataItems::selected() const { return list_ ? list_->selected_row() : -1; }

std::optional<DataItem> DataItems::remove(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return std::nullopt;
    DataItem removed = items_[index];
    items_.erase(items_.begin() + index);
    if (list_ && index < list_->row_count()) list_->delete_row(index);
    return removed;
}

void DataItems::replace_all(std::vector<DataItem> items) {
    items_ = std::move(items);
    if (!list_) return;
    list_->delete_all();
    for (const DataItem& item : items_) list_->append_row(cells(item));
}

}  // namespace orvane::ui
