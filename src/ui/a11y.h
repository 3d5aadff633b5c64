// Accessible names and descriptions.
//
// Where the toolkit has accessibility objects (wxMSW, built with them), each
// control gets one that answers its window name and help text; without it
// MSAA reads a button by its label and a field by nothing at all.
// On wxGTK (built without wxUSE_ACCESSIBILITY) neither reaches AT-SPI, so the
// helper also sets them as the ATK name and description of the GTK widget
// (for a multi-line field, of its inner text view). Every page uses it.
#pragma once

#include <wx/string.h>

class wxNotebook;
class wxWindow;
class wxStatusBar;

namespace orvane::ui {

// SetName(name) and, when `help` is not empty, SetHelpText(help); both are
// mirrored to the accessibility tree. A static text is the exception: it
// reads as the text it shows (as on Windows), so its window name is not
// mirrored and its accessible name follows its label.
void set_accessible(wxWindow* window, const wxString& name, const wxString& help = wxString());

// set_accessible with the name only: the naming hook (NameControl) that the
// application hands to code below the window.
void set_accessible_name(wxWindow* window, const wxString& name);

// Mirrors the window's current name and help text to the accessibility tree
// (for controls whose name was given at construction).
void sync_accessible(wxWindow* window);

// Selects page `index` of `notebook` without moving keyboard focus into
// it: the toolkit's own selection would put focus on a control of the new
// page (its first, or the one last used there), and a caller that then
// focuses the page's own target makes a screen reader announce two controls.
// Focus that was inside the notebook is let go; the caller focuses the
// target. Page-change events are sent as for SetSelection.
void select_page_without_focus(wxNotebook* notebook, int index);

// A panel that holds controls never takes keyboard focus itself: the toolkit
// would otherwise focus the panel (a page) as the window appears, and a
// screen reader would announce the page before the control focus is meant for.
void keep_focus_on_children(wxWindow* panel);

// Names `control` as the one to have focus when its not yet shown top-level
// window first appears, where the toolkit would otherwise focus the first
// focusable widget (the notebook's tabs) and a screen reader would announce
// that first. Tab and Shift+Tab then move on from `control`.
void set_initial_focus(wxWindow* control);

// Makes every message box of the program read as its title ("Builder
// Error"), where the toolkit would name it after its icon ("Error"). Installed
// once; later calls do nothing.
void name_message_boxes_by_title();

// The status bar is where a screen-reader user re-reads the last message:
// give it the status-bar role and its current text as accessible name.
void set_status_accessible(wxStatusBar* bar, const wxString& text);

}  // namespace orvane::ui
