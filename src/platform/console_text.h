// Text that a console program wrote, as the system reads it.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace orvane::platform {

// Decodes a console program's output: on Windows in the ANSI code page, on
// other systems as UTF-8. Bytes that do not decode become U+FFFD, and so
// does NUL, which no control or speech can show; decoding never fails.
// Line ends are left as they are.
wxString decode_console_text(std::string_view bytes);

// Appends one line of a build step's output that is not valid UTF-8 (a
// valid one is read as UTF-8 and never comes here) to `out` as UTF-8. On
// Windows it is read in the ANSI code page: what Python, and so every
// builder, writes into a pipe unless told to write UTF-8. Elsewhere each bad
// sequence becomes U+FFFD. Never fails.
void decode_output_line(std::string_view bytes, std::string& out);

#ifdef _WIN32
// Appends `bytes`, read in code page `code_page`, to `out` as UTF-8; what
// the page cannot map becomes U+FFFD (or the page's own default character).
void append_code_page_text(std::string_view bytes, unsigned code_page, std::string& out);
#endif

}  // namespace orvane::platform
