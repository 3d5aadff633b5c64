// The Cython page: the switch for the Cython pre-build and the modules it
// compiles.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"
#include "model/build_files.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orvane::ui {

void BuilderFrame::_cython_page(wxPanel* page) {
    auto* explanation = new wxStaticText(
        page, wxID_ANY,
        _("Compile selected Python or PYX modules with Cython before packaging."));
    set_accessible(explanation, _("Cython explanation"));
    cython_enabled = new wxCheckBox(page, wxID_ANY,
                                    _("Compile selected modules with Cython before packaging"));
    set_accessible(cython_enabled, _("Enable Cython pre-build"),
                   _("Cython compiles selected Python or PYX modules before Nuitka or "
                     "PyInstaller packages them."));
    cython_list = make_report_list(page, {{_("Python or PYX module"), 120}});
    set_accessible(cython_list->window(), _("Cython source modules list"),
                   _("Press Delete to remove the selected Cython source."));
    add_cython_button = make_button(page, _("Add Cython Source..."), _("Add Cython source"));
    remove_cython_button =
        make_button(page, _("Remove Selected Cython Source"), _("Remove selected Cython source"));
    // Filled by a file chooser, so no entry field; never probed. A removal
    // names the file, not the whole path.
    cython_editor = std::make_unique<ListEditor>(
        list_host(), *cython_list, nullptr, ListEditor::Probe(),
        RemoveTexts{_("Select a Cython module to remove."), _("Cython module removed: {name}."),
                    "name", [](const wxString& path) { return windows_basename(path); }});

    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);
    main->Add(explanation, 0, wxEXPAND | wxALL, gap);
    main->Add(cython_enabled, 0, wxALL, gap);
    main->Add(cython_list->window(), 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add_cython_button, 0, wxRIGHT, gap);
    buttons->Add(remove_cython_button, 0);
    main->Add(buttons, 0, wxALL, gap);
    page->SetSizer(main);
}

}  // namespace orvane::ui
