// What the window shows of its text at its scale, measured on the
// platform's own controls: the whole lines a multi-line box shows, and the
// width of a list column against its heading's text. Shared by the text
// scale tests on GTK and the DPI tests on Windows, which check the same
// table at each scale.
#pragma once

#include "support/gui_support.h"
#include "ui/frame/builder_frame.h"

#include <wx/string.h>

#include <vector>

class wxTextCtrl;
class wxWindow;

namespace orvane::test {

// A multi-line box and the whole lines it shows at the standard scale.
struct BoxLines {
    const char* what;
    wxTextCtrl* box;
    int lines;
};

// The main window's multi-line boxes that keep their height (the output
// box, which takes the rest of its page, is not one of them).
std::vector<BoxLines> frame_boxes(ui::BuilderFrame& frame);

// The whole lines of text `box` shows at its present size (its text is
// replaced by numbered lines for the measure, then put back).
int lines_shown(wxTextCtrl* box);

// A box of one of the program's dialogs, as the dialog opened: the whole
// lines it showed, and the lines it is made to show.
struct DialogBoxLines {
    const char* what;
    int shown;
    int lines;
};
// Opens each dialog that has a multi-line box (the pasted command, the
// update's notes, the error report's description) over `harness`'s frame,
// at the size it opens with, measures its box and cancels it.
std::vector<DialogBoxLines> dialog_boxes(FrameHarness& harness);

// A column of a report list: its width and the width of its heading's text
// in the header's font, in pixels.
struct ColumnFit {
    wxString heading;
    int width = 0;
    int heading_width = 0;
};
std::vector<ColumnFit> column_fits(wxWindow* list);

// What a window goes through as it moves to a monitor of `percent` of its
// DPI, as far as a test on one monitor can make it: the font of every
// control grows as much, then each control is told of the new DPI, children
// first, as the toolkit tells them; the window is then laid out again.
void grow_as_on_a_dpi_change(wxWindow* window, int percent);

// Every report list of the main window, with its name.
std::vector<std::pair<const char*, wxWindow*>> frame_lists(ui::BuilderFrame& frame);

}  // namespace orvane::test
