#include "model/file_system.h"

#include "base/convert.h"
#include "model/windows_path.h"
#include "text/unicode.h"

#include <string>

namespace orvane {

bool is_existing_file(const wxString& path) {
    if (path.empty()) return false;
    std::error_code ec;
    const auto status = std::filesystem::status(fs_path(path), ec);
    return !ec && std::filesystem::is_regular_file(status);
}

bool is_existing_folder(const wxString& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(fs_path(path), ec) && !ec;
}

wxString current_folder() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return ec ? wxString() : from_fs_path(folder);
}

wxString absolute_path(const wxString& path, const PathBase& base) {
    return windows_absolute_from(path, base.folder.empty() ? current_folder() : base.folder,
                                 base.windows);
}

wxString build_working_folder(const wxString& working_dir, const wxString& source,
                              const PathBase& base) {
    const PathBase fixed{base.folder.empty() ? current_folder() : base.folder, base.windows};
    const wxString chosen = text::trim(working_dir);
    if (!chosen.empty()) return absolute_path(chosen, fixed);

    // Absolute first: a relative name that does not exist (yet) would stay
    // relative, and its folder empty.
    const wxString script = absolute_path(text::trim(source), fixed);
    const std::filesystem::path path = fs_path(script);
    if (fixed.windows == host_windows_paths && path.is_absolute()) {
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::weakly_canonical(path, ec);
        return from_fs_path((ec ? path : real).parent_path());
    }
    // Read by the other host's rules, or a Windows full path on this host.
    return windows_dirname(script);
}

}  // namespace orvane
