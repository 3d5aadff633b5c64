#include "platform/console_text.h"

#include "text/utf8.h"

#include <string>

namespace orvane::platform {

// UTF-8 with every invalid sequence replaced by one U+FFFD, where a broken
// sequence counts as its longest valid beginning (as Python's "replace"
// error handler reads it).
wxString decode_console_text(std::string_view bytes) {
    std::string decoded;
    text::append_utf8_replace(bytes, decoded);
    std::string shown;
    text::append_displayable(decoded, shown);
    return wxString::FromUTF8Unchecked(shown.data(), shown.size());
}

// Programs here write UTF-8: what is not is damaged, not another encoding.
void decode_output_line(std::string_view bytes, std::string& out) { text::append_utf8_replace(bytes, out); }

}  // namespace orvane::platform
