#include "ui/dialogs.h"

#include "base/threads.h"

#include "ui/chooser_start.h"
#include "ui/file_chooser.h"
#include "ui/message_box.h"

#include <wx/control.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/weakref.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

namespace orvane::ui {
namespace {

// wxGTK's progress dialog is the generic one: with wxPD_AUTO_HIDE it hides
// itself at its maximum; without it, it would wait there for a Close click.
class WxProgress final : public ProgressView {
public:
    WxProgress(wxWindow* parent, const wxString& title, const wxString& message, int maximum,
               long style, const wxString& name)
        : dialog_(new wxProgressDialog(title, plain(message), maximum, parent, style)) {
        dialog_->SetName(name);
    }
    ~WxProgress() override {
        cancel_watch_.Stop();
        // Gone already when its parent was destroyed first.
        if (wxProgressDialog* dialog = dialog_.get()) dialog->Destroy();
    }
    void update(int value, const wxString& message) override {
        if (wxProgressDialog* dialog = dialog_.get()) dialog->Update(value, plain(message));
    }
    void focus() override {
        if (wxProgressDialog* dialog = dialog_.get()) dialog->SetFocus();
    }
    void on_cancel(std::function<void()> handler) override {
        // The dialog only records a cancel (it tells on the next Update, and a
        // stalled transfer brings none): it is looked at a few times a second.
        cancel_watch_.handler = std::move(handler);
        cancel_watch_.dialog = dialog_;
        cancel_watch_.Start(150);
    }

private:
    // The generic dialog shows its message in a static text, where "&"
    // would mark a mnemonic; Windows' own task dialog shows it as it is.
    static wxString plain(const wxString& message) {
#ifdef __WXMSW__
        return message;
#else
        return wxControl::EscapeMnemonics(message);
#endif
    }

    struct CancelWatch final : wxTimer {
        std::function<void()> handler;
        wxWeakRef<wxProgressDialog> dialog;
        void Notify() override {
            wxProgressDialog* shown = dialog.get();
            if (!shown) {
                Stop();
                return;
            }
            if (!shown->WasCancelled() || !handler) return;
            Stop();
            // Run from the queue: the handler may destroy this very watch.
            platform::post_to_main_thread(std::move(handler));
            handler = nullptr;
        }
    };

    wxWeakRef<wxProgressDialog> dialog_;
    CancelWatch cancel_watch_;
};

class WxDialogs final : public DialogService {
public:
    int message_box(wxWindow* parent, const wxString& text, const wxString& caption,
                    long style) override {
        return show_message_box(parent, text, caption, style);
    }

    std::optional<std::vector<wxString>> choose_files(wxWindow* parent, const wxString& title,
                                                      const wxString& default_dir,
                                                      const wxString& default_file,
                                                      const wxString& wildcard,
                                                      long style) override {
        wxFileDialog dialog(parent, title, default_dir, default_file, chooser_wildcard(wildcard),
                            style);
        if (style & wxFD_SAVE) select_whole_name_on_focus(dialog);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        std::vector<wxString> result;
        if (style & wxFD_MULTIPLE) {
            wxArrayString paths;
            dialog.GetPaths(paths);
            result.assign(paths.begin(), paths.end());
        } else {
            result.push_back(dialog.GetPath());
        }
        return result;
    }

    std::optional<wxString> choose_folder(wxWindow* parent, const wxString& title,
                                          const wxString& default_path, long style) override {
        wxDirDialog dialog(parent, title, default_path, style);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.GetPath();
    }

    std::optional<wxString> text_entry(wxWindow* parent, const wxString& message,
                                       const wxString& caption, const wxString& default_value,
                                       long style) override {
        wxTextEntryDialog dialog(parent, message, caption, default_value, style);
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.GetValue();
    }

    std::unique_ptr<ProgressView> progress(wxWindow* parent, const wxString& title,
                                           const wxString& message, int maximum, long style,
                                           const wxString& name) override {
        return std::make_unique<WxProgress>(parent, title, message, maximum, style, name);
    }

    int show_modal(wxDialog& dialog) override { return dialog.ShowModal(); }
};

}  // namespace

std::shared_ptr<DialogService> make_wx_dialogs() { return std::make_shared<WxDialogs>(); }

}  // namespace orvane::ui
