// Which interpreter the program uses when the user has chosen none: a host
// rule, like the virtual environment's interpreter location.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>

namespace orvane::platform {

enum class InterpreterHost {
    // The distribution ships its interpreter beside the program.
    windows,
    // The system's own interpreter: the "python3" that PATH finds.
    posix,
};

#ifdef _WIN32
inline constexpr InterpreterHost this_interpreter_host = InterpreterHost::windows;
#else
inline constexpr InterpreterHost this_interpreter_host = InterpreterHost::posix;
#endif

// Windows: `program_folder` joined with "python38.exe" (the file need not
// exist). Elsewhere: the first "<folder>/python3" that `is_executable`
// accepts, for each absolute folder of `path_variable` in order (empty and
// relative entries skipped: the default must not depend on the working
// folder); without one, `program_folder` joined with "python3".
wxString default_python_executable(InterpreterHost host, const wxString& program_folder,
                                   const std::optional<wxString>& path_variable,
                                   const std::function<bool(const wxString&)>& is_executable);

}  // namespace orvane::platform
