#include "model/build_files.h"

#include "base/convert.h"
#include "model/batch_escape.h"
#include "model/command_text.h"
#include "model/windows_path.h"
#include "base/file_replace.h"
#include "base/new_file.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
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

// One line of a batch file and what it was made from, so that a refusal can
// name it as the user knows it.
struct BatchLine {
    enum class Source { fixed, title, working_folder, environment, search_paths, step };
    wxString text;
    Source source = Source::fixed;
    size_t index = 0;  // environment: the variable's place in the input; step: from 0
};

std::vector<BatchLine> batch_file_lines(const BatchFileInput& input) {
    using Source = BatchLine::Source;
    std::vector<BatchLine> lines;
    const auto fixed = [&](const wxString& text) { lines.push_back({text}); };
    fixed("@echo off");
    // cmd reads each line in the console's code page, which chcp switches
    // to UTF-8 from the next line on (a signature would break line 1).
    fixed("chcp 65001 >nul");
    fixed("setlocal");
    lines.push_back({caret_escape("title " + bat_escape(input.title)), Source::title});
    lines.push_back({caret_escape("pushd " + quote_args({bat_escape(input.working_folder)})),
                     Source::working_folder});
    // Nothing may run in whatever folder the file was started from. pushd
    // sets 0 on success and 1 on failure ("||" is not used: some cmd
    // versions take it after a pushd that worked).
    fixed("if %ERRORLEVEL% neq 0 goto :error");
    for (size_t i = 0; i < input.environment.size(); ++i) {
        const auto& [name, value] = input.environment[i];
        lines.push_back({caret_escape(set_line(name, bat_escape(value))), Source::environment, i});
    }
    if (input.builder == BuilderKind::Nuitka && !input.search_paths.empty()) {
        // The earlier PYTHONPATH stays behind ours: its %...% is left unescaped
        // so cmd expands it when the file runs.
        lines.push_back({caret_escape("set \"PYTHONPATH=" +
                                      bat_escape(text::join(input.search_paths, ";")) +
                                      ";%PYTHONPATH%\""),
                         Source::search_paths});
    }
    for (size_t i = 0; i < input.steps.size(); ++i) {
        fixed(wxString::Format("echo Running build step %zu...", i + 1));
        lines.push_back({caret_escape(quote_args(input.steps[i])), Source::step, i});
        // Not "if errorlevel 1": that misses negative exit codes such as a
        // crash's 0xC0000005.
        fixed("if %ERRORLEVEL% neq 0 goto :error");
    }
    for (const char* tail : {"echo Build completed successfully.", "popd", "exit /b 0", ":error",
                             "set BUILD_EXIT_CODE=%ERRORLEVEL%",
                             "echo Build failed with exit code %BUILD_EXIT_CODE%.", "popd",
                             "exit /b %BUILD_EXIT_CODE%"})
        fixed(tail);
    return lines;
}

wxString decimal(size_t value) { return wxString::Format("%zu", value); }

}  // namespace

wxString batch_file_text(const BatchFileInput& input) {
    wxString text;
    for (const BatchLine& line : batch_file_lines(input)) text += line.text + CRLF;
    return text;
}

std::optional<wxString> batch_length_problem(const BatchFileInput& input,
                                             const std::vector<size_t>& environment_lines) {
    const std::vector<BatchLine> lines = batch_file_lines(input);
    for (size_t number = 0; number < lines.size(); ++number) {
        const BatchLine& line = lines[number];
        // Measured as written: each line's bytes are the file's bytes.
        const size_t length = batch_file_bytes(line.text).size();
        if (length <= BATCH_LINE_LIMIT) continue;
        wxString field;
        switch (line.source) {
            case BatchLine::Source::title: field = _("The window title"); break;
            case BatchLine::Source::working_folder: field = _("Working directory"); break;
            case BatchLine::Source::environment:
                field = format_placeholder(
                    _("Environment line {number}"), "number",
                    decimal(line.index < environment_lines.size() ? environment_lines[line.index]
                                                                  : line.index + 1));
                break;
            case BatchLine::Source::search_paths: field = _("Search paths"); break;
            case BatchLine::Source::step:
                field = format_placeholder(_("Build step {number}"), "number", decimal(line.index + 1));
                break;
            case BatchLine::Source::fixed:
                field = format_placeholder(_("Line {number}"), "number", decimal(number + 1));
                break;
        }
        wxString message = _("{field} cannot be written to a batch file: its line would be "
                             "{length} bytes long, more than the {limit} that cmd reads as one line.");
        message = format_placeholder(message, "limit", decimal(BATCH_LINE_LIMIT));
        message = format_placeholder(message, "length", decimal(length));
        return format_placeholder(message, "field", field);
    }
    return std::nullopt;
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

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_on(const wxString& path, std::error_code code) {
    throw FileWriteError(system_error_text(code, path));
}

// The file a write to `path` must replace: links are followed, so the link
// itself stays and its target gets the new content.
fs::path final_target(const fs::path& path, const wxString& shown) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec))) return current;
        const fs::path link = fs::read_symlink(current, ec);
        if (ec) fail_on(shown, ec);
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    fail_on(shown, std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

// A short name beside the target: its length does not grow with the
// target's, so every legal name can be replaced.
fs::path temporary_beside(const fs::path& target, const char* kind) {
    static std::random_device random;
    const std::string tag = wxString::Format(".orv%08x.%s", random(), kind).ToStdString();
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(tag) : folder / tag;
}

struct Pending {
    wxString shown;     // the path as the user named it
    fs::path target;    // the file that is replaced
    fs::path temp;      // the new content, complete
    fs::path backup;    // a second name of the old file, for undoing
    bool existed = false;
};

void write_temporary(Pending& file, const std::string& bytes) {
    std::error_code ec;
    if (fs::is_directory(file.target, ec))
        fail_on(file.shown, std::make_error_code(std::errc::is_a_directory));
    file.existed = fs::exists(file.target, ec);
    // Found before anything is written or replaced, with the system's words.
    if (file.existed) {
        if (const std::error_code held = held_open_error(file.target)) fail_on(file.shown, held);
    }
    // The temporary is created only where no file of its name exists, so
    // nothing another program put there is overwritten or followed.
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 16 && !out; ++attempt) {
        const fs::path candidate = temporary_beside(file.target, "tmp");
        try {
            out = create_new_file(from_fs_path(candidate));
            file.temp = candidate;
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists) fail_on(file.shown, e.code());
        }
    }
    if (!out) fail_on(file.shown, std::make_error_code(std::errc::file_exists));
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // On disk before the rename: a crash after it must not leave an empty file
    // under the user's name.
    written = written && flush_to_disk(out);
    const int saved = errno;
    written = std::fclose(out) == 0 && written;
    if (!written) fail_on(file.shown, std::error_code(saved ? saved : EIO, std::generic_category()));
    // The replacement keeps the permission bits of the file it replaces
    // (a batch file may hold a token in an environment value).
    if (file.existed) {
        const fs::perms old = fs::status(file.target, ec).permissions();
        if (!ec) fs::permissions(file.temp, old, fs::perm_options::replace, ec);
        if (ec) fail_on(file.shown, ec);
    }
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);
}

}  // namespace

void write_files_atomic(const std::vector<FileContent>& files, const GroupWriteCalls& calls) {
    const auto call = [](const GroupWriteCalls::Call& given, auto system_call, const fs::path& from,
                         const fs::path& to, std::error_code& ec) {
        ec.clear();
        if (given) {
            given(from, to, ec);
        } else {
            system_call(from, to, ec);
        }
    };
    const auto hard_link = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
        fs::create_hard_link(from, to, ec);
    };
    const auto copy = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
        copy_to_new_file(from, to, ec);
    };
    const auto rename = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
        replace_file(from, to, ec);
    };

    std::vector<Pending> pending(files.size());
    size_t renamed = 0;
    try {
        // Every new content is complete on disk before any file is replaced.
        for (size_t i = 0; i < files.size(); ++i) {
            pending[i].shown = files[i].path;
            pending[i].target = final_target(fs_path(files[i].path), files[i].path);
            write_temporary(pending[i], files[i].bytes);
        }
        for (; renamed < pending.size(); ++renamed) {
            Pending& file = pending[renamed];
            std::error_code ec;
            // The old file keeps a second name until the whole group is in,
            // so a later failure can put it back; where the file system has
            // no second names (FAT) or no room for one, a copy does. Without
            // either it is not replaced: the group would no longer be whole.
            if (file.existed && renamed + 1 < pending.size()) {
                const fs::path backup = temporary_beside(file.target, "old");
                call(calls.hard_link, hard_link, file.target, backup, ec);
                if (ec) call(calls.copy, copy, file.target, backup, ec);
                if (ec) {
                    // A copy cut short is not left behind (a name that was
                    // taken is another's).
                    if (ec != std::errc::file_exists) remove_quietly(backup);
                    fail_on(file.shown, ec);
                }
                file.backup = backup;
            }
            call(calls.rename, rename, file.temp, file.target, ec);
            if (ec) fail_on(file.shown, ec);
            file.temp.clear();
        }
    } catch (...) {
        for (size_t i = renamed; i-- > 0;) {
            std::error_code ignored;
            if (!pending[i].backup.empty()) {
                replace_file(pending[i].backup, pending[i].target, ignored);
                pending[i].backup.clear();
            } else if (!pending[i].existed) {
                fs::remove(pending[i].target, ignored);
            }
        }
        for (const Pending& file : pending) {
            remove_quietly(file.temp);
            remove_quietly(file.backup);
        }
        throw;
    }
    for (const Pending& file : pending) remove_quietly(file.backup);
}

void write_file_atomic(const wxString& path, const std::string& bytes) {
    write_files_atomic({FileContent{path, bytes}});
}

}  // namespace orvane
