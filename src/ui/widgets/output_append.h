// Appending build output to the output control: the same text, caret and
// scrolling as wxTextCtrl::AppendText, with less work for large pieces.
#pragma once

#include <string_view>

class wxTextCtrl;

namespace orvane::ui {

// Appends `utf8` (valid UTF-8) at the end of the multi-line `control`, as
// AppendText would: the caret moves to the end and the view follows it. A
// character the control cannot hold (NUL) is shown as U+FFFD.
// With GTK the bulk of the text goes into the control's buffer as the
// bytes it already is, without the two conversions through wxString, and
// only its last character through AppendText, for the control's own caret
// and scrolling rules.
void append_output(wxTextCtrl& control, std::string_view utf8);

}  // namespace orvane::ui
