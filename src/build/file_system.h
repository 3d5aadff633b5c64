// Whether a file or folder is there, and the system's failure text (the
// conversions of paths: base/convert.h).
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <system_error>

namespace orvane {

// The system's description of a failure on `path`, e.g.
// "Permission denied: '/data/out'".
wxString system_error_text(const std::error_code& code, const wxString& path);

// True when `path` exists and is a regular file; links are followed.
bool is_existing_file(const wxString& path);
// True when `path` exists and is a folder; links are followed.
bool is_existing_folder(const wxString& path);

}  // namespace orvane
