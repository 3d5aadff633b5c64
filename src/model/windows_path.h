// Windows paths as text, read by the rules of the Windows path functions on
// every host: the drive, the root, joining, the parts and the normal form.
// Command text shown or written is in Windows form, so these rules hold here
// too, whatever the host's own.
//
// A path splits into drive, root and the rest:
//   "C:\a\b"                 drive "C:", root "\", rest "a\b"
//   "C:a"                    drive "C:" (relative to drive C's current folder)
//   "\a"                     root "\" (the current drive's root)
//   "\\server\share\a"       drive "\\server\share", root "\" (a network path;
//                            "\\server" alone is all drive)
//   "\\?\C:\a", "\\?\UNC\server\share\a"
//                            verbatim paths: the drive takes the "\\?\" prefix
//                            with the volume or network share after it
// "/" and "\" both separate parts, except in a verbatim path: the system
// hands those on unchanged, so there only "\" separates and nothing is
// normalised. Exactly two separators open a network path; three or more
// are a root.
#pragma once

#include <wx/string.h>

namespace orvane {

struct WindowsPathSplit {
    wxString drive;
    wxString root;  // "\" or "/" as written, or empty
    wxString rest;
};

WindowsPathSplit windows_split_root(const wxString& path);

// True for the prefix "\\?\" (backslashes only).
bool is_windows_verbatim_path(const wxString& path);

// The normal form: separators become "\", repeated separators and "." parts
// are dropped, and so is a trailing separator (a root's stays); ".." parts
// stay, since a link in the path decides where they lead. Empty gives ".".
// A verbatim path is returned as it is.
wxString windows_normpath(const wxString& path);

// The path less its last part: "C:\app.py" gives "C:\", "C:app.py" gives
// "C:", "\\server\share\app.py" gives "\\server\share\"; separators before
// the last part are dropped unless they are the root. Written as given.
wxString windows_dirname(const wxString& path);
// The last part ("" when the path ends in a separator or is a drive).
wxString windows_basename(const wxString& path);
// The last part without its extension (leading dots do not start one).
wxString windows_stem(const wxString& path);
// The last part's extension with its ".": from the last "." that is neither
// the part's first nor its last character; "" when there is none.
wxString windows_suffix(const wxString& path);

// `folder` joined with the relative `name`: a backslash between them unless
// `folder` is empty, ends in a separator or is a drive alone ("C:" gives
// "C:name"). A folder in this host's POSIX form (beginning with "/", no
// backslash, as the file choosers here give) is joined with "/" so it stays
// usable where it was chosen; Windows reads that form too.
wxString windows_join(const wxString& folder, const wxString& name);

// `path` read from the folder `folder`, as a child that runs elsewhere must
// be given it: a path with neither drive nor root is joined to the folder
// (windows_join); an empty path or folder gives the path as it is. When
// `windows_host`, a path with a root but no drive ("\a") takes the folder's
// drive, and a path relative to a drive ("C:a") is joined to a folder on
// that drive (another drive's own folder is not the folder's to tell); what
// was joined is written in normal form (windows_normpath: ".." parts stay,
// the system resolves them where the path is opened); any other path stays
// exactly as written. Elsewhere every path with a drive or a root stays as
// written: "/a" is this host's full path, and a Windows one is what a batch
// file is written for, not a name in the folder.
wxString windows_absolute_from(const wxString& path, const wxString& folder, bool windows_host);

}  // namespace orvane
