#include "text/command_line.h"

namespace orvane::text {

void append_windows_argument(wxString& line, const wxString& arg) {
    // Works on the wide text itself, with wide literals, in one pass to
    // classify: this runs over thousands of arguments for every preview of
    // a large form.
    const wchar_t* const begin = arg.wc_str();
    const wchar_t* const end = begin + arg.length();
    bool quoted = begin == end;
    bool escapes = false;
    for (const wchar_t* p = begin; p != end; ++p) {
        const wchar_t c = *p;
        if (c == L' ' || c == L'\t')
            quoted = true;
        else if (c == L'\\' || c == L'"')
            escapes = true;
    }
    if (quoted) line += L'"';
    if (!escapes) {
        line.append(begin, static_cast<size_t>(end - begin));
    } else {
        size_t backslashes = 0;
        for (const wchar_t* p = begin; p != end; ++p) {
            const wchar_t c = *p;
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

void append_windows_command_line(wxString& line, const std::vector<wxString>& args) {
    size_t room = line.length();
    for (const wxString& arg : args) room += arg.length() + 3;
    line.reserve(room);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) line += L' ';
        append_windows_argument(line, args[i]);
    }
}

wxString windows_command_line(const std::vector<wxString>& args) {
    wxString line;
    append_windows_command_line(line, args);
    return line;
}

}  // namespace orvane::text
