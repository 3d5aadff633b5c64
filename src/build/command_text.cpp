#include "build/command_text.h"

#include "base/convert.h"
#include "build/build_config.h"
#include "build/windows_path.h"
#include "text/command_line.h"
#include "text/unicode.h"

#include <wx/filename.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane {

// The platform layer starts child processes with the same command lines.
wxString quote_args(const std::vector<wxString>& args) { return text::windows_command_line(args); }

wxString normalize_pasted_command(const wxString& command) {
    wxString text = command;
    text.Replace("\r\n", "\n", true);
    text.Replace("\r", "\n", true);
    text = text::trim(text);

    // Caret continuations: "^", blanks or tabs, LF, blanks or tabs → one blank.
    const std::wstring in = text.ToStdWstring();
    std::wstring joined;
    joined.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        if (in[i] == L'^') {
            size_t j = i + 1;
            while (j < in.size() && (in[j] == L' ' || in[j] == L'\t')) ++j;
            if (j < in.size() && in[j] == L'\n') {
                ++j;
                while (j < in.size() && (in[j] == L' ' || in[j] == L'\t')) ++j;
                joined += L' ';
                i = j;
                continue;
            }
        }
        joined += in[i];
        ++i;
    }

    // A prompt (or anything else) before the first ">" of the first line.
    // A ">" at the very start or only on a later line removes nothing.
    const size_t stop = joined.find_first_of(L">\n");
    if (stop != std::wstring::npos && stop > 0 && joined[stop] == L'>') {
        size_t end = stop + 1;
        while (end < joined.size() && (joined[end] == L' ' || joined[end] == L'\t')) ++end;
        joined.erase(0, end);
    }
    return text::trim(wxString(joined));
}

std::vector<wxString> tokenize_command(const wxString& text) {
    const auto is_separator = [](wxUniChar c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    std::vector<wxString> tokens;
    auto it = text.begin();
    const auto end = text.end();
    while (it != end) {
        if (is_separator(*it)) {
            ++it;
            continue;
        }
        wxString token;
        const wxUniChar first = *it;
        if (first == '"' || first == '\'') {
            token += first;
            ++it;
            bool closed = false;
            while (it != end) {
                const wxUniChar c = *it;
                token += c;
                ++it;
                if (c == first) {
                    closed = true;
                    break;
                }
            }
            if (!closed) throw TokenizeError();
        } else {
            while (it != end && !is_separator(*it)) {
                token += *it;
                ++it;
            }
        }
        tokens.push_back(token);
    }
    return tokens;
}

std::vector<wxString> split_windows_command(const wxString& command) {
    const wxString text = normalize_pasted_command(command);
    if (text.empty()) return {};
    std::vector<wxString> tokens;
    try {
        tokens = tokenize_command(text);
    } catch (const TokenizeError& e) {
        throw PastedCommandError("Could not parse the pasted command: " + e.message());
    }
    for (wxString& token : tokens) {
        if (token.length() >= 2 && token[0] == '"' && token.Last() == '"')
            token = token.Mid(1, token.length() - 2);
    }
    return tokens;
}

// The argument rules of the Microsoft C runtime (for every argument but the
// program name): blanks and tabs separate outside quotes; 2n backslashes and
// a quote give n backslashes and toggle quoting, 2n+1 give n and a literal
// quote; other backslashes are literal; inside quotes, a pair of quotes gives
// one literal quote and quoting goes on.
std::optional<std::vector<wxString>> split_msvcrt_command_line(const wxString& text,
                                                                bool line_breaks_separate) {
    const auto separates = [line_breaks_separate](wchar_t c) {
        return c == L' ' || c == L'\t' || (line_breaks_separate && (c == L'\r' || c == L'\n'));
    };
    const std::wstring in = text.ToStdWstring();
    std::vector<wxString> args;
    size_t i = 0;
    const size_t n = in.size();
    while (true) {
        while (i < n && separates(in[i])) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool in_quotes = false;
        while (i < n) {
            if (!in_quotes && separates(in[i])) break;
            size_t backslashes = 0;
            while (i < n && in[i] == L'\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && in[i] == L'"') {
                arg.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    arg += L'"';
                } else if (in_quotes && i + 1 < n && in[i + 1] == L'"') {
                    arg += L'"';
                    ++i;
                } else {
                    in_quotes = !in_quotes;
                }
                ++i;
            } else {
                arg.append(backslashes, L'\\');
                if (i < n && backslashes == 0) {
                    arg += in[i];
                    ++i;
                }
            }
        }
        if (in_quotes) return std::nullopt;
        args.emplace_back(arg);
    }
    return args;
}

namespace {

// Splits `path` at `separators`, drops empty and "." parts, and joins the
// rest with `separator` after `prefix`.
wxString join_clean_parts(const wxString& prefix, const wxString& rest, const wxString& separators,
                          wxUniChar separator) {
    // Wide text and wide literals throughout: every data item of the
    // preview passes through here.
    const std::wstring_view text(rest.wc_str(), rest.length());
    const std::wstring_view seps(separators.wc_str(), separators.length());
    std::wstring result(prefix.wc_str(), prefix.length());
    bool first = true;
    size_t start = 0;
    while (start <= text.size()) {
        size_t stop = text.find_first_of(seps, start);
        if (stop == std::wstring_view::npos) stop = text.size();
        const std::wstring_view part = text.substr(start, stop - start);
        if (!part.empty() && part != L".") {
            if (!first) result += static_cast<wchar_t>(separator.GetValue());
            result.append(part);
            first = false;
        }
        start = stop + 1;
    }
    return wxString(result);
}

wxString posix_normpath(const wxString& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    const wxString result = join_clean_parts(absolute ? "/" : "", path, "/", '/');
    return result.empty() ? wxString(".") : result;
}

wxString join_posix(const wxString& folder, const std::vector<wxString>& parts) {
    wxString result = folder == "." ? wxString() : folder;
    for (const wxString& part : parts) {
        if (!result.empty() && !result.EndsWith("/")) result += '/';
        result += part;
    }
    return result;
}

bool is_regular_file(const wxString& path) {
    // A NUL would silently cut the path short at the system call.
    if (path.empty() || path.Find(wxUniChar(0)) != wxNOT_FOUND) return false;
    const std::string utf8 = to_utf8(path);
    std::error_code error;
    const std::filesystem::path native(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    return std::filesystem::is_regular_file(native, error);
}

}  // namespace

std::vector<wxString> venv_python_candidates(const wxString& venv_dir, bool windows_paths) {
    static const std::vector<std::vector<wxString>> kCandidates = {
        {"Scripts", "python.exe"}, {"Scripts", "python"}, {"bin", "python"}, {"bin", "python3"}};
    std::vector<wxString> result;
    if (windows_paths) {
        const wxString normal = windows_normpath(venv_dir);
        const wxString folder = normal == "." ? wxString() : normal;
        for (const auto& parts : kCandidates)
            result.push_back(windows_join(windows_join(folder, parts[0]), parts[1]));
        return result;
    }
    const wxString folder = posix_normpath(venv_dir);
    for (const auto& parts : kCandidates) result.push_back(join_posix(folder, parts));
    return result;
}

std::optional<wxString> venv_python(const wxString& venv_dir) {
    for (const wxString& candidate : venv_python_candidates(venv_dir, wxFileName::GetFormat() == wxPATH_DOS)) {
        if (is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace orvane
