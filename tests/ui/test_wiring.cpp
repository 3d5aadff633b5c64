// Event wiring, keyboard shortcuts, setting changes and the browse buttons,
// driven on the real frame.
#include "model/command_text.h"
#include "model/commands.h"
#include "model/file_system.h"
#include "model/windows_path.h"
#include "model/form_values.h"
#include "model/startup_constants.h"
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace orvane;
using orvane::test::Choice;
using orvane::test::Box;
using orvane::test::Field;
using orvane::test::FormDriver;
using orvane::test::FrameHarness;
using orvane::test::pump;
using orvane::test::pump_until;

namespace {

std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// Sends a control's own command event to it, as the toolkit does on a click
// (a program's SetValue on a radio button or check box raises none).
bool fire(wxWindow* control, wxEventType type) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) event.SetInt(box->GetValue());
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) event.SetInt(radio->GetValue());
    return control->ProcessWindowEvent(event);
}

void click(wxButton* button) { fire(button, wxEVT_BUTTON); }

// Sends the frame the command of an accelerator entry.
bool press(ui::BuilderFrame* frame, size_t entry) {
    wxCommandEvent event(wxEVT_MENU, frame->accelerator_entries.at(entry).GetCommand());
    event.SetEventObject(frame);
    return frame->ProcessWindowEvent(event);
}

wxString status_text(ui::BuilderFrame* frame) { return frame->GetStatusBar()->GetStatusText(0); }

// Each accelerator entry index for Alt+1 ... Alt+9, Alt+0.
size_t alt_entry(int number) { return 3 + static_cast<size_t>((number + 9) % 10); }

class Wiring : public ::testing::Test {
protected:
    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }

    // What the preview shows once it has caught up with the form.
    wxString preview() const {
        f->flush_preview();
        return f->command_preview->GetValue();
    }

    // Real key events need keyboard focus in a field; without a window
    // manager under Xvfb the frame may never be given it. Whether the source
    // field on the first page has it.
    bool focus_source_field() {
        f->notebook->SetSelection(0);
        f->Raise();
        driver().control(Field::source)->SetFocus();
        return pump_until([&] { return wxWindow::FindFocus() == driver().control(Field::source); }, 2000);
    }
};

TEST_F(Wiring, EveryBoundSettingRefreshesThePreview) {
    FormDriver form(*f);
    ASSERT_NE(f->command_preview, nullptr);
    const struct {
        const char* name;
        Field field;
    } fields[] = {
        {"python_text", Field::python},
        {"venv_text", Field::venv},
        {"source_text", Field::source},
        {"output_dir_text", Field::output_dir},
        {"working_dir_text", Field::working_dir},
        {"output_name_text", Field::output_name},
        {"icon_text", Field::icon},
        {"extra_text", Field::extra_options},
        {"environment_text", Field::environment},
        {"search_paths_text", Field::search_paths},
        {"package_data_text", Field::package_data},
        {"data_file_patterns_text", Field::data_files},
    };
    for (const auto& entry : fields) {
        SCOPED_TRACE(entry.name);
        ASSERT_NE(form.control(entry.field), nullptr);
        f->command_preview->ChangeValue("stale");
        form.set(entry.field, form.text(entry.field) + "x");
        EXPECT_EQ(preview(), one_line_command(f->command_steps()));
    }

    struct Toggle {
        const char* name;
        wxWindow* control;
        wxEventType type;
    };
    const Toggle toggles[] = {
        {"nuitka_radio", driver().control(Choice::nuitka), wxEVT_RADIOBUTTON},
        {"pyinstaller_radio", driver().control(Choice::pyinstaller), wxEVT_RADIOBUTTON},
        {"onefile_radio", driver().control(Choice::onefile), wxEVT_RADIOBUTTON},
        {"onedir_radio", driver().control(Choice::onedir), wxEVT_RADIOBUTTON},
        {"no_console", driver().control(Box::no_console), wxEVT_CHECKBOX},
        {"clean_build", form.control(Box::clean_build), wxEVT_CHECKBOX},
        {"assume_yes", driver().control(Box::assume_yes), wxEVT_CHECKBOX},
        {"show_progress", form.control(Box::show_progress), wxEVT_CHECKBOX},
        {"cython_enabled", driver().control(Box::cython), wxEVT_CHECKBOX},
        {"plugin_qt", form.control(Box::plugin_qt), wxEVT_CHECKBOX},
        {"plugin_tk", form.control(Box::plugin_tk), wxEVT_CHECKBOX},
        {"plugin_multiprocessing", form.control(Box::plugin_multiprocessing), wxEVT_CHECKBOX},
        {"plugin_anti_bloat", form.control(Box::plugin_anti_bloat), wxEVT_CHECKBOX},
    };
    for (const Toggle& toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        ASSERT_NE(toggle.control, nullptr);
        f->command_preview->ChangeValue("stale");
        fire(toggle.control, toggle.type);
        EXPECT_EQ(preview(), one_line_command(f->command_steps()));
    }
}

TEST_F(Wiring, PreviewShowsTheFormsCommand) {
    FormDriver form(*f);
    driver().set(Field::python, "C:\\Python\\python.exe");
    driver().set(Field::source, "  C:\\My App\\main.py ");
    form.tick(Box::plugin_tk);
    fire(form.control(Box::plugin_tk), wxEVT_CHECKBOX);
    EXPECT_EQ(preview(),
              "C:\\Python\\python.exe -m nuitka --mode=onefile --windows-console-mode=disable "
              "--remove-output --assume-yes-for-downloads --show-progress "
              "--enable-plugin=tk-inter \"C:\\My App\\main.py\"");

    // Cython on with a source listed: the placeholder step comes first.
    if (f->cython_list) {
        f->cython_list->append_row({"fast.pyx"});
        driver().tick(Box::cython, true);
        fire(driver().control(Box::cython), wxEVT_CHECKBOX);
        EXPECT_TRUE(preview().StartsWith("C:\\Python\\python.exe <generated-cython-setup.py> "
                                         "build_ext --inplace\r\n"))
            << utf8(preview());
    }
}

TEST_F(Wiring, MalformedEnvironmentLineDoesNotStopThePreview) {
    driver().set(Field::environment, "A=1\nB");  // "B" still being typed
    driver().set(Field::output_name, "tool");
    EXPECT_TRUE(preview().Contains("--output-filename=tool")) << utf8(preview());
    EXPECT_THROW(f->config(), EnvironmentError);
}

TEST_F(Wiring, TypedKeysRefreshThePreview) {
    if (!focus_source_field())
        GTEST_SKIP() << "no keyboard focus on this display (no window manager?)";

    wxUIActionSimulator sim;
    sim.Text("app.py");
    pump_until([&] { return driver().text(Field::source) == "app.py"; }, 3000);
    ASSERT_EQ(driver().text(Field::source), "app.py");
    // Read from the program's folder, as the checks read it.
    EXPECT_TRUE(preview().EndsWith(" " + quote_args({absolute_path("app.py")}))) << utf8(preview());
}

TEST_F(Wiring, SwitchingTheBuilderTogglesAssumeYesAndKeepsItsTick) {
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked);
        driver().tick(Box::assume_yes, ticked);
        driver().choose(Choice::pyinstaller, true);
        fire(driver().control(Choice::pyinstaller), wxEVT_RADIOBUTTON);
        EXPECT_FALSE(driver().control(Box::assume_yes)->IsEnabled());
        EXPECT_EQ(driver().ticked(Box::assume_yes), ticked);
        EXPECT_TRUE(preview().Contains(" -m PyInstaller --noconfirm")) << utf8(preview());

        driver().choose(Choice::nuitka, true);
        fire(driver().control(Choice::nuitka), wxEVT_RADIOBUTTON);
        EXPECT_TRUE(driver().control(Box::assume_yes)->IsEnabled());
        EXPECT_EQ(driver().ticked(Box::assume_yes), ticked);
        EXPECT_EQ(preview().Contains("--assume-yes-for-downloads"), ticked);
    }
}

TEST_F(Wiring, AcceleratorTableHoldsThirteenEntriesInOrder) {
    struct Expected {
        int flags;
        int key;
    };
    const Expected expected[] = {
        {wxACCEL_CTRL, 82}, {wxACCEL_CTRL, 83}, {wxACCEL_CTRL, 75}, {wxACCEL_ALT, 49},
        {wxACCEL_ALT, 50},  {wxACCEL_ALT, 51},  {wxACCEL_ALT, 52},  {wxACCEL_ALT, 53},
        {wxACCEL_ALT, 54},  {wxACCEL_ALT, 55},  {wxACCEL_ALT, 56},  {wxACCEL_ALT, 57},
        {wxACCEL_ALT, 48},
    };
    ASSERT_EQ(f->accelerator_entries.size(), std::size(expected));
    ASSERT_TRUE(f->GetAcceleratorTable()->IsOk());
    std::vector<int> ids;
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const wxAcceleratorEntry& entry = f->accelerator_entries[i];
        EXPECT_EQ(entry.GetFlags(), expected[i].flags);
        EXPECT_EQ(entry.GetKeyCode(), expected[i].key);
        ids.push_back(entry.GetCommand());

        // The installed table answers the key with the same command.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = expected[i].key;
        key.m_controlDown = expected[i].flags == wxACCEL_CTRL;
        key.m_altDown = expected[i].flags == wxACCEL_ALT;
        EXPECT_EQ(f->GetAcceleratorTable()->GetCommand(key), entry.GetCommand());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "identifiers are distinct";

    ASSERT_EQ(f->tab_shortcut_ids.size(), 10u);
    for (int number = 1; number <= 10; ++number)
        EXPECT_EQ(f->tab_shortcut_ids.at(f->accelerator_entries[alt_entry(number % 10)].GetCommand()),
                  number - 1);
}

TEST_F(Wiring, AltDigitSelectsThePageAndFocusesItsTarget) {
    auto list_window = [](const std::unique_ptr<ui::ReportList>& list) -> wxWindow* {
        return list ? list->window() : nullptr;
    };
    wxWindow* const targets[] = {driver().control(Field::source),      f->package_text,
                                 f->include_module_text, list_window(f->data_list),
                                 driver().control(Box::cython),   f->output_ctrl};
    // Start elsewhere so every page change is a real one; then Alt+1 again
    // for the page already shown.
    f->notebook->SetSelection(5);
    pump();
    const int order[] = {1, 2, 3, 4, 5, 6, 6};
    bool focus_works = true;
    for (int number : order) {
        SCOPED_TRACE(number);
        const int index = number - 1;
        EXPECT_TRUE(press(f, alt_entry(number)));
        EXPECT_EQ(f->notebook->GetSelection(), index);
        ASSERT_NE(targets[index], nullptr);
        pump_until([&] { return wxWindow::FindFocus() == targets[index]; }, 2000);
        if (number == 1 && wxWindow::FindFocus() != targets[index]) focus_works = false;
        if (focus_works) {
            EXPECT_EQ(wxWindow::FindFocus(), targets[index]);
        }
    }
    EXPECT_TRUE(h.sounds_played().empty());
    if (!focus_works) GTEST_SKIP() << "page selection checked; no keyboard focus on this display";
}

TEST_F(Wiring, AltDigitWithoutAPageAnswersWithTheErrorSound) {
    f->notebook->SetSelection(2);
    pump();
    wxWindow* focused = wxWindow::FindFocus();
    const struct {
        int number;
        const char* message;
    } cases[] = {
        {7, "No tab is assigned to Alt+7."},
        {8, "No tab is assigned to Alt+8."},
        {9, "No tab is assigned to Alt+9."},
        {0, "No tab is assigned to Alt+0."},
    };
    size_t sounds = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_TRUE(press(f, alt_entry(c.number)));
        pump();
        EXPECT_EQ(status_text(f), c.message);
        ASSERT_FALSE(h.spoken().empty());
        EXPECT_EQ(h.spoken().back(), c.message);
        EXPECT_EQ(h.sounds_played().size(), ++sounds);
        EXPECT_EQ(h.sounds_played().back(), platform::SystemSound::hand);
        EXPECT_EQ(f->notebook->GetSelection(), 2);
        EXPECT_EQ(wxWindow::FindFocus(), focused);
    }

    // A command identifier that is not a tab shortcut is ignored.
    wxCommandEvent stray(wxEVT_MENU, wxWindow::NewControlId());
    f->on_tab_shortcut(stray);
    EXPECT_EQ(h.sounds_played().size(), sounds);
}

TEST_F(Wiring, CtrlShortcutsReachTheirHandlers) {
    // Ctrl+K reaches on_stop although the Stop button is disabled; with no
    // build running it says so.
    ASSERT_FALSE(f->stop_button->IsEnabled());
    EXPECT_TRUE(press(f, 2));
    EXPECT_EQ(status_text(f), "No build is running.");

    // Ctrl+S and Ctrl+R reach on_save and on_run, whose validation refuses
    // the empty form with an error box (no chooser, no build).
    for (size_t entry : {1u, 0u}) {
        SCOPED_TRACE(entry);
        h.dialogs->calls.clear();
        EXPECT_TRUE(press(f, entry));
        ASSERT_EQ(h.dialogs->calls.size(), 1u);
        EXPECT_EQ(h.dialogs->calls[0].kind, "message");
        EXPECT_EQ(h.dialogs->calls[0].caption, "Builder Error");
        EXPECT_FALSE(f->build_in_progress());
    }
}

TEST_F(Wiring, SimulatedAltKeySelectsThePage) {
    if (!focus_source_field())
        GTEST_SKIP() << "no keyboard focus on this display (no window manager?)";

    wxUIActionSimulator sim;
    sim.Char('3', wxMOD_ALT);
    EXPECT_TRUE(pump_until([&] { return f->notebook->GetSelection() == 2; }, 3000));
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == f->include_module_text; }, 3000));
}

// ---- Browse buttons ----

class Browse : public Wiring {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("orvane_browse_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root_ / "plain");
        std::filesystem::create_directories(root_ / "venv" / "bin");
        std::ofstream(root_ / "venv" / "bin" / "python3") << "";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    wxString path(const char* name) const { return wxString((root_ / name).string()); }

    std::filesystem::path root_;
};

TEST_F(Browse, PythonChoiceEmptiesTheVirtualEnvironment) {
    driver().set(Field::venv, "C:\\old\\venv");
    click(f->python_browse);  // cancelled: nothing changes, nothing is said
    EXPECT_EQ(driver().text(Field::venv), "C:\\old\\venv");
    ASSERT_EQ(h.dialogs->calls.size(), 1u);
    const auto& call = h.dialogs->calls[0];
    EXPECT_EQ(call.kind, "files");
    EXPECT_EQ(call.text, "Choose Python executable");
    EXPECT_EQ(call.wildcard, "Executable files (*.exe)|*.exe|All files (*.*)|*.*");
    EXPECT_EQ(call.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_TRUE(call.caption.empty());
    EXPECT_TRUE(call.default_value.empty());
    EXPECT_TRUE(h.spoken().empty());

    h.dialogs->file_answers.push_back(std::vector<wxString>{"C:\\Py\\python.exe"});
    click(f->python_browse);
    EXPECT_EQ(driver().text(Field::venv), "");
    EXPECT_EQ(driver().text(Field::python), "C:\\Py\\python.exe");
    EXPECT_EQ(status_text(f), "Python interpreter selected.");
    EXPECT_TRUE(preview().StartsWith("C:\\Py\\python.exe -m nuitka")) << utf8(preview());
}

TEST_F(Browse, VirtualEnvironmentNeedsAnInterpreter) {
    driver().set(Field::venv, "keep");
    driver().set(Field::python, "C:\\keep.exe");
    h.dialogs->folder_answers.push_back(path("plain"));
    click(f->venv_browse);
    ASSERT_EQ(h.dialogs->calls.size(), 2u);
    EXPECT_EQ(h.dialogs->calls[0].text, "Choose virtual environment directory");
    EXPECT_EQ(h.dialogs->calls[0].style, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    EXPECT_EQ(h.dialogs->calls[1].kind, "message");
    EXPECT_EQ(h.dialogs->calls[1].text,
              "That directory does not appear to be a Python virtual environment.");
    EXPECT_EQ(driver().text(Field::venv), "keep");
    EXPECT_EQ(driver().text(Field::python), "C:\\keep.exe");

    // Its only interpreter is bin/python3: accepted, and the preview runs it.
    const wxString interpreter = wxString((root_ / "venv" / "bin" / "python3").string());
    h.dialogs->folder_answers.push_back(path("venv"));
    click(f->venv_browse);
    EXPECT_EQ(driver().text(Field::venv), path("venv"));
    EXPECT_EQ(driver().text(Field::python), interpreter);
    EXPECT_EQ(status_text(f), "Virtual environment selected. Using " + interpreter + ".");
    EXPECT_EQ(h.spoken().back(), status_text(f));
    EXPECT_TRUE(preview().StartsWith(interpreter + " -m nuitka")) << utf8(preview());
}

TEST_F(Browse, SourceFillsEmptyOutputAndWorkingFolders) {
    struct Case {
        const char* chosen;
        const char* output_before;
        const char* output_after;
        const char* working_after;
    };
    const Case cases[] = {
        {"C:\\app.py", "", "C:\\dist", "C:\\"},
        {"C:\\proj\\src\\app.pyw", "   ", "C:\\proj\\src\\dist", "C:\\proj\\src"},
        {"\\\\server\\share\\app.py", "", "\\\\server\\share\\dist", "\\\\server\\share\\"},
        {"/home/user/app.py", "", "/home/user/dist", "/home/user"},
        {"C:\\app.py", "D:\\keep", "D:\\keep", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        driver().set(Field::output_dir, c.output_before);
        driver().set(Field::working_dir, "");
        h.dialogs->file_answers.push_back(std::vector<wxString>{c.chosen});
        click(f->source_browse);
        EXPECT_EQ(driver().text(Field::source), c.chosen);
        EXPECT_EQ(driver().text(Field::output_dir), c.output_after);
        EXPECT_EQ(driver().text(Field::working_dir), c.working_after);
        EXPECT_EQ(status_text(f), "Source script selected.");
        EXPECT_TRUE(driver().chosen(Choice::nuitka)) << "a script keeps the builder";
    }
    const auto& call = h.dialogs->calls.back();
    EXPECT_EQ(call.text, "Choose source script");
    EXPECT_EQ(call.wildcard,
              "Python or PyInstaller spec files (*.py;*.pyw;*.spec)|*.py;*.pyw;*.spec|All files "
              "(*.*)|*.*");
    EXPECT_EQ(call.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

// The browse defaults and the preview's data-item sources read paths by the
// same Windows rules, whatever kind of path is chosen.
TEST_F(Browse, SourceDefaultsAndDataSourcesFollowTheWindowsPathRules) {
    driver().choose(Choice::nuitka, true);
    for (const char* chosen :
         {"C:app.py", "\\app.py", "\\\\server\\share\\app.py", "\\\\?\\C:\\x\\app.py",
          "C:/src//lib/app.py", "C:\\a\\..\\b\\.\\app.py", "//server/share/app.py", "app.py"}) {
        SCOPED_TRACE(chosen);
        driver().set(Field::output_dir, "");
        driver().set(Field::working_dir, "");
        h.dialogs->file_answers.push_back(std::vector<wxString>{chosen});
        click(f->source_browse);
        const wxString folder = windows_dirname(chosen);
        EXPECT_EQ(driver().text(Field::working_dir), folder);
        EXPECT_EQ(driver().text(Field::output_dir), windows_join(folder, "dist"));

        f->data_items.replace_all({DataItem{chosen, ".", "file"}});
        f->update_preview();
        // A relative one as the step gets it: from the program's folder.
        const wxString normal = windows_normpath(absolute_path(chosen));
        EXPECT_NE(preview().find(
                      quote_args({"--include-data-files=" + normal + "=" + windows_basename(normal)})),
                  wxString::npos)
            << preview().utf8_string();
    }
}

TEST_F(Browse, SpecFileSelectsPyInstaller) {
    driver().set(Field::output_dir, "C:\\out");
    driver().set(Field::working_dir, "C:\\work");
    driver().tick(Box::assume_yes, true);

    h.dialogs->file_answers.push_back(std::vector<wxString>{"C:\\x\\.spec"});
    click(f->source_browse);
    EXPECT_TRUE(driver().chosen(Choice::nuitka)) << "a bare \".spec\" name has no suffix";

    h.dialogs->file_answers.push_back(std::vector<wxString>{"C:\\proj\\App.Spec"});
    click(f->source_browse);
    EXPECT_TRUE(driver().chosen(Choice::pyinstaller));
    EXPECT_FALSE(driver().chosen(Choice::nuitka));
    EXPECT_FALSE(driver().control(Box::assume_yes)->IsEnabled());
    EXPECT_TRUE(driver().ticked(Box::assume_yes));
    EXPECT_EQ(driver().text(Field::output_dir), "C:\\out");
    EXPECT_EQ(driver().text(Field::working_dir), "C:\\work");
    EXPECT_TRUE(preview().Contains(" -m PyInstaller --noconfirm --clean --distpath C:\\out "
                                   "C:\\proj\\App.Spec"))
        << utf8(preview());
}

TEST_F(Browse, FolderChoosersOpenOnTheirFieldsFolder) {
    const wxString cwd = wxGetCwd();
    driver().set(Field::venv, path("venv"));
    driver().set(Field::output_dir, path("dist"));  // not made yet
    driver().set(Field::working_dir, path("plain"));
    const struct {
        wxButton* button;
        wxString start;
    } cases[] = {
        {f->venv_browse, path("venv")},
        {f->output_browse, cwd},
        {f->working_dir_browse, path("plain")},
        {f->add_directory_button, cwd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->GetName().utf8_string());
        h.dialogs->calls.clear();
        click(c.button);  // cancelled
        ASSERT_EQ(h.dialogs->calls.size(), 1u);
        EXPECT_EQ(h.dialogs->calls[0].kind, "folder");
        EXPECT_EQ(h.dialogs->calls[0].caption, c.start);
    }
}

TEST_F(Browse, OutputWorkingFolderAndIcon) {
    h.dialogs->folder_answers.push_back(wxString("C:\\not\\yet"));
    click(f->output_browse);
    EXPECT_EQ(driver().text(Field::output_dir), "C:\\not\\yet");
    EXPECT_EQ(status_text(f), "Output directory selected.");

    h.dialogs->folder_answers.push_back(wxString("C:\\work"));
    click(f->working_dir_browse);
    EXPECT_EQ(driver().text(Field::working_dir), "C:\\work");
    EXPECT_EQ(status_text(f), "Working directory selected.");

    h.dialogs->file_answers.push_back(std::vector<wxString>{"C:\\app.ico"});
    click(f->icon_browse);
    EXPECT_EQ(driver().text(Field::icon), "C:\\app.ico");
    EXPECT_EQ(status_text(f), "Application icon selected.");
    EXPECT_TRUE(preview().Contains("--windows-icon-from-ico=C:\\app.ico"));

    ASSERT_EQ(h.dialogs->calls.size(), 3u);
    EXPECT_EQ(h.dialogs->calls[0].text, "Choose build output directory");
    EXPECT_EQ(h.dialogs->calls[0].style, wxDD_DEFAULT_STYLE);
    EXPECT_EQ(h.dialogs->calls[1].text, "Choose build working directory");
    EXPECT_EQ(h.dialogs->calls[1].style, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    EXPECT_EQ(h.dialogs->calls[2].text, "Choose application icon");
    EXPECT_EQ(h.dialogs->calls[2].wildcard,
              "Icon files (*.ico;*.icns;*.png)|*.ico;*.icns;*.png|All files (*.*)|*.*");
    EXPECT_EQ(h.dialogs->calls[2].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);

    // Cancelled choosers change nothing and say nothing.
    const size_t spoken = h.spoken().size();
    click(f->output_browse);
    click(f->working_dir_browse);
    click(f->icon_browse);
    EXPECT_EQ(driver().text(Field::output_dir), "C:\\not\\yet");
    EXPECT_EQ(h.spoken().size(), spoken);
}

}  // namespace
