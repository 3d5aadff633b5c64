// The Data Files page's buttons and key handler. Records and rows are kept
// together by data_items; these handlers only choose, ask and announce.
#include "ui/builder_frame.h"

#include "build/build_files.h"
#include "text/i18n.h"
#include "ui/add_data_dialog.h"
#include "ui/chooser_start.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace orvane::ui {

void BuilderFrame::on_add_file(wxCommandEvent&) {
    const auto paths = dialogs().choose_files(this, "Choose data file", wxString(), wxString(),
                                              wxFileSelectorDefaultWildcardStr,
                                              wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (!paths) return;
    // One destination dialog per file, in the chooser's order.
    for (const wxString& path : *paths) add_data(path, DataItemKind::file);
}

void BuilderFrame::on_add_directory(wxCommandEvent&) {
    const auto path = dialogs().choose_folder(this, "Choose data directory",
                                              folder_chooser_start(wxString()),
                                              wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (path) add_data(*path, DataItemKind::directory);
}

void BuilderFrame::add_data(const wxString& source, const wxString& kind) {
    wxString destination;
    {
        // Made for this one question and gone before anything is announced.
        AddDataDialog dialog(this, source, kind);
        if (dialogs().show_modal(dialog) != wxID_OK) return;
        destination = dialog.destination();
    }
    data_items.add(DataItem{source, destination, kind});
    update_preview();
    set_status(format_placeholder(format_placeholder(_("Data {kind} added: {name}."), "kind", kind),
                                  "name", windows_basename(source)));
}

void BuilderFrame::on_remove_data(wxCommandEvent&) {
    const std::optional<DataItem> removed = data_items.remove(data_items.selected());
    if (!removed) {
        error(_("Select a data item to remove."));
        return;
    }
    update_preview();
    set_status(format_placeholder(_("Data item removed: {name}."), "name",
                                  windows_basename(removed->source)));
}

void BuilderFrame::on_data_key(wxKeyEvent& event) {
    if (ListEditor::is_remove_key(event.GetKeyCode())) {
        wxCommandEvent command;
        on_remove_data(command);
        return;
    }
    event.Skip();
}

}  // namespace orvane::ui
