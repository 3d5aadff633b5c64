// The Cython page: the switch for the Cython pre-build and the modules it
// compiles.
#include "ui/builder_frame.h"

#include "text/i18n.h"
#include "ui/a11y.h"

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
    cython_list = make_report_list(page, {{_("Python or PYX module"), 850}});
    set_accessible(cython_list->window(), _("Cython source modules list"),
                   _("Press Delete to remove the selected Cython source."));
    add_cython_button = new wxButton(page, wxID_ANY, _("Add Cython Source..."));
    set_accessible(add_cython_button, _("Add Cython source"));
    remove_cython_button = new wxButton(page, wxID_ANY, _("Remove Selected Cython Source"));
    set_accessible(remove_cython_button, _("Remove selected Cython source"));

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(explanation, 0, wxEXPAND | wxALL, 8);
    main->Add(cython_enabled, 0, wxALL, 8);
    main->Add(cython_list->window(), 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add_cython_button, 0, wxRIGHT, 8);
    buttons->Add(remove_cython_button, 0);
    main->Add(buttons, 0, wxALL, 8);
    page->SetSizer(main);
}

}  // namespace orvane::ui
