#include "text/command_line.h"

namespace orvane::text {

wxString windows_command_line(const std::vector<wxString>& args) {
    wxString line;
    for (size_t i = 0; i < args.size(); ++i) {
        const wxString& arg = args[i];
        if (i) line += ' ';
        bool quoted = arg.empty();
        for (wxUniChar c : arg) {
            if (c == ' ' || c == '\t') {
                quoted = true;
                break;
            }
        }
        if (quoted) line += '"';
        size_t backslashes = 0;
        for (wxUniChar c : arg) {
            if (c == '\\') {
                ++backslashes;
            } else if (c == '"') {
                // The run before a quote is doubled, then the quote is escaped.
                line.Append('\\', backslashes * 2 + 1);
                line += '"';
                backslashes = 0;
            } else {
                line.Append('\\', backslashes);
                line += c;
                backslashes = 0;
            }
        }
        // A closing quote follows a trailing run, which must not escape it.
        line.Append('\\', quoted ? backslashes * 2 : backslashes);
        if (quoted) line += '"';
    }
    return line;
}

}  // namespace orvane::text
