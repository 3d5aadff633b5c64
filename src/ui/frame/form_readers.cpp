// The setting readers: the form's controls as plain values. Each reads the
// controls afresh and hands the texts to model/form_values, where the rules live.
#include "ui/frame/form_readers.h"

#include "model/form_values.h"
#include "text/unicode.h"
#include "ui/frame/builder_frame.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace orvane::ui {
namespace {

wxString value_of(const wxTextCtrl* field) { return field ? field->GetValue() : wxString(); }
wxString trimmed(const wxTextCtrl* field) { return text::trim(value_of(field)); }
bool ticked(const wxCheckBox* box) { return box && box->GetValue(); }

// The names of a list, through its editor (nothing while the page is unbuilt).
std::vector<wxString> names(const std::unique_ptr<ListEditor>& editor) {
    return editor ? editor->values() : std::vector<wxString>{};
}

}  // namespace

wxString BuilderFrame::selected_builder() {
    return nuitka_radio && nuitka_radio->GetValue() ? BuilderKind::Nuitka
                                                    : BuilderKind::PyInstaller;
}

wxString BuilderFrame::python_path() {
    return orvane::python_path(value_of(venv_text), value_of(python_text));
}

std::vector<wxString> BuilderFrame::packages() { return names(package_editor); }
std::vector<wxString> BuilderFrame::cython_sources() { return names(cython_editor); }
std::vector<wxString> BuilderFrame::included_modules() { return names(include_module_editor); }
std::vector<wxString> BuilderFrame::excluded_modules() { return names(exclude_module_editor); }

std::vector<wxString> BuilderFrame::split_module_names(const wxString& value) {
    return orvane::split_module_names(value);
}

OrderedTextMap BuilderFrame::environment_variables() {
    return parse_environment(value_of(environment_text));
}

std::vector<wxString> BuilderFrame::search_paths() {
    return trimmed_lines(value_of(search_paths_text));
}
std::vector<wxString> BuilderFrame::package_data_patterns() {
    return trimmed_lines(value_of(package_data_text));
}
std::vector<wxString> BuilderFrame::data_file_patterns() {
    return trimmed_lines(value_of(data_file_patterns_text));
}

std::vector<wxString> BuilderFrame::nuitka_plugins() {
    return orvane::nuitka_plugins(ticked(plugin_qt), ticked(plugin_tk),
                                  ticked(plugin_multiprocessing), ticked(plugin_anti_bloat));
}

BuildConfig BuilderFrame::config() { return read_config(*this, FormReading::whole); }

BuildConfig read_config(BuilderFrame& frame, FormReading reading) {
    const bool whole = reading == FormReading::whole;
    BuildConfig config;
    config.builder = frame.selected_builder();
    // The field itself: a virtual environment is recorded on its own.
    config.python_executable = trimmed(frame.python_text);
    config.virtual_environment = trimmed(frame.venv_text);
    config.source_script = trimmed(frame.source_text);
    config.output_directory = trimmed(frame.output_dir_text);
    config.output_name = trimmed(frame.output_name_text);
    config.icon_path = trimmed(frame.icon_text);
    config.hidden_imports = text::join(frame.included_modules(), L"\n");
    config.excluded_modules = text::join(frame.excluded_modules(), L"\n");
    config.bundle_mode = frame.onefile_radio && frame.onefile_radio->GetValue()
                             ? BundleMode::onefile
                             : BundleMode::onedir;
    config.no_console = ticked(frame.no_console);
    config.clean_build = ticked(frame.clean_build);
    // Read also while disabled (PyInstaller chosen): the tick is kept for Nuitka.
    config.assume_yes = ticked(frame.assume_yes);
    config.show_progress = ticked(frame.show_progress);
    config.packages = frame.packages();
    config.data_items.clear();
    if (whole) {
        for (const DataItem& item : frame.data_items) config.data_items.push_back(item.to_map());
    }
    config.cython_enabled = ticked(frame.cython_enabled);
    config.cython_sources = frame.cython_sources();
    config.extra_options = trimmed(frame.extra_text);
    const wxString source = trimmed(frame.source_text);
    config.spec_file = is_spec_file(source) ? source : wxString();
    config.working_directory = trimmed(frame.working_dir_text);
    config.environment_variables = whole ? frame.environment_variables() : OrderedTextMap{};
    config.search_paths = frame.search_paths();
    config.package_data_patterns = frame.package_data_patterns();
    config.data_file_patterns = frame.data_file_patterns();
    config.nuitka_plugins = frame.nuitka_plugins();
    return config;
}

}  // namespace orvane::ui
