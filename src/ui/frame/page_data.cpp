// The Data Files page: the extra files and folders that go into the packaged
// application, one list row per data item.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orvane::ui {

void BuilderFrame::_data_page(wxPanel* page) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);

    auto* guidance = new wxStaticText(
        page, wxID_ANY,
        _("Add non-Python files or directories that your application needs at runtime."));
    set_accessible(guidance, _("Data files explanation"));
    // Rows are written through data_items only, so that row i always shows
    // record i.
    data_list = make_report_list(
        page, {{_("Type"), 14}, {_("Source"), 80}, {_("Destination"), 32}});
    data_items.attach(data_list.get());
    set_accessible(data_list->window(), _("Included data files and directories list"),
                   _("Press Delete to remove the selected data item."));
    add_file_button = make_button(page, _("Add File..."), _("Add data file"));
    add_directory_button = make_button(page, _("Add Directory..."), _("Add data directory"));
    remove_data_button = make_button(page, _("Remove Selected Data"), _("Remove selected data item"));

    main->Add(guidance, 0, wxEXPAND | wxALL, gap);
    main->Add(data_list->window(), 1, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {add_file_button, add_directory_button, remove_data_button})
        buttons->Add(button, 0, wxRIGHT, gap);
    main->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);

    page->SetSizer(main);
}

}  // namespace orvane::ui
