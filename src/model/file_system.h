// Whether a file or folder is there, and where relative paths lead (the
// conversions of paths: base/convert.h).
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <system_error>

namespace orvane {

// True when `path` exists and is a regular file; links are followed.
bool is_existing_file(const wxString& path);
// True when `path` exists and is a folder; links are followed.
bool is_existing_folder(const wxString& path);

// Whether this host reads paths by Windows rules.
#ifdef _WIN32
inline constexpr bool host_windows_paths = true;
#else
inline constexpr bool host_windows_paths = false;
#endif

// Where relative paths are read from. The checks of a configuration read
// them from the program's current folder; a build's steps run in another
// folder, so every path they are given is made absolute from the same one.
struct PathBase {
    // Empty: the program's current folder at the moment of use.
    wxString folder;
    // Windows rules (else POSIX rules): windows_absolute_from.
    bool windows = host_windows_paths;
};

// The program's current folder as the host writes it; empty when the
// system cannot tell.
wxString current_folder();

// `path` made absolute from `base` (windows_absolute_from): a relative path
// is joined to the folder, a full or empty one stays exactly as written.
wxString absolute_path(const wxString& path, const PathBase& base = {});

// The folder every step of a build runs in, for the run and the batch file
// alike: the working-directory field, trimmed and made absolute from `base`,
// or else the folder of the source script made absolute from `base` (on the
// host's own rules with its links resolved).
wxString build_working_folder(const wxString& working_dir, const wxString& source,
                              const PathBase& base = {});

}  // namespace orvane
