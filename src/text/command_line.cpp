#include "text/command_line.h"

#include <string>
#include <string_view>

namespace orvane::text {

wxString windows_command_line(const std::vector<wxString>& args) {
    // Works on the wide text itself, with wide literals: this runs over
    // thousands of arguments for every preview of a large form.
    std::wstring line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring_view arg(args[i].wc_str(), args[i].length());
        if (i) line += L' ';
        const bool quoted = arg.empty() || arg.find_first_of(L" \t") != std::wstring_view::npos;
        if (quoted) line += L'"';
        if (arg.find_first_of(L"\\\"") == std::wstring_view::npos) {
            line.append(arg);
        } else {
            size_t backslashes = 0;
            for (const wchar_t c : arg) {
                if (c == L'\\') {
                    ++backslashes;
                } else if (c == L'"') {
                    // The run before a quote is doubled, then the quote is escaped.
                    line.append(backslashes * 2 + 1, L'\\');
                    line += L'"';
                    backslashes = 0;
                } else {
                    line.append(backslashes, L'\\');
                    line += c;
                    backslashes = 0;
                }
            }
            // A closing quote follows a trailing run, which must not escape it.
            line.append(quoted ? backslashes * 2 : backslashes, L'\\');
        }
        if (quoted) line += L'"';
    }
    return wxString(line);
}

}  // namespace orvane::text
