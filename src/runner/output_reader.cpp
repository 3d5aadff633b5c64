#include "runner/output_reader.h"

namespace orvane {

void OutputReader::feed(std::string_view bytes, const LineSink& sink) {
    decoded_.clear();
    decoder_.feed(bytes, decoded_);
    split(decoded_, sink);
}

void OutputReader::finish(const LineSink& sink) {
    decoded_.clear();
    decoder_.finish(decoded_);
    split(decoded_, sink);
    if (cut_) line_ += kCutMark;
    if (!line_.empty()) sink(line_);
    line_.clear();
    after_cr_ = false;
    cut_ = false;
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

void OutputReader::end_line(const LineSink& sink) {
    if (cut_) line_ += kCutMark;
    line_ += '\n';
    sink(line_);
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
void OutputReader::split(std::string_view text, const LineSink& sink) {
    size_t i = 0;
    while (i < text.size()) {
        size_t stop = i;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
        if (stop > i) {
            append(text.substr(i, stop - i));
            after_cr_ = false;
        }
        if (stop == text.size()) break;
        if (text[stop] == '\r') {
            end_line(sink);
            after_cr_ = true;
        } else if (after_cr_) {
            after_cr_ = false;  // the LF of a CR LF
        } else {
            end_line(sink);
        }
        i = stop + 1;
    }
}

}  // namespace orvane
