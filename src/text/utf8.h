// UTF-8 from outside the program (a child's output, a console program's
// text), read so that no byte sequence can fail: each invalid sequence
// becomes one U+FFFD, where a broken sequence counts as its longest valid
// beginning (the "maximal subpart" rule, as Python's 'replace' reads it).
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// Reads UTF-8 that arrives in pieces of any size; a sequence split between
// pieces is joined, so the result does not depend on where the cuts fall.
class Utf8Decoder {
public:
    // Appends the text of `bytes` to `out` as valid UTF-8. A sequence still
    // unfinished at the end of `bytes` waits for the next piece.
    void feed(std::string_view bytes, std::string& out);
    // End of input: an unfinished sequence counts as one bad sequence.
    void finish(std::string& out);
    // True when no sequence is waiting for the rest of its bytes: what
    // comes next can then be read on its own.
    bool idle() const { return needed_ == 0; }

private:
    void take(unsigned char byte, std::string& out);
    void bad_sequence(std::string& out);

    char sequence_[4] = {};  // a multi-byte sequence not yet complete
    int length_ = 0;         // bytes of it held
    int needed_ = 0;         // continuation bytes still expected
    unsigned char low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
};

// How many bytes at the start of `bytes` are below 0x80.
size_t ascii_prefix(std::string_view bytes);

// The text of a whole buffer of UTF-8, bad sequences replaced as above.
wxString decode_utf8_replace(std::string_view bytes);
// The same, appended to `out` as UTF-8 (an unfinished sequence at the end
// counts as one bad sequence).
void append_utf8_replace(std::string_view bytes, std::string& out);

// Appends valid UTF-8 to `out` with every character that a text control
// cannot hold replaced by U+FFFD, as bad bytes are: NUL, at which GTK
// refuses the whole text and a Windows control ends it. Everything else
// valid passes (GTK takes any valid UTF-8 but NUL).
void append_displayable(std::string_view utf8, std::string& out);
// Whether `utf8` holds a character that append_displayable replaces.
bool has_undisplayable(std::string_view utf8);

// Where a buffer stops being UTF-8: the offset of the first byte of its first
// invalid sequence (an unfinished sequence at the end included), or nothing
// when the whole buffer is valid. For input that must be refused rather than
// repaired.
std::optional<size_t> first_invalid_utf8(std::string_view bytes);

// Bytes that may not be UTF-8 (the environment on Linux, where names and
// values are any bytes) held as text without loss: each byte that is not
// part of a valid sequence becomes the lone surrogate U+DC80 to U+DCFF (the
// byte plus 0xDC00), which valid UTF-8 never yields.
// encode_utf8_escaped(decode_utf8_escaped(b)) == b for every `b`. Encoding
// writes those characters back as their bytes, any other lone surrogate as
// U+FFFD, and the rest as UTF-8.
wxString decode_utf8_escaped(std::string_view bytes);
std::string encode_utf8_escaped(const wxString& text);

}  // namespace orvane::text
