#include "build/file_system.h"

#include "build/build_config.h"

#include <string>

namespace orvane {

std::filesystem::path fs_path(const wxString& text) {
    const std::string bytes = to_utf8(text);
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

wxString from_fs_path(const std::filesystem::path& path) {
    const std::u8string bytes = path.u8string();
    return from_utf8(std::string(bytes.begin(), bytes.end()));
}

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
