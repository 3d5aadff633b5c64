// A Nuitka or PyInstaller command pasted by the user, read into what the
// form must receive. Reading touches no control: the whole text is read and
// checked first, so a command that cannot be read changes nothing.
#pragma once

#include <wx/string.h>

#include <optional>
#include <vector>

namespace orvane {

struct PastedCommand {
    wxString builder;               // BuilderKind::Nuitka or BuilderKind::PyInstaller
    std::optional<wxString> python;  // the interpreter of the "python -m builder" form

    // Set only when the command says so; the last option given wins.
    std::optional<wxString> bundle_mode;  // BundleMode::onefile or BundleMode::onedir
    std::optional<wxString> output_directory;
    std::optional<wxString> output_name;
    std::optional<wxString> icon_path;

    // Boxes the command ticks; a command never unticks one.
    bool no_console = false;
    bool clean_build = false;
    bool assume_yes = false;
    bool show_progress = false;
    std::vector<wxString> plugins;  // the known Nuitka plug-ins named, in order

    // Rows for the emptied lists, in order, duplicates kept. A module value
    // gives one row per name it holds (split as typed names are); a package
    // value is one row, whole.
    std::vector<wxString> included_modules;
    std::vector<wxString> excluded_modules;
    std::vector<wxString> packages;

    // Lines added after the lines the pattern fields already hold.
    std::vector<wxString> search_paths;
    std::vector<wxString> package_data_patterns;
    std::vector<wxString> data_file_patterns;

    // Options the form has no control for, as written, in order.
    std::vector<wxString> extras;
    std::vector<wxString> positionals;

    // The source script: the last positional, when there is one.
    std::optional<wxString> source() const;
    // The extras as the extra-options field holds them: each quoted alone by
    // the Microsoft C runtime rules, joined with single blanks, so that the
    // build splits them back into the same arguments. The field is one line:
    // a line break inside an extra becomes a blank there. Empty without extras.
    wxString extra_options() const;

    bool operator==(const PastedCommand&) const = default;
};

// Reads `text` (one line, or several joined by carets, optionally after a
// prompt). Throws PastedCommandError (model/command_text.h) with the user's
// message when the text cannot be tokenised, holds no token, names no
// builder, ends with an option that lacks its value, or gives a one-line
// field (the interpreter, the source, the output folder and name, the icon)
// a value with a line break.
PastedCommand read_pasted_command(const wxString& text);

}  // namespace orvane
