// The plain-value side of the form readers: how the window's texts and boxes
// become lists, maps and paths. The frame reads its controls and hands the
// texts here, so every rule (trimming, splitting, the environment syntax) is
// decided in one place and tested without a window.
#pragma once

#include "model/build_config.h"
#include "base/failure.h"

#include <wx/string.h>

#include <stdexcept>
#include <vector>

namespace orvane {

// A malformed line of the build-environment box; message() is the
// translated message with the line number filled in.
class EnvironmentError : public Error {
public:
    using Error::Error;
};

// Reads KEY=VALUE lines. Blank lines and lines starting with "#" (once
// trimmed) are skipped but counted; the key is trimmed, the value is kept
// as typed up to the end of the trimmed line. A later key replaces the value
// and keeps the place of its first occurrence. Throws EnvironmentError for
// the first malformed line. `lines`, when given, gets the number of the
// line that set each variable's value, in the order of the result.
OrderedTextMap parse_environment(const wxString& text, std::vector<size_t>* lines = nullptr);

// Module names separated by runs of white space, "," or ";"; empty pieces
// dropped, order and duplicates kept.
std::vector<wxString> split_module_names(const wxString& value);

// The text a one-line field of the form holds for `text`: each line break
// (CR LF, CR or LF) becomes one blank. A one-line field never holds a line
// break, however text reaches it; the configuration reader refuses one
// there, so what a save writes, a load takes back.
wxString on_one_line(const wxString& text);

// The lines of `text`, each trimmed, empty ones dropped.
std::vector<wxString> trimmed_lines(const wxString& text);

// The ticked Nuitka plug-ins, in their fixed order.
std::vector<wxString> nuitka_plugins(bool qt, bool tk, bool multiprocessing, bool anti_bloat);

// The interpreter a build runs: the virtual environment's interpreter when
// the (trimmed) folder holds one, else the trimmed Python field, else the
// default interpreter; made absolute from the program's current folder
// (absolute_path). Consults the file system on every call.
wxString python_path(const wxString& venv_text, const wxString& python_text);

// Whether a source path names a PyInstaller spec file (".spec", any case).
bool is_spec_file(const wxString& source);

}  // namespace orvane
