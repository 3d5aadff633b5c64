// Texts shared by the child-process back-ends of every platform.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <vector>

namespace orvane::platform {

// One Windows command line from an argument list, by the Microsoft C runtime
// quoting rules (quotes only for empty arguments and those with blank or
// tab). The command text shown to the user (quote_args) is made by it too.
wxString windows_command_line(const std::vector<wxString>& args);

// "<command> timed out after <n> seconds", the command written as above.
wxString timeout_description(const std::vector<wxString>& args, std::chrono::milliseconds limit);

}  // namespace orvane::platform
