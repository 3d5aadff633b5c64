// What code below the window may show the user: every modal box, chooser,
// question and progress dialog, and the naming of a control for assistive
// technology. They are declared here, below every layer that shows
// something, so that the background services reach the window's dialogs
// without including the window layer; the window layer implements them (the
// toolkit's dialogs, its accessibility helper) and the application wires
// them. Tests install a scripted service that answers from a script and
// records what was asked.
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class wxDialog;
class wxWindow;

namespace orvane {

// A progress dialog, shown from its creation; destroying this object
// destroys the dialog (if the toolkit has not already, with its parent).
class ProgressView {
public:
    virtual ~ProgressView() = default;
    // Sets the gauge and the message (the message is kept when empty).
    virtual void update(int value, const wxString& message) = 0;
    // Gives the keyboard focus to the dialog.
    virtual void focus() = 0;
    // Runs `handler` once, on the GUI thread, when the user asks to cancel
    // (its Cancel button or its close box; a dialog made with wxPD_CAN_ABORT).
    virtual void on_cancel(std::function<void()> handler) = 0;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // A message box; returns wxOK, wxYES, wxNO or wxCANCEL as wxMessageBox does.
    virtual int message_box(wxWindow* parent, const wxString& text, const wxString& caption,
                            long style) = 0;

    // A file chooser (`style` holds wxFD_OPEN or wxFD_SAVE and its flags).
    // Returns the chosen paths (one unless wxFD_MULTIPLE), or nothing when cancelled.
    virtual std::optional<std::vector<wxString>> choose_files(
        wxWindow* parent, const wxString& title, const wxString& default_dir,
        const wxString& default_file, const wxString& wildcard, long style) = 0;

    // A folder chooser; nothing when cancelled.
    virtual std::optional<wxString> choose_folder(wxWindow* parent, const wxString& title,
                                                  const wxString& default_path, long style) = 0;

    // A text entry box; nothing when cancelled.
    virtual std::optional<wxString> text_entry(wxWindow* parent, const wxString& message,
                                               const wxString& caption,
                                               const wxString& default_value, long style) = 0;

    // A progress dialog (`style`: wxPD_* flags) with the window name `name`.
    // Its messages are plain text: an "&" shows as itself.
    virtual std::unique_ptr<ProgressView> progress(wxWindow* parent, const wxString& title,
                                                   const wxString& message, int maximum,
                                                   long style, const wxString& name) = 0;

    // Shows a dialog of the program's own (made by the caller for one use)
    // modally; returns its ShowModal result (wxID_OK, wxID_CANCEL...).
    virtual int show_modal(wxDialog& dialog) = 0;

    // Convenience for the single-file case.
    std::optional<wxString> choose_file(wxWindow* parent, const wxString& title,
                                        const wxString& default_dir, const wxString& default_file,
                                        const wxString& wildcard, long style) {
        auto files = choose_files(parent, title, default_dir, default_file, wildcard, style);
        if (!files || files->empty()) return std::nullopt;
        return files->front();
    }
};

// Gives `control` the accessible name `name` where a screen reader looks:
// on some toolkits the window name alone never reaches it.
using NameControl = std::function<void(wxWindow* control, const wxString& name)>;

}  // namespace orvane
