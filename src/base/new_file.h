// Files that must not replace anything: created only when the name is free.
#pragma once

#include <wx/string.h>

#include <cstdio>

namespace orvane {

// Creates `path` for binary writing and opens it; fails when a file of that
// name exists. Throws std::system_error: std::errc::file_exists when the name
// is taken, the system's error otherwise.
std::FILE* create_new_file(const wxString& path);

// Writes what `file` buffers and makes the system put it on disk, so that a
// rename that follows never leaves a name pointing at data still in memory.
// Returns false (with errno set) when that fails.
bool flush_to_disk(std::FILE* file);

}  // namespace orvane
