// Sizes of the program's windows taken from their text: a box so many lines
// of its font high, a label wrapped at so many characters. They follow the
// font and the monitor's DPI, where a size in pixels would stay the same
// number of physical pixels on every monitor (the program is per-monitor
// DPI aware on Windows) and show less and less at larger scales. Used by
// the main window and by the services' dialogs alike.
#pragma once

#include <wx/gdicmn.h>

class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace orvane {

// The width of `chars` average characters of `window`'s font.
int chars_width(const wxWindow* window, int chars);

// The least size at which the text `box` shows `lines` whole lines of
// `chars` average characters of its font, with its frame, inner margins and
// scroll bars. `chars` 0: no width of its own (the width stays the sizer's,
// -1).
wxSize text_box_size(const wxTextCtrl* box, int chars, int lines);

// Gives `box` that least size now, and again whenever the window's DPI
// changes (the toolkit only scales the old size by the DPI's ratio, which
// the new font's line height may exceed).
void keep_text_box_size(wxTextCtrl* box, int chars, int lines);

// Wraps `label`'s text at `chars` average characters of its font, now and
// again from its original text whenever the window's DPI changes.
void wrap_in_chars(wxStaticText* label, int chars);

}  // namespace orvane
