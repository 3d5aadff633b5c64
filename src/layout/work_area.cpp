#include "layout/work_area.h"

#include <wx/display.h>
#include <wx/toplevel.h>

namespace orvane {

wxRect work_area(const wxWindow* window) {
    // A window not yet shown may lie nowhere yet; its parent tells where it
    // will open.
    int display = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (display == wxNOT_FOUND && window && window->GetParent())
        display = wxDisplay::GetFromWindow(window->GetParent());
    return wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
}

void fit_within_work_area(wxTopLevelWindow* window) {
    if (!window) return;
    const wxSize area = work_area(window).GetSize();
    wxSize least = window->GetMinSize();
    if (least.x > area.x || least.y > area.y) {
        least.DecTo(area);
        window->SetMinSize(least);
    }
    wxSize size = window->GetSize();
    if (size.x > area.x || size.y > area.y) {
        size.DecTo(area);
        window->SetSize(size);
    }
}

}  // namespace orvane
