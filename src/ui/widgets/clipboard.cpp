#include "ui/widgets/clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace orvane::ui {
namespace {

class SystemClipboard : public Clipboard {
public:
    Result put_text(const wxString& text) override {
        if (!wxTheClipboard->Open()) return Result::cannot_open;
        // The clipboard takes ownership of the data object.
        const bool set = wxTheClipboard->SetData(new wxTextDataObject(text));
        // Flush asks the system to keep the text after the program ends. On
        // X11 without a clipboard manager nothing can keep it; that is no
        // failure of the copy, so its result is not looked at.
        if (set) wxTheClipboard->Flush();
        wxTheClipboard->Close();
        return set ? Result::copied : Result::cannot_set;
    }
};

}  // namespace

std::shared_ptr<Clipboard> make_system_clipboard() { return std::make_shared<SystemClipboard>(); }

}  // namespace orvane::ui
