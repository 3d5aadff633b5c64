// The system clipboard as the copy buttons use it: plain text in, and what
// went wrong if anything did.
#pragma once

#include <wx/string.h>

#include <memory>

namespace orvane::ui {

class Clipboard {
public:
    enum class Result { copied, cannot_open, cannot_set };

    virtual ~Clipboard() = default;
    // Opens the clipboard, puts `text` on it as plain text, asks that it stay
    // after the program ends, and closes it again on every path once opened.
    virtual Result put_text(const wxString& text) = 0;
};

// The toolkit's clipboard (wxTheClipboard).
std::shared_ptr<Clipboard> make_system_clipboard();

}  // namespace orvane::ui
