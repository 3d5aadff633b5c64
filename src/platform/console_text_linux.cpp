#include "platform/console_text.h"

#include <string>

namespace orvane::platform {

// UTF-8 with every invalid sequence replaced by one U+FFFD, where a broken
// sequence counts as its longest valid beginning (as Python's "replace"
// error handler reads it).
wxString decode_console_text(std::string_view bytes) {
    std::wstring out;  // wchar_t holds a whole code point here
    out.reserve(bytes.size());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char low = 0x80, high = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
        } else {
            out += L'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < needed && j < n) {
            const auto next = static_cast<unsigned char>(bytes[j]);
            if (next < low || next > high) break;
            code = (code << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++j;
            ++got;
        }
        out += got == needed ? static_cast<wchar_t>(code) : L'\uFFFD';
        i = j;
    }
    return wxString(out);
}

}  // namespace orvane::platform
