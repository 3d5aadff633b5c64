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

    bool dialog_open() const { return open_ > 0; }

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
};

}  // namespace orvane::ui
