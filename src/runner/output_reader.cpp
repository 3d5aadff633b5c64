#include "runner/output_reader.h"

#include <algorithm>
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

// Where the next `c` at or after `from` is in `text`, or its size.
size_t next_of(std::string_view text, size_t from, char c) {
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
}

}  // namespace

size_t OutputReader::feed(std::string_view bytes, std::string& text) {
    size_t lines = 0;
    if (decoder_.idle()) {
        // Valid UTF-8, nearly all output, is split where it lies; only what
        // follows a bad or unfinished sequence goes through the decoder.
        const size_t valid = text::first_invalid_utf8(bytes).value_or(bytes.size());
        split(bytes.substr(0, valid), text, lines);
        bytes.remove_prefix(valid);
        if (bytes.empty()) return lines;
    }
    decoded_.clear();
    decoder_.feed(bytes, decoded_);
    split(decoded_, text, lines);
    return lines;
}

size_t OutputReader::finish(std::string& text) {
    size_t lines = 0;
    decoded_.clear();
    decoder_.finish(decoded_);
    split(decoded_, text, lines);
    text.append(line_);
    if (cut_) text.append(kCutMark);
    line_.clear();
    after_cr_ = false;
    cut_ = false;
    return lines;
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
    out.append(line_);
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
        const size_t stop = std::min(lf, cr);
        if (stop > i) {
            if (stop < size && line_.empty() && !cut_ && stop - i <= limit_) {
                // A whole line in this piece: straight to the output.
                out.append(text.substr(i, stop - i));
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
