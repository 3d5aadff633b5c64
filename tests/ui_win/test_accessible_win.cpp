// What a Windows screen reader reads of the main window's controls: each
// control's IAccessible (through oleacc, as NVDA and JAWS ask for it) answers
// the control's window name and help text.
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/access.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <windows.h>
#include <oleacc.h>

namespace {

using namespace orvane;

struct Answers {
    wxString name;
    wxString description;
};

wxString take(BSTR text) {
    wxString out = text ? wxString(text, ::SysStringLen(text)) : wxString();
    ::SysFreeString(text);
    return out;
}

// The control's own object, as a screen reader gets it from the window.
std::optional<Answers> through_oleacc(wxWindow* control) {
    IAccessible* accessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(static_cast<HWND>(control->GetHWND()),
                                            static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return std::nullopt;
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    BSTR description = nullptr;
    const bool answered = SUCCEEDED(accessible->get_accName(self, &name)) &&
                          SUCCEEDED(accessible->get_accDescription(self, &description));
    accessible->Release();
    Answers answers{take(name), take(description)};
    if (!answered) return std::nullopt;
    return answers;
}

TEST(AccessibleWin, ControlsAnswerTheirNameAndHelpText) {
    test::FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    test::pump();
    const std::vector<wxWindow*> sample = {f->python_text, f->source_text, f->save_button,
                                           f->run_button, f->stop_button, f->cython_enabled,
                                           f->output_ctrl};
    for (wxWindow* control : sample) {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->GetName().utf8_string());
        ASSERT_FALSE(control->GetName().empty());
        ASSERT_FALSE(control->GetHelpText().empty());

        // The object the toolkit hands out answers from the control.
        wxAccessible* object = control->GetAccessible();
        ASSERT_NE(object, nullptr);
        wxString name, description;
        EXPECT_EQ(object->GetName(wxACC_SELF, &name), wxACC_OK);
        EXPECT_EQ(name, control->GetName());
        EXPECT_EQ(object->GetDescription(wxACC_SELF, &description), wxACC_OK);
        EXPECT_EQ(description, control->GetHelpText());

        // And the same through oleacc, where the system answers.
        const auto answers = through_oleacc(control);
        ASSERT_TRUE(answers.has_value()) << "oleacc gave no IAccessible for the control";
        EXPECT_EQ(answers->name, control->GetName());
        EXPECT_EQ(answers->description, control->GetHelpText());
    }
}

}  // namespace
