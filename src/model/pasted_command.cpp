#include "model/pasted_command.h"

#include "model/build_config.h"
#include "model/command_text.h"
#include "model/form_values.h"
#include "text/i18n.h"
#include "text/unicode.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

const std::array<const char*, 4> kKnownPlugins = {"qt-plugins", "tk-inter", "multiprocessing",
                                                  "anti-bloat"};

[[noreturn]] void fail(const wxString& message) { throw PastedCommandError(message); }

bool is_any(const wxString& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Index of the builder token: a bare word, compared in lower case.
std::optional<size_t> builder_index(const std::vector<wxString>& lower) {
    for (size_t i = 0; i < lower.size(); ++i)
        if (is_any(lower[i], {"nuitka", "pyinstaller", "pyinstaller.exe"})) return i;
    return std::nullopt;
}

// A module value as rows of its list: the names it holds, split as typed
// names are, since the configuration file keeps the list as one text that a
// load splits the same way.
void add_module_names(std::vector<wxString>& rows, const wxString& value) {
    for (const wxString& name : split_module_names(value)) rows.push_back(name);
}

// A value bound for a one-line field cannot keep its line break, and a path
// or name with a blank in its place would be another one: the import is
// refused, naming the field, before the form is touched.
void refuse_line_breaks(const PastedCommand& command) {
    const std::pair<std::optional<wxString>, wxString> fields[] = {
        {command.python, _("Python executable")},
        {command.source(), _("Source script")},
        {command.output_directory, _("Output directory")},
        {command.output_name, _("Output file name")},
        {command.icon_path, _("Application icon")},
    };
    for (const auto& [value, field] : fields) {
        if (value && value->find_first_of("\r\n") != wxString::npos)
            fail(format_placeholder(_("The pasted value for {field} holds a line break, which "
                                      "its one-line field cannot hold."),
                                    "field", field));
    }
}

}  // namespace

std::optional<wxString> PastedCommand::source() const {
    if (positionals.empty()) return std::nullopt;
    return positionals.back();
}

wxString PastedCommand::extra_options() const {
    std::vector<wxString> quoted;
    quoted.reserve(extras.size());
    // The field is one line: a line break inside an extra becomes a blank,
    // and the extra, quoted alone, stays one argument.
    for (const wxString& extra : extras) quoted.push_back(quote_args({on_one_line(extra)}));
    return text::join(quoted, " ");
}

PastedCommand read_pasted_command(const wxString& text) {
    const std::vector<wxString> tokens = split_windows_command(text);
    if (tokens.empty()) fail(_("Paste a build command first."));
    std::vector<wxString> lower;
    lower.reserve(tokens.size());
    for (const wxString& token : tokens) lower.push_back(text::lower(token));
    const std::optional<size_t> b = builder_index(lower);
    if (!b) fail(_("The pasted command does not appear to contain Nuitka or PyInstaller."));

    PastedCommand command;
    command.builder = lower[*b] == "nuitka" ? BuilderKind::Nuitka : BuilderKind::PyInstaller;
    if (*b >= 2 && lower[*b - 1] == "-m") command.python = tokens[*b - 2];

    for (size_t i = *b + 1; i < tokens.size(); ++i) {
        const wxString& token = tokens[i];
        wxString name = lower[i];
        std::optional<wxString> attached;
        // Only a long option carries its value after "="; "-x=y" stays whole.
        if (token.StartsWith("--")) {
            const size_t eq = token.find('=');
            if (eq != wxString::npos) {
                name = text::lower(token.substr(0, eq));
                attached = token.substr(eq + 1);
            }
        }
        // The attached value, or else the next token, whatever it looks like.
        const auto take_value = [&]() -> wxString {
            if (attached) return *attached;
            if (i + 1 >= tokens.size()) fail("Missing value after " + token);
            return tokens[++i];
        };
        const auto attached_is = [&](std::initializer_list<const char*> values) {
            return attached && is_any(*attached, values);
        };

        if ((name == "--mode" && attached_is({"onefile"})) || name == "--onefile") {
            command.bundle_mode = BundleMode::onefile;
        } else if ((name == "--mode" && attached_is({"standalone", "onedir"})) ||
                   is_any(name, {"--standalone", "--onedir"})) {
            command.bundle_mode = BundleMode::onedir;
        } else if ((name == "--windows-console-mode" && attached_is({"disable"})) ||
                   is_any(name, {"--noconsole", "--windowed"})) {
            command.no_console = true;
        } else if (is_any(name, {"--remove-output", "--clean"})) {
            command.clean_build = true;
        } else if (name == "--assume-yes-for-downloads") {
            command.assume_yes = true;
        } else if (name == "--show-progress") {
            command.show_progress = true;
        } else if (is_any(name, {"--output-dir", "--distpath"})) {
            command.output_directory = take_value();
        } else if (is_any(name, {"--output-filename", "--name"})) {
            command.output_name = take_value();
        } else if (is_any(name, {"--icon", "--windows-icon-from-ico"})) {
            command.icon_path = take_value();
        } else if (is_any(name, {"--include-module", "--hidden-import"})) {
            add_module_names(command.included_modules, take_value());
        } else if (is_any(name, {"--nofollow-import-to", "--exclude-module"})) {
            add_module_names(command.excluded_modules, take_value());
        } else if (name == "--paths") {
            command.search_paths.push_back(take_value());
        } else if (name == "--include-package-data") {
            command.package_data_patterns.push_back(take_value());
        } else if (name == "--include-data-files") {
            command.data_file_patterns.push_back(take_value());
        } else if (name == "--enable-plugin") {
            const wxString plugin = take_value();
            if (std::find(kKnownPlugins.begin(), kKnownPlugins.end(), plugin) != kKnownPlugins.end())
                command.plugins.push_back(plugin);
            else
                command.extras.push_back("--enable-plugin=" + plugin);
        } else if (is_any(name, {"--collect-all", "--include-package"})) {
            command.packages.push_back(take_value());
        } else if (token.StartsWith("-")) {
            command.extras.push_back(token);
        } else {
            command.positionals.push_back(token);
        }
    }
    refuse_line_breaks(command);
    return command;
}

}  // namespace orvane
