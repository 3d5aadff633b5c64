// Opening a web address or a file with the handler the user's system has
// for it (the browser for a page, the program for a file; an executable
// runs). Nothing waits for the handler.
#pragma once

#include <wx/string.h>

namespace orvane::platform {

// Opens `target` (a URL or a file path) with its default handler. Throws
// std::system_error (or ProcessStartError) with the system's description
// when the handler cannot be started.
void open_with_default_handler(const wxString& target);

}  // namespace orvane::platform
