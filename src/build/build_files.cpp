#include "build/build_files.h"

#include "build/batch_escape.h"
#include "build/command_text.h"
#include "build/file_system.h"
#include "build/windows_path.h"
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

// The quoted line of one variable: set "NAME=value".
wxString set_line(const wxString& name, const wxString& value) {
    return "set \"" + name + "=" + value + "\"";
}

}  // namespace

wxString batch_file_text(const BatchFileInput& input) {
    std::vector<wxString> lines;
    lines.emplace_back("@echo off");
    // cmd reads each line in the console's code page, which chcp switches
    // to UTF-8 from the next line on (a signature would break line 1).
    lines.emplace_back("chcp 65001 >nul");
    lines.emplace_back("setlocal");
    lines.push_back(caret_escape("title " + bat_escape(input.title)));
    lines.push_back(caret_escape("pushd " + quote_args({bat_escape(input.working_folder)})));
    // Nothing may run in whatever folder the file was started from. pushd
    // sets 0 on success and 1 on failure ("||" is not used: some cmd
    // versions take it after a pushd that worked).
    lines.emplace_back("if %ERRORLEVEL% neq 0 goto :error");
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

std::string batch_file_bytes(const wxString& text) { return to_utf8(text); }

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
    const wxString suffix = windows_suffix(path);
    return path.Left(path.length() - suffix.length()) + ".bat";
}

wxString setup_script_path(const wxString& batch_path) {
    wxString stem = batch_path;
    if (text::ends_with_no_case(stem, ".bat")) stem.RemoveLast(4);
    return stem + "_cython_setup.py";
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
