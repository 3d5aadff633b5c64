#include "platform/console_text.h"

#include "text/utf8.h"

namespace orvane::platform {

// UTF-8 with every invalid sequence replaced by one U+FFFD, where a broken
// sequence counts as its longest valid beginning (as Python's "replace"
// error handler reads it).
wxString decode_console_text(std::string_view bytes) { return text::decode_utf8_replace(bytes); }

}  // namespace orvane::platform
