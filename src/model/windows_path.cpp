#include "model/windows_path.h"

#include <string>
#include <string_view>

namespace orvane {
namespace {

// The rules read the wide text directly, with wide literals: the normal
// form runs for every data item of a large form, and a narrow literal would
// be converted on every comparison.
using View = std::wstring_view;

View view(const wxString& path) { return View(path.wc_str(), path.length()); }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }
bool is_backslash(wchar_t c) { return c == L'\\'; }

// Where the separator that ends the part starting at `from` is (or the end).
size_t part_end(View path, size_t from, bool (*separates)(wchar_t)) {
    while (from < path.size() && !separates(path[from])) ++from;
    return from;
}

bool is_verbatim(View path) {
    return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' &&
           path[3] == L'\\';
}

// "UNC\" in any letter case at `at`.
bool unc_at(View path, size_t at) {
    if (path.size() < at + 4) return false;
    const auto is = [&](size_t i, wchar_t upper) {
        return path[at + i] == upper || path[at + i] == upper + (L'a' - L'A');
    };
    return is(0, L'U') && is(1, L'N') && is(2, L'C') && path[at + 3] == L'\\';
}

// The drive's length.
size_t drive_length(View path) {
    if (is_verbatim(path)) {
        // "\\?\UNC\server\share" or "\\?\<volume>" ("\\?\C:").
        const size_t start = 4;
        if (unc_at(path, start)) {
            const size_t server_end = part_end(path, start + 4, is_backslash);
            if (server_end >= path.size()) return path.size();
            return part_end(path, server_end + 1, is_backslash);
        }
        return part_end(path, start, is_backslash);
    }
    if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2])) {
        // A network path: the server, then the share (empty when the
        // separator after the server is doubled).
        const size_t server_end = part_end(path, 2, is_separator);
        if (server_end >= path.size()) return path.size();
        return part_end(path, server_end + 1, is_separator);
    }
    if (path.size() >= 2 && path[1] == L':' && !is_separator(path[0])) return 2;
    return 0;
}

// The root's length after the drive (0 or 1).
size_t root_length(View path, size_t drive) {
    if (drive >= path.size()) return 0;
    return (is_verbatim(path) ? is_backslash(path[drive]) : is_separator(path[drive])) ? 1 : 0;
}

size_t last_part_start(View path) {
    const size_t drive = drive_length(path);
    size_t start = drive + root_length(path, drive);
    const bool verbatim = is_verbatim(path);
    for (size_t i = start; i < path.size(); ++i)
        if (verbatim ? is_backslash(path[i]) : is_separator(path[i])) start = i + 1;
    return start;
}

}  // namespace

bool is_windows_verbatim_path(const wxString& path) { return is_verbatim(view(path)); }

WindowsPathSplit windows_split_root(const wxString& path) {
    const View text = view(path);
    const size_t drive = drive_length(text);
    const size_t root = root_length(text, drive);
    WindowsPathSplit split;
    split.drive = path.Left(drive);
    split.root = path.Mid(drive, root);
    split.rest = path.Mid(drive + root);
    return split;
}

wxString windows_normpath(const wxString& path) {
    const View text = view(path);
    if (is_verbatim(text)) return path;
    const size_t drive = drive_length(text);
    const size_t root = root_length(text, drive);
    std::wstring result(text.substr(0, drive));
    for (wchar_t& c : result)
        if (c == L'/') c = L'\\';
    if (root) result += L'\\';
    bool first = true;
    size_t at = drive + root;
    while (at <= text.size()) {
        const size_t end = part_end(text, at, is_separator);
        const View part = text.substr(at, end - at);
        if (!part.empty() && part != L".") {
            if (!first) result += L'\\';
            result.append(part);
            first = false;
        }
        at = end + 1;
    }
    return result.empty() ? wxString(L".") : wxString(result);
}

wxString windows_dirname(const wxString& path) {
    const View text = view(path);
    const size_t drive = drive_length(text);
    const size_t head_start = drive + root_length(text, drive);
    size_t head_end = last_part_start(text);
    const bool verbatim = is_verbatim(text);
    while (head_end > head_start &&
           (verbatim ? is_backslash(text[head_end - 1]) : is_separator(text[head_end - 1])))
        --head_end;
    return path.Left(head_end);
}

wxString windows_basename(const wxString& path) { return path.Mid(last_part_start(view(path))); }

wxString windows_stem(const wxString& path) {
    const wxString name = windows_basename(path);
    size_t first = 0;
    while (first < name.length() && name[first] == L'.') ++first;  // ".profile" has no extension
    const size_t dot = name.rfind(L'.');
    if (dot == wxString::npos || dot < first) return name;
    return name.Left(dot);
}

wxString windows_suffix(const wxString& path) {
    const wxString name = windows_basename(path);
    const size_t dot = name.rfind(L'.');
    if (dot == wxString::npos || dot == 0 || dot + 1 == name.length()) return wxString();
    return name.Mid(dot);
}

wxString windows_join(const wxString& folder, const wxString& name) {
    if (folder.empty()) return name;
    const WindowsPathSplit split = windows_split_root(folder);
    if (split.root.empty() && split.rest.empty() && !split.drive.empty() &&
        !is_windows_verbatim_path(folder) && split.drive.length() == 2)
        return folder + name;  // "C:" alone: relative to that drive's folder
    const wchar_t last = folder.Last();
    if (is_windows_verbatim_path(folder) ? is_backslash(last) : is_separator(last)) return folder + name;
    const bool posix_form = folder[0] == L'/' && folder.find(L'\\') == wxString::npos;
    return folder + (posix_form ? L"/" : L"\\") + name;
}

wxString windows_absolute_from(const wxString& path, const wxString& folder, bool windows_host) {
    if (path.empty() || folder.empty()) return path;
    const WindowsPathSplit split = windows_split_root(path);
    if (!windows_host) return split.drive.empty() && split.root.empty() ? windows_join(folder, path) : path;
    // Written as the system would write the full path (some commands, cmd's
    // pushd among them, refuse a "/" in it).
    if (split.drive.empty() && split.root.empty()) return windows_normpath(windows_join(folder, path));
    const WindowsPathSplit base = windows_split_root(folder);
    if (split.drive.empty()) return base.drive.empty() ? path : windows_normpath(base.drive + path);
    if (split.root.empty() && split.drive.length() == 2 && !is_windows_verbatim_path(path) &&
        base.drive.length() == 2 && base.drive.CmpNoCase(split.drive) == 0)
        return windows_normpath(windows_join(folder, split.rest));
    return path;
}

}  // namespace orvane
