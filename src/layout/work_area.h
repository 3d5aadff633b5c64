// The part of the screen a window may take: its display's work area (the
// screen less the taskbar and docked bars).
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace orvane {

// The work area of the display that shows `window`, or else its parent's,
// or else the first display's.
wxRect work_area(const wxWindow* window);

// Keeps a window fitted to its contents, and its least size, within its
// work area: text larger than the screen makes the window's boxes scroll
// rather than pushing its buttons out of sight.
void fit_within_work_area(wxTopLevelWindow* window);

}  // namespace orvane
