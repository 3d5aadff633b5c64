// What a build run needs before its worker starts: the temporary Cython
// setup script and the children's environment.
#pragma once

#include "model/build_config.h"
#include "model/file_system.h"  // build_working_folder
#include "base/failure.h"
#include "runner/build_worker.h"

#include <wx/string.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace orvane {

// The temporary setup script could not be written; message() is the
// system's description of the failure.
class TempSetupError : public Error {
public:
    using Error::Error;
};

// "tmp" + eight characters of [a-z0-9_] + "_cython_setup.py".
wxString random_setup_script_name();

// Writes `text` as UTF-8 without BOM, each line feed as CR LF, into a new
// file in `folder` whose name comes from `make_name`; a name that is taken is
// never overwritten, another is tried. Returns the file's absolute path.
// Throws TempSetupError; a file it created is then removed again.
wxString write_temp_setup_script(const wxString& folder, const wxString& text,
                                 const std::function<wxString()>& make_name = random_setup_script_name);

// The environment of every step: `inherited`, then each of `user` set in it
// (replacing a variable of the same name; compared without regard to case
// when `names_ignore_case`). When `nuitka` and `search_paths` is not empty,
// PYTHONPATH becomes the search paths joined with `separator`, followed by
// the separator and the PYTHONPATH so far when that is not empty.
EnvironmentBlock make_build_environment(EnvironmentBlock inherited, const OrderedTextMap& user,
                                        bool nuitka, const std::vector<wxString>& search_paths,
                                        wxChar separator, bool names_ignore_case);

}  // namespace orvane
