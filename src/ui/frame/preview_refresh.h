// Keeps the command preview in step with the form without rebuilding it on
// every keystroke: the control is written while its page is shown after a
// short pause in typing, and at once when its page comes up; on other pages
// it is only marked as behind. The list arguments are kept between two
// plans (ArgumentBlocks), so a refresh rebuilds only the lists that changed.
// Save, copy and run read the commands from the form, never this control.
#pragma once

#include "model/commands.h"

#include <wx/timer.h>

class wxBookCtrlEvent;

namespace orvane::ui {

class BuilderFrame;

class PreviewRefresh {
public:
    // The pause in typing after which a shown preview is written.
    static constexpr int kTypingPauseMs = 150;

    explicit PreviewRefresh(BuilderFrame& frame);
    ~PreviewRefresh();
    PreviewRefresh(const PreviewRefresh&) = delete;
    PreviewRefresh& operator=(const PreviewRefresh&) = delete;

    // The form changed.
    void changed();
    // Writes the control now when it is behind.
    void flush();
    ArgumentBlocks& blocks() { return blocks_; }

private:
    class PauseTimer : public wxTimer {
    public:
        explicit PauseTimer(PreviewRefresh& owner) : owner_(owner) {}
        void Notify() override { owner_.flush(); }

    private:
        PreviewRefresh& owner_;
    };

    bool page_shown() const;
    void on_page_changed(wxBookCtrlEvent& event);

    BuilderFrame& frame_;
    PauseTimer timer_;
    bool behind_ = false;
    ArgumentBlocks blocks_;
};

}  // namespace orvane::ui
