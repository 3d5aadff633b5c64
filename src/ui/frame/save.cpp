// Saving the build files: the batch file that repeats the build outside the
// program, the configuration file that restores the form, and the Cython
// setup script the batch file runs.
#include "base/convert.h"
#include "model/batch_escape.h"
#include "model/build_files.h"
#include "model/config_file.h"
#include "model/startup_constants.h"
#include "runner/build_setup.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/frame/builder_frame.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <system_error>

namespace orvane::ui {

void BuilderFrame::on_save(wxCommandEvent&) {
    if (const std::optional<wxString> message = validate()) {
        error(*message);
        return;
    }
    // Checked before the chooser opens, so nobody picks a file name only to
    // be told the environment cannot be written.
    if (const std::optional<wxString> problem =
            batch_environment_problem(environment_text->GetValue())) {
        error(*problem);
        return;
    }
    // The folder the run would use: a relative source or working folder is
    // fixed now, as the run fixes it, not left to where the file is started.
    const wxString working_folder =
        build_working_folder(working_dir_text->GetValue(), source_text->GetValue());
    // No text may end its line early and start a command of its own.
    if (const std::optional<wxString> problem = batch_line_problem(
            batch_line_values(config(), python_path(), data_items.items(), working_folder))) {
        error(*problem);
        return;
    }

    const wxString source = text::trim(source_text->GetValue());
    const wxString source_folder = windows_dirname(source);
    wxString app_name = text::trim(output_name_text->GetValue());
    if (app_name.empty()) app_name = windows_stem(source);
    const wxString builder = selected_builder();

    const std::optional<wxString> chosen = dialogs().choose_file(
        this, "Save compile batch file", source_folder, default_batch_name(app_name, builder),
        _("Batch files (*.bat)|*.bat"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!chosen) return;

    const wxString batch_path = force_bat_extension(*chosen);
    const wxString config_path = batch_path + startup_constants().CONFIG_SUFFIX;
    const wxString setup_path = setup_script_path(batch_path);
    const bool cython_step = cython_enabled->GetValue() && !cython_sources().empty();
    // The batch file runs the setup script by its full name.
    if (cython_step) {
        if (const std::optional<wxString> problem =
                batch_line_problem({{_("The batch file's name"), setup_path}})) {
            error(*problem);
            return;
        }
    }

    BatchFileInput batch;
    batch.title = startup_constants().APP_TITLE;
    batch.working_folder = working_folder;
    batch.environment = environment_variables();
    batch.builder = builder;
    batch.search_paths = search_paths();

    try {
        // The files refer to each other: they are replaced together or not at all.
        std::vector<FileContent> files;
        if (cython_step)
            files.push_back({setup_path, to_utf8(windows_line_ends(cython_setup_text()))});
        batch.steps = command_steps(true, setup_path);
        files.push_back({batch_path, batch_file_bytes(batch_file_text(batch))});
        files.push_back({config_path, config_file_text(config())});
        write_files_atomic(files);
    } catch (const FileWriteError& failure) {
        error(format_placeholder(_("Could not save build files: {error}"), "error",
                                 failure.message()));
        return;
    } catch (const std::system_error& failure) {
        // A name the file system cannot even represent.
        error(format_placeholder(_("Could not save build files: {error}"), "error",
                                 message_of(failure)));
        return;
    }

    sound_success();
    set_status(format_placeholder(_("Batch file saved: {name}."), "name",
                                  windows_basename(batch_path)));
    dialogs().message_box(this, "Saved:\n" + batch_path + "\n\nConfiguration:\n" + config_path,
                          _("Build Files Saved"), wxOK | wxICON_INFORMATION);
}

}  // namespace orvane::ui
