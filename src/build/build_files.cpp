#include "build/build_files.h"

#include "build/command_text.h"
#include "build/file_system.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <system_error>

namespace orvane {

namespace {

const char* const CRLF = "\r\n";

bool is_separator(wxUniChar c) { return c == '/' || c == '\\'; }

// The quoted line of one variable: set "NAME=value".
wxString set_line(const wxString& name, const wxString& value) {
    return "set \"" + name + "=" + value + "\"";
}

}  // namespace

wxString caret_escape(const wxString& line) {
    wxString out;
    out.reserve(line.length() + 8);
    bool quoted = false;
    for (wxUniChar c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^')) {
            out += '^';
        }
        out += c;
    }
    return out;
}

wxString batch_file_text(const BatchFileInput& input) {
    std::vector<wxString> lines;
    lines.emplace_back("@echo off");
    lines.emplace_back("setlocal");
    lines.push_back(caret_escape("title " + bat_escape(input.title)));
    lines.push_back(caret_escape("pushd " + quote_args({bat_escape(input.working_folder)})));
    for (const auto& [name, value] : input.environment)
        lines.push_back(caret_escape(set_line(name, bat_escape(value))));
    if (input.builder == BuilderKind::Nuitka && !input.search_paths.empty()) {
        // The earlier PYTHONPATH stays behind ours: its %...% is left unescaped
        // so cmd expands it when the file runs.
        lines.push_back(caret_escape("set \"PYTHONPATH=" +
                                     bat_escape(text::join(input.search_paths, ";")) +
                                     ";%PYTHONPATH%\""));
    }
    for (size_t i = 0; i < input.steps.size(); ++i) {
        lines.push_back(wxString::Format("echo Running build step %zu...", i + 1));
        lines.push_back(caret_escape(quote_args(input.steps[i])));
        // Not "if errorlevel 1": that misses negative exit codes such as a
        // crash's 0xC0000005.
        lines.emplace_back("if %ERRORLEVEL% neq 0 goto :error");
    }
    for (const char* tail : {"echo Build completed successfully.", "popd", "exit /b 0", ":error",
                             "set BUILD_EXIT_CODE=%ERRORLEVEL%",
                             "echo Build failed with exit code %BUILD_EXIT_CODE%.", "popd",
                             "exit /b %BUILD_EXIT_CODE%"})
        lines.emplace_back(tail);

    wxString text;
    for (const wxString& line : lines) text += line + CRLF;
    return text;
}

std::string batch_file_bytes(const wxString& text) { return "\xEF\xBB\xBF" + to_utf8(text); }

std::optional<wxString> batch_environment_problem(const wxString& environment_text) {
    struct Kept {
        size_t last_line;
        wxString value;
    };
    std::map<wxString, Kept> kept;
    std::optional<size_t> bad_name_line;
    const std::vector<wxString> lines = text::split_lines(environment_text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const wxString line = text::trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == wxString::npos) continue;
        const wxString name = text::trim(line.substr(0, eq));
        if (name.empty()) continue;
        if (!bad_name_line &&
            (name.find('"') != wxString::npos || name.find('%') != wxString::npos))
            bad_name_line = i + 1;
        kept[name] = Kept{i + 1, line.substr(eq + 1)};
    }
    // Only the value that is written counts; an earlier, replaced one does not.
    std::optional<size_t> bad_value_line;
    for (const auto& [name, entry] : kept) {
        if (entry.value.find('"') != wxString::npos &&
            (!bad_value_line || entry.last_line < *bad_value_line))
            bad_value_line = entry.last_line;
    }
    if (bad_name_line && (!bad_value_line || *bad_name_line <= *bad_value_line))
        return format_placeholder(_("Environment line {number} cannot be written to a batch file: "
                                    "a variable name must not contain a double quote or a percent "
                                    "sign."),
                                  "number", wxString::Format("%zu", *bad_name_line));
    if (bad_value_line)
        return format_placeholder(_("Environment line {number} cannot be written to a batch file: "
                                    "a value must not contain a double quote."),
                                  "number", wxString::Format("%zu", *bad_value_line));
    return std::nullopt;
}

namespace {

void append_hex4(std::string& out, uint32_t unit) {
    static const char* const digits = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

void append_escaped_code_point(std::string& out, uint32_t cp) {
    switch (cp) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    if (cp >= 0x20 && cp <= 0x7E) {
        out += static_cast<char>(cp);
    } else if (cp > 0xFFFF) {
        const auto [high, low] = text::surrogate_pair(cp);
        append_hex4(out, high);
        append_hex4(out, low);
    } else {
        append_hex4(out, cp);
    }
}

// A JSON string literal of UTF-8 `utf8` in ASCII. A malformed byte sequence
// (which wxString never produces) becomes U+FFFD rather than being dropped.
void append_json_string(std::string& out, const std::string& utf8) {
    out += '"';
    for (const char32_t cp : text::code_points(text::decode_utf8_replace(utf8)))
        append_escaped_code_point(out, cp);
    out += '"';
}

// An empty `newline` writes everything on one line, members separated by a
// comma and a blank.
void append_json(std::string& out, const nlohmann::ordered_json& value, int level,
                 const std::string& newline) {
    const bool one_line = newline.empty();
    const std::string inner(one_line ? 0 : static_cast<size_t>(level + 1) * 2, ' ');
    const std::string outer(one_line ? 0 : static_cast<size_t>(level) * 2, ' ');
    const std::string separator = one_line ? ", " : ",";
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{" + newline;
        size_t i = 0;
        for (auto it = value.begin(); it != value.end(); ++it, ++i) {
            out += inner;
            append_json_string(out, it.key());
            out += ": ";
            append_json(out, it.value(), level + 1, newline);
            if (i + 1 < value.size()) out += separator;
            out += newline;
        }
        out += outer + "}";
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[" + newline;
        for (size_t i = 0; i < value.size(); ++i) {
            out += inner;
            append_json(out, value[i], level + 1, newline);
            if (i + 1 < value.size()) out += separator;
            out += newline;
        }
        out += outer + "]";
    } else if (value.is_string()) {
        append_json_string(out, value.get_ref<const std::string&>());
    } else {
        out += value.dump();  // true, false, null and numbers are ASCII already
    }
}

}  // namespace

std::string ascii_json(const nlohmann::ordered_json& value, const std::string& newline) {
    std::string out;
    append_json(out, value, 0, newline);
    return out;
}

std::string ascii_json_line(const nlohmann::ordered_json& value) {
    std::string out;
    append_json(out, value, 0, std::string());
    return out;
}

wxString windows_line_ends(const wxString& text) {
    wxString out;
    out.reserve(text.length() + 8);
    for (wxUniChar c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

wxString default_batch_name(const wxString& app_name, const wxString& builder) {
    return "compile_" + app_name + "_" + text::lower(builder) + ".bat";
}

wxString force_bat_extension(const wxString& path) {
    size_t name_start = 0;
    for (size_t i = 0; i < path.length(); ++i)
        if (is_separator(path[i])) name_start = i + 1;
    const wxString name = path.substr(name_start);
    const size_t dot = name.rfind('.');
    if (dot != wxString::npos && dot != 0 && dot + 1 != name.length())
        return path.substr(0, name_start + dot) + ".bat";
    return path + ".bat";
}

wxString setup_script_path(const wxString& batch_path) {
    wxString stem = batch_path;
    if (text::ends_with_no_case(stem, ".bat")) stem.RemoveLast(4);
    return stem + "_cython_setup.py";
}

namespace {

// The drive part of a Windows path: "C:" or "\\server\share"; empty when none.
size_t drive_length(const wxString& path) {
    if (path.length() >= 2 && path[1] == ':') return 2;
    if (path.length() >= 2 && is_separator(path[0]) && is_separator(path[1]) &&
        !(path.length() >= 3 && is_separator(path[2]))) {
        size_t i = 2;
        while (i < path.length() && !is_separator(path[i])) ++i;  // server
        if (i >= path.length()) return 0;
        ++i;
        while (i < path.length() && !is_separator(path[i])) ++i;  // share
        return i;
    }
    return 0;
}

size_t last_part_start(const wxString& path) {
    size_t start = drive_length(path);
    for (size_t i = start; i < path.length(); ++i)
        if (is_separator(path[i])) start = i + 1;
    return start;
}

}  // namespace

wxString windows_dirname(const wxString& path) {
    const size_t drive = drive_length(path);
    const size_t start = last_part_start(path);
    wxString head = path.substr(drive, start - drive);
    size_t keep = head.length();
    while (keep > 0 && is_separator(head[keep - 1])) --keep;
    if (keep > 0) head = head.substr(0, keep);  // a bare root keeps its separators
    return path.substr(0, drive) + head;
}

wxString windows_basename(const wxString& path) { return path.substr(last_part_start(path)); }

wxString windows_stem(const wxString& path) {
    const wxString name = windows_basename(path);
    size_t first = 0;
    while (first < name.length() && name[first] == '.') ++first;  // ".profile" has no extension
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos || dot < first) return name;
    return name.substr(0, dot);
}

wxString join_folder(const wxString& folder, const wxString& name) {
    if (folder.empty()) return name;
    const wxUniChar last = folder[folder.length() - 1];
    if (is_separator(last) || (folder.length() == 2 && folder[1] == ':')) return folder + name;
    const bool posix_form = folder.find('\\') == wxString::npos && folder[0] == '/';
    return folder + (posix_form ? "/" : "\\") + name;
}

void write_file_atomic(const wxString& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    const fs::path target = fs_path(path);
    std::error_code ec;
    if (fs::is_directory(target, ec))
        throw FileWriteError(system_error_text(std::make_error_code(std::errc::is_a_directory), path));

    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::random_device random;
    const std::string tag = wxString::Format("%08x", random()).ToStdString();
    const fs::path temp = folder / (u8"." + target.filename().u8string() + u8".tmp" +
                                    std::u8string(tag.begin(), tag.end()));

    auto fail = [&](std::error_code code) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw FileWriteError(system_error_text(code, path));
    };
    auto last_error = [](int saved) {
        return std::error_code(saved ? saved : EIO, std::generic_category());
    };

    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail(last_error(errno));
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
        const int saved = errno;
        out.close();
        fail(last_error(saved));
    }
    errno = 0;
    out.close();
    if (out.fail()) fail(last_error(errno));

    fs::rename(temp, target, ec);
    if (ec) fail(ec);
}

}  // namespace orvane
