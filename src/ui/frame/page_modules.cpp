// The Modules page: modules the builder must take in (with an import check)
// and modules it must leave out.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::_modules_page(wxPanel* page) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);
    auto make_static = [page](const wxString& label, const wxString& name) {
        auto* text = new wxStaticText(page, wxID_ANY, label);
        set_accessible(text, name);
        return text;
    };
    // Enter adds the typed names to the group's list.
    auto make_entry = [page](const wxString& name, const wxString& help) {
        return make_text(page, name, help, wxTE_PROCESS_ENTER);
    };

    auto* guidance = make_static(_("Included modules force imports the builder misses. Excluded "
                                   "modules prevent unwanted imports from being bundled."),
                                 _("Modules explanation"));
    main->Add(guidance, 0, wxEXPAND | wxALL, gap);

    // Included modules.
    auto* include_box = new wxStaticBoxSizer(wxVERTICAL, page, _("Included Modules"));
    auto* include_help =
        make_static(_("Use this only when an import is dynamic or the builder fails to detect it."),
                    _("Included modules explanation"));
    include_module_text = make_entry(_("Module to force include"),
                                     _("Enter a Python import name such as package.submodule."));
    add_include_module_button = make_button(page, _("Add Included Module"), _("Add included module"));
    check_modules_button = make_button(page, _("Check Included Modules"), _("Check included modules"));
    include_module_list = make_report_list(page, {{_("Module"), 70}, {_("Status"), 40}});
    set_accessible(include_module_list->window(), _("Included modules list"),
                   _("Press Delete to remove the selected included module."));
    remove_include_module_button =
        make_button(page, _("Remove Selected Included Module"), _("Remove selected included module"));

    include_module_editor = std::make_unique<ListEditor>(
        list_host(), *include_module_list, include_module_text,
        [this](const wxString& name) { return module_installed(name); },
        RemoveTexts{_("Select an included module to remove."),
                    _("Included module removed: {module}."), "module", {}});

    include_box->Add(include_help, 0, wxEXPAND | wxALL, gap);
    auto* include_entry = new wxBoxSizer(wxHORIZONTAL);
    include_entry->Add(include_module_text, 1, wxRIGHT, gap);
    include_entry->Add(add_include_module_button, 0, wxRIGHT, gap);
    include_entry->Add(check_modules_button, 0);
    include_box->Add(include_entry, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    include_box->Add(include_module_list->window(), 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    include_box->Add(remove_include_module_button, 0, wxALL, gap);
    main->Add(include_box, 1, wxEXPAND | wxALL, gap);

    // Excluded modules: never probed, so no check button and no status column.
    auto* exclude_box = new wxStaticBoxSizer(wxVERTICAL, page, _("Excluded Modules"));
    auto* exclude_help = make_static(
        _("Exclude optional or unwanted modules to reduce size or avoid incompatible imports."),
        _("Excluded modules explanation"));
    exclude_module_text = make_entry(_("Module to exclude"),
                                     _("Enter a Python import name such as tkinter or tests."));
    add_exclude_module_button = make_button(page, _("Add Excluded Module"), _("Add excluded module"));
    exclude_module_list = make_report_list(page, {{_("Module"), 110}});
    set_accessible(exclude_module_list->window(), _("Excluded modules list"),
                   _("Press Delete to remove the selected excluded module."));
    remove_exclude_module_button =
        make_button(page, _("Remove Selected Excluded Module"), _("Remove selected excluded module"));

    exclude_module_editor = std::make_unique<ListEditor>(
        list_host(), *exclude_module_list, exclude_module_text, ListEditor::Probe(),
        RemoveTexts{_("Select an excluded module to remove."),
                    _("Excluded module removed: {module}."), "module", {}});

    exclude_box->Add(exclude_help, 0, wxEXPAND | wxALL, gap);
    auto* exclude_entry = new wxBoxSizer(wxHORIZONTAL);
    exclude_entry->Add(exclude_module_text, 1, wxRIGHT, gap);
    exclude_entry->Add(add_exclude_module_button, 0);
    exclude_box->Add(exclude_entry, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    exclude_box->Add(exclude_module_list->window(), 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    exclude_box->Add(remove_exclude_module_button, 0, wxALL, gap);
    main->Add(exclude_box, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    page->SetSizer(main);
}

}  // namespace orvane::ui
