// Reading UTF-8 with bad sequences replaced.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::text {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

// Feeds `chunks` one after another, then ends the input.
std::string decode_pieces(const std::vector<std::string>& chunks) {
    Utf8Decoder decoder;
    std::string out;
    for (const std::string& chunk : chunks) decoder.feed(chunk, out);
    decoder.finish(out);
    return out;
}

TEST(Utf8Decoder, ReplacesEachMaximalBadSubpartWhereverTheInputIsCut) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"nothing", "", ""},
        {"ASCII, line ends kept", std::string("a\r\nb\n\0c", 7), std::string("a\r\nb\n\0c", 7)},
        {"valid multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"Latin-1 byte", "caf\xE9!", "caf" + FFFD + "!"},
        {"stray continuation bytes", "\x80\xBF" "a", FFFD + FFFD + "a"},
        {"bytes UTF-8 never uses", "\xC0\xC1\xF5\xFF", FFFD + FFFD + FFFD + FFFD},
        {"overlong two-byte", "\xC0\xAF", FFFD + FFFD},
        {"overlong three-byte", "\xE0\x80\x80", FFFD + FFFD + FFFD},
        {"overlong four-byte", "\xF0\x80", FFFD + FFFD},
        {"surrogate", "\xED\xA0\x80", FFFD + FFFD + FFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},
        // The longest valid beginning of a broken sequence is one replacement.
        {"truncated three-byte", "\xE2\x82" "a", FFFD + "a"},
        {"truncated four-byte", "\xF0\x9F\x98" "a", FFFD + "a"},
        {"truncated, then a lead byte", "\xE2\xC3\xA9", FFFD + "\xC3\xA9"},
        {"cut off at the end", "ok\xF0\x9F", "ok" + FFFD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_pieces({c.bytes}), c.text);
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_EQ(decode_pieces({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.text);
        }
        std::vector<std::string> singles;
        for (char b : c.bytes) singles.emplace_back(1, b);
        EXPECT_EQ(decode_pieces(singles), c.text);
        EXPECT_EQ(decode_utf8_replace(c.bytes), wxString::FromUTF8(c.text.data(), c.text.size()));
    }
}

TEST(Utf8Decoder, HoldsAnUnfinishedSequenceUntilTheNextPiece) {
    Utf8Decoder decoder;
    std::string out;
    decoder.feed("a\xE2\x82", out);
    EXPECT_EQ(out, "a");
    decoder.feed("\xAC", out);
    EXPECT_EQ(out, "a\xE2\x82\xAC");
    decoder.feed("\xF0", out);
    decoder.finish(out);
    EXPECT_EQ(out, "a\xE2\x82\xAC" + FFFD);
}

TEST(FirstInvalidUtf8, FindsTheStartOfTheFirstBadSequence) {
    const std::vector<std::pair<std::string, std::optional<size_t>>> cases = {
        {"", std::nullopt},
        {"plain", std::nullopt},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", std::nullopt},
        {"a\xFF" "b", 1},                    // a byte UTF-8 never uses
        {"ab\x80", 2},                    // a stray continuation byte
        {"\xC0\xAF", 0},                 // overlong
        {"x\xE0\x9F\xBF", 1},           // overlong three-byte form
        {"\xED\xA0\x80", 0},            // a surrogate
        {"\xF4\x90\x80\x80", 0},       // above U+10FFFF
        {"ok\xE2\x82", 2},               // cut short by the end
        {"\xC3\xA9\xC3", 2},
        {"\xE2\x28\xA1", 0},            // broken in the middle
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& [bytes, offset] : cases) EXPECT_EQ(first_invalid_utf8(bytes), offset) << bytes;
}

TEST(Utf8Escaped, EveryByteStringComesBackAsItWas) {
    // Where each byte goes: valid sequences stay characters, every byte of an
    // invalid one becomes an escape of its own.
    const wxString e9(wchar_t(0xDCE9)), c3(wchar_t(0xDCC3)), ed(wchar_t(0xDCED)), a0(wchar_t(0xDCA0)),
        x80(wchar_t(0xDC80)), e2(wchar_t(0xDCE2)), x82(wchar_t(0xDC82)), ff(wchar_t(0xDCFF));
    const struct {
        const char* name;
        std::string bytes;
        wxString text;
    } cases[] = {
        {"nothing", "", ""},
        {"ASCII with NUL", std::string("a\0b", 3), wxString("a\0b", 3)},
        {"valid UTF-8", "caf\xC3\xA9 \xF0\x9F\x98\x80", wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80")},
        {"Latin-1 byte", "caf\xE9", "caf" + e9},
        {"lead byte at the end", "ok\xC3", "ok" + c3},
        {"encoded surrogate", "\xED\xA0\x80", ed + a0 + x80},
        {"broken sequence", "\xE2\x82" "A\xC3\xA9", e2 + x82 + "A" + wxString::FromUTF8("\xC3\xA9")},
        {"byte UTF-8 never uses", "\xFF", ff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_utf8_escaped(c.bytes), c.text);
        EXPECT_EQ(encode_utf8_escaped(c.text), c.bytes);
    }
    // Every string of up to three bytes drawn from the bytes at the edges of
    // UTF-8's ranges: each kind of lead, continuation and stray byte next to
    // each other.
    const std::string edges("\x00" "A\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF4\xF5\xFF",
                            21);
    std::vector<std::string> strings{""};
    for (int length = 1; length <= 3; ++length) {
        const size_t shorter = strings.size();
        for (size_t i = 0; i < shorter; ++i)
            if (strings[i].size() == static_cast<size_t>(length - 1))
                for (char b : edges) strings.push_back(strings[i] + b);
    }
    for (const std::string& bytes : strings)
        ASSERT_EQ(encode_utf8_escaped(decode_utf8_escaped(bytes)), bytes) << testing::PrintToString(bytes);
}

TEST(Utf8Escaped, TextThatHoldsNoEscapeIsWrittenAsUtf8) {
    // Text from the form: what any other conversion gives, and U+FFFD for a
    // lone surrogate that no escape stands for.
    const wxString text = wxString::FromUTF8("R&D caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(encode_utf8_escaped(text), text.utf8_string());
    EXPECT_EQ(encode_utf8_escaped(wxString(wchar_t(0xD800)) + "x" + wxString(wchar_t(0xDC7F))),
              FFFD + "x" + FFFD);
}

}  // namespace
}  // namespace orvane::text
