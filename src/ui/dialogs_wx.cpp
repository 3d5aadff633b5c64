#include "ui/dialogs.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

namespace orvane::ui {
namespace {

class WxDialogs final : public DialogService {
public:
    int message_box(wxWindow* parent, const wxString& text, const wxString& caption,
                    long style) override {
        return wxMessageBox(text, caption, style, parent);
    }

    std::optional<std::vector<wxString>> choose_files(wxWindow* parent, const wxString& title,
                                                      const wxString& default_dir,
                                                      const wxString& default_file,
                                                      const wxString& wildcard,
                                                      long style) override {
        wxFileDialog dialog(parent, title, default_dir, default_file, wildcard, style);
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
};

}  // namespace

std::shared_ptr<DialogService> make_wx_dialogs() { return std::make_shared<WxDialogs>(); }

}  // namespace orvane::ui
