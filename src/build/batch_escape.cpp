#include "build/batch_escape.h"

#include "build/form_values.h"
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

bool ends_batch_line(wxUniChar c) {
    return c == '\r' || c == '\n' || c == wxUniChar(0) || c == wxUniChar(0x1A);
}

namespace {

bool holds_line_end(const wxString& value) {
    for (wxUniChar c : value) {
        if (ends_batch_line(c)) return true;
    }
    return false;
}

bool holds_line_break(const wxString& value) {
    return value.find('\r') != wxString::npos || value.find('\n') != wxString::npos;
}

wxString numbered(const wxString& name_template, size_t index) {
    return format_placeholder(name_template, "number", wxString::Format("%zu", index + 1));
}

}  // namespace

std::vector<BatchLineValue> batch_line_values(const BuildConfig& config, const wxString& python,
                                              const std::vector<DataItem>& data_items,
                                              const wxString& working_folder) {
    // The interpreter comes from the virtual environment when one is found there.
    const bool from_venv =
        !config.virtual_environment.empty() && python.StartsWith(config.virtual_environment);
    std::vector<BatchLineValue> values = {
        {from_venv ? _("Virtual environment") : _("Python executable"), python},
        {_("Working directory"), working_folder},
        {_("Source script"), config.source_script},
        {_("Output directory"), config.output_directory},
        {_("Output file name"), config.output_name},
        {_("Application icon"), config.icon_path},
    };
    // Line breaks in the extra options separate options, as the command
    // generation reads them; only what is left reaches the line.
    wxString options = config.extra_options;
    options.Replace("\r", " ");
    options.Replace("\n", " ");
    values.push_back({_("Extra command-line options"), options});
    const auto add_list = [&](const std::vector<wxString>& list, const wxString& name_template) {
        for (size_t i = 0; i < list.size(); ++i) values.push_back({numbered(name_template, i), list[i]});
    };
    add_list(split_module_names(config.hidden_imports), _("Included module {number}"));
    add_list(split_module_names(config.excluded_modules), _("Excluded module {number}"));
    add_list(config.packages, _("Package {number}"));
    for (size_t i = 0; i < data_items.size(); ++i) {
        values.push_back({numbered(_("Data item {number} source"), i), data_items[i].source});
        values.push_back({numbered(_("Data item {number} destination"), i), data_items[i].destination});
    }
    add_list(config.search_paths, _("Search path {number}"));
    add_list(config.package_data_patterns, _("Package data pattern {number}"));
    add_list(config.data_file_patterns, _("Data file pattern {number}"));
    add_list(config.nuitka_plugins, _("Nuitka plugin {number}"));
    return values;
}

std::optional<wxString> batch_line_problem(const std::vector<BatchLineValue>& values) {
    for (const BatchLineValue& each : values) {
        if (!holds_line_end(each.value)) continue;
        const wxString message =
            holds_line_break(each.value)
                ? _("{field} cannot be written to a batch file: it holds a line break.")
                : _("{field} cannot be written to a batch file: it holds a control character "
                    "that ends a batch-file line.");
        return format_placeholder(message, "field", each.field);
    }
    return std::nullopt;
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
    const wxString line_end_message =
        _("Environment line {number} cannot be written to a batch file: it holds a control "
          "character that ends a batch-file line.");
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
            if (holds_line_end(name))
                name_problem = Problem{i + 1, line_end_message};
            else if (name.find('"') != wxString::npos || name.find('%') != wxString::npos)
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
    std::optional<Problem> first = name_problem;
    for (const auto& [name, entry] : kept) {
        if (first && first->line <= entry.last_line) continue;
        if (holds_line_end(entry.value))
            first = Problem{entry.last_line, line_end_message};
        else if (entry.value.find('"') != wxString::npos)
            first = Problem{entry.last_line, _("Environment line {number} cannot be written to a "
                                               "batch file: a value must not contain a double "
                                               "quote.")};
    }
    if (!first) return std::nullopt;
    return format_placeholder(first->message, "number", wxString::Format("%zu", first->line));
}

}  // namespace orvane
