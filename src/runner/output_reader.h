// Turns a child's output bytes, arriving in chunks of any size, into lines.
//
// CR LF, a lone CR and a lone LF each end a line, which is given with a
// single "\n"; a line ended by CR is given at once, and an LF that follows
// it (even in the next chunk) ends nothing more. A last line without an end
// is given by finish(), without a line end.
//
// A line that is valid UTF-8 is given as it is. A line that is not (judged
// whole, whatever chunks it came in) goes to the reader's line decoder:
// by default each invalid sequence becomes one U+FFFD (the longest valid
// prefix of a broken sequence counts as one, as Python's 'replace' does);
// the build worker passes the platform's rule (on Windows, the ANSI code
// page). A character that a text control cannot hold (NUL) becomes U+FFFD
// as well, so that every line reaches the window whole.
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

    // Appends the text of one line that is not valid UTF-8 (without its
    // end) to `out` as valid UTF-8.
    using LineDecoder = void (*)(std::string_view bytes, std::string& out);

    explicit OutputReader(size_t line_limit = kLineLimit,
                          LineDecoder decoder = &text::append_utf8_replace)
        : limit_(line_limit), decoder_(decoder) {}

    // Decodes `bytes` and appends every line completed by them to `text`,
    // each ended by "\n"; gives how many lines that was. The bulk form, for
    // a reader that keeps lines together anyway: no call per line.
    size_t feed(std::string_view bytes, std::string& text);
    // End of output: appends what is left as a last line without an end,
    // when there is anything (an unfinished sequence at its end makes it a
    // line that is not UTF-8); gives how many lines ended by "\n" were
    // appended.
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
    void append_raw(std::string_view part);
    void give_raw_line(std::string& out);

    // The unfinished line: valid UTF-8, or while raw_ the bytes as they came
    // (a bad or unfinished sequence among them), decoded once the line ends.
    std::string line_;
    std::string decoded_;    // the text of a line that is not UTF-8
    std::string lines_;      // lines for a sink
    bool after_cr_ = false;  // the last character was a CR that ended a line
    bool raw_ = false;
    size_t limit_;
    LineDecoder decoder_;
    bool cut_ = false;       // the current line went past the limit
};

}  // namespace orvane
