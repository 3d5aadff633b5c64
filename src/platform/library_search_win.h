// Loading optional libraries on Windows from known folders only.
#pragma once

#include "base/windows_headers.h"

namespace orvane::platform {

// Loads the library `file_name` (a bare file name) from the program's folder
// or else the system folder; nullptr when neither holds it. The working
// folder and PATH are never searched, whatever the process-wide default.
HMODULE load_optional_library(const wchar_t* file_name);

}  // namespace orvane::platform
