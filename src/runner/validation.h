// The one gate a configuration passes before it is saved or built: a fixed
// sequence of checks over the form's values, the first failure's message.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

// What the checks look at, read from the form. Text fields may arrive
// untrimmed; they are trimmed here, and an empty one counts as not set.
struct ValidationInput {
    wxString python_path;                       // the interpreter a build will run
    std::optional<wxString> environment_error;  // the environment parser's message, if it failed
    wxString source;
    wxString venv;
    wxString output_name;
    wxString icon;
    std::vector<wxString> cython_sources;       // as listed, whether or not Cython is on
    wxString working_dir;
    std::vector<wxString> search_paths;
    wxString output_dir;
    wxString builder;                           // "Nuitka" or "PyInstaller"
};

// Runs the eleven checks in order and returns the first failure's message,
// or nothing. The last check creates the output folder with its parents;
// it runs only when every other check passed, so a failing validation
// leaves the file system untouched.
std::optional<wxString> validate_configuration(const ValidationInput& input);

// The same in its two parts, for an operation with refusals of its own that
// must leave the file system untouched too: the first ten checks, which
// change nothing, and the last, run once nothing else can refuse.
std::optional<wxString> check_configuration(const ValidationInput& input);
std::optional<wxString> make_output_folder(const ValidationInput& input);

}  // namespace orvane
