// The configuration file: the whole form as JSON, so that a saved build can
// be reopened. Writer and reader live together so the two cannot drift.
#pragma once

#include "build/build_config.h"
#include "base/failure.h"

#include <wx/string.h>

#include <string>
#include <string_view>

namespace orvane {

// The configuration file's text (Windows line ends) for `config`.
std::string config_file_text(const BuildConfig& config);

// A configuration file that cannot be loaded; message() describes why.
class ConfigFileError : public Error {
public:
    using Error::Error;
};

// The record held by the bytes of a configuration file. Everything is
// checked here (the encoding, the syntax, every key, every value's kind,
// every data item, and that the form can hold every text: no NUL anywhere,
// no line break in a one-line field), so a record that comes back can be
// put into the form whole. A key that is absent keeps its default. Throws ConfigFileError.
BuildConfig read_config_text(std::string_view bytes);

// The same, read from the file at `path`; a file that cannot be read gives
// the system's description.
BuildConfig read_config_file(const wxString& path);

// Whether the load chooser's path names a PyInstaller spec file: the last
// part of the path has the suffix ".spec" in any letter case. A name whose
// only "." is its first character (".spec" itself) has no suffix.
bool has_spec_suffix(const wxString& path);

}  // namespace orvane
