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

}  // namespace
}  // namespace orvane::text
