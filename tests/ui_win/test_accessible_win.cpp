// What a Windows screen reader reads of the main window's controls: each
// control's IAccessible (through oleacc, as NVDA and JAWS ask for it) answers
// the control's window name and help text; a label answers the text it shows.
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/access.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <windows.h>
#include <oleacc.h>

namespace {

using namespace orvane;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::Box;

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

void collect_described(wxWindow* window, std::vector<wxWindow*>& found) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->GetHelpText().empty()) found.push_back(child);
        collect_described(child, found);
    }
}

// What the control must read as: a label its text, any other control its
// window name.
wxString expected_name(wxWindow* control) {
    if (auto* label = dynamic_cast<wxStaticText*>(control)) return label->GetLabelText();
    return control->GetName();
}

void expect_answers(wxWindow* control) {
    SCOPED_TRACE(control->GetName().utf8_string());
    const wxString help = control->GetHelpText();

    // The object the toolkit hands out answers from the control.
    wxAccessible* object = control->GetAccessible();
    ASSERT_NE(object, nullptr);
    wxString name, description;
    EXPECT_EQ(object->GetName(wxACC_SELF, &name), wxACC_OK);
    EXPECT_EQ(name, expected_name(control));
    if (!help.empty()) {
        EXPECT_EQ(object->GetDescription(wxACC_SELF, &description), wxACC_OK);
        EXPECT_EQ(description, help);
    }

    // And the same through oleacc, as a screen reader asks for it.
    const auto answers = through_oleacc(control);
    ASSERT_TRUE(answers.has_value()) << "oleacc gave no IAccessible for the control";
    EXPECT_EQ(answers->name, expected_name(control));
    if (!help.empty()) {
        EXPECT_EQ(answers->description, help);
    }
}

TEST(AccessibleWin, ControlsAnswerTheirNameAndHelpText) {
    test::FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    test::pump();
    // Fields and buttons read by their names (a field has no label of its
    // own, a button would otherwise be read by its caption)...
    for (wxWindow* control : std::vector<wxWindow*>{FormDriver(*f).control(Field::python), FormDriver(*f).control(Field::source),
                                                    f->save_button, f->run_button,
                                                    f->stop_button, FormDriver(*f).control(Box::cython),
                                                    f->output_ctrl}) {
        ASSERT_NE(control, nullptr);
        ASSERT_FALSE(control->GetName().empty());
        expect_answers(control);
    }
    // ...and every control with a help text describes itself by it.
    std::vector<wxWindow*> described;
    collect_described(f, described);
    EXPECT_GE(described.size(), 3u);
    for (wxWindow* control : described) expect_answers(control);
}

// A label reads as the text it shows, never as its window name: the progress
// label follows each change of its text, and a paragraph of explanation is
// read whole.
TEST(AccessibleWin, LabelsReadTheTextTheyShow) {
    test::FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    test::pump();

    ASSERT_NE(f->progress_label, nullptr);
    // (An ampersand is text, not the mark of an access key.)
    const std::vector<wxString> texts{"Progress: idle", "Progress: build step 1 of 2",
                                      "Progress: 42 percent. Compiling a & b",
                                      "Progress: completed successfully"};
    for (const wxString& text : texts) {
        f->progress_label->SetLabelText(text);
        const auto answers = through_oleacc(f->progress_label);
        ASSERT_TRUE(answers.has_value());
        EXPECT_EQ(answers->name, text);
    }

    for (const char* name : {"Packages explanation", "Modules explanation",
                             "Included modules explanation", "Excluded modules explanation",
                             "Data files explanation", "Cython explanation",
                             "Advanced options explanation"}) {
        SCOPED_TRACE(name);
        auto* paragraph = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName(name, f));
        ASSERT_NE(paragraph, nullptr);
        const auto answers = through_oleacc(paragraph);
        ASSERT_TRUE(answers.has_value());
        EXPECT_NE(answers->name, name);
        EXPECT_EQ(answers->name, paragraph->GetLabelText());
        EXPECT_GT(answers->name.length(), 40u) << "a paragraph, not a name";
    }

    // A row label reads as it shows, colon and all.
    auto* row_label = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("Source script", f));
    ASSERT_NE(row_label, nullptr);
    const auto answers = through_oleacc(row_label);
    ASSERT_TRUE(answers.has_value());
    EXPECT_EQ(answers->name, "Source script:");
}

}  // namespace
