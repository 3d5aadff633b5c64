#include "app/program_icon.h"

#include <wx/iconbndl.h>
#include <wx/toplevel.h>

#include <windows.h>

namespace orvane::app {

void set_program_icon(wxTopLevelWindow& window) {
    // Named as in the executable's resources; the toolkit otherwise leaves
    // the window with the system's generic program icon.
    const wxIconBundle icons(L"ORVANE_ICON", ::GetModuleHandleW(nullptr));
    if (icons.IsOk()) window.SetIcons(icons);
}

}  // namespace orvane::app
