// What it takes for a text to reach a command through a batch file as
// written: cmd expands "%" before anything else, reads & | < > ^ outside
// its quote state as operators, and cannot hold some names and values in a
// "set" line at all.
#pragma once

#include "build/build_config.h"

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
// hide the exit codes the file tests); a kept value holding a double quote;
// a name or kept value holding a character that ends a line (ends_batch_line).
// Nothing when every line is fine; malformed lines are the parser's business.
std::optional<wxString> batch_environment_problem(const wxString& environment_text);

// Whether cmd would end or cut a batch-file line at `c`: CR and LF, and
// also NUL (the rest of the line is lost) and Ctrl+Z, U+001A (read as a
// line feed). No escaping can carry them through a line.
bool ends_batch_line(wxUniChar c);

// A text on its way into a line of a batch file, with the name the user
// knows its field or list entry by ("Source script", "Package 2").
struct BatchLineValue {
    wxString field;
    wxString value;
};

// The texts of a build that reach the lines of its batch file, for any
// builder: the interpreter, the working folder and every field and list
// entry that becomes a command argument, named. `config` is the form's
// record; the data items are the window's. Left out: what cannot end a
// line on its way (line breaks between module names or extra options
// separate them; the Cython sources go into the setup script as Python
// literals), and the environment (batch_environment_problem).
std::vector<BatchLineValue> batch_line_values(const BuildConfig& config, const wxString& python,
                                              const std::vector<DataItem>& data_items,
                                              const wxString& working_folder);

// The first of `values` holding a character that ends a batch-file line:
// its translated message, naming the field. Nothing when all can be written.
std::optional<wxString> batch_line_problem(const std::vector<BatchLineValue>& values);

}  // namespace orvane
