// The Validate Builder button: validation, the builder probe, and what the
// user is told, with a stand-in interpreter (a shell script).
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

using namespace orvane;
using orvane::test::Choice;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::FrameHarness;
using orvane::test::pump;

namespace {

namespace fs = std::filesystem;

class ValidateBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-validate-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        std::ofstream(dir_ / "app.py") << "print('hi')\n";
        FormDriver(frame()).set(Field::source, (dir_ / "app.py").string());
        FormDriver(frame()).set(Field::output_dir, (dir_ / "dist").string());
        FormDriver(frame()).choose(Choice::pyinstaller, true);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    ui::BuilderFrame& frame() { return *h_.frame; }

    // An interpreter that passes the import probe when `importable` and
    // answers the version run with `banner`.
    void use_interpreter(bool importable, const std::string& banner) {
        const auto path = dir_ / "python";
        std::ofstream(path) << "#!/bin/sh\ncase \"$1\" in -c) exit " << (importable ? 0 : 1)
                            << " ;; -m) printf '" << banner << "' ;; esac\n";
        fs::permissions(path, fs::perms::owner_all);
        FormDriver(frame()).set(Field::python, path.string());
    }

    void press() {
        wxCommandEvent event(wxEVT_BUTTON, frame().dry_run_button->GetId());
        event.SetEventObject(frame().dry_run_button);
        frame().dry_run_button->GetEventHandler()->ProcessEvent(event);
        pump();
    }

    FrameHarness h_;
    fs::path dir_;
};

TEST_F(ValidateBuilder, SuccessTellsAfterTheBoxIsClosed) {
    use_interpreter(true, "6.3.0\\nmore\\n");
    wxString status_during_box;
    size_t sounds_during_box = 0;
    h_.dialogs->on_message = [&](const test::DialogCall&) {
        status_during_box = frame().GetStatusBar()->GetStatusText(0);
        sounds_during_box = h_.sounds_played().size();
    };
    press();

    const auto boxes = h_.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Validation successful");
    EXPECT_EQ(boxes[0].text,
              "PyInstaller is available.\n\n6.3.0\n\nThe configuration passed validation.");
    EXPECT_EQ(boxes[0].style, wxOK | wxICON_INFORMATION);
    // The success sound plays before the box; the status follows it.
    EXPECT_EQ(sounds_during_box, 1u);
    EXPECT_EQ(h_.sounds_played(), std::vector{platform::SystemSound::ok});
    EXPECT_NE(status_during_box, "Builder and configuration validated.");
    EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0), "Builder and configuration validated.");
    ASSERT_FALSE(h_.spoken().empty());
    EXPECT_EQ(h_.spoken().back(), "Builder and configuration validated.");
    // Validation made the output folder.
    EXPECT_TRUE(fs::is_directory(dir_ / "dist"));
}

TEST_F(ValidateBuilder, MissingBuilderIsAnError) {
    use_interpreter(false, "");
    FormDriver(frame()).choose(Choice::nuitka, true);
    press();
    const wxString message = "Nuitka is not available in the selected interpreter: not installed";
    const auto boxes = h_.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message);
    EXPECT_EQ(boxes[0].caption, "Builder Error");
    EXPECT_EQ(frame().GetStatusBar()->GetStatusText(0), message);
    EXPECT_EQ(h_.sounds_played(), std::vector{platform::SystemSound::hand});
}

TEST_F(ValidateBuilder, InvalidFormStopsBeforeTheProbe) {
    // A probe would record itself in this file.
    const auto log = dir_ / "probed";
    const auto path = dir_ / "python";
    std::ofstream(path) << "#!/bin/sh\ntouch '" << log.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
    FormDriver(frame()).set(Field::python, path.string());
    FormDriver(frame()).set(Field::source, (dir_ / "missing.py").string());
    press();
    const auto boxes = h_.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Choose an existing source Python script or PyInstaller spec file.");
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(dir_ / "dist"));
}

}  // namespace
