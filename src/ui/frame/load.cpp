// Loading a configuration file into the form, or taking a PyInstaller spec
// file as the source script.
#include "model/build_files.h"
#include "model/config_file.h"
#include "model/startup_constants.h"
#include "model/windows_path.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/frame/builder_frame.h"

#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::on_load(wxCommandEvent&) {
    const wxString suffix = startup_constants().CONFIG_SUFFIX;
    const wxString filter = "Builder configuration (*" + suffix + ")|*" + suffix +
                            "|PyInstaller spec files (*.spec)|*.spec|JSON (*.json)|*.json";
    const std::optional<wxString> path =
        dialogs().choose_file(this, _("Load configuration or spec file"), wxString(), wxString(),
                              filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;

    if (has_spec_suffix(*path)) {
        // A spec file is never opened: its path becomes the source. The radios
        // go first, so the source's text event finds PyInstaller chosen.
        pyinstaller_radio->SetValue(true);
        nuitka_radio->SetValue(false);
        source_text->SetValue(*path);
        if (text::trim(output_dir_text->GetValue()).empty())
            output_dir_text->SetValue(windows_join(windows_dirname(*path), "dist"));
        update_preview();
        set_status(_("PyInstaller spec file loaded."));
        return;
    }

    try {
        // The file is read and checked whole before the form is touched.
        apply_config(read_config_file(*path));
    } catch (const Error& failure) {
        error(format_placeholder(_("Could not load configuration: {error}"), "error",
                                 failure.message()));
        return;
    }
    set_status(_("Configuration loaded."));
}

}  // namespace orvane::ui
