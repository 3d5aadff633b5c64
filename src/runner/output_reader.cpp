#include "runner/output_reader.h"

#include "text/simd.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane {

namespace {

// Hands each line of `text` (each ended by "\n", but maybe the last) to
// `sink`.
void give_lines(std::string_view text, const OutputReader::LineSink& sink) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        sink(text.substr(0, length));
        text.remove_prefix(length);
    }
}

// Eight bytes at a time (builder output runs to millions of short lines):
// a word with bit 7 of each byte set where that byte is "\n", exactly.
std::uint64_t line_feeds(const char* at) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    word ^= 0x0A0A0A0A0A0A0A0Aull;  // "\n" bytes become zero
    return ~(((word & low7) + low7) | word | low7);
}

// How many "\n" bytes `text` holds.
size_t count_line_feeds(std::string_view text) {
    const char* data = text.data();
    const size_t size = text.size();
    size_t count = 0;
    size_t i = 0;
#if ORVANE_SSE2
    // Each "\n" byte compares to 0xFF, that is -1: subtracted, it counts up
    // its byte of the sum, which holds up to 255 before the bytes are added
    // up.
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        __m128i sums = zero;
        for (size_t blocks = 0; blocks < 255 && i + 16 <= size; ++blocks, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, line_feed));
        }
        const __m128i totals = _mm_sad_epu8(sums, zero);  // two sums of eight bytes
        count += static_cast<size_t>(_mm_cvtsi128_si32(totals)) +
                 static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(totals, totals)));
    }
#endif
    // One bit per "\n" byte, at bit 0 of its byte once shifted: the bytes of
    // a sum of such words count up to 255 each without carrying, and are
    // added up once per 255 words (a multiplication adds a word's eight
    // bytes into its top byte). A multiplication per word would make each
    // word wait for the one before.
    while (i + 8 <= size) {
        std::uint64_t sums = 0;
        for (size_t words = 0; words < 255 && i + 8 <= size; ++words, i += 8) sums += line_feeds(data + i) >> 7;
        // Each byte of `sums` is at most 255; added up in two halves of
        // 16-bit fields so that the total of 8 x 255 cannot overflow a byte.
        const std::uint64_t pairs = (sums & 0x00FF00FF00FF00FFull) + ((sums >> 8) & 0x00FF00FF00FF00FFull);
        count += static_cast<size_t>((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < size; ++i) count += data[i] == '\n';
    return count;
}

// Where the last "\n" in `text` is, or npos.
size_t last_line_feed(std::string_view text) {
    const char* data = text.data();
    size_t end = text.size();
    for (; end >= 8; end -= 8) {
        if (const std::uint64_t found = line_feeds(data + end - 8)) {
            // Byte k of the block is the word's k-th lowest byte on a
            // little-endian machine, its k-th highest on a big-endian one.
            if constexpr (std::endian::native == std::endian::little) {
                return end - 8 + static_cast<size_t>(63 - std::countl_zero(found)) / 8;
            } else {
                return end - 8 + static_cast<size_t>(std::countr_zero(found)) / 8;
            }
        }
    }
    while (end > 0) {
        if (data[--end] == '\n') return end;
    }
    return std::string_view::npos;
}

// Where the next `c` at or after `from` is in `text`, or its size.
size_t next_of(std::string_view text, size_t from, char c) {
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

}  // namespace

// The line ends of every code page a builder writes in are these ASCII
// bytes, never part of a longer character (the double-byte pages' second
// bytes start at 0x40), so raw lines are split where they lie.
size_t OutputReader::feed(std::string_view bytes, std::string& text) {
    size_t lines = 0;
    while (!bytes.empty()) {
        if (raw_) {
            // The rest of a line that is judged once it has ended.
            // A CR is looked for only before the next LF: a piece without
            // CRs is not searched to its end for every line.
            const size_t lf = next_of(bytes, 0, '\n');
            const size_t stop = next_of(bytes.substr(0, lf), 0, '\r');
            append_raw(bytes.substr(0, stop));
            if (stop == bytes.size()) break;
            give_raw_line(text);
            text += '\n';
            ++lines;
            after_cr_ = bytes[stop] == '\r';
            bytes.remove_prefix(stop + 1);
            continue;
        }
        // Valid UTF-8, nearly all output, is split where it lies; the line
        // that holds a bad or unfinished sequence is kept as bytes until it
        // has ended.
        const std::optional<size_t> bad = text::first_invalid_utf8(bytes);
        if (!bad) {
            split(bytes, text, lines);
            break;
        }
        size_t line_start = *bad;
        while (line_start > 0 && bytes[line_start - 1] != '\n' && bytes[line_start - 1] != '\r') --line_start;
        split(bytes.substr(0, line_start), text, lines);
        // The line has something in it, so a CR before it ended its own line.
        after_cr_ = false;
        raw_ = true;
        bytes.remove_prefix(line_start);
    }
    return lines;
}

size_t OutputReader::finish(std::string& text) {
    if (raw_) {
        give_raw_line(text);
    } else {
        text::append_displayable(line_, text);
        if (cut_) text.append(kCutMark);
    }
    line_.clear();
    after_cr_ = false;
    raw_ = false;
    cut_ = false;
    return 0;
}

void OutputReader::feed(std::string_view bytes, const LineSink& sink) {
    lines_.clear();
    feed(bytes, lines_);
    give_lines(lines_, sink);
}

void OutputReader::finish(const LineSink& sink) {
    lines_.clear();
    finish(lines_);
    give_lines(lines_, sink);
}

void OutputReader::feed(std::string_view bytes, std::vector<wxString>& lines) {
    feed(bytes, [&lines](std::string_view line) {
        lines.push_back(wxString::FromUTF8(line.data(), line.size()));
    });
}

void OutputReader::finish(std::vector<wxString>& lines) {
    finish([&lines](std::string_view line) {
        lines.push_back(wxString::FromUTF8(line.data(), line.size()));
    });
}

void OutputReader::end_line(std::string& out, size_t& lines) {
    text::append_displayable(line_, out);
    if (cut_) out.append(kCutMark);
    out += '\n';
    ++lines;
    line_.clear();
    cut_ = false;
}

void OutputReader::append(std::string_view part) {
    if (cut_) return;
    if (line_.size() + part.size() <= limit_) {
        line_.append(part);
        return;
    }
    // Keep whole characters only: back off to the start of the one that
    // would be split.
    size_t keep = limit_ - line_.size();
    while (keep > 0 && (static_cast<unsigned char>(part[keep]) & 0xC0) == 0x80) --keep;
    line_.append(part.substr(0, keep));
    cut_ = true;
}

namespace {
// Bytes kept of a raw line past the limit: enough to finish a character
// that begins before it, so that the decoded text can be cut at the limit
// as a valid line would be.
constexpr size_t kRawMargin = 3;
}  // namespace

void OutputReader::append_raw(std::string_view part) {
    if (cut_) return;
    const size_t keep = limit_ + kRawMargin;
    if (line_.size() + part.size() <= keep) {
        line_.append(part);
        return;
    }
    line_.append(part.substr(0, keep - std::min(keep, line_.size())));
    cut_ = true;
}

// Gives the raw line (without its end) and starts a new one. Every byte
// decodes to at least one byte of text, so a line cut as raw bytes is past
// the limit once decoded, and is cut there on a character's start.
void OutputReader::give_raw_line(std::string& out) {
    std::string_view shown = line_;
    if (text::first_invalid_utf8(line_)) {
        decoded_.clear();
        decoder_(line_, decoded_);
        shown = decoded_;
    }
    bool cut = cut_;
    if (shown.size() > limit_) {
        size_t keep = limit_;
        while (keep > 0 && (static_cast<unsigned char>(shown[keep]) & 0xC0) == 0x80) --keep;
        shown = shown.substr(0, keep);
        cut = true;
    }
    text::append_displayable(shown, out);
    if (cut) out.append(kCutMark);
    line_.clear();
    raw_ = false;
    cut_ = false;
}

// `text` is valid UTF-8, so a CR or LF byte in it is always a line end and
// never part of a longer character.
void OutputReader::split(std::string_view text, std::string& out, size_t& lines) {
    const size_t size = text.size();
    // The next LF and the next CR, each found once: text made of one kind
    // only is not searched again for the other at every line.
    size_t lf = next_of(text, 0, '\n');
    size_t cr = next_of(text, 0, '\r');
    size_t i = 0;
    while (i < size) {
        if (lf < i) lf = next_of(text, i, '\n');
        if (cr < i) cr = next_of(text, i, '\r');
        if (line_.empty() && !cut_ && !after_cr_) {
            // Whole lines ended by LF alone, none over the limit (they lie
            // within the limit's length), go to the output as one block.
            const size_t reach = std::min({cr, size, i + limit_ + 1});
            const size_t last = last_line_feed(text.substr(i, reach - i));
            if (last != std::string_view::npos) {
                const std::string_view block = text.substr(i, last + 1);
                text::append_displayable(block, out);
                lines += count_line_feeds(block);
                i += last + 1;
                continue;
            }
        }
        const size_t stop = std::min(lf, cr);
        if (stop > i) {
            if (stop < size && line_.empty() && !cut_ && stop - i <= limit_) {
                // A whole line in this piece: straight to the output.
                text::append_displayable(text.substr(i, stop - i), out);
            } else {
                append(text.substr(i, stop - i));
            }
            after_cr_ = false;
        }
        if (stop == size) break;
        if (text[stop] == '\r') {
            end_line(out, lines);
            after_cr_ = true;
        } else if (after_cr_) {
            after_cr_ = false;  // the LF of a CR LF
        } else {
            end_line(out, lines);
        }
        i = stop + 1;
    }
}

}  // namespace orvane
