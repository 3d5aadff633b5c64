// Setting changes and the six browse buttons of the General page.
#include "build/build_files.h"
#include "build/command_text.h"
#include "build/config_file.h"
#include "build/windows_path.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/builder_frame.h"
#include "ui/chooser_start.h"

#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::on_setting_changed(wxCommandEvent& event) {
    // The tick stays as it is: it comes back into effect with Nuitka.
    if (assume_yes) assume_yes->Enable(selected_builder() == BuilderKind::Nuitka);
    update_preview();
    event.Skip();
}

void BuilderFrame::on_browse_python(wxCommandEvent&) {
    const auto path = dialogs().choose_file(this, "Choose Python executable", wxString(),
                                            wxString(),
                                            _("Executable files (*.exe)|*.exe|All files (*.*)|*.*"),
                                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    // An interpreter chosen by hand replaces the virtual environment's.
    venv_text->Clear();
    python_text->SetValue(*path);
    set_status(_("Python interpreter selected."));
}

void BuilderFrame::on_browse_venv(wxCommandEvent&) {
    const auto folder = dialogs().choose_folder(this, "Choose virtual environment directory",
                                                folder_chooser_start(venv_text->GetValue()),
                                                wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (!folder) return;
    const std::optional<wxString> interpreter = venv_python(*folder);
    if (!interpreter) {
        error(_("That directory does not appear to be a Python virtual environment."));
        return;
    }
    venv_text->SetValue(*folder);
    python_text->SetValue(*interpreter);
    set_status(format_placeholder(_("Virtual environment selected. Using {python}."), "python",
                                  *interpreter));
}

void BuilderFrame::on_browse_source(wxCommandEvent&) {
    const auto path = dialogs().choose_file(
        this, "Choose source script", wxString(), wxString(),
        _("Python or PyInstaller spec files (*.py;*.pyw;*.spec)|*.py;*.pyw;*.spec|All files "
          "(*.*)|*.*"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    source_text->SetValue(*path);
    if (has_spec_suffix(*path)) {
        // Setting radio buttons raises no event, so bring the form up to date here.
        pyinstaller_radio->SetValue(true);
        nuitka_radio->SetValue(false);
        if (assume_yes) assume_yes->Enable(selected_builder() == BuilderKind::Nuitka);
        update_preview();
    }
    const wxString folder = windows_dirname(*path);
    if (text::trim(output_dir_text->GetValue()).empty())
        output_dir_text->SetValue(windows_join(folder, "dist"));
    if (text::trim(working_dir_text->GetValue()).empty()) working_dir_text->SetValue(folder);
    set_status(_("Source script selected."));
}

void BuilderFrame::on_browse_output(wxCommandEvent&) {
    // The output folder may not exist yet: the builder makes it.
    const auto folder =
        dialogs().choose_folder(this, "Choose build output directory",
                                folder_chooser_start(output_dir_text->GetValue()), wxDD_DEFAULT_STYLE);
    if (!folder) return;
    output_dir_text->SetValue(*folder);
    set_status(_("Output directory selected."));
}

void BuilderFrame::on_browse_working_dir(wxCommandEvent&) {
    const auto folder = dialogs().choose_folder(this, _("Choose build working directory"),
                                                folder_chooser_start(working_dir_text->GetValue()),
                                                wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (!folder) return;
    working_dir_text->SetValue(*folder);
    set_status(_("Working directory selected."));
}

void BuilderFrame::on_browse_icon(wxCommandEvent&) {
    const auto path = dialogs().choose_file(
        this, _("Choose application icon"), wxString(), wxString(),
        _("Icon files (*.ico;*.icns;*.png)|*.ico;*.icns;*.png|All files (*.*)|*.*"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (!path) return;
    icon_text->SetValue(*path);
    set_status(_("Application icon selected."));
}

}  // namespace orvane::ui
