#include "platform/process_text.h"

namespace orvane::platform {

namespace {
wxString quote_one(const wxString& arg) {
    bool needs_quotes = arg.empty();
    for (auto c : arg) {
        if (c == ' ' || c == '\t') {
            needs_quotes = true;
            break;
        }
    }
    wxString out;
    if (needs_quotes) out += '"';
    size_t backslashes = 0;
    for (auto c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The backslashes in front of a quote are doubled, and the quote escaped.
            out += wxString(backslashes * 2 + 1, '\\');
            out += '"';
        } else {
            out += wxString(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    // Before the closing quote a run of backslashes must be doubled too.
    out += wxString(needs_quotes ? backslashes * 2 : backslashes, '\\');
    if (needs_quotes) out += '"';
    return out;
}
}  // namespace

wxString windows_command_line(const std::vector<wxString>& args) {
    wxString line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += ' ';
        line += quote_one(args[i]);
    }
    return line;
}

wxString timeout_description(const std::vector<wxString>& args, std::chrono::milliseconds limit) {
    const long long ms = limit.count();
    wxString seconds;
    if (ms % 1000 == 0) {
        seconds << ms / 1000;
    } else {
        // Written by hand: a locale's decimal comma has no place in this text.
        wxString fraction = wxString::Format("%03lld", ms % 1000);
        while (fraction.EndsWith("0")) fraction.RemoveLast();
        seconds << ms / 1000 << '.' << fraction;
    }
    return windows_command_line(args) + " timed out after " + seconds + " seconds";
}

}  // namespace orvane::platform
