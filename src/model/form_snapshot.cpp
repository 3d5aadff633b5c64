#include "model/form_snapshot.h"

#include "model/build_files.h"
#include "model/form_values.h"
#include "model/startup_constants.h"
#include "model/windows_path.h"
#include "text/unicode.h"

namespace orvane {

BuildConfig form_config(const FormSnapshot& form, FormReading reading) {
    const bool whole = reading == FormReading::whole;
    BuildConfig config;
    config.builder = form.builder;
    // The field itself: a virtual environment is recorded on its own.
    config.python_executable = text::trim(form.python);
    config.virtual_environment = text::trim(form.venv);
    config.source_script = text::trim(form.source);
    config.output_directory = text::trim(form.output_dir);
    config.output_name = text::trim(form.output_name);
    config.icon_path = text::trim(form.icon);
    config.hidden_imports = text::join(form.included_modules, L"\n");
    config.excluded_modules = text::join(form.excluded_modules, L"\n");
    config.bundle_mode = form.onefile ? BundleMode::onefile : BundleMode::onedir;
    config.no_console = form.no_console;
    config.clean_build = form.clean_build;
    // Kept also while it does not apply (PyInstaller chosen): it comes back
    // into effect with Nuitka.
    config.assume_yes = form.assume_yes;
    config.show_progress = form.show_progress;
    config.packages = form.packages;
    config.data_items.clear();
    if (whole) {
        for (const DataItem& item : form.data_items) config.data_items.push_back(item.to_map());
    }
    config.cython_enabled = form.cython_enabled;
    config.cython_sources = form.cython_sources;
    config.extra_options = text::trim(form.extra_options);
    config.spec_file = is_spec_file(config.source_script) ? config.source_script : wxString();
    config.working_directory = text::trim(form.working_dir);
    config.environment_variables = whole ? parse_environment(form.environment) : OrderedTextMap{};
    config.search_paths = form.search_paths;
    config.package_data_patterns = form.package_data_patterns;
    config.data_file_patterns = form.data_file_patterns;
    config.nuitka_plugins = form.nuitka_plugins;
    return config;
}

FormSnapshot with_absolute_paths(const FormSnapshot& form) {
    FormSnapshot steps = form;
    // One reading of the current folder for every field.
    if (steps.path_base.folder.empty()) steps.path_base.folder = current_folder();
    const auto absolute = [&](const wxString& path) { return absolute_path(path, steps.path_base); };
    // The fields as the record trims them; list entries and data items as
    // the plan takes them.
    steps.interpreter = absolute(text::trim(form.interpreter));
    steps.source = absolute(text::trim(form.source));
    steps.output_dir = absolute(text::trim(form.output_dir));
    steps.icon = absolute(text::trim(form.icon));
    for (wxString& path : steps.cython_sources) path = absolute(path);
    for (wxString& path : steps.search_paths) path = absolute(path);
    for (DataItem& item : steps.data_items) item.source = absolute(item.source);
    return steps;
}

BuildPlan form_steps(const FormSnapshot& form, bool batch,
                     const std::optional<wxString>& setup_path, ArgumentBlocks* blocks) {
    const FormSnapshot steps = with_absolute_paths(form);
    // The environment plays no part in the steps; a malformed line is
    // reported by validation before a save or a run.
    return command_steps(form_config(steps, FormReading::commands), steps.interpreter,
                         steps.data_items, batch, setup_path, blocks);
}

wxString form_cython_setup_text(const FormSnapshot& form) {
    return cython_setup_text(with_absolute_paths(form).cython_sources);
}

SaveStart save_start(const FormSnapshot& form) {
    const wxString source = text::trim(form.source);
    wxString app_name = text::trim(form.output_name);
    if (app_name.empty()) app_name = windows_stem(source);
    return {windows_dirname(source), default_batch_name(app_name, form.builder)};
}

SavePaths save_paths(const wxString& chosen) {
    const wxString batch = force_bat_extension(chosen);
    return {batch, batch + startup_constants().CONFIG_SUFFIX, setup_script_path(batch)};
}

}  // namespace orvane
