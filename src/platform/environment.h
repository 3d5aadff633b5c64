// Reading the program's environment through a function, so that rules
// that depend on it can be tested with any environment.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

namespace orvane::platform {

// Reads one environment variable: nothing when it is not set (set-but-empty
// gives the empty text).
using EnvLookup = std::function<std::optional<wxString>(const wxString& name)>;

// The lookup over the running program's environment.
EnvLookup process_environment();

}  // namespace orvane::platform
