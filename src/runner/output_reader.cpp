#include "runner/output_reader.h"

namespace orvane {

namespace {
constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
}

void OutputReader::feed(std::string_view bytes, const LineSink& sink) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        // Plain ASCII text between line ends goes in as one run.
        if (needed_ == 0) {
            size_t end = i;
            while (end < size) {
                const auto b = static_cast<unsigned char>(bytes[end]);
                if (b >= 0x80 || b == '\n' || b == '\r') break;
                ++end;
            }
            if (end > i) {
                line_.append(bytes.data() + i, end - i);
                after_cr_ = false;
                i = end;
                continue;
            }
        }
        take(static_cast<unsigned char>(bytes[i]), sink);
        ++i;
    }
}

void OutputReader::finish(const LineSink& sink) {
    if (needed_ > 0) bad_sequence();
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

void OutputReader::bad_sequence() {
    sequence_.clear();
    needed_ = 0;
    line_ += replacement;
    after_cr_ = false;
}

void OutputReader::end_line(const LineSink& sink) {
    line_ += '\n';
    sink(line_);
    line_.clear();
}

void OutputReader::take(unsigned char b, const LineSink& sink) {
    if (needed_ > 0) {
        if (b >= low_ && b <= high_) {
            sequence_ += static_cast<char>(b);
            low_ = 0x80;
            high_ = 0xBF;
            if (--needed_ == 0) {
                line_ += sequence_;
                sequence_.clear();
                after_cr_ = false;
            }
            return;
        }
        // The sequence breaks off here: its valid prefix is one bad
        // sequence, and this byte starts afresh.
        bad_sequence();
    }

    if (b < 0x80) {
        if (b == '\n') {
            if (after_cr_) {
                after_cr_ = false;  // the LF of a CR LF
                return;
            }
            end_line(sink);
        } else if (b == '\r') {
            end_line(sink);
            after_cr_ = true;
            return;
        } else {
            line_ += static_cast<char>(b);
        }
        after_cr_ = false;
        return;
    }

    // Lead bytes and the range of their first continuation byte.
    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
    } else if (b == 0xE0) {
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
    if (needed == 0) {  // a stray continuation byte or a byte UTF-8 never uses
        bad_sequence();
        return;
    }
    sequence_.assign(1, static_cast<char>(b));
    needed_ = needed;
    low_ = low;
    high_ = high;
}

}  // namespace orvane
