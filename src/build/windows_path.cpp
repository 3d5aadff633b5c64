#include "build/windows_path.h"

namespace orvane {
namespace {

bool is_separator(wxUniChar c) { return c == '\\' || c == '/'; }

// Where the separator that ends the part starting at `from` is (or the end).
size_t part_end(const wxString& path, size_t from, bool (*separates)(wxUniChar)) {
    while (from < path.length() && !separates(path[from])) ++from;
    return from;
}

bool is_backslash(wxUniChar c) { return c == '\\'; }

// The drive's length.
size_t drive_length(const wxString& path) {
    if (is_windows_verbatim_path(path)) {
        // "\\?\UNC\server\share" or "\\?\<volume>" ("\\?\C:").
        const size_t start = 4;
        if (path.Mid(start, 4).Upper() == "UNC\\") {
            const size_t server_end = part_end(path, start + 4, is_backslash);
            if (server_end >= path.length()) return path.length();
            return part_end(path, server_end + 1, is_backslash);
        }
        return part_end(path, start, is_backslash);
    }
    if (path.length() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
        !is_separator(path[2])) {
        // A network path: the server, then the share (empty when the
        // separator after the server is doubled).
        const size_t server_end = part_end(path, 2, is_separator);
        if (server_end >= path.length()) return path.length();
        return part_end(path, server_end + 1, is_separator);
    }
    if (path.length() >= 2 && path[1] == ':' && !is_separator(path[0])) return 2;
    return 0;
}

size_t last_part_start(const wxString& path) {
    const WindowsPathSplit split = windows_split_root(path);
    const bool verbatim = is_windows_verbatim_path(path);
    size_t start = split.drive.length() + split.root.length();
    for (size_t i = start; i < path.length(); ++i)
        if (verbatim ? path[i] == '\\' : is_separator(path[i])) start = i + 1;
    return start;
}

}  // namespace

bool is_windows_verbatim_path(const wxString& path) { return path.StartsWith("\\\\?\\"); }

WindowsPathSplit windows_split_root(const wxString& path) {
    WindowsPathSplit split;
    const size_t drive = drive_length(path);
    split.drive = path.Left(drive);
    const bool verbatim = is_windows_verbatim_path(path);
    if (drive < path.length() && (verbatim ? path[drive] == '\\' : is_separator(path[drive]))) {
        split.root = path.Mid(drive, 1);
        split.rest = path.Mid(drive + 1);
    } else {
        split.rest = path.Mid(drive);
    }
    return split;
}

wxString windows_normpath(const wxString& path) {
    if (is_windows_verbatim_path(path)) return path;
    const WindowsPathSplit split = windows_split_root(path);
    wxString result = split.drive;
    result.Replace("/", "\\");
    if (!split.root.empty()) result += '\\';
    bool first = true;
    wxString part;
    const auto flush = [&] {
        if (!part.empty() && part != ".") {
            if (!first) result += '\\';
            result += part;
            first = false;
        }
        part.clear();
    };
    for (wxUniChar c : split.rest) {
        if (is_separator(c))
            flush();
        else
            part += c;
    }
    flush();
    return result.empty() ? wxString(".") : result;
}

wxString windows_dirname(const wxString& path) {
    const WindowsPathSplit split = windows_split_root(path);
    const size_t head_start = split.drive.length() + split.root.length();
    size_t head_end = last_part_start(path);
    const bool verbatim = is_windows_verbatim_path(path);
    while (head_end > head_start &&
           (verbatim ? path[head_end - 1] == '\\' : is_separator(path[head_end - 1])))
        --head_end;
    return path.Left(head_end);
}

wxString windows_basename(const wxString& path) { return path.Mid(last_part_start(path)); }

wxString windows_stem(const wxString& path) {
    const wxString name = windows_basename(path);
    size_t first = 0;
    while (first < name.length() && name[first] == '.') ++first;  // ".profile" has no extension
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos || dot < first) return name;
    return name.Left(dot);
}

wxString windows_suffix(const wxString& path) {
    const wxString name = windows_basename(path);
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos || dot == 0 || dot + 1 == name.length()) return wxString();
    return name.Mid(dot);
}

wxString windows_join(const wxString& folder, const wxString& name) {
    if (folder.empty()) return name;
    const WindowsPathSplit split = windows_split_root(folder);
    if (split.root.empty() && split.rest.empty() && !split.drive.empty() &&
        !is_windows_verbatim_path(folder) && split.drive.length() == 2)
        return folder + name;  // "C:" alone: relative to that drive's folder
    const wxUniChar last = folder.Last();
    if (is_windows_verbatim_path(folder) ? last == '\\' : is_separator(last)) return folder + name;
    const bool posix_form = folder[0] == '/' && folder.find('\\') == wxString::npos;
    return folder + (posix_form ? "/" : "\\") + name;
}

}  // namespace orvane
