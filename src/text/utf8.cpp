#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace orvane::text {

namespace {
constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// What a byte of 0x80 and above starts: how many continuation bytes follow
// and the range of the first of them (the later ones are 0x80 to 0xBF).
// `needed` stays 0 for a byte that cannot start a sequence.
void lead_byte(unsigned char b, int& needed, unsigned char& low, unsigned char& high) {
    if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
    } else if (b == 0xE0) {  // no overlong forms
        needed = 2;
        low = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
        needed = 2;
    } else if (b == 0xED) {  // no surrogates
        needed = 2;
        high = 0x9F;
    } else if (b == 0xF0) {
        needed = 3;
        low = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        needed = 3;
    } else if (b == 0xF4) {  // nothing above U+10FFFF
        needed = 3;
        high = 0x8F;
    }
}

}  // namespace

size_t ascii_prefix(std::string_view bytes) {
    // Eight bytes at a time: builder output is mostly ASCII.
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t i = 0;
    // Four words a test, then the word that holds the first other byte.
    for (; i + 32 <= size; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, data + i, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
    }
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < size && static_cast<unsigned char>(data[i]) < 0x80) ++i;
    return i;
}

void Utf8Decoder::feed(std::string_view bytes, std::string& out) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        // Plain ASCII goes in as one run.
        if (needed_ == 0) {
            const size_t end = i + ascii_prefix(bytes.substr(i));
            out.append(bytes.data() + i, end - i);
            i = end;
            if (i == size) break;
        }
        take(static_cast<unsigned char>(bytes[i]), out);
        ++i;
    }
}

void Utf8Decoder::finish(std::string& out) {
    if (needed_ > 0) bad_sequence(out);
}

void Utf8Decoder::bad_sequence(std::string& out) {
    length_ = 0;
    needed_ = 0;
    out += replacement;
}

void Utf8Decoder::take(unsigned char b, std::string& out) {
    if (needed_ > 0) {
        if (b >= low_ && b <= high_) {
            sequence_[length_++] = static_cast<char>(b);
            low_ = 0x80;
            high_ = 0xBF;
            if (--needed_ == 0) {
                out.append(sequence_, static_cast<size_t>(length_));
                length_ = 0;
            }
            return;
        }
        // The sequence breaks off here: its valid beginning is one bad
        // sequence, and this byte starts afresh.
        bad_sequence(out);
    }

    if (b < 0x80) {
        out += static_cast<char>(b);
        return;
    }

    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    lead_byte(b, needed, low, high);
    if (needed == 0) {  // a stray continuation byte or a byte UTF-8 never uses
        bad_sequence(out);
        return;
    }
    sequence_[0] = static_cast<char>(b);
    length_ = 1;
    needed_ = needed;
    low_ = low;
    high_ = high;
}

wxString decode_utf8_replace(std::string_view bytes) {
    Utf8Decoder decoder;
    std::string text;
    text.reserve(bytes.size());
    decoder.feed(bytes, text);
    decoder.finish(text);
    return wxString::FromUTF8Unchecked(text.data(), text.size());
}

void append_utf8_replace(std::string_view bytes, std::string& out) {
    Utf8Decoder decoder;
    decoder.feed(bytes, out);
    decoder.finish(out);
}

void append_displayable(std::string_view utf8, std::string& out) {
    while (!utf8.empty()) {
        const void* nul = std::memchr(utf8.data(), '\0', utf8.size());
        if (!nul) break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(nul) - utf8.data());
        out.append(utf8.substr(0, at));
        out.append(replacement);
        utf8.remove_prefix(at + 1);
    }
    out.append(utf8);
}

bool has_undisplayable(std::string_view utf8) {
    return !utf8.empty() && std::memchr(utf8.data(), '\0', utf8.size()) != nullptr;
}

namespace {

// The length of the valid sequence that starts at `bytes[i]` (not ASCII),
// or 0 when none does: a stray continuation byte, a byte UTF-8 never uses,
// a sequence broken off or cut short by the end of the buffer.
size_t sequence_length(std::string_view bytes, size_t i) {
    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    lead_byte(static_cast<unsigned char>(bytes[i]), needed, low, high);
    if (needed == 0 || bytes.size() - i - 1 < static_cast<size_t>(needed)) return 0;
    for (int k = 1; k <= needed; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
        if (c < low || c > high) return 0;
        low = 0x80;
        high = 0xBF;
    }
    return static_cast<size_t>(needed) + 1;
}

constexpr wchar_t escape_base = 0xDC00;

}  // namespace

std::optional<size_t> first_invalid_utf8(std::string_view bytes) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        i += ascii_prefix(bytes.substr(i));
        if (i == size) break;
        const size_t length = sequence_length(bytes, i);
        if (length == 0) return i;
        i += length;
    }
    return std::nullopt;
}

wxString decode_utf8_escaped(std::string_view bytes) {
    wxString text;
    const size_t size = bytes.size();
    size_t valid_from = 0;  // the start of the valid run not yet taken
    auto take = [&](size_t from, size_t to) {
        // Never empty: the toolkit checks an empty result against the byte
        // that follows.
        if (to > from) text += wxString::FromUTF8Unchecked(bytes.data() + from, to - from);
    };
    size_t i = 0;
    while (i < size) {
        i += ascii_prefix(bytes.substr(i));
        if (i == size) break;
        if (const size_t length = sequence_length(bytes, i)) {
            i += length;
            continue;
        }
        take(valid_from, i);
        text += static_cast<wchar_t>(escape_base + static_cast<unsigned char>(bytes[i]));
        valid_from = ++i;
    }
    take(valid_from, size);
    return text;
}

std::string encode_utf8_escaped(const wxString& text) {
    std::string bytes;
    const std::wstring units = text.ToStdWstring();
    const size_t count = units.size();
    bytes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto code = static_cast<std::uint32_t>(units[i]);
        if (code >= 0xDC80 && code <= 0xDCFF) {  // an escaped byte
            bytes += static_cast<char>(code - escape_base);
            continue;
        }
        // UTF-16 (Windows): a surrogate pair is one character.
        if (sizeof(wchar_t) == 2 && code >= 0xD800 && code <= 0xDBFF && i + 1 < count) {
            const auto next = static_cast<std::uint32_t>(units[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            bytes += replacement;
        } else if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

}  // namespace orvane::text
