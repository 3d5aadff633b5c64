// Text that a console program wrote, as the system reads it.
#pragma once

#include <wx/string.h>

#include <string_view>

namespace orvane::platform {

// Decodes a console program's output: on Windows in the ANSI code page, on
// other systems as UTF-8. Bytes that do not decode become U+FFFD; decoding
// never fails. Line ends are left as they are.
wxString decode_console_text(std::string_view bytes);

}  // namespace orvane::platform
