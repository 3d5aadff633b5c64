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

namespace orvane {

// The hint for one output line, or nothing. Pure; runs on the worker thread.
std::optional<wxString> progress_from_line(const wxString& line);

// The first `count` code points of `text` (all of it when shorter); never
// splits a surrogate pair where wxString holds UTF-16.
wxString first_code_points(const wxString& text, size_t count);

}  // namespace orvane
