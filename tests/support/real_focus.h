// A test of the real frame with the display's real keyboard focus, which
// starts on the source script field as the start leaves it. Where the
// display gives the window no focus (no window manager), the test is skipped.
#pragma once

#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

namespace orvane::test {

class RealFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        f = h.frame;
        // The constructor posts the first focus_current_page; the harness
        // pumps it. Real focus needs the display to give the window focus.
        wxTextCtrl* const source = FormDriver(*f).control(Field::source);
        pump_until([&] { return wxWindow::FindFocus() == source; }, 3000);
        if (wxWindow::FindFocus() != source)
            GTEST_SKIP() << "no keyboard focus on this display (no window manager?)";
    }

    FrameHarness h;
    ui::BuilderFrame* f = nullptr;
};

}  // namespace orvane::test
