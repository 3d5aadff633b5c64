#include "platform/console_text.h"
#include "platform/windows_headers.h"

#include <climits>
#include <string>

namespace orvane::platform {

// The ANSI code page, as console programs write for a pipe; without
// MB_ERR_INVALID_CHARS the system puts U+FFFD (or the code page's default
// character) for what it cannot map, so this never fails.
wxString decode_console_text(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return wxString();
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (wide <= 0) return wxString();
    std::wstring out(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, out.data(), wide);
    return wxString(out.c_str(), out.size());
}

}  // namespace orvane::platform
