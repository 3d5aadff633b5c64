// Windows command lines made from argument lists. Pure text: the platform
// layer starts child processes with these lines, and the build model shows
// and writes the same lines, so both take them from here.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <vector>

namespace orvane::text {

// The longest command line Windows starts a program with, in UTF-16 code
// units: CreateProcessW takes 32,767 with the terminating NUL.
inline constexpr size_t WINDOWS_COMMAND_LINE_LIMIT = 32766;

// One Windows command line from an argument list, by the Microsoft C runtime
// quoting rules: arguments joined by one blank; an argument is quoted only
// when it is empty or holds a blank or a tab; a double quote is escaped with a
// backslash and the backslashes before it doubled; a run of backslashes
// before a closing quote is doubled.
wxString windows_command_line(const std::vector<wxString>& args);
// The same line appended to `line` (which gets room for it first).
void append_windows_command_line(wxString& line, const std::vector<wxString>& args);
// One argument quoted by those rules, appended to `line` without a blank.
void append_windows_argument(wxString& line, const wxString& arg);

}  // namespace orvane::text
