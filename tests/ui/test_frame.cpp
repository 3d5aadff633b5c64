// The main window's skeleton, announcements and close guard.
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

using namespace orvane;
using orvane::test::FrameHarness;
using orvane::test::pump;

TEST(Frame, StartState) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    EXPECT_EQ(f.GetTitle(), "Orvane");
    EXPECT_EQ(f.GetName(), "Orvane");
    // At least the layout's size, grown to the pages, within the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_GE(f.GetSize().x, std::min(1100, area.width));
    EXPECT_GE(f.GetSize().y, std::min(850, area.height));
    EXPECT_LE(f.GetSize().x, area.width);
    EXPECT_LE(f.GetSize().y, area.height);
    EXPECT_EQ(f.GetStatusBar()->GetStatusText(0), "Ready.");
    EXPECT_EQ(f.status->GetName(), "Application status");
    EXPECT_TRUE(h.spoken().empty()) << "\"Ready.\" must not be spoken";
    EXPECT_FALSE(f.stop_button->IsEnabled());
    EXPECT_TRUE(f.run_button->IsEnabled());
    EXPECT_EQ(f.notebook->GetSelection(), 0);
    EXPECT_EQ(f.notebook->GetName(), "Build settings notebook");

    const struct {
        const char* label;
        const char* name;
        const char* help;
    } pages[] = {
        {"General", "General build settings page",
         "Choose the builder, interpreter, output, and common build options."},
        {"Packages", "Packages page", "Add complete packages and check whether they are installed."},
        {"Modules", "Modules page",
         "Force specific modules to be included, or prevent modules from being bundled."},
        {"Data Files", "Data files page",
         "Add non-Python files and directories required by the application."},
        {"Cython", "Cython page", "Choose source modules to compile with Cython before packaging."},
        {"Command and Output", "Command and build output page",
         "Review generated commands and monitor the build."},
    };
    ASSERT_EQ(f.notebook->GetPageCount(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(pages[i].label);
        EXPECT_EQ(f.notebook->GetPageText(i), pages[i].label);
        EXPECT_EQ(f.notebook->GetPage(i)->GetName(), pages[i].name);
        EXPECT_EQ(f.notebook->GetPage(i)->GetHelpText(), pages[i].help);
    }

    const struct {
        wxButton* button;
        const char* label;
        const char* name;
    } buttons[] = {
        {f.save_button, "Save BAT...", "Save compile batch file"},
        {f.load_button, "Load Configuration or Spec...",
         "Load builder configuration or PyInstaller spec file"},
        {f.import_command_button, "Paste Command...",
         "Paste and import Nuitka or PyInstaller command"},
        {f.clear_button, "Clear Output", "Clear build output"},
        {f.stop_button, "Stop Build", "Stop running build"},
        {f.run_button, "Run Build", "Run build"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->GetLabel(), b.label);
        EXPECT_EQ(b.button->GetName(), b.name);
    }

    // The bold title, 4 points larger than the default font.
    ASSERT_NE(f.title_text, nullptr);
    EXPECT_EQ(f.title_text->GetLabel(), "Orvane");
    EXPECT_EQ(f.title_text->GetName(), "Orvane");
    EXPECT_EQ(f.title_text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(f.title_text->GetFont().GetPointSize(),
              f.pages[0]->GetFont().GetPointSize() + 4);
}

// At the first size on a 1280 x 1024 screen no page needs to scroll and the
// lists show several rows (GTK's controls are taller than the layout's).
TEST(Frame, FirstSizeShowsEveryPageWhole) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    if (area.height < 1024) GTEST_SKIP() << "needs a 1280 x 1024 screen";
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    for (size_t index = 0; index < f.pages.size(); ++index) {
        f.notebook->SetSelection(index);
        pump();
        wxWindow* page = f.pages[index];
        EXPECT_LE(page->GetVirtualSize().y, page->GetClientSize().y)
            << "page " << index << " needs scrolling at the first size";
    }
    for (wxWindow* list : {f.package_list->window(), f.include_module_list->window(),
                           f.data_list->window(), f.cython_list->window()}) {
        EXPECT_GE(list->GetSize().y, 100) << list->GetName() << " is squeezed";
    }
}

TEST(Announcements, SetStatusSpeaksUnlessTold) {
    FrameHarness h;
    h.frame->set_status("Quiet.", false);
    EXPECT_EQ(h.frame->GetStatusBar()->GetStatusText(0), "Quiet.");
    EXPECT_TRUE(h.speech->empty());

    h.frame->set_status("First.");
    h.frame->set_status("Second.");
    ASSERT_EQ(h.speech->size(), 2u);
    EXPECT_EQ((*h.speech)[0].text, "First.");
    EXPECT_EQ((*h.speech)[1].text, "Second.");
    EXPECT_TRUE((*h.speech)[1].interrupt) << "the second status interrupts the first";
    EXPECT_EQ(h.frame->GetStatusBar()->GetStatusText(0), "Second.");
}

TEST(Announcements, BackEndRefusingInterruptStillSpeaks) {
    FrameHarness h(FrameHarness::Options{.refuse_interrupt = true});
    h.frame->set_status("One.");
    h.frame->set_status("Two.");
    ASSERT_EQ(h.spoken(), (std::vector<wxString>{"One.", "Two."}));
    EXPECT_FALSE((*h.speech)[0].interrupt);
}

TEST(Announcements, NoSpeechStillShowsAndSounds) {
    FrameHarness h(FrameHarness::Options{.with_speech = false});
    EXPECT_EQ(h.frame->speaker, nullptr);
    h.frame->error("Broken.");
    EXPECT_EQ(h.frame->GetStatusBar()->GetStatusText(0), "Broken.");
    EXPECT_EQ(h.bells, 1);
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
}

TEST(Announcements, ErrorInOrder) {
    FrameHarness h;
    std::vector<std::string> order;
    h.dialogs->on_message = [&](const orvane::test::DialogCall& call) {
        // While the box is up: status set, sound played, message spoken.
        EXPECT_EQ(h.frame->GetStatusBar()->GetStatusText(0), "Something failed.");
        EXPECT_EQ(h.sounds.played.size(), 1u);
        EXPECT_EQ(h.spoken(), (std::vector<wxString>{"Something failed."}));
        EXPECT_EQ(call.caption, "Builder Error");
        EXPECT_EQ(call.style, wxOK | wxICON_ERROR);
    };
    h.frame->error("Something failed.");
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
    EXPECT_EQ(h.sounds.played, std::vector<platform::SystemSound>{platform::SystemSound::hand});
    EXPECT_EQ(h.bells, 1) << "no system beep here: the toolkit bell rings";
    EXPECT_TRUE((*h.speech)[0].interrupt);
}

TEST(Announcements, SoundsUseSystemBeepWhenAvailable) {
    FrameHarness h;
    h.sounds.available = true;
    h.frame->sound_success();
    h.frame->sound_error();
    EXPECT_EQ(h.sounds.played, (std::vector<platform::SystemSound>{platform::SystemSound::ok,
                                                                   platform::SystemSound::hand}));
    EXPECT_EQ(h.bells, 0);
    h.sounds.available = false;
    h.frame->sound_success();
    EXPECT_EQ(h.bells, 1);
}

namespace {
// Lets a test mark a build as in progress without running one.
struct BusyFrame : ui::BuilderFrame {
    using ui::BuilderFrame::BuilderFrame;
    void set_busy(bool busy) { build_in_progress_ = busy; }
};

ui::BuilderFrame* busy_frame(ui::FrameServices services) { return new BusyFrame(std::move(services)); }
}  // namespace

TEST(CloseGuard, ClosesAtOnceWithoutBuild) {
    FrameHarness h;
    wxWeakRef<wxWindow> ref(h.frame);
    EXPECT_TRUE(h.frame->Close());
    pump();
    EXPECT_TRUE(h.dialogs->messages().empty());
    EXPECT_FALSE(ref.get()) << "the frame is destroyed";
    h.frame = nullptr;
}

TEST(CloseGuard, AsksWhileBuildInProgress) {
    FrameHarness h(busy_frame);
    static_cast<BusyFrame*>(h.frame)->set_busy(true);
    wxWeakRef<wxWindow> ref(h.frame);

    h.dialogs->message_answers.push_back(wxNO);
    EXPECT_FALSE(h.frame->Close());
    pump();
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
    const auto question = h.dialogs->messages()[0];
    EXPECT_EQ(question.text, "A build is running. Stop it and exit?");
    EXPECT_EQ(question.caption, "Build Running");
    EXPECT_EQ(question.style, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    EXPECT_TRUE(ref.get()) << "No keeps the window";

    h.dialogs->message_answers.push_back(wxYES);
    h.frame->Close();
    pump();
    EXPECT_FALSE(ref.get()) << "Yes closes";
    h.frame = nullptr;
}
