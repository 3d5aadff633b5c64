#include "ui/widgets/report_list_base.h"

#include "layout/text_sizes.h"

#include <algorithm>

namespace orvane::ui {

int report_column_width(wxWindow* list, const ReportColumn& column) {
    if (!list) return 0;
    const int heading = list->GetTextExtent(column.heading).x + 3 * list->GetCharWidth();
    return std::max(chars_width(list, column.chars), heading);
}

}  // namespace orvane::ui
