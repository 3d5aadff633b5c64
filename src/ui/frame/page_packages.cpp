// The Packages page: whole packages to collect, extra search paths, Nuitka's
// package-data and data-file patterns, and the Nuitka plug-ins.
#include "ui/frame/builder_frame.h"

#include "layout/text_sizes.h"
#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/widgets/controls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvane::ui {

void BuilderFrame::_packages_page(wxPanel* page) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = page->FromDIP(8);
    // Five lines of each list show at once, at any scale.
    auto make_multiline = [page](const wxString& name) {
        wxTextCtrl* box = make_text(page, name, wxString(), wxTE_MULTILINE);
        keep_text_box_size(box, 0, 5);
        return box;
    };

    auto* guidance = new wxStaticText(
        page, wxID_ANY,
        _("Add a package when you want the builder to collect the complete package and its "
          "related resources."));
    set_accessible(guidance, _("Packages explanation"));
    auto* package_label = new wxStaticText(page, wxID_ANY, _("Package name:"));
    set_accessible(package_label, _("Package name"));
    package_text = make_text(page, _("Package name to collect"),
                             _("Examples include requests, numpy, or wx. A package usually "
                               "contains multiple modules."),
                             wxTE_PROCESS_ENTER);
    add_package_button = make_button(page, _("Add Package"), _("Add package"));
    check_packages_button = make_button(page, _("Check All Packages"), _("Check all collected packages"));
    package_list = make_report_list(
        page, {{_("Package"), 60}, {_("Status in selected environment"), 60}});
    set_accessible(package_list->window(), _("Collected packages list"),
                   _("Press Delete to remove the selected package."));
    remove_package_button =
        make_button(page, _("Remove Selected Package"), _("Remove selected package"));
    package_editor = std::make_unique<ListEditor>(
        list_host(), *package_list, package_text,
        [this](const wxString& name) { return module_installed(name); },
        RemoveTexts{_("Select a package to remove."), _("Package removed: {package}."), "package",
                    {}});

    auto* paths_box =
        new wxStaticBoxSizer(wxVERTICAL, page, _("Search Paths and Package Data"));
    auto* search_paths_label = new wxStaticText(
        page, wxID_ANY,
        _("Search paths, one per line (PyInstaller --paths; added to PYTHONPATH for Nuitka):"));
    search_paths_text = make_multiline(_("Additional module search paths"));
    auto* package_data_label = new wxStaticText(
        page, wxID_ANY,
        _("Nuitka package-data patterns, one per line (package or package=pattern):"));
    package_data_text = make_multiline(_("Nuitka package data patterns"));
    auto* data_file_label = new wxStaticText(
        page, wxID_ANY, _("Nuitka data-file patterns, one per line (source-pattern=destination):"));
    data_file_patterns_text = make_multiline(_("Nuitka data file patterns"));

    auto* plugin_box = new wxStaticBoxSizer(wxVERTICAL, page, _("Nuitka Plugins"));
    // The plug-in boxes get their name at construction; the name equals the
    // label.
    auto make_plugin = [page](const wxString& label) {
        auto* box = new wxCheckBox(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, label);
        sync_accessible(box);
        return box;
    };
    plugin_qt = make_plugin(_("Qt plugin"));
    plugin_tk = make_plugin(_("Tkinter plugin (tk-inter)"));
    plugin_multiprocessing = make_plugin(_("Multiprocessing plugin"));
    plugin_anti_bloat = make_plugin(_("Anti-bloat plugin"));

    main->Add(guidance, 0, wxEXPAND | wxALL, gap);
    auto* entry = new wxBoxSizer(wxHORIZONTAL);
    entry->Add(package_label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    entry->Add(package_text, 1, wxRIGHT, gap);
    entry->Add(add_package_button, 0, wxRIGHT, gap);
    entry->Add(check_packages_button, 0);
    main->Add(entry, 0, wxEXPAND | wxALL, gap);
    main->Add(package_list->window(), 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    main->Add(remove_package_button, 0, wxALL, gap);

    paths_box->Add(search_paths_label, 0, wxALL, gap);
    paths_box->Add(search_paths_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    paths_box->Add(package_data_label, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    paths_box->Add(package_data_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    paths_box->Add(data_file_label, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    paths_box->Add(data_file_patterns_text, 0, wxEXPAND | wxALL, gap);
    main->Add(paths_box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    for (wxCheckBox* box : {plugin_qt, plugin_tk, plugin_multiprocessing, plugin_anti_bloat})
        plugin_box->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(plugin_box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    page->SetSizer(main);
}

}  // namespace orvane::ui
