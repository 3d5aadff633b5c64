// One editable list of names: an optional entry field, a report list whose
// column 0 holds the names, an optional status column filled by a probe, and
// the shared rules (exact duplicates, Delete/Backspace removal, check all).
//
// The list is the only store of its names: whoever needs them reads
// values(), and whoever writes the list (the Add handlers, loading a
// configuration, importing a command) goes through this class.
#pragma once

#include "runner/probes.h"
#include "ui/widgets/report_list.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <vector>

class wxKeyEvent;
class wxTextCtrl;

namespace orvane::ui {

// What a list editor needs from its window: the announcements and the
// preview refresh. The frame implements it.
struct ListHost {
    std::function<void(const wxString&)> error;   // status, sound, speech and box
    std::function<void(const wxString&)> status;  // status bar and speech
    std::function<void()> changed;                // the lists feed the preview
};

// The texts of a list's removal: the error when no row is selected, and the
// status template whose `{placeholder}` receives the removed name.
struct RemoveTexts {
    wxString select_first;
    wxString removed;
    wxString placeholder;
    // The name announced for a removed row (default: the row's text itself).
    std::function<wxString(const wxString&)> shown_name;
};

class ListEditor {
public:
    // Asks whether the chosen interpreter can import a name.
    using Probe = std::function<ModuleCheckResult(const wxString&)>;

    // `entry` may be null (a list filled by a chooser); `probe` empty: the
    // list has no status column and every added name counts as found.
    ListEditor(ListHost host, ReportList& list, wxTextCtrl* entry, Probe probe,
               RemoveTexts remove_texts);

    ReportList& list() const { return list_; }
    wxTextCtrl* entry() const { return entry_; }
    bool has_status() const { return static_cast<bool>(probe_); }

    // Column 0 of every row, in order.
    std::vector<wxString> values() const;
    // Whether `name` equals the column-0 text of a row (whole text, letter
    // case counting). The rows are read afresh on every call.
    bool contains(const wxString& name) const;

    // Appends a row for `name`, probes it when `probe` is asked for and the
    // list has a status column (writing the status into column 1) and selects
    // the new row. The result of an unprobed row is found.
    ModuleCheckResult add(const wxString& name, bool probe = true);

    // Appends a row without probing; `status` goes into column 1 when the
    // list has one. Nothing is selected.
    void append(const wxString& name, const wxString& status = wxString());
    // Empties the list and appends one row per name, in order, each with
    // `status` in column 1 when the list has one.
    void replace_all(const std::vector<wxString>& names, const wxString& status = wxString());

    // Probes every row in order, writes its status and returns the names
    // that were not found.
    std::vector<wxString> check_all();

    // Removes the selected row and announces it; with no row selected,
    // reports the select text through the host's error. Returns the removed
    // row's text.
    std::optional<wxString> remove_selected();

    // Delete and Backspace remove the selected row and are consumed; every
    // other key goes on to the list's own handling.
    void on_key(wxKeyEvent& event);
    static bool is_remove_key(int key_code);

private:
    ListHost host_;
    ReportList& list_;
    wxTextCtrl* entry_;
    Probe probe_;
    RemoveTexts remove_texts_;
};

}  // namespace orvane::ui
