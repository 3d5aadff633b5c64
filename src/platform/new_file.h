// Files that must not replace anything: created only when the name is free.
#pragma once

#include <wx/string.h>

#include <cstdio>

namespace orvane::platform {

// Creates `path` for binary writing and opens it; fails when a file of that
// name exists. Throws std::system_error: std::errc::file_exists when the name
// is taken, the system's error otherwise.
std::FILE* create_new_file(const wxString& path);

}  // namespace orvane::platform
