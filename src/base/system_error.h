// The system's own descriptions of its failures, as text. The system writes
// them in its own encoding (on Windows the ANSI code page, elsewhere the
// locale's); a text read as UTF-8 there comes out empty or garbled, so every
// description of an errno value, a std::error_code or a Windows error number
// is made here, and nowhere else.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <system_error>

namespace orvane {

// The description of the C library's error number `error` ("Permission
// denied"). Never empty: a number without a description gives
// "system error N".
wxString errno_text(int error);

// The description of `code`: an errno value for the generic category, the
// system's own numbers for the system category (errno values here, Windows
// error numbers on Windows), the category's text otherwise. Never empty.
wxString error_code_text(const std::error_code& code);

// The description of a failure on `path`: "Permission denied: '/data/out'"
// (without the full stop a description of the system's may end with).
wxString system_error_text(const std::error_code& code, const wxString& path);

// The message of a std::system_error (a std::filesystem::filesystem_error
// too): the context its thrower gave (UTF-8) with the code's description
// made here in place of the library's own.
wxString system_error_message(const std::system_error& failure);

#ifdef _WIN32
// The system's description of a Windows error number (GetLastError),
// without its line end; `module` names a loaded module whose own message
// table is looked in first (WinHTTP keeps its texts in winhttp.dll). Never
// empty: a number without a description gives "Error N".
wxString windows_error_text(std::uint32_t error, const wchar_t* module = nullptr);
#endif

}  // namespace orvane
