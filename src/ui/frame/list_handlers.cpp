// The package, module and Cython lists: what each Add, Remove, Check and key
// press does with its list editor, and how the result is announced. The
// shared rules (duplicates, probing, removal, keys) are the editor's.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"
#include "text/unicode.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <set>

namespace orvane::ui {

ListHost BuilderFrame::list_host() {
    return ListHost{[this](const wxString& message) { error(message); },
                    [this](const wxString& message) { set_status(message); },
                    [this] { update_preview(); }};
}

// --- Packages ---

void BuilderFrame::on_add_package(wxCommandEvent&) {
    // One name as typed: not split at commas or blanks.
    const wxString name = text::trim(package_text->GetValue());
    if (name.empty()) {
        error(_("Enter a package name first."));
        return;
    }
    if (package_editor->contains(name)) {
        error("Package " + name + " is already in the list.");
        return;
    }
    const ModuleCheckResult result = package_editor->add(name);
    package_text->Clear();
    update_preview();
    if (result.found) {
        set_status(format_placeholder(
            _("Package {package} added and found in the selected environment."), "package", name));
        return;
    }
    // Added all the same: the user may know better than the probe.
    sound_error();
    set_status(format_placeholder(_("Warning: package {package} was added but could not be found."),
                                  "package", name));
    dialogs().message_box(this,
                          "The package '" + name + "' could not be imported from:\n" +
                              python_path() + "\n\nIt has been added, but the build may fail.",
                          _("Package Not Found"), wxOK | wxICON_WARNING);
}

void BuilderFrame::on_remove_package(wxCommandEvent&) { package_editor->remove_selected(); }

void BuilderFrame::on_package_key(wxKeyEvent& event) { package_editor->on_key(event); }

void BuilderFrame::on_check_packages(wxCommandEvent&) {
    const std::vector<wxString> missing = package_editor->check_all();
    if (missing.empty()) {
        sound_success();
        set_status(_("All included packages were found."));
        return;
    }
    sound_error();
    set_status(format_placeholder(ngettext("{count} package could not be found.",
                                           "{count} packages could not be found.", missing.size()),
                                  "count", wxString::Format("%zu", missing.size())));
    dialogs().message_box(this, "Not found:\n" + text::join(missing, "\n"),
                          _("Missing Packages"), wxOK | wxICON_WARNING);
}

// --- Included and excluded modules ---

bool BuilderFrame::_add_module_to_list(const wxString& value, ListEditor& list_control,
                                       bool check_installation, const wxString& kind) {
    const wxString module = text::trim(value);
    if (module.empty()) {
        error(_("Enter a module name first."));
        return false;
    }
    if (list_control.contains(module)) {
        error(format_placeholder(
            format_placeholder(_("{kind} module is already listed: {module}."), "kind", kind),
            "module", module));
        return false;
    }
    // An unprobed name (the excluded list) counts as found.
    const ModuleCheckResult result = list_control.add(module, check_installation);
    update_preview();
    if (!result.found) {
        sound_error();
        set_status(format_placeholder(_("Warning: included module could not be found: {module}."),
                                      "module", module));
        return true;
    }
    set_status(format_placeholder(
        format_placeholder(_("{kind} module added: {module}."), "kind", kind), "module", module));
    return true;
}

namespace {

// Every name of the entry is tried; the field is emptied once one was added.
void add_modules(BuilderFrame& frame, ListEditor& editor, bool check, const wxString& kind) {
    wxTextCtrl* entry = editor.entry();
    bool added = false;
    for (const wxString& name : BuilderFrame::split_module_names(entry->GetValue()))
        if (frame._add_module_to_list(name, editor, check, kind)) added = true;
    if (added) entry->Clear();
}

}  // namespace

void BuilderFrame::on_add_include_module(wxCommandEvent&) {
    add_modules(*this, *include_module_editor, true, _("Included"));
}

void BuilderFrame::on_add_exclude_module(wxCommandEvent&) {
    add_modules(*this, *exclude_module_editor, false, _("Excluded"));
}

void BuilderFrame::on_remove_include_module(wxCommandEvent&) {
    include_module_editor->remove_selected();
}

void BuilderFrame::on_remove_exclude_module(wxCommandEvent&) {
    exclude_module_editor->remove_selected();
}

void BuilderFrame::on_include_module_key(wxKeyEvent& event) { include_module_editor->on_key(event); }

void BuilderFrame::on_exclude_module_key(wxKeyEvent& event) { exclude_module_editor->on_key(event); }

void BuilderFrame::on_check_modules(wxCommandEvent&) {
    const std::vector<wxString> missing = include_module_editor->check_all();
    if (missing.empty()) {
        sound_success();
        set_status(_("All included modules were found."));
        return;
    }
    sound_error();
    set_status(format_placeholder(ngettext("{count} included module could not be found.",
                                           "{count} included modules could not be found.",
                                           missing.size()),
                                  "count", wxString::Format("%zu", missing.size())));
    dialogs().message_box(
        this, format_placeholder(_("Not found:\n{modules}"), "modules", text::join(missing, "\n")),
        _("Missing Modules"), wxOK | wxICON_WARNING);
}

// --- Cython sources ---

void BuilderFrame::on_add_cython(wxCommandEvent&) {
    const auto paths = dialogs().choose_files(
        this, "Choose Cython source modules", wxString(), wxString(),
        _("Python and Cython files (*.py;*.pyx)|*.py;*.pyx|All files (*.*)|*.*"),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (!paths) return;
    // Paths already listed are passed over without a word; letter case counts.
    const std::vector<wxString> listed = cython_editor->values();
    std::set<wxString> known(listed.begin(), listed.end());
    unsigned long count = 0;
    for (const wxString& path : *paths) {
        if (!known.insert(path).second) continue;
        cython_editor->append(path);
        ++count;
    }
    // Ticked from code: no event, so the preview is refreshed here.
    cython_enabled->SetValue(true);
    update_preview();
    set_status(format_placeholder(
        ngettext("{count} Cython module added.", "{count} Cython modules added.", count), "count",
        wxString::Format("%lu", count)));
}

void BuilderFrame::on_remove_cython(wxCommandEvent&) { cython_editor->remove_selected(); }

void BuilderFrame::on_cython_key(wxKeyEvent& event) { cython_editor->on_key(event); }

}  // namespace orvane::ui
