#include "platform/console_text.h"
#include "base/windows_headers.h"
#include "text/utf8.h"

#include <climits>
#include <string>

namespace orvane::platform {

namespace {

// Without MB_ERR_INVALID_CHARS the system puts U+FFFD (or the code page's
// default character) for what it cannot map, so this never fails.
std::wstring wide_text(std::string_view bytes, UINT code_page) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return {};
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring out(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(code_page, 0, bytes.data(), length, out.data(), wide);
    return out;
}

}  // namespace

// The ANSI code page, as console programs write for a pipe.
wxString decode_console_text(std::string_view bytes) {
    std::wstring wide = wide_text(bytes, CP_ACP);
    for (wchar_t& c : wide)
        if (c == L'\0') c = L'\uFFFD';
    return wxString(wide.c_str(), wide.size());
}

void append_code_page_text(std::string_view bytes, unsigned code_page, std::string& out) {
    const std::wstring wide = wide_text(bytes, code_page);
    // A page the system does not know: the bytes are not lost.
    if (wide.empty() && !bytes.empty()) return text::append_utf8_replace(bytes, out);
    out += wxString(wide.c_str(), wide.size()).utf8_string();
}

void decode_output_line(std::string_view bytes, std::string& out) {
    append_code_page_text(bytes, ::GetACP(), out);
}

}  // namespace orvane::platform
