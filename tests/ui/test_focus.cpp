// Focus tracking and restoration on the real main window: a screen-reader
// user must never be left without keyboard focus in it.
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/real_focus.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using namespace orvane;
using orvane::test::Box;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::pump;
using orvane::test::pump_until;

namespace {

class Focus : public test::RealFocusTest {
protected:
    // Puts the real keyboard focus on `window` and waits until it is there.
    void focus(wxWindow* window) {
        window->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window; }, 3000))
            << "focus did not move to " << window->GetName().utf8_str();
    }

    // Lets the posted calls run and any focus change settle.
    void settle() { pump(10); }

    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }
};

}  // namespace

TEST_F(Focus, StartsOnSourceScriptField) {
    EXPECT_EQ(f->notebook->GetSelection(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::source));
    EXPECT_EQ(f->_last_focus.get(), driver().control(Field::source));
    EXPECT_FALSE(f->_focus_after_build);
}

TEST_F(Focus, RemembersLastKeyboardControlButNotTabStrip) {
    focus(driver().control(Field::python));
    EXPECT_EQ(f->_last_focus.get(), driver().control(Field::python));
    focus(driver().control(Box::no_console));
    EXPECT_EQ(f->_last_focus.get(), driver().control(Box::no_console));
    focus(f->notebook);
    EXPECT_EQ(f->_last_focus.get(), driver().control(Box::no_console)) << "the tab strip is never remembered";
}

TEST_F(Focus, RememberedControlReadsAsNothingOnceDestroyed) {
    auto* extra = new wxButton(f->pages[0], wxID_ANY, "Temporary");
    focus(extra);
    EXPECT_EQ(f->_last_focus.get(), extra);
    focus(driver().control(Field::source));
    focus(extra);
    extra->Destroy();
    pump();
    EXPECT_EQ(f->_last_focus.get(), nullptr);

    // A restoration then falls back to the selected page's target.
    focus(f->notebook);
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::source));
}

TEST_F(Focus, TargetOfEachPage) {
    const std::vector<wxWindow*> targets = {
        driver().control(Field::source),      f->package_text,  f->include_module_text,
        f->data_list->window(), driver().control(Box::cython), f->output_ctrl,
    };
    ASSERT_EQ(f->notebook->GetPageCount(), targets.size());
    for (size_t page = 0; page < targets.size(); ++page) {
        SCOPED_TRACE(page);
        ASSERT_NE(targets[page], nullptr);
        f->notebook->SetSelection(page);
        EXPECT_EQ(f->current_page_focus_target(), targets[page]);
        f->focus_current_page();
        EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == targets[page]; }, 3000))
            << "focus on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing")
                                  .utf8_str();
    }
}

TEST_F(Focus, ArrowKeysOnTabStripKeepFocusThere) {
    focus(f->notebook);
    wxUIActionSimulator sim;
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(pump_until([&] { return f->notebook->GetSelection() == 1; }, 3000));
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(pump_until([&] { return f->notebook->GetSelection() == 2; }, 3000));
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->notebook);
    EXPECT_EQ(f->_last_focus.get(), driver().control(Field::source));
}

TEST_F(Focus, DisabledOrHiddenTargetGetsNothing) {
    focus(driver().control(Field::python));

    driver().control(Box::cython)->Disable();
    f->focus_window(driver().control(Box::cython));  // hidden: on a page not shown
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));

    driver().control(Field::venv)->Disable();
    f->focus_window(driver().control(Field::venv));  // shown but disabled
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));

    f->focus_window(nullptr);
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));
}

TEST_F(Focus, RestoreKeepsFocusAlreadyInside) {
    focus(driver().control(Field::python));
    f->_focus_after_build = true;
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));
    EXPECT_EQ(f->notebook->GetSelection(), 0);
    EXPECT_TRUE(f->_focus_after_build) << "only a restoration that acts clears the flag";
}

TEST_F(Focus, RestoreFromTabStripSkipsRememberedControlOnHiddenPage) {
    focus(driver().control(Field::source));  // remembered, on page 0
    focus(f->notebook);
    wxUIActionSimulator sim;  // to page 2 with the arrow keys on the tab strip
    sim.Char(WXK_RIGHT);
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(pump_until([&] { return f->notebook->GetSelection() == 2; }, 3000));
    settle();
    ASSERT_EQ(wxWindow::FindFocus(), f->notebook);
    ASSERT_EQ(f->_last_focus.get(), driver().control(Field::source));
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->include_module_text);
}

TEST_F(Focus, RestoreFromTabStripGoesToRememberedControlWhenShown) {
    focus(driver().control(Field::output_name));
    focus(f->notebook);
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::output_name));
}

TEST_F(Focus, RestoreOnLastPageGoesToEndOfOutput) {
    f->output_ctrl->SetValue("line one\nline two\n");
    f->output_ctrl->SetInsertionPoint(0);
    f->notebook->SetSelection(5);
    focus(f->notebook);
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->output_ctrl);
    EXPECT_EQ(f->output_ctrl->GetInsertionPoint(), f->output_ctrl->GetLastPosition());
    EXPECT_FALSE(f->_focus_after_build);
}

TEST_F(Focus, RestoreAfterBuildShowsOutputWhateverPage) {
    f->output_ctrl->SetValue("Build finished.\n");
    f->output_ctrl->SetInsertionPoint(0);
    f->notebook->SetSelection(1);
    focus(f->package_text);
    focus(f->notebook);
    f->_focus_after_build = true;
    f->restore_focus();
    settle();
    EXPECT_EQ(f->notebook->GetSelection(), 5);
    EXPECT_EQ(wxWindow::FindFocus(), f->output_ctrl);
    EXPECT_EQ(f->output_ctrl->GetInsertionPoint(), f->output_ctrl->GetLastPosition());
    EXPECT_FALSE(f->_focus_after_build);

    // The flag is spent: the next restoration from the tab strip on another
    // page goes back to the remembered control.
    f->notebook->SetSelection(1);
    focus(f->package_text);
    focus(f->notebook);
    f->restore_focus();
    settle();
    EXPECT_EQ(f->notebook->GetSelection(), 1);
    EXPECT_EQ(wxWindow::FindFocus(), f->package_text);
}

TEST_F(Focus, DisabledRememberedControlLeavesFocusAlone) {
    focus(driver().control(Field::python));
    focus(f->notebook);
    driver().control(Field::python)->Disable();
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->notebook) << "no other control is tried";
}

TEST_F(Focus, ActivationRestoresFocusThroughPostedCall) {
    f->notebook->SetSelection(2);
    focus(f->notebook);
    f->_last_focus = driver().control(Field::source);  // remembered on page 0, not shown
    wxActivateEvent deactivate(wxEVT_ACTIVATE, false, f->GetId());
    deactivate.SetEventObject(f);
    f->GetEventHandler()->ProcessEvent(deactivate);
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->notebook) << "deactivation does nothing";

    wxActivateEvent activate(wxEVT_ACTIVATE, true, f->GetId());
    activate.SetEventObject(f);
    f->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(wxWindow::FindFocus(), f->notebook) << "restoration is posted, not immediate";
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->include_module_text);
}

TEST_F(Focus, RestoreWaitsUntilTheWindowIsActiveAgain) {
    // A box has closed and another window still has the keyboard: a
    // restoration run now would find nothing focused inside and, after a
    // build, take focus to the build output; the window then gives focus
    // back to the field it had as it is activated.
    focus(driver().control(Field::python));
    f->_focus_after_build = true;
    auto* other = new wxFrame(nullptr, wxID_ANY, "Another window");
    auto* field = new wxTextCtrl(other, wxID_ANY);
    other->Show();
    other->Raise();
    field->SetFocus();
    ASSERT_TRUE(pump_until([&] { return !f->IsActive() && wxWindow::FindFocus() == field; }, 3000))
        << "the other window did not take the keyboard";

    f->restore_focus();
    settle();
    EXPECT_EQ(f->notebook->GetSelection(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), field);
    EXPECT_TRUE(f->_focus_after_build);

    // The activation's own restoration finds the field back in place.
    other->Destroy();
    f->Raise();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == driver().control(Field::python); }, 3000));
    settle();
    EXPECT_EQ(f->notebook->GetSelection(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));
    EXPECT_TRUE(f->_focus_after_build) << "focus was inside: the flag waits for a later restoration";
}

TEST_F(Focus, NoPageSelectedTargetsRunButton) {
    // Take the pages out of the notebook without destroying them.
    std::vector<wxWindow*> removed;
    while (f->notebook->GetPageCount() > 0) {
        removed.push_back(f->notebook->GetPage(0));
        f->notebook->RemovePage(0);
    }
    pump();
    ASSERT_EQ(f->notebook->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(f->current_page_focus_target(), f->run_button);

    f->_last_focus = nullptr;
    focus(f->notebook);
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), f->run_button);

    for (size_t i = 0; i < removed.size(); ++i) f->notebook->AddPage(removed[i], "page");
    pump();
}

// Tab and Shift+Tab from the field focused at start move to its neighbours
// on the page, as from a field the user focused.
TEST_F(Focus, TabFromStartFieldMovesToItsNeighbours) {
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == f->source_browse; }, 3000))
        << "focus on " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "nothing")
                              .utf8_str();
    sim.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == driver().control(Field::source); }, 3000));
}

TEST_F(Focus, RestoreMovesNothingWhileADialogIsOpen) {
    focus(driver().control(Field::python));  // remembered
    focus(f->notebook);

    // The window is activated as a dialog appears; the restoration that
    // activation posts then runs inside the dialog's loop. Without a parent,
    // its focus is outside the window's controls, as a toolkit's own message
    // box is.
    wxDialog dialog(nullptr, wxID_ANY, "Builder Error");
    auto* field = new wxTextCtrl(&dialog, wxID_ANY);
    bool moved_in_loop = false;
    dialog.CallAfter([&] {
        field->SetFocus();
        pump_until([&] { return wxWindow::FindFocus() == field; }, 3000);
        f->restore_focus();
        // The dialog takes focus back at once, but the move was already
        // made (and announced): look right after the call.
        moved_in_loop = wxWindow::FindFocus() == driver().control(Field::python);
        settle();
        moved_in_loop = moved_in_loop || wxWindow::FindFocus() == driver().control(Field::python);
        dialog.EndModal(wxID_OK);
    });
    dialog.ShowModal();
    EXPECT_FALSE(moved_in_loop) << "focus was pulled behind the open dialog";

    // Once the dialog is closed, restoring works as before.
    f->restore_focus();
    settle();
    EXPECT_EQ(wxWindow::FindFocus(), driver().control(Field::python));
}
