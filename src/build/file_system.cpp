#include "build/file_system.h"

#include "base/convert.h"

#include <string>

namespace orvane {

wxString system_error_text(const std::error_code& code, const wxString& path) {
    // The message comes from the system in its own encoding; on Windows that
    // is the ANSI code page, elsewhere UTF-8.
    const std::string message = code.message();
    wxString text = wxString(message.c_str(), wxConvLocal);
    if (text.empty()) text = wxString::FromUTF8(message.c_str());
    if (text.empty()) text = wxString::Format("system error %d", code.value());
    return text + ": '" + path + "'";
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
