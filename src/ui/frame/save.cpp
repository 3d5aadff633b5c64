// Saving the build files: the batch file that repeats the build outside the
// program, the configuration file that restores the form, and the Cython
// setup script the batch file runs. What they hold is derived from one
// snapshot of the form (runner/form_plan); this file asks and shows.
#include "model/build_files.h"
#include "model/form_snapshot.h"
#include "runner/form_plan.h"
#include "text/i18n.h"
#include "ui/frame/builder_frame.h"
#include "ui/frame/form_readers.h"
#include "ui/frame/preview_refresh.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <system_error>

namespace orvane::ui {

void BuilderFrame::on_save(wxCommandEvent&) {
    const FormSnapshot form = read_form(*this);
    // The validation's output folder is made last, once nothing can refuse
    // the save any more: a refused or cancelled save leaves nothing behind.
    if (const std::optional<wxString> message = check_form(form)) {
        error(*message);
        return;
    }
    // The folder the run would use: a relative source or working folder is
    // fixed now, as the run fixes it, not left to where the file is started.
    const wxString working_folder = form_working_folder(form);
    // Checked before the chooser opens, so nobody picks a file name only to
    // be told the file cannot be written.
    if (const std::optional<wxString> problem = save_problem(form, working_folder)) {
        error(*problem);
        return;
    }

    const SaveStart start = save_start(form);
    const std::optional<wxString> chosen =
        dialogs().choose_file(this, "Save compile batch file", start.folder, start.file_name,
                              _("Batch files (*.bat)|*.bat"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!chosen) return;
    const SavePaths paths = save_paths(*chosen);
    if (const std::optional<wxString> problem = save_name_problem(form, paths, working_folder)) {
        error(*problem);
        return;
    }
    if (const std::optional<wxString> message = make_form_output_folder(form)) {
        error(*message);
        return;
    }

    try {
        // The files refer to each other: they are replaced together or not at all.
        write_files_atomic(save_files(form, paths, working_folder,
                                      preview_refresh_ ? &preview_refresh_->blocks() : nullptr));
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
                                  windows_basename(paths.batch)));
    dialogs().message_box(this, "Saved:\n" + paths.batch + "\n\nConfiguration:\n" + paths.config,
                          _("Build Files Saved"), wxOK | wxICON_INFORMATION);
}

}  // namespace orvane::ui
