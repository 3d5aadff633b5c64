// The files a save writes so that a build can be repeated outside the
// program: the batch file and the Cython setup script beside it (the
// configuration file has a module of its own, with its reader), and the
// ASCII JSON writer both the configuration file and the crash report use.
// Texts are made here from plain values; the frame gathers them.
#pragma once

#include "model/build_config.h"
#include "model/commands.h"
#include "model/windows_path.h"

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace orvane {

// What the batch file is made of.
struct BatchFileInput {
    wxString title;                    // the window title, shown by "title"
    wxString working_folder;           // where the build runs (pushd)
    OrderedTextMap environment;        // set for the build only, in this order
    wxString builder;                  // "Nuitka" puts the search paths into PYTHONPATH
    std::vector<wxString> search_paths;
    BuildPlan steps;                   // already passed through bat_escape
};

// The batch file's text: every line, the last included, ends with CR LF.
wxString batch_file_text(const BatchFileInput& input);

// The most UTF-8 bytes a line of a batch file may hold, its CR LF not
// counted. cmd reads at most 8,191 characters of a line and runs the rest as
// a line of its own. Read from a UTF-8 file the limit falls on the bytes (a
// line of 8,009 characters in 16,000 bytes is cut), so bytes are counted, the
// stricter measure; and one is kept back for the line's CR, since 8,191
// bytes of ASCII are already at the edge.
inline constexpr size_t BATCH_LINE_LIMIT = 8190;

// The first line of the batch file made from `input` that is longer than
// BATCH_LINE_LIMIT: its translated message, naming what the line comes from
// (a build step, the working directory, the search paths, an environment
// variable by the number of the box line that set it, `environment_lines`
// being parallel to `input.environment`) and its length. Nothing when every
// line can be read whole.
std::optional<wxString> batch_length_problem(const BatchFileInput& input,
                                             const std::vector<size_t>& environment_lines);

// The bytes of a batch file: the text in UTF-8, without a signature (cmd
// would read it as part of the first command).
std::string batch_file_bytes(const wxString& text);

// JSON as ASCII text: two-blank indentation, every member on its own line,
// empty arrays and objects as [] and {}, non-ASCII written as lower-case
// \uXXXX escapes (surrogate pairs above U+FFFF), no line break at the end.
// Line breaks are `newline`.
std::string ascii_json(const nlohmann::ordered_json& value, const std::string& newline);
// The same on one line: ": " after each key, ", " between members, no
// indentation.
std::string ascii_json_line(const nlohmann::ordered_json& value);

// `text` with every LF turned into CR LF.
wxString windows_line_ends(const wxString& text);

// "compile_<app>_<builder in lower case>.bat".
wxString default_batch_name(const wxString& app_name, const wxString& builder);

// `path` with the extension of its last part replaced by ".bat", or ".bat"
// appended when that part has none (an extension starts at a "." that is
// neither the first nor the last character of the name).
wxString force_bat_extension(const wxString& path);

// The setup script beside a batch file: its name without ".bat" followed by
// "_cython_setup.py".
wxString setup_script_path(const wxString& batch_path);

// A file that could not be written; message() holds the system's
// description of the failure with the path.
class FileWriteError : public Error {
public:
    using Error::Error;
};

// Writes `bytes` to `path` through a temporary file in the same folder that
// is then renamed over the target, so the target is either replaced whole
// or left as it was. Throws FileWriteError; the temporary file is removed.
void write_file_atomic(const wxString& path, const std::string& bytes);

struct FileContent {
    wxString path;
    std::string bytes;
};

// The file-system calls by which a group write replaces its files; tests
// put in calls that fail. An empty call is the system's own.
struct GroupWriteCalls {
    using Call = std::function<void(const std::filesystem::path& from,
                                    const std::filesystem::path& to, std::error_code& code)>;
    Call hard_link;  // a second name for the old file, to put it back by
    Call copy;       // a copy of the old file, where no second name can be made
    Call rename;     // the new content over the target
};

// Writes a group of files so that the group is replaced whole or not at all:
// every content goes to a short temporary name beside its file before any
// file is replaced; when one replacement fails, the files already replaced
// get their old content back. So an old file is replaced only once it can
// be put back (a second name, or else a copy); when neither can be made, the
// write fails before anything is replaced. A replaced file keeps its
// permission bits; a link is followed and its target replaced. Throws
// FileWriteError naming the file that failed.
void write_files_atomic(const std::vector<FileContent>& files,
                        const GroupWriteCalls& calls = GroupWriteCalls());

}  // namespace orvane
