// Command text: Windows command lines from argument lists and back, batch
// escaping, and the interpreter inside a virtual environment. Command text
// is always in Windows form, whatever the host.
#pragma once

#include "base/failure.h"

#include <wx/string.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace orvane {

// Joins arguments into one Windows command line by the Microsoft C runtime
// quoting rules (quotes only for empty arguments and those with blank or tab).
wxString quote_args(const std::vector<wxString>& args);

// A pasted CMD command as one line: caret continuations joined, a leading
// prompt removed, white space trimmed.
wxString normalize_pasted_command(const wxString& command);

// Raised by the tokeniser on an unclosed quote: "No closing quotation".
class TokenizeError : public Error {
public:
    TokenizeError() : Error("No closing quotation") {}
};

// The shell-like tokeniser (separators blank, tab, CR, LF; a token that
// starts with ' or " runs to the same quote; quotes inside other tokens are
// ordinary). Tokens keep their quote characters. Throws TokenizeError.
std::vector<wxString> tokenize_command(const wxString& text);

// Raised by split_windows_command and the pasted-command reader; message()
// is the full user message.
class PastedCommandError : public Error {
public:
    using Error::Error;
};

// Normalises, tokenises and strips one pair of outer double quotes per token.
// Throws PastedCommandError("Could not parse the pasted command: No closing quotation").
std::vector<wxString> split_windows_command(const wxString& command);

// Splits a command line by the Microsoft C runtime rules: the exact inverse
// of quote_args. Nothing on an unclosed quote (the caller decides). With
// `line_breaks_separate`, CR and LF outside quotes also separate arguments
// (for text typed by a person rather than made by quote_args, which leaves
// line breaks unquoted).
std::optional<std::vector<wxString>> split_msvcrt_command_line(const wxString& text,
                                                                bool line_breaks_separate = false);

// The four places of a virtual environment's interpreter, in the order they
// are tried, joined to the normalised folder by Windows rules (backslashes)
// or POSIX rules ("/"). An empty or "." folder gives relative paths.
std::vector<wxString> venv_python_candidates(const wxString& venv_dir, bool windows_paths);

// The interpreter inside a virtual-environment folder: Scripts/python.exe,
// Scripts/python, bin/python, bin/python3, the first that is a regular file
// (links followed); nothing when none is. Uses the host's path rules.
std::optional<wxString> venv_python(const wxString& venv_dir);

}  // namespace orvane
