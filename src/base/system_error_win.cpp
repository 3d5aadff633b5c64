#include "base/system_error.h"

#include "base/windows_headers.h"
#include "text/utf8.h"

#include <cwchar>
#include <string>

namespace orvane {

wxString errno_text(int error) {
    // The wide form: the narrow one is in the ANSI code page. The C
    // runtime keeps the buffer per thread.
    const wchar_t* description = ::_wcserror(error);
    wxString text = description ? wxString(description) : wxString();
    text.Trim();
    return text.empty() ? wxString::Format("system error %d", error) : text;
}

wxString windows_error_text(std::uint32_t error, const wchar_t* module) {
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                  FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE source = module ? ::GetModuleHandleW(module) : nullptr;
    if (source) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(flags, source, error, 0,
                                          reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    wxString text;
    if (length && buffer) text = wxString(buffer, length);
    if (buffer) ::LocalFree(buffer);
    // The system's texts end with a line break, some with a full stop and
    // a blank before it.
    text.Trim();
    return text.empty() ? wxString::Format("Error %lu", static_cast<unsigned long>(error)) : text;
}

wxString error_code_text(const std::error_code& code) {
    if (code.category() == std::generic_category()) return errno_text(code.value());
    // The C++ library puts GetLastError's numbers into the system category.
    if (code.category() == std::system_category())
        return windows_error_text(static_cast<std::uint32_t>(code.value()));
    const wxString text = text::decode_utf8_replace(code.message());
    return text.empty() ? wxString::Format("error %d", code.value()) : text;
}

}  // namespace orvane
