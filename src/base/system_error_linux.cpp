#include "base/system_error.h"

#include "text/utf8.h"

#include <string>

namespace orvane {

namespace {

// The C library writes its descriptions in the locale's encoding; where
// nobody set the locale that is ASCII, and UTF-8 is the likely remainder.
wxString from_system(const std::string& message) {
    wxString text(message.c_str(), wxConvLocal);
    if (text.empty()) text = text::decode_utf8_replace(message);
    return text;
}

}  // namespace

wxString errno_text(int error) {
    // std::error_code::message is thread-safe, unlike strerror.
    const wxString text = from_system(std::error_code(error, std::generic_category()).message());
    return text.empty() ? wxString::Format("system error %d", error) : text;
}

wxString error_code_text(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category())
        return errno_text(code.value());
    const wxString text = from_system(code.message());
    return text.empty() ? wxString::Format("error %d", code.value()) : text;
}

}  // namespace orvane
