// Turns a child's output bytes, arriving in chunks of any size, into lines.
//
// The bytes are UTF-8; each invalid sequence becomes one U+FFFD (the longest
// valid prefix of a broken sequence counts as one, as Python's 'replace'
// does), and sequences split across chunks are joined. CR LF, a lone CR and
// a lone LF each end a line, which is given with a single "\n"; a line ended
// by CR is given at once, and an LF that follows it (even in the next chunk)
// ends nothing more. A last line without an end is given by finish(),
// without a line end.
//
// A line longer than a fixed limit keeps its first bytes (whole characters)
// and the cut mark; the rest of it is dropped, so that a child writing
// without line ends cannot make the program hold its whole output.
#pragma once

#include "text/utf8.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class OutputReader {
public:
    // The longest line given whole, in bytes (without its end).
    static constexpr size_t kLineLimit = 64 * 1024;
    // Put after the kept part of a longer line, before its end.
    static constexpr std::string_view kCutMark = " [line cut]";

    explicit OutputReader(size_t line_limit = kLineLimit) : limit_(line_limit) {}

    // Decodes `bytes` and appends every line completed by them to `text`,
    // each ended by "\n"; gives how many lines that was. The bulk form, for
    // a reader that keeps lines together anyway: no call per line.
    size_t feed(std::string_view bytes, std::string& text);
    // End of output: appends what is left (an unfinished sequence counts as
    // one bad sequence) as a last line without an end, when there is
    // anything; gives how many lines ended by "\n" were appended.
    size_t finish(std::string& text);

    // The same, handing each line to a sink: valid UTF-8, its end included;
    // the view is valid during the call only.
    using LineSink = std::function<void(std::string_view line)>;
    void feed(std::string_view bytes, const LineSink& sink);
    void finish(const LineSink& sink);

    // The same, appending the lines to `lines`.
    void feed(std::string_view bytes, std::vector<wxString>& lines);
    void finish(std::vector<wxString>& lines);

private:
    void split(std::string_view text, std::string& out, size_t& lines);
    void end_line(std::string& out, size_t& lines);
    void append(std::string_view part);

    text::Utf8Decoder decoder_;
    std::string decoded_;    // the text of the piece being read, valid UTF-8
    std::string line_;       // the unfinished line, valid UTF-8
    std::string lines_;      // lines for a sink
    bool after_cr_ = false;  // the last character was a CR that ended a line
    size_t limit_;
    bool cut_ = false;       // the current line went past the limit
};

}  // namespace orvane
