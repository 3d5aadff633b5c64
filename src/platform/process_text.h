// Texts shared by the child-process back-ends of every platform.
#pragma once

#include <wx/string.h>

#include <chrono>
#include <vector>

namespace orvane::platform {

// "<command> timed out after <n> seconds", the command written as above.
wxString timeout_description(const std::vector<wxString>& args, std::chrono::milliseconds limit);

}  // namespace orvane::platform
