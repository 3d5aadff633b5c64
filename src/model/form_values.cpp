#include "model/form_values.h"

#include "model/command_text.h"
#include "model/file_system.h"
#include "model/startup_constants.h"
#include "text/i18n.h"
#include "text/unicode.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvane {

OrderedTextMap parse_environment(const wxString& text, std::vector<size_t>* lines) {
    OrderedTextMap result;
    std::vector<size_t> set_on;
    int number = 0;
    for (const wxString& raw : text::split_lines(text)) {
        ++number;  // blank and comment lines count too: the messages name these numbers
        const wxString line = text::trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        if (equals == wxString::npos) {
            throw EnvironmentError(format_placeholder(
                _("Environment line {number} must use KEY=VALUE."), "number",
                wxString::Format("%d", number)));
        }
        const wxString key = text::trim(line.substr(0, equals));
        if (key.empty()) {
            throw EnvironmentError(format_placeholder(
                _("Invalid environment-variable name on line {number}."), "number",
                wxString::Format("%d", number)));
        }
        const wxString value = line.substr(equals + 1);
        auto existing = std::find_if(result.begin(), result.end(),
                                     [&](const auto& entry) { return entry.first == key; });
        if (existing != result.end()) {
            existing->second = value;
            set_on[static_cast<size_t>(existing - result.begin())] = static_cast<size_t>(number);
        } else {
            result.emplace_back(key, value);
            set_on.push_back(static_cast<size_t>(number));
        }
    }
    if (lines) *lines = std::move(set_on);
    return result;
}

std::vector<wxString> split_module_names(const wxString& value) {
    std::vector<wxString> names;
    wxString current;
    for (const wxUniChar c : text::trim(value)) {
        if (text::is_space(c) || c == ',' || c == ';') {
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(current);
    return names;
}

wxString on_one_line(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (auto it = text.begin(); it != text.end(); ++it) {
        if (*it == '\r' || *it == '\n') {
            // CR LF is one line break, and one blank.
            if (*it == '\r' && std::next(it) != text.end() && *std::next(it) == '\n') ++it;
            out += ' ';
        } else {
            out += *it;
        }
    }
    return out;
}

std::vector<wxString> trimmed_lines(const wxString& text) {
    std::vector<wxString> lines;
    for (const wxString& line : text::split_lines(text)) {
        wxString trimmed = text::trim(line);
        if (!trimmed.empty()) lines.push_back(std::move(trimmed));
    }
    return lines;
}

std::vector<wxString> nuitka_plugins(bool qt, bool tk, bool multiprocessing, bool anti_bloat) {
    const std::pair<const char*, bool> pairs[] = {
        {"qt-plugins", qt},
        {"tk-inter", tk},
        {"multiprocessing", multiprocessing},
        {"anti-bloat", anti_bloat},
    };
    std::vector<wxString> plugins;
    for (const auto& [name, ticked] : pairs)
        if (ticked) plugins.emplace_back(name);
    return plugins;
}

wxString python_path(const wxString& venv_text, const wxString& python_text) {
    // Absolute, so that the checks, the probes and every step run the one
    // file, wherever a step runs; a bare name would be looked for along PATH.
    const wxString venv = text::trim(venv_text);
    if (!venv.empty()) {
        // The path as the host writes it: on Windows that is the Windows form,
        // and elsewhere the interpreter must stay runnable.
        if (std::optional<wxString> found = venv_python(venv)) return absolute_path(*found);
    }
    const wxString python = text::trim(python_text);
    if (!python.empty()) return absolute_path(python);
    return absolute_path(startup_constants().DEFAULT_PYTHON_EXECUTABLE);
}

bool is_spec_file(const wxString& source) { return text::ends_with_no_case(source, ".spec"); }

}  // namespace orvane
