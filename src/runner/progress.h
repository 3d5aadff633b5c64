// Progress hints read from a builder's output lines.
//
// A hint is a short text (a "ProgressString") that travels with an output
// line from the build worker to the window:
//   "step:<current>:<total>"   a step has started
//   "percent:<n>:<message>"    set the gauge to n (0..100) and show message
//   "pulse:<message>"          move the gauge in its indeterminate mode
//   "done" / "error"           end of run / start failure: nothing to show
#pragma once

#include <wx/string.h>

#include <optional>
#include <string_view>

namespace orvane {

// The hint for one output line, or nothing. Pure; runs on the worker thread.
std::optional<wxString> progress_from_line(const wxString& line);

// The same for a line given as UTF-8 bytes: ASCII lines take a path that
// makes no wide text, other lines go through the rules above.
std::optional<wxString> progress_from_utf8_line(std::string_view line);

// The hint of the last line of `text` (UTF-8 lines, each ended by "\n"
// but maybe the last) that gives one: the only hint of a batch of lines that
// could still be seen. Lines before it are not looked at.
std::optional<wxString> last_progress_of_lines(std::string_view text);

// The first `count` code points of `text` (all of it when shorter); never
// splits a surrogate pair where wxString holds UTF-16.
wxString first_code_points(const wxString& text, size_t count);

}  // namespace orvane
