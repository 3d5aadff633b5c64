// Tells whether a modal dialog (the toolkit's own message boxes and file
// choosers included) is open. While one is, focus belongs to it: putting it
// back on a control of the main window behind the dialog would make a screen
// reader announce that control, and then the dialog again as it takes focus
// back.
#pragma once

#include <wx/modalhook.h>

namespace orvane::ui {

class ModalWatch : public wxModalDialogHook {
public:
    ModalWatch() { Register(); }
    ~ModalWatch() override { Unregister(); }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    bool dialog_open() const { return open_ > 0 || native_open_ > 0; }

    // Held while a dialog that has no wxDialog of its own (a native message
    // box) is open: the toolkit's hook does not see it.
    class NativeDialog {
    public:
        NativeDialog() { ++native_open_; }
        ~NativeDialog() { --native_open_; }
        NativeDialog(const NativeDialog&) = delete;
        NativeDialog& operator=(const NativeDialog&) = delete;
    };

protected:
    int Enter(wxDialog*) override {
        ++open_;
        return wxID_NONE;  // the dialog is shown as usual
    }
    void Exit(wxDialog*) override {
        if (open_ > 0) --open_;
    }

private:
    int open_ = 0;
    // Dialogs are shown on the main thread only.
    inline static int native_open_ = 0;
};

}  // namespace orvane::ui
