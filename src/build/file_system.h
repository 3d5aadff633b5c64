// wxString paths on std::filesystem.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <system_error>

namespace orvane {

// The path named by `text`, converted through UTF-8 so that non-ASCII names
// reach the file system unchanged on every host.
std::filesystem::path fs_path(const wxString& text);
wxString from_fs_path(const std::filesystem::path& path);

// True when `path` exists and is a regular file; links are followed.
bool is_existing_file(const wxString& path);
// True when `path` exists and is a folder; links are followed.
bool is_existing_folder(const wxString& path);

}  // namespace orvane
