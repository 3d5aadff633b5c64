#include "build/batch_escape.h"

#include "text/i18n.h"
#include "text/unicode.h"

#include <map>

namespace orvane {

wxString bat_escape(const wxString& value) {
    wxString result = value;
    result.Replace("%", "%%", true);
    return result;
}

void bat_escape_all(std::vector<wxString>& args) {
    for (wxString& argument : args) argument = bat_escape(argument);
}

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

std::optional<wxString> batch_environment_problem(const wxString& environment_text) {
    struct Kept {
        size_t last_line;
        wxString value;
    };
    struct Problem {
        size_t line;
        wxString message;
    };
    std::map<wxString, Kept> kept;
    std::optional<Problem> name_problem;
    const std::vector<wxString> lines = text::split_lines(environment_text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const wxString line = text::trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == wxString::npos) continue;
        const wxString name = text::trim(line.substr(0, eq));
        if (name.empty()) continue;
        if (!name_problem) {
            if (name.find('"') != wxString::npos || name.find('%') != wxString::npos)
                name_problem = Problem{i + 1, _("Environment line {number} cannot be written to a "
                                                "batch file: a variable name must not contain a "
                                                "double quote or a percent sign.")};
            // Set in the file, it would stand for every exit code that the
            // file's own checks read.
            else if (name.CmpNoCase("ERRORLEVEL") == 0)
                name_problem = Problem{i + 1, _("Environment line {number} cannot be written to a "
                                                "batch file: a variable must not be named "
                                                "ERRORLEVEL.")};
        }
        kept[name] = Kept{i + 1, line.substr(eq + 1)};
    }
    // Only the value that is written counts; an earlier, replaced one does not.
    std::optional<size_t> bad_value_line;
    for (const auto& [name, entry] : kept) {
        if (entry.value.find('"') != wxString::npos &&
            (!bad_value_line || entry.last_line < *bad_value_line))
            bad_value_line = entry.last_line;
    }
    std::optional<Problem> first = name_problem;
    if (bad_value_line && (!first || *bad_value_line < first->line))
        first = Problem{*bad_value_line, _("Environment line {number} cannot be written to a batch "
                                           "file: a value must not contain a double quote.")};
    if (!first) return std::nullopt;
    return format_placeholder(first->message, "number", wxString::Format("%zu", first->line));
}

}  // namespace orvane
