// Whether a file or folder is there (the conversions of paths:
// base/convert.h).
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <system_error>

namespace orvane {

// True when `path` exists and is a regular file; links are followed.
bool is_existing_file(const wxString& path);
// True when `path` exists and is a folder; links are followed.
bool is_existing_folder(const wxString& path);

}  // namespace orvane
