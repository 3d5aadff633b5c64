// Reading the program's environment: one variable through a function, so
// that rules that depend on it can be tested with any environment, and the
// whole of it as the children of a build receive it.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::platform {

// Reads one environment variable: nothing when it is not set (set-but-empty
// gives the empty text).
using EnvLookup = std::function<std::optional<wxString>(const wxString& name)>;

// The lookup over the running program's environment.
EnvLookup process_environment();

// Every variable of the running program as name and value, in the system's
// order. On Windows it is read wide from the process itself: the C runtime's
// narrow copy has already turned what the ANSI code page cannot hold into
// question marks. On Linux names and values are any bytes: those that are
// not UTF-8 are held as text::decode_utf8_escaped holds them, so that a
// child given this environment (ProcessOptions::environment) gets the same
// bytes back.
std::vector<std::pair<wxString, wxString>> program_environment();

}  // namespace orvane::platform
