#include "base/convert.h"

namespace orvane {

std::string to_utf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

wxString from_utf8(std::string_view bytes) { return wxString::FromUTF8(bytes.data(), bytes.size()); }

wxString from_valid_utf8(std::string_view bytes) {
    return wxString::FromUTF8Unchecked(bytes.data(), bytes.size());
}

std::filesystem::path fs_path(const wxString& text) {
    const std::string bytes = to_utf8(text);
    return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

wxString from_fs_path(const std::filesystem::path& path) {
    const std::u8string bytes = path.u8string();
    return from_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace orvane
