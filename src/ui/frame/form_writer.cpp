// The form writers: records put into the form's controls, control by control
// in the order the form readers read them back (form_readers.cpp), so that
// a written form reads back as the record it was written from.
#include "ui/frame/form_writer.h"

#include "model/build_config.h"
#include "model/form_values.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/frame/builder_frame.h"
#include "ui/widgets/list_editor.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace orvane::ui {
namespace {

bool contains(const std::vector<wxString>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A pattern field with `added` after its present lines, which are rewritten
// as the reader sees them (trimmed, blank ones dropped). Untouched when
// nothing is added.
void add_lines(wxTextCtrl* field, const std::vector<wxString>& added) {
    if (added.empty()) return;
    std::vector<wxString> lines = trimmed_lines(field->GetValue());
    lines.insert(lines.end(), added.begin(), added.end());
    field->SetValue(text::join(lines, "\n"));
}

// Sets the two builder radios from a builder text: each is on only for its
// own exact text. A toolkit that cannot clear a radio button (GTK ignores
// SetValue(false)) would keep Nuitka showing for an unknown text, which the
// form reads as PyInstaller; show PyInstaller there instead.
void set_builder(wxRadioButton* nuitka, wxRadioButton* pyinstaller, const wxString& builder) {
    nuitka->SetValue(builder == BuilderKind::Nuitka);
    pyinstaller->SetValue(builder == BuilderKind::PyInstaller);
    if (builder != BuilderKind::Nuitka && nuitka->GetValue()) pyinstaller->SetValue(true);
}

}  // namespace

void BuilderFrame::apply_config(const BuildConfig& cfg) {
    // Everything that can fail is done before the first control is written,
    // so a record that does not fit leaves the form as it was.
    std::vector<DataItem> new_items;
    new_items.reserve(cfg.data_items.size());
    for (const auto& element : cfg.data_items) new_items.push_back(DataItem::from_map(element));
    std::vector<wxString> environment_lines;
    for (const auto& [key, value] : cfg.environment_variables)
        environment_lines.push_back(key + "=" + value);

    set_builder(nuitka_radio, pyinstaller_radio, cfg.builder);
    python_text->SetValue(cfg.python_executable);
    venv_text->SetValue(cfg.virtual_environment);
    source_text->SetValue(!cfg.spec_file.empty() ? cfg.spec_file : cfg.source_script);
    output_dir_text->SetValue(cfg.output_directory);
    working_dir_text->SetValue(cfg.working_directory);
    output_name_text->SetValue(cfg.output_name);
    icon_text->SetValue(cfg.icon_path);
    include_module_editor->replace_all(split_module_names(cfg.hidden_imports), _("Not checked"));
    exclude_module_editor->replace_all(split_module_names(cfg.excluded_modules));
    onefile_radio->SetValue(cfg.bundle_mode == BundleMode::onefile);
    onedir_radio->SetValue(cfg.bundle_mode != BundleMode::onefile);
    no_console->SetValue(cfg.no_console);
    clean_build->SetValue(cfg.clean_build);
    assume_yes->SetValue(cfg.assume_yes);
    show_progress->SetValue(cfg.show_progress);
    extra_text->SetValue(cfg.extra_options);
    environment_text->SetValue(text::join(environment_lines, "\n"));
    search_paths_text->SetValue(text::join(cfg.search_paths, "\n"));
    package_data_text->SetValue(text::join(cfg.package_data_patterns, "\n"));
    data_file_patterns_text->SetValue(text::join(cfg.data_file_patterns, "\n"));
    plugin_qt->SetValue(contains(cfg.nuitka_plugins, "qt-plugins"));
    plugin_tk->SetValue(contains(cfg.nuitka_plugins, "tk-inter"));
    plugin_multiprocessing->SetValue(contains(cfg.nuitka_plugins, "multiprocessing"));
    plugin_anti_bloat->SetValue(contains(cfg.nuitka_plugins, "anti-bloat"));
    cython_enabled->SetValue(cfg.cython_enabled);
    package_editor->replace_all(cfg.packages, _("Not checked"));
    data_items.replace_all(std::move(new_items));
    cython_editor->replace_all(cfg.cython_sources);
    update_preview();
}

void write_pasted_command(BuilderFrame& frame, const PastedCommand& command) {
    frame.nuitka_radio->SetValue(command.builder == BuilderKind::Nuitka);
    frame.pyinstaller_radio->SetValue(command.builder == BuilderKind::PyInstaller);
    if (command.python) frame.python_text->SetValue(*command.python);

    // The three lists hold what the command names and nothing else.
    frame.include_module_editor->replace_all(command.included_modules, _("Not checked"));
    frame.exclude_module_editor->replace_all(command.excluded_modules);
    frame.package_editor->replace_all(command.packages, _("Not checked"));

    if (command.bundle_mode) {
        const bool onefile = *command.bundle_mode == BundleMode::onefile;
        frame.onefile_radio->SetValue(onefile);
        frame.onedir_radio->SetValue(!onefile);
    }
    // Only ever ticked: a command that does not name an option says nothing about it.
    if (command.no_console) frame.no_console->SetValue(true);
    if (command.clean_build) frame.clean_build->SetValue(true);
    if (command.assume_yes) frame.assume_yes->SetValue(true);
    if (command.show_progress) frame.show_progress->SetValue(true);
    if (command.output_directory) frame.output_dir_text->SetValue(*command.output_directory);
    if (command.output_name) frame.output_name_text->SetValue(*command.output_name);
    if (command.icon_path) frame.icon_text->SetValue(*command.icon_path);
    add_lines(frame.search_paths_text, command.search_paths);
    add_lines(frame.package_data_text, command.package_data_patterns);
    add_lines(frame.data_file_patterns_text, command.data_file_patterns);
    if (contains(command.plugins, "qt-plugins")) frame.plugin_qt->SetValue(true);
    if (contains(command.plugins, "tk-inter")) frame.plugin_tk->SetValue(true);
    if (contains(command.plugins, "multiprocessing")) frame.plugin_multiprocessing->SetValue(true);
    if (contains(command.plugins, "anti-bloat")) frame.plugin_anti_bloat->SetValue(true);

    if (const std::optional<wxString> source = command.source()) {
        frame.source_text->SetValue(*source);
        if (text::ends_with_no_case(*source, ".spec")) {
            frame.pyinstaller_radio->SetValue(true);
            frame.nuitka_radio->SetValue(false);
        }
    }
    // Written in every import: its text event also brings the assume-yes
    // box in line with the builder radios set above.
    frame.extra_text->SetValue(command.extra_options());
}

}  // namespace orvane::ui
