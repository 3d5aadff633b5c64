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
    if (!line_.empty()) sink(line_);
    line_.clear();
    after_cr_ = false;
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
    line_ += '\n';
    sink(line_);
    line_.clear();
}

// `text` is valid UTF-8, so a CR or LF byte in it is always a line end and
// never part of a longer character.
void OutputReader::split(std::string_view text, const LineSink& sink) {
    size_t i = 0;
    while (i < text.size()) {
        size_t stop = i;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r') ++stop;
        if (stop > i) {
            line_.append(text.data() + i, stop - i);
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
