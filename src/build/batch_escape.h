// What it takes for a text to reach a command through a batch file as
// written: cmd expands "%" before anything else, reads & | < > ^ outside
// its quote state as operators, and cannot hold some names and values in a
// "set" line at all.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

// Doubles every "%", so cmd expands nothing in `value`.
wxString bat_escape(const wxString& value);
// bat_escape for every argument of a command.
void bat_escape_all(std::vector<wxString>& args);

// Puts a caret before each of & | < > ^ that cmd would read outside its
// quote state (cmd toggles the state at every double quote, backslashes
// included), so those characters reach the command as written.
wxString caret_escape(const wxString& line);

// The first line of the environment box that cannot be written safely into
// a "set" line of a batch file: its translated message, naming the line as
// the environment parser numbers them. Refused: a name holding a double
// quote or a percent sign; the name ERRORLEVEL in any letter case (it would
// hide the exit codes the file tests); a kept value holding a double quote.
// Nothing when every line is fine; malformed lines are the parser's business.
std::optional<wxString> batch_environment_problem(const wxString& environment_text);

}  // namespace orvane
