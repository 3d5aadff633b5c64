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
#include <vector>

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

// Whether some line of `text` (UTF-8) could give a hint: only a "%" or one
// of hint_words() can, in any letter case. One pass over a chunk costs far
// less than the rules for each of its lines, and most chunks hold no hint.
// Text with other scripts always may: the full rules' lower-casing can make
// ASCII letters of it.
bool may_hold_hint(std::string_view text);

// The words the rules after the percentage look for (lower case): a line
// holds one of them, in some letter case, or none of those rules gives it a
// hint.
std::vector<std::string_view> hint_words();

// The first `count` code points of `text` (all of it when shorter); never
// splits a surrogate pair where wxString holds UTF-16.
wxString first_code_points(const wxString& text, size_t count);

}  // namespace orvane
