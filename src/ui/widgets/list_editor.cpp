#include "ui/widgets/list_editor.h"

#include "text/i18n.h"

#include <wx/event.h>
#include <wx/textctrl.h>

namespace orvane::ui {

ListEditor::ListEditor(ListHost host, ReportList& list, wxTextCtrl* entry, Probe probe,
                       RemoveTexts remove_texts)
    : host_(std::move(host)),
      list_(list),
      entry_(entry),
      probe_(std::move(probe)),
      remove_texts_(std::move(remove_texts)) {}

std::vector<wxString> ListEditor::values() const {
    std::vector<wxString> names;
    const int count = list_.row_count();
    names.reserve(count);
    for (int row = 0; row < count; ++row) names.push_back(list_.text(row, 0));
    return names;
}

bool ListEditor::contains(const wxString& name) const {
    const int count = list_.row_count();
    for (int row = 0; row < count; ++row)
        if (list_.text(row, 0) == name) return true;
    return false;
}

ModuleCheckResult ListEditor::add(const wxString& name, bool probe) {
    const int row = list_.append_row({name});
    ModuleCheckResult result{true, wxString()};
    if (probe && probe_) {
        result = probe_(name);
        list_.set_text(row, 1, result.detail);
    }
    list_.select(row);
    return result;
}

void ListEditor::append(const wxString& name, const wxString& status) {
    if (probe_)
        list_.append_row({name, status});
    else
        list_.append_row({name});
}

void ListEditor::replace_all(const std::vector<wxString>& names, const wxString& status) {
    list_.delete_all();
    for (const wxString& name : names) append(name, status);
}

std::vector<wxString> ListEditor::check_all() {
    std::vector<wxString> missing;
    if (!probe_) return missing;
    // Rows are read one at a time: a probe blocks, and the count is taken
    // again so that nothing past the end is written.
    for (int row = 0; row < list_.row_count(); ++row) {
        const wxString name = list_.text(row, 0);
        const ModuleCheckResult result = probe_(name);
        if (row < list_.row_count()) list_.set_text(row, 1, result.detail);
        if (!result.found) missing.push_back(name);
    }
    return missing;
}

std::optional<wxString> ListEditor::remove_selected() {
    const int row = list_.selected_row();
    if (row < 0) {
        host_.error(remove_texts_.select_first);
        return std::nullopt;
    }
    const wxString name = list_.text(row, 0);
    list_.delete_row(row);
    host_.changed();
    const wxString shown = remove_texts_.shown_name ? remove_texts_.shown_name(name) : name;
    host_.status(format_placeholder(remove_texts_.removed, remove_texts_.placeholder, shown));
    return name;
}

bool ListEditor::is_remove_key(int key_code) { return key_code == WXK_DELETE || key_code == WXK_BACK; }

void ListEditor::on_key(wxKeyEvent& event) {
    if (is_remove_key(event.GetKeyCode())) {
        remove_selected();
        return;
    }
    event.Skip();
}

}  // namespace orvane::ui
