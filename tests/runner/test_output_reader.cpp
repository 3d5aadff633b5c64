// Decoding a child's output bytes into lines.
#include "runner/output_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <string>
#include <vector>

using orvane::OutputReader;

namespace {

std::vector<std::string> utf8(const std::vector<wxString>& lines) {
    std::vector<std::string> result;
    for (const wxString& line : lines) result.push_back(line.utf8_string());
    return result;
}

// Feeds `chunks` one after another, then ends the output.
std::vector<std::string> read_all(const std::vector<std::string>& chunks,
                                  OutputReader::LineDecoder decoder = &orvane::text::append_utf8_replace) {
    OutputReader reader(OutputReader::kLineLimit, decoder);
    std::vector<wxString> lines;
    for (const std::string& chunk : chunks) reader.feed(chunk, lines);
    reader.finish(lines);
    return utf8(lines);
}

// Every way of cutting `bytes` into two chunks and into single bytes gives
// the same lines as one chunk.
void expect_split_independent(const std::string& bytes, const std::vector<std::string>& expected,
                               OutputReader::LineDecoder decoder = &orvane::text::append_utf8_replace) {
    EXPECT_EQ(read_all({bytes}, decoder), expected);
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(read_all({bytes.substr(0, cut), bytes.substr(cut)}, decoder), expected);
    }
    std::vector<std::string> singles;
    for (char c : bytes) singles.emplace_back(1, c);
    EXPECT_EQ(read_all(singles, decoder), expected);
}

// A line decoder for a one-byte code page that maps every byte (ISO 8859-1):
// its text shows exactly which bytes made up the line it was given.
void latin1(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
}

const std::string FFFD = "\xEF\xBF\xBD";

}  // namespace

TEST(OutputReader, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"nothing", "", {}},
        {"LF", "a\nb\n", {"a\n", "b\n"}},
        {"CR LF", "a\r\nb\r\n", {"a\n", "b\n"}},
        {"lone CRs (progress rewrites)", "10%\r20%\r30%\n", {"10%\n", "20%\n", "30%\n"}},
        {"CR CR LF", "a\r\r\n", {"a\n", "\n"}},
        {"LF CR", "a\n\rb", {"a\n", "\n", "b"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"last line without end", "a\nlast", {"a\n", "last"}},
        {"only a line without end", "x", {"x"}},
        {"other breaks are text", "a\x0b" "b\x0c" "c\n", {"a\x0b" "b\x0c" "c\n"}},
        {"U+2028 is text", "a\xE2\x80\xA8" "b\n", {"a\xE2\x80\xA8" "b\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_split_independent(c.bytes, c.lines);
    }
}

TEST(OutputReader, BadBytesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"valid multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n",
         {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"}},
        {"Latin-1 byte", "caf\xE9!\n", {"caf" + FFFD + "!\n"}},
        {"stray continuation bytes", "\x80\xBF" "a", {FFFD + FFFD + "a"}},
        {"bytes UTF-8 never uses", "\xC0\xC1\xF5\xFF\n", {FFFD + FFFD + FFFD + FFFD + "\n"}},
        // The longest valid prefix of a broken sequence is one replacement.
        {"truncated three-byte", "\xE2\x82" "a", {FFFD + "a"}},
        {"truncated four-byte", "\xF0\x9F\x98" "a\n", {FFFD + "a\n"}},
        {"truncated, then a lead byte", "\xE2\xC3\xA9", {FFFD + "\xC3\xA9"}},
        {"overlong E0", "\xE0\x80\x80", {FFFD + FFFD + FFFD}},
        {"surrogate", "\xED\xA0\x80", {FFFD + FFFD + FFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {FFFD + FFFD + FFFD + FFFD}},
        {"F0 with low second byte", "\xF0\x80", {FFFD + FFFD}},
        {"broken by a line end", "\xE2\x82\nb\n", {FFFD + "\n", "b\n"}},
        {"broken by a CR", "\xC3\r\nb", {FFFD + "\n", "b"}},
        {"cut off at the end", "ok\n\xF0\x9F", {"ok\n", FFFD}},
        {"bad bytes among whole lines", "a\nb\xFF\nc\n", {"a\n", "b" + FFFD + "\n", "c\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_split_independent(c.bytes, c.lines);
    }
}

// A text control cannot hold NUL (GTK refuses the whole text, Windows ends
// it there): it is shown as U+FFFD, and nothing around it is lost.
TEST(OutputReader, NulBecomesReplacementCharacter) {
    std::string many;
    std::vector<std::string> many_lines;
    for (int i = 0; i < 30; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        many += line;
        many_lines.push_back(line);
        if (i == 14) {
            many += std::string("x\0y\n", 4);
            many_lines.push_back("x" + FFFD + "y\n");
        }
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"among many lines", many, many_lines},
        {"only NUL", std::string("\0\n", 2), {FFFD + "\n"}},
        {"ended by CR", std::string("a\0\rb\0", 5), {"a" + FFFD + "\n", "b" + FFFD}},
        {"beside a bad byte", std::string("\xFF\0\n", 3), {FFFD + FFFD + "\n"}},
        // What a tool writing UTF-16 sends: every line still arrives.
        {"UTF-16", std::string("h\0i\0\n\0", 6), {"h" + FFFD + "i" + FFFD + "\n", FFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_split_independent(c.bytes, c.lines);
    }
}

// A line that is valid UTF-8 is read as UTF-8; any other line goes whole,
// without its end, to the line decoder, wherever the chunks were cut.
TEST(OutputReader, LinesThatAreNotUtf8GoWholeToTheLineDecoder) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"valid UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC\n", {"caf\xC3\xA9 \xE2\x82\xAC\n"}},
        {"one line in another page", "ok\ncaf\xE9\nnext", {"ok\n", "caf\xC3\xA9\n", "next"}},
        {"a line is judged whole", "\xE2\x82\xAC and \xE9\n",
         {"\xC3\xA2\xC2\x82\xC2\xAC and \xC3\xA9\n"}},
        {"CR LF after such a line", "\xE9\r\nx\xE9", {"\xC3\xA9\n", "x\xC3\xA9"}},
        {"lone CRs", "\xE9\r\xE8\r\n", {"\xC3\xA9\n", "\xC3\xA8\n"}},
        {"unfinished at the end of the output", "ab\xE2", {"ab\xC3\xA2"}},
        {"NUL in such a line", std::string("\xE9\0\n", 3), {"\xC3\xA9" + FFFD + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_split_independent(c.bytes, c.lines, &latin1);
    }
    // The limit counts the text the decoder made, not the bytes it read.
    OutputReader reader(10, &latin1);
    std::vector<wxString> lines;
    reader.feed(std::string(8, '\xE9') + "\n", lines);
    std::string five;
    for (int i = 0; i < 5; ++i) five += "\xC3\xA9";
    EXPECT_EQ(utf8(lines), std::vector<std::string>{five + std::string(OutputReader::kCutMark) + "\n"});
}

TEST(OutputReader, CrEndedLineIsGivenAtOnce) {
    OutputReader reader;
    std::vector<wxString> lines;
    reader.feed("50%\r", lines);
    ASSERT_EQ(utf8(lines), std::vector<std::string>{"50%\n"});
    // The LF of the CR LF arrives later and ends nothing more.
    reader.feed("\nnext", lines);
    EXPECT_EQ(utf8(lines), (std::vector<std::string>{"50%\n"}));
    reader.finish(lines);
    EXPECT_EQ(utf8(lines), (std::vector<std::string>{"50%\n", "next"}));
}

TEST(OutputReader, LinesAreGivenAsSoonAsComplete) {
    OutputReader reader;
    std::vector<wxString> lines;
    reader.feed("a", lines);
    EXPECT_TRUE(lines.empty());
    reader.feed("b\nc", lines);
    EXPECT_EQ(utf8(lines), std::vector<std::string>{"ab\n"});
}

// An over-long line keeps its first bytes (whole characters) and the cut
// mark; the rest of it is dropped, and the lines around it are untouched,
// however the bytes arrive.
TEST(OutputReader, OverlongLinesAreCut) {
    const std::string mark(OutputReader::kCutMark);
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"at the limit", "before\n" + std::string(10, 'a') + "\nafter\n",
         {"before\n", std::string(10, 'a') + "\n", "after\n"}},
        {"one past", std::string(11, 'a') + "\nafter", {std::string(10, 'a') + mark + "\n", "after"}},
        {"far past, ended by CR", std::string(50, 'b') + "\r\nx\n", {std::string(10, 'b') + mark + "\n", "x\n"}},
        {"a character across the limit", std::string(9, 'c') + "\xE2\x82\xAC" "d\n",
         {std::string(9, 'c') + mark + "\n"}},
        {"last line without end", "ok\n" + std::string(12, 'e'), {"ok\n", std::string(10, 'e') + mark}},
        // The limit counts the decoded text: a replacement across it goes.
        {"a bad byte across the limit", std::string(9, 'c') + "\xE9" "dd\n", {std::string(9, 'c') + mark + "\n"}},
        {"bad bytes past the limit", std::string(20, '\xFF') + "\nz", {FFFD + FFFD + FFFD + mark + "\n", "z"}},
        {"bad bytes within the limit", "ab\xFF\n", {"ab" + FFFD + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = [](const std::vector<std::string>& chunks) {
            OutputReader reader(10);
            std::vector<wxString> lines;
            for (const std::string& chunk : chunks) reader.feed(chunk, lines);
            reader.finish(lines);
            return utf8(lines);
        };
        EXPECT_EQ(read({c.bytes}), c.lines);
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(read({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.lines) << "cut at " << cut;
    }
    // The real limit: 64 KiB of a 1 MiB line.
    OutputReader reader;
    size_t longest = 0;
    const std::string chunk(64 * 1024, 'z');
    auto sink = [&longest](std::string_view line) { longest = std::max(longest, line.size()); };
    for (int i = 0; i < 16; ++i) reader.feed(chunk, sink);
    reader.feed("\n", sink);
    EXPECT_EQ(longest, OutputReader::kLineLimit + mark.size() + 1);
}

namespace {

// The line rules, one byte at a time, for ASCII input: what the reader must
// give however it takes its input apart.
std::vector<std::string> lines_by_the_rules(const std::string& bytes, size_t limit) {
    std::vector<std::string> lines;
    std::string line;
    bool after_cr = false;
    auto end_line = [&](bool with_end) {
        std::string shown = line.size() > limit ? line.substr(0, limit) + std::string(OutputReader::kCutMark) : line;
        if (with_end) shown += '\n';
        lines.push_back(shown);
        line.clear();
    };
    for (const char c : bytes) {
        if (c == '\r') {
            end_line(true);
            after_cr = true;
        } else if (c == '\n') {
            if (!after_cr) end_line(true);
            after_cr = false;
        } else {
            line += c;
            after_cr = false;
        }
    }
    if (!line.empty()) end_line(false);
    return lines;
}

}  // namespace

// Long runs of whole lines are taken in blocks, several bytes at a time:
// lines of every length around those blocks' sizes, CRs among them and
// lines at and past the limit still come out as the rules say, wherever
// the input is cut.
TEST(OutputReader, RunsOfLinesMatchTheRules) {
    std::string lf_only, with_crs, near_limit;
    for (int length = 0; length < 24; ++length) {
        lf_only += std::string(static_cast<size_t>(length), static_cast<char>('a' + length)) + "\n";
        with_crs += std::string(static_cast<size_t>(length), 'x') + (length % 3 == 0 ? "\r\n" : length % 3 == 1 ? "\r" : "\n");
        near_limit += std::string(static_cast<size_t>(8 + length % 5), 'y') + (length % 4 ? "\n" : "\r\n");
    }
    struct Case {
        const char* name;
        std::string bytes;
        size_t limit;
    };
    const Case cases[] = {
        {"LF only", lf_only + "tail", OutputReader::kLineLimit},
        {"CR, CR LF and LF mixed", with_crs + "\n\r\n\r\r", OutputReader::kLineLimit},
        {"lines around a limit of 10", near_limit, 10},
        {"LF only, limit of 10", lf_only, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> expected = lines_by_the_rules(c.bytes, c.limit);
        auto read = [&c](size_t piece) {
            OutputReader reader(c.limit);
            std::vector<wxString> lines;
            for (size_t at = 0; at < c.bytes.size(); at += piece) reader.feed(c.bytes.substr(at, piece), lines);
            reader.finish(lines);
            return utf8(lines);
        };
        for (size_t piece = 1; piece <= c.bytes.size(); ++piece) {
            ASSERT_EQ(read(piece), expected) << "pieces of " << piece;
        }
        // The bulk form gives the same text and counts its line ends.
        OutputReader reader(c.limit);
        std::string text;
        size_t ends = reader.feed(c.bytes, text);
        ends += reader.finish(text);
        std::string joined;
        for (const std::string& line : expected) joined += line;
        EXPECT_EQ(text, joined);
        EXPECT_EQ(ends, static_cast<size_t>(std::count(joined.begin(), joined.end(), '\n')));
    }
}

// The bulk form's count of line ends over long runs, where the count is
// kept in parts that must be added up before they overflow: every byte a
// line end, short lines of every length, and sizes around the parts' ends.
TEST(OutputReader, BulkFormCountsLongRunsOfLineEnds) {
    std::string varied;
    for (int i = 0; varied.size() < 200000; ++i) varied += std::string(static_cast<size_t>(i % 37), 'a') + "\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"only line ends", std::string(100000, '\n')},
        {"only line ends, one part exactly", std::string(255 * 16, '\n')},
        {"only line ends, one part and a byte", std::string(255 * 16 + 1, '\n')},
        {"short lines", varied},
        {"short lines, not a whole block", varied.substr(0, 65536 + 13)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputReader reader;
        std::string text;
        const size_t ends = reader.feed(c.bytes, text);
        EXPECT_EQ(ends, static_cast<size_t>(std::count(c.bytes.begin(), c.bytes.end(), '\n')));
        EXPECT_EQ(text, c.bytes.substr(0, c.bytes.rfind('\n') + 1));
    }
}
