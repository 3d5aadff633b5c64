// The setting readers: the form's controls as plain values. Each reads the
// controls afresh and hands the texts to model/form_values, where the rules
// live; read_form gathers them into one snapshot.
#include "ui/frame/form_readers.h"

#include "model/form_values.h"
#include "ui/frame/builder_frame.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace orvane::ui {
namespace {

wxString value_of(const wxTextCtrl* field) { return field ? field->GetValue() : wxString(); }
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

FormSnapshot read_form(BuilderFrame& frame) {
    FormSnapshot form;
    form.builder = frame.selected_builder();
    form.interpreter = frame.python_path();
    form.python = value_of(frame.python_text);
    form.venv = value_of(frame.venv_text);
    form.source = value_of(frame.source_text);
    form.output_dir = value_of(frame.output_dir_text);
    form.working_dir = value_of(frame.working_dir_text);
    form.output_name = value_of(frame.output_name_text);
    form.icon = value_of(frame.icon_text);
    form.extra_options = value_of(frame.extra_text);
    form.environment = value_of(frame.environment_text);
    form.onefile = frame.onefile_radio && frame.onefile_radio->GetValue();
    form.no_console = ticked(frame.no_console);
    form.clean_build = ticked(frame.clean_build);
    // Read also while disabled (PyInstaller chosen): the tick is kept for Nuitka.
    form.assume_yes = ticked(frame.assume_yes);
    form.show_progress = ticked(frame.show_progress);
    form.cython_enabled = ticked(frame.cython_enabled);
    form.packages = frame.packages();
    form.included_modules = frame.included_modules();
    form.excluded_modules = frame.excluded_modules();
    form.cython_sources = frame.cython_sources();
    form.search_paths = frame.search_paths();
    form.package_data_patterns = frame.package_data_patterns();
    form.data_file_patterns = frame.data_file_patterns();
    form.nuitka_plugins = frame.nuitka_plugins();
    form.data_items = frame.data_items.items();
    return form;
}

BuildConfig read_config(BuilderFrame& frame, FormReading reading) {
    return form_config(read_form(frame), reading);
}

}  // namespace orvane::ui
