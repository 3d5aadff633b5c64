#include "build/file_system.h"

#include "base/convert.h"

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

}  // namespace orvane
