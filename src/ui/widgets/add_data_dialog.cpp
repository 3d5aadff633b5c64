#include "ui/widgets/add_data_dialog.h"

#include "layout/text_sizes.h"
#include "layout/work_area.h"
#include "model/build_config.h"
#include "model/build_files.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {

AddDataDialog::AddDataDialog(wxWindow* parent, const wxString& source, const wxString& kind)
    : wxDialog(parent, wxID_ANY, _("Add Data Item")) {
    SetName(_("Add data item dialog"));
    auto* panel = new wxPanel(this);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    const int border = FromDIP(12);
    const int line_gap = FromDIP(5);

    auto* source_label = new wxStaticText(panel, wxID_ANY, _("Source:"));
    source_text = make_text(panel, _("Data source path"), wxString(), wxTE_READONLY, source);
    auto* destination_label =
        new wxStaticText(panel, wxID_ANY, _("Destination inside application:"));
    // The help text stays English in every language.
    destination_text = make_text(panel, _("Data destination path"),
                                 "Use a relative directory, or a dot for the application root.", 0,
                                 default_destination(source, kind));
    auto* type_label = new wxStaticText(panel, wxID_ANY, "Type: " + kind);
    set_accessible(type_label, "Data item type " + kind);

    for (wxWindow* row : std::initializer_list<wxWindow*>{source_label, source_text,
                                                          destination_label, destination_text,
                                                          type_label})
        rows->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    // The separated OK/Cancel row, made inside the panel (a sizer may only
    // place its window's own children); the dialog still ends on their ids.
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxStaticLine(panel), 0, wxEXPAND | wxBOTTOM, line_gap);
    auto* standard = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(panel, wxID_OK);
    standard->AddButton(ok);
    standard->AddButton(new wxButton(panel, wxID_CANCEL));
    standard->Realize();
    // Enter in the destination field accepts, as in a dialog whose buttons
    // the toolkit makes; Escape is Cancel's.
    ok->SetDefault();
    buttons->Add(standard, 0, wxEXPAND);
    rows->Add(buttons, 0, wxEXPAND | wxALL, border);
    panel->SetSizer(rows);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    // Wide enough for a long source path; the dialog is fitted to it, which
    // is also its least size.
    keep_text_box_size(source_text, 90, 1);
    SetSizerAndFit(outer);
    fit_within_work_area(this);
    destination_text->SetFocus();
}

wxString AddDataDialog::destination() const {
    const wxString value = text::trim(destination_text->GetValue());
    return value.empty() ? wxString(".") : value;
}

wxString AddDataDialog::default_destination(const wxString& source, const wxString& kind) {
    return kind == DataItemKind::directory ? windows_basename(source) : wxString(".");
}

}  // namespace orvane::ui
