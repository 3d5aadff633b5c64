// Accessible names and descriptions.
//
// On wxMSW the window name and help text reach MSAA/UIA through the toolkit.
// On wxGTK (built without wxUSE_ACCESSIBILITY) neither reaches AT-SPI, so the
// helper also sets them as the ATK name and description of the GTK widget
// (for a multi-line field, of its inner text view). Every page uses it.
#pragma once

#include <wx/string.h>

class wxWindow;
class wxStatusBar;

namespace orvane::ui {

// SetName(name) and, when `help` is not empty, SetHelpText(help); both are
// mirrored to the accessibility tree.
void set_accessible(wxWindow* window, const wxString& name, const wxString& help = wxString());

// Mirrors the window's current name and help text to the accessibility tree
// (for controls whose name was given at construction).
void sync_accessible(wxWindow* window);

// The status bar is where a screen-reader user re-reads the last message:
// give it the status-bar role and its current text as accessible name.
void set_status_accessible(wxStatusBar* bar, const wxString& text);

}  // namespace orvane::ui
