// The package, module, data and Cython lists on the real frame: adding with
// probes against a real virtual environment, duplicates, removal by button
// and key, the data items kept in step with their rows, and the clipboard.
#include "model/commands.h"
#include "support/checks.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "support/temp_dir.h"
#include "ui/widgets/add_data_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace orvane;
using orvane::test::Box;
using orvane::test::DialogCall;
using orvane::test::Field;
using orvane::test::FormDriver;
using orvane::test::List;
using orvane::test::FrameHarness;
using orvane::test::pump;
using orvane::test::pump_until;
using orvane::test::TempDir;
using platform::SystemSound;

namespace {

namespace fs = std::filesystem;

// What the preview shows once it has caught up with the form (it follows
// after a pause in typing, or when its page comes up).
wxString shown_preview(ui::BuilderFrame& frame) {
    frame.flush_preview();
    return frame.command_preview->GetValue();
}

void click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// Enter in an entry field, as the toolkit sends it.
void enter(wxTextCtrl* field) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->ProcessWindowEvent(event);
}

// A key-down event sent to a list; returns whether it was passed on.
bool key(ui::ReportList& list, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(list.window());
    list.window()->GetEventHandler()->ProcessEvent(event);
    return event.GetSkipped();
}

wxString status_text(ui::BuilderFrame* frame) { return frame->GetStatusBar()->GetStatusText(0); }

std::vector<std::vector<wxString>> rows(const ui::ReportList& list) {
    std::vector<std::vector<wxString>> result;
    for (int row = 0; row < list.row_count(); ++row) {
        std::vector<wxString> cells;
        for (int column = 0; column < list.column_count(); ++column)
            cells.push_back(list.text(row, column));
        result.push_back(cells);
    }
    return result;
}

using Rows = std::vector<std::vector<wxString>>;

std::vector<wxString> message_texts(const test::ScriptedDialogs& dialogs) {
    std::vector<wxString> texts;
    for (const DialogCall& call : dialogs.messages()) texts.push_back(call.text);
    return texts;
}

class Lists : public ::testing::Test {
protected:
    Lists() : Lists(ui::FrameServices{}.module_probe_limit) {}
    // `probe_limit`: how long the frame lets a module probe run.
    explicit Lists(std::chrono::milliseconds probe_limit)
        : h(FrameHarness::Options{}, nullptr, [probe_limit](ui::FrameServices services) {
              services.module_probe_limit = probe_limit;
              return new ui::BuilderFrame(std::move(services));
          }) {}

    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }

    void use_python(const wxString& python) {
        driver().control(Field::venv)->ChangeValue(wxString());
        driver().control(Field::python)->ChangeValue(python);
    }
};

// ---------------------------------------------------------------------------
// Probes against a real virtual environment.

class Probes : public Lists {
protected:
    static void SetUpTestSuite() {
        venv_ = new TempDir;
        const fs::path venv = venv_->path / "venv";
        const std::string command =
            "/usr/bin/python3 -m venv --without-pip '" + venv.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // A package of its own in the environment's site-packages: found
        // there and nowhere else.
        const std::string find_site =
            "'" + (venv / "bin" / "python").string() +
            "' -c 'import sysconfig; print(sysconfig.get_paths()[\"purelib\"])' > '" +
            (venv_->path / "site").string() + "'";
        ASSERT_EQ(std::system(find_site.c_str()), 0);
        std::string site;
        std::getline(std::ifstream(venv_->path / "site"), site);
        fs::create_directories(fs::path(site) / "orvane_probe_pkg");
        std::ofstream(fs::path(site) / "orvane_probe_pkg" / "__init__.py") << "\n";
    }
    static void TearDownTestSuite() {
        delete venv_;
        venv_ = nullptr;
    }

    void SetUp() override {
        driver().set(Field::venv, (venv_->path / "venv").string());
        ASSERT_EQ(f->python_path(), wxString((venv_->path / "venv" / "bin" / "python").string()));
    }

    static TempDir* venv_;
};

TempDir* Probes::venv_ = nullptr;

TEST_F(Probes, AddingAPackageProbesItAndAnnouncesTheResult) {
    struct Case {
        const char* typed;
        const char* name;
        const char* row_status;
        const char* status;
        std::vector<SystemSound> sounds;
        std::vector<wxString> boxes;
    };
    const wxString python = f->python_path();
    const Case cases[] = {
        {"  orvane_probe_pkg  ", "orvane_probe_pkg", "Installed",
         "Package orvane_probe_pkg added and found in the selected environment.", {}, {}},
        {"json", "json", "Installed",
         "Package json added and found in the selected environment.", {}, {}},
        {"orvane_missing_pkg", "orvane_missing_pkg", "Not found",
         "Warning: package orvane_missing_pkg was added but could not be found.",
         {SystemSound::hand},
         {"The package 'orvane_missing_pkg' could not be imported from:\n" + python +
          "\n\nIt has been added, but the build may fail."}},
    };
    Rows expected_rows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.sounds.played.clear();
        h.dialogs->calls.clear();
        f->package_text->SetValue(c.typed);
        enter(f->package_text);
        expected_rows.push_back({c.name, c.row_status});
        EXPECT_EQ(rows(*f->package_list), expected_rows);
        EXPECT_EQ(f->package_list->selected_row(), f->package_list->row_count() - 1);
        EXPECT_EQ(f->package_text->GetValue(), "");
        EXPECT_EQ(status_text(f), c.status);
        EXPECT_EQ(h.sounds_played(), c.sounds);
        EXPECT_EQ(message_texts(*h.dialogs), c.boxes);
        for (const DialogCall& box : h.dialogs->messages()) {
            EXPECT_EQ(box.caption, "Package Not Found");
            EXPECT_EQ(box.style, wxOK | wxICON_WARNING);
        }
        EXPECT_NE(shown_preview(*f).Find("--include-package=" + wxString(c.name)),
                  wxNOT_FOUND);
    }
}

TEST_F(Probes, CheckAllWritesStatusesAndCountsTheMissing) {
    struct Case {
        std::vector<wxString> packages;
        Rows rows;
        std::vector<SystemSound> sounds;
        const char* status;
        std::vector<wxString> boxes;
    };
    const Case cases[] = {
        {{}, {}, {SystemSound::ok}, "All included packages were found.", {}},
        {{"json", "orvane_probe_pkg"},
         {{"json", "Installed"}, {"orvane_probe_pkg", "Installed"}},
         {SystemSound::ok},
         "All included packages were found.",
         {}},
        {{"orvane_gone", "json"},
         {{"orvane_gone", "Not found"}, {"json", "Installed"}},
         {SystemSound::hand},
         "1 package could not be found.",
         {"Not found:\norvane_gone"}},
        {{"orvane_gone", "json", "orvane_also_gone"},
         {{"orvane_gone", "Not found"}, {"json", "Installed"}, {"orvane_also_gone", "Not found"}},
         {SystemSound::hand},
         "2 packages could not be found.",
         {"Not found:\norvane_gone\norvane_also_gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        driver().replace(List::packages, c.packages, "Not checked");
        const wxString preview = shown_preview(*f);
        h.sounds.played.clear();
        h.dialogs->calls.clear();
        click(f->check_packages_button);
        EXPECT_EQ(rows(*f->package_list), c.rows);
        EXPECT_EQ(h.sounds_played(), c.sounds);
        EXPECT_EQ(status_text(f), c.status);
        EXPECT_EQ(message_texts(*h.dialogs), c.boxes);
        for (const DialogCall& box : h.dialogs->messages()) EXPECT_EQ(box.caption, "Missing Packages");
        EXPECT_EQ(shown_preview(*f), preview) << "statuses change no command";
    }
}

TEST_F(Probes, IncludedModulesAreSplitProbedAndChecked) {
    f->include_module_text->SetValue("os, sys;orvane_missing_mod\njson");
    enter(f->include_module_text);
    EXPECT_EQ(rows(*f->include_module_list),
              (Rows{{"os", "Installed"},
                    {"sys", "Installed"},
                    {"orvane_missing_mod", "Not found"},
                    {"json", "Installed"}}));
    EXPECT_EQ(f->include_module_text->GetValue(), "");
    // Each name announced its own result; a missing one gives no box.
    EXPECT_EQ(h.spoken(), (std::vector<wxString>{
                              "Included module added: os.", "Included module added: sys.",
                              "Warning: included module could not be found: orvane_missing_mod.",
                              "Included module added: json."}));
    EXPECT_EQ(h.sounds_played(), std::vector<SystemSound>{SystemSound::hand});
    EXPECT_TRUE(h.dialogs->messages().empty());
    EXPECT_NE(shown_preview(*f).Find("--include-module=orvane_missing_mod"),
              wxNOT_FOUND);

    h.sounds.played.clear();
    click(f->check_modules_button);
    EXPECT_EQ(status_text(f), "1 included module could not be found.");
    EXPECT_EQ(h.sounds_played(), std::vector<SystemSound>{SystemSound::hand});
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
    EXPECT_EQ(h.dialogs->messages()[0].text, "Not found:\norvane_missing_mod");
    EXPECT_EQ(h.dialogs->messages()[0].caption, "Missing Modules");

    f->include_module_list->select(2);
    click(f->remove_include_module_button);
    h.sounds.played.clear();
    click(f->check_modules_button);
    EXPECT_EQ(status_text(f), "All included modules were found.");
    EXPECT_EQ(h.sounds_played(), std::vector<SystemSound>{SystemSound::ok});
}

// An interpreter that never answers: the probe gives up after its limit, the
// row shows why, and the name counts as not found.
// The probe of an interpreter that never answers is ended at the frame's
// limit, kept short here: the wait itself is not what is tested.
class ShortProbeLimit : public Lists {
protected:
    ShortProbeLimit() : Lists(std::chrono::seconds(2)) {}
};

TEST_F(ShortProbeLimit, HangingInterpreterEndsTheProbeAndCountsAsNotFound) {
    TempDir dir;
    const fs::path python = dir.path / "python";
    const fs::path pid_file = dir.path / "pid";
    std::ofstream(python) << "#!/bin/sh\necho $$ > '" << pid_file.string() << "'\nexec sleep 120\n";
    fs::permissions(python, fs::perms::owner_all);
    use_python(python.string());

    const auto start = std::chrono::steady_clock::now();
    f->package_text->SetValue("requests");
    click(f->add_package_button);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LE(seconds.count(), 25);
    ASSERT_EQ(f->package_list->row_count(), 1);
    EXPECT_TRUE(f->package_list->text(0, 1).StartsWith("Check failed: "))
        << f->package_list->text(0, 1);
    EXPECT_TRUE(f->package_list->text(0, 1).EndsWith("timed out after 2 seconds"))
        << f->package_list->text(0, 1);
    EXPECT_EQ(status_text(f), "Warning: package requests was added but could not be found.");
    EXPECT_EQ(h.sounds_played(), std::vector<SystemSound>{SystemSound::hand});
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
    EXPECT_EQ(h.dialogs->messages()[0].caption, "Package Not Found");
    // The interpreter that never answered does not outlive its probe.
    long pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(pump_until([&] { return !test::process_runs(pid); }, 5000));
}

// ---------------------------------------------------------------------------
// Entry rules without probing work (the excluded list is never probed).

TEST_F(Lists, PackageEntryRules) {
    use_python("/usr/bin/python3");
    struct Case {
        const char* typed;
        const char* error;  // nullptr: added
        const char* kept;   // the field afterwards
    };
    const Case cases[] = {
        {"   ", "Enter a package name first.", "   "},
        {" json ", nullptr, ""},
        {"json", "Package json is already in the list.", "json"},
        {"Json", nullptr, ""},
        {"numpy, scipy", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        h.dialogs->calls.clear();
        f->package_text->SetValue(c.typed);
        click(f->add_package_button);
        EXPECT_EQ(f->package_text->GetValue(), c.kept);
        if (c.error) {
            ASSERT_EQ(h.dialogs->messages().size(), 1u);
            EXPECT_EQ(h.dialogs->messages()[0].text, c.error);
            EXPECT_EQ(h.dialogs->messages()[0].caption, "Builder Error");
        }
    }
    EXPECT_EQ(f->packages(), (std::vector<wxString>{"json", "Json", "numpy, scipy"}));
}

TEST_F(Lists, ModuleEntryRules) {
    use_python("/usr/bin/python3");
    // A repeated name in one entry: added once, one error, field emptied.
    f->include_module_text->SetValue("os os");
    enter(f->include_module_text);
    EXPECT_EQ(f->included_modules(), std::vector<wxString>{"os"});
    EXPECT_EQ(message_texts(*h.dialogs),
              std::vector<wxString>{"Included module is already listed: os."});
    EXPECT_EQ(f->include_module_text->GetValue(), "");

    // Every name listed already: one error each, the field keeps its text.
    h.dialogs->calls.clear();
    f->include_module_text->SetValue("os;os");
    enter(f->include_module_text);
    EXPECT_EQ(message_texts(*h.dialogs),
              (std::vector<wxString>{"Included module is already listed: os.",
                                     "Included module is already listed: os."}));
    EXPECT_EQ(f->include_module_text->GetValue(), "os;os");

    // Separators only: nothing at all.
    h.dialogs->calls.clear();
    h.speech->clear();
    f->include_module_text->SetValue(" ,; ");
    enter(f->include_module_text);
    EXPECT_TRUE(h.dialogs->calls.empty());
    EXPECT_TRUE(h.speech->empty());

    // Excluded names are never probed and may stand in both lists.
    h.dialogs->calls.clear();
    f->exclude_module_text->SetValue("os orvane_no_such_module");
    click(f->add_exclude_module_button);
    EXPECT_EQ(rows(*f->exclude_module_list), (Rows{{"os"}, {"orvane_no_such_module"}}));
    EXPECT_EQ(status_text(f), "Excluded module added: orvane_no_such_module.");
    EXPECT_TRUE(h.dialogs->calls.empty());
    EXPECT_NE(shown_preview(*f).Find("--nofollow-import-to=orvane_no_such_module"),
              wxNOT_FOUND);
}

// ---------------------------------------------------------------------------
// Removal by button and by key, for every list.

TEST_F(Lists, DeleteAndBackspaceRemoveTheSelectedRowOfEveryList) {
    struct Case {
        const char* name;
        ui::ReportList* list;
        wxButton* remove;
        std::function<void(const wxString&)> add;
        const char* select_first;
        const char* removed;  // for the row "C:\\src\\b.pyx" or "b"
    };
    auto append = [this](List list) {
        return [driver = FormDriver(*f), list](const wxString& name) mutable {
            driver.add(list, name, "Not checked");
        };
    };
    const Case cases[] = {
        {"packages", f->package_list.get(), f->remove_package_button,
         append(List::packages), "Select a package to remove.", "Package removed: b."},
        {"included", f->include_module_list.get(), f->remove_include_module_button,
         append(List::included_modules), "Select an included module to remove.",
         "Included module removed: b."},
        {"excluded", f->exclude_module_list.get(), f->remove_exclude_module_button,
         append(List::excluded_modules), "Select an excluded module to remove.",
         "Excluded module removed: b."},
        {"cython", f->cython_list.get(), f->remove_cython_button,
         [driver = FormDriver(*f)](const wxString& name) mutable {
             driver.add(List::cython_sources, "C:\\src\\" + name + ".pyx");
         },
         "Select a Cython module to remove.", "Cython module removed: b.pyx."},
        {"data", f->data_list.get(), f->remove_data_button,
         [frame = f](const wxString& name) {
             frame->data_items.add(DataItem{"C:\\src\\" + name + ".pyx", ".", "file"});
         },
         "Select a data item to remove.", "Data item removed: b.pyx."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"a", "b", "c"}) c.add(name);
        c.list->select(1);

        // Other keys go on to the list's own handling.
        for (int other : {int(WXK_DOWN), int(WXK_UP), int('A'), int(WXK_RETURN), int(WXK_SPACE)})
            EXPECT_TRUE(key(*c.list, other)) << other;
        EXPECT_EQ(c.list->row_count(), 3);

        h.dialogs->calls.clear();
        EXPECT_FALSE(key(*c.list, WXK_DELETE));
        EXPECT_EQ(c.list->row_count(), 2);
        EXPECT_EQ(status_text(f), c.removed);
        EXPECT_EQ(c.list->selected_row(), -1) << "no row is selected in its place";
        // A second press finds nothing selected.
        EXPECT_FALSE(key(*c.list, WXK_BACK));
        EXPECT_EQ(message_texts(*h.dialogs), std::vector<wxString>{c.select_first});
        EXPECT_EQ(c.list->row_count(), 2);

        c.list->select(0);
        EXPECT_FALSE(key(*c.list, WXK_BACK));
        EXPECT_EQ(c.list->row_count(), 1);
        EXPECT_TRUE(c.list->text(0, c.name == std::string("data") ? 1 : 0).Contains("c"));

        h.dialogs->calls.clear();
        click(c.remove);
        EXPECT_EQ(message_texts(*h.dialogs), std::vector<wxString>{c.select_first});
        c.list->select(0);
        click(c.remove);
        EXPECT_EQ(c.list->row_count(), 0);
    }
    EXPECT_TRUE(f->data_items.empty());
}

// Real key presses while a list has focus: Delete removes, the arrows move
// the selection, and the frame's Ctrl shortcuts still answer.
TEST_F(Lists, RealKeysInAFocusedList) {
    driver().replace(List::excluded_modules, {"a", "b", "c"});
    f->notebook->SetSelection(2);
    f->exclude_module_list->select(0);
    f->Raise();
    f->exclude_module_list->window()->SetFocus();
    if (!pump_until([&] { return f->exclude_module_list->window()->HasFocus(); }, 3000))
        GTEST_SKIP() << "no keyboard focus on this display (no window manager)";

    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(pump_until([&] { return f->exclude_module_list->selected_row() == 1; }, 3000));
    sim.Char(WXK_DELETE);
    EXPECT_TRUE(pump_until([&] { return f->exclude_module_list->row_count() == 2; }, 3000));
    EXPECT_EQ(f->excluded_modules(), (std::vector<wxString>{"a", "c"}));

    struct Shortcut {
        int key;
        const char* status;  // what the handler answers with an empty form
    };
    for (const Shortcut& s : {Shortcut{'K', "No build is running."}}) {
        f->SetStatusText(wxString());
        sim.Char(s.key, wxMOD_CONTROL);
        EXPECT_TRUE(pump_until([&] { return status_text(f) == s.status; }, 3000)) << s.status;
    }
    // Ctrl+R and Ctrl+S validate first: the empty source script is refused.
    for (int shortcut : {'R', 'S'}) {
        h.dialogs->calls.clear();
        sim.Char(shortcut, wxMOD_CONTROL);
        EXPECT_TRUE(pump_until([&] { return !h.dialogs->messages().empty(); }, 3000))
            << char(shortcut);
    }
    EXPECT_EQ(f->exclude_module_list->row_count(), 2) << "no shortcut reached the list";
}

// ---------------------------------------------------------------------------
// Data items.

// Scripted answer for the destination dialog: type `typed` (if given), press OK.
std::function<int(wxDialog&)> ok_with(std::optional<wxString> typed = std::nullopt,
                                      wxString* offered = nullptr) {
    return [typed, offered](wxDialog& dialog) {
        auto& add = dynamic_cast<ui::AddDataDialog&>(dialog);
        if (offered) *offered = add.destination_text->GetValue();
        if (typed) add.destination_text->SetValue(*typed);
        return int(wxID_OK);
    };
}
std::function<int(wxDialog&)> cancel() {
    return [](wxDialog&) { return int(wxID_CANCEL); };
}

void expect_in_step(ui::BuilderFrame* f) {
    const auto& items = f->data_items.items();
    ASSERT_EQ(f->data_list->row_count(), static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->data_list->text(i, 0), items[i].kind);
        EXPECT_EQ(f->data_list->text(i, 1), items[i].source);
        EXPECT_EQ(f->data_list->text(i, 2), items[i].destination);
    }
}

TEST_F(Lists, DataItemsAndRowsStayInStep) {
    // A fixed table of steps, then a long seeded random sequence of the same.
    enum class Op { add_file, add_folder, remove, replace };
    std::vector<DataItem> model;
    int serial = 0;
    auto apply = [&](Op op, int index) {
        const wxString source = wxString::Format("C:\\data\\item%d", ++serial);
        switch (op) {
            case Op::add_file:
                h.dialogs->file_answers.push_back(std::vector<wxString>{source + ".txt"});
                h.dialogs->modal_answers.push_back(ok_with(wxString::Format("dest%d", serial)));
                click(f->add_file_button);
                model.push_back({source + ".txt", wxString::Format("dest%d", serial), "file"});
                break;
            case Op::add_folder:
                h.dialogs->folder_answers.push_back(source);
                h.dialogs->modal_answers.push_back(ok_with());
                click(f->add_directory_button);
                model.push_back({source, wxString::Format("item%d", serial), "directory"});
                break;
            case Op::remove:
                if (model.empty()) return;
                index %= static_cast<int>(model.size());
                f->data_list->select(index);
                click(f->remove_data_button);
                model.erase(model.begin() + index);
                break;
            case Op::replace:
                model = {{source, ".", "directory"}, {source + ".ini", "conf", "file"}};
                f->data_items.replace_all(model);
                break;
        }
    };
    const std::pair<Op, int> table[] = {
        {Op::add_file, 0}, {Op::add_folder, 0}, {Op::add_file, 0}, {Op::remove, 1},
        {Op::remove, 1},   {Op::add_file, 0},   {Op::replace, 0},  {Op::remove, 0},
        {Op::add_folder, 0}, {Op::remove, 5},   {Op::remove, 0},   {Op::remove, 0},
    };
    for (const auto& [op, index] : table) {
        apply(op, index);
        EXPECT_EQ(f->data_items.items(), model);
        expect_in_step(f);
    }
    std::mt19937 random(20261217);
    for (int step = 0; step < 150; ++step) {
        const Op op = static_cast<Op>(random() % 10 < 4 ? 2 : random() % 4);
        apply(op, static_cast<int>(random() % 8));
        ASSERT_EQ(f->data_items.items(), model) << "step " << step;
    }
    expect_in_step(f);
}

TEST_F(Lists, AddDataDialogOffersAndTrimsTheDestination) {
    struct Case {
        const char* source;
        const char* kind;
        const char* offered;
        std::optional<wxString> typed;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\work\\assets", "directory", "assets", std::nullopt, "assets"},
        {"D:\\", "directory", "", std::nullopt, "."},
        {"C:\\work\\a.txt", "file", ".", std::nullopt, "."},
        {"C:\\work\\a.txt", "file", ".", wxString("   "), "."},
        {"C:\\work\\a.txt", "file", ".", wxString(""), "."},
        {"C:\\work\\a.txt", "file", ".", wxString("  my data/x y  "), "my data/x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.kind);
        wxString offered;
        h.dialogs->modal_answers.push_back(ok_with(c.typed, &offered));
        f->add_data(c.source, c.kind);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(f->data_items.items().back(), (DataItem{c.source, c.stored, c.kind}));
        EXPECT_EQ(f->data_list->selected_row(), f->data_list->row_count() - 1);
    }
    EXPECT_EQ(status_text(f), "Data file added: a.txt.");
    ASSERT_FALSE(h.dialogs->calls.empty());
    EXPECT_EQ(h.dialogs->calls.back().kind, "modal");
    EXPECT_EQ(h.dialogs->calls.back().text, "Add Data Item");

    // The dialog itself, as the user meets it.
    ui::AddDataDialog dialog(f, "C:\\work\\assets", "directory");
    EXPECT_EQ(dialog.GetName(), "Add data item dialog");
    EXPECT_EQ(dialog.source_text->GetValue(), "C:\\work\\assets");
    EXPECT_FALSE(dialog.source_text->IsEditable());
    EXPECT_EQ(dialog.source_text->GetName(), "Data source path");
    EXPECT_EQ(dialog.destination_text->GetName(), "Data destination path");
    EXPECT_EQ(dialog.destination_text->GetHelpText(),
              "Use a relative directory, or a dot for the application root.");
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
    // Fitted to its text (a long path: test_text_scale.cpp), and never made
    // smaller than that.
    EXPECT_EQ(dialog.GetMinSize(), dialog.GetSize());
}

TEST_F(Lists, SeveralFilesOneDialogEachAndCancelSkipsOne) {
    h.dialogs->file_answers.push_back(
        std::vector<wxString>{"C:\\a\\one.txt", "C:\\a\\two.txt", "C:\\a\\three.txt"});
    h.dialogs->modal_answers = {ok_with(), cancel(), ok_with(wxString("cfg"))};
    click(f->add_file_button);
    EXPECT_EQ(f->data_items.items(), (std::vector<DataItem>{{"C:\\a\\one.txt", ".", "file"},
                                                            {"C:\\a\\three.txt", "cfg", "file"}}));
    expect_in_step(f);
    EXPECT_EQ(h.spoken(), (std::vector<wxString>{"Data file added: one.txt.",
                                                 "Data file added: three.txt."}));
    ASSERT_FALSE(h.dialogs->calls.empty());
    EXPECT_EQ(h.dialogs->calls.front().text, "Choose data file");
    EXPECT_EQ(h.dialogs->calls.front().style, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);

    // Cancelled choosers are silent; the same file twice gives two items.
    h.speech->clear();
    click(f->add_file_button);
    click(f->add_directory_button);
    EXPECT_TRUE(h.speech->empty());
    h.dialogs->file_answers.push_back(std::vector<wxString>{"C:\\a\\one.txt"});
    h.dialogs->modal_answers = {ok_with()};
    click(f->add_file_button);
    EXPECT_EQ(f->data_items.size(), 3u);
    EXPECT_EQ(f->data_items[2], f->data_items[0]);
}

TEST_F(Lists, RemovedDataItemLeavesThePreviewRight) {
    driver().set(Field::source, "app.py");
    for (const char* name : {"one", "two", "three"})
        f->data_items.add(DataItem{wxString("C:\\d\\") + name + ".txt", name, "file"});
    f->update_preview();
    f->data_list->select(1);
    click(f->remove_data_button);
    const wxString preview = shown_preview(*f);
    EXPECT_EQ(preview, one_line_command(f->command_steps()));
    EXPECT_NE(preview.Find("--include-data-files=C:\\d\\one.txt=one/one.txt"), wxNOT_FOUND);
    EXPECT_EQ(preview.Find("two"), wxNOT_FOUND);
    EXPECT_NE(preview.Find("--include-data-files=C:\\d\\three.txt=three/three.txt"), wxNOT_FOUND);
    EXPECT_EQ(f->data_list->text(1, 1), "C:\\d\\three.txt") << "former row 2 keeps its record";
    EXPECT_EQ(f->data_items[1].source, "C:\\d\\three.txt");
}

// ---------------------------------------------------------------------------
// Cython sources.

TEST_F(Lists, CythonSourcesFromTheChooser) {
    driver().set(Field::source, "app.py");
    struct Case {
        std::optional<std::vector<wxString>> chosen;
        std::vector<wxString> listed;
        const char* status;  // nullptr: cancelled, nothing said
    };
    const Case cases[] = {
        {std::nullopt, {}, nullptr},
        {std::vector<wxString>{"C:\\s\\a.pyx"}, {"C:\\s\\a.pyx"}, "1 Cython module added."},
        {std::vector<wxString>{"C:\\s\\b.py", "C:\\s\\a.pyx", "C:\\s\\c.pyx"},
         {"C:\\s\\a.pyx", "C:\\s\\b.py", "C:\\s\\c.pyx"},
         "2 Cython modules added."},
        {std::vector<wxString>{"C:\\s\\a.pyx"},
         {"C:\\s\\a.pyx", "C:\\s\\b.py", "C:\\s\\c.pyx"},
         "0 Cython modules added."},
        {std::vector<wxString>{"C:\\S\\A.pyx"},
         {"C:\\s\\a.pyx", "C:\\s\\b.py", "C:\\s\\c.pyx", "C:\\S\\A.pyx"},
         "1 Cython module added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "cancelled");
        f->SetStatusText(wxString());
        // Unticked before each choice: a choice ticks it even when every
        // chosen path was listed already.
        driver().tick(Box::cython, false);
        h.dialogs->file_answers.push_back(c.chosen);
        click(f->add_cython_button);
        EXPECT_EQ(f->cython_sources(), c.listed);
        EXPECT_EQ(driver().ticked(Box::cython), c.status != nullptr);
        EXPECT_EQ(status_text(f), c.status ? c.status : "");
    }
    EXPECT_EQ(h.dialogs->calls.back().text, "Choose Cython source modules");
    EXPECT_EQ(h.dialogs->calls.back().wildcard,
              "Python and Cython files (*.py;*.pyx)|*.py;*.pyx|All files (*.*)|*.*");
    EXPECT_EQ(f->command_steps().size(), 2u);

    // Removing every source leaves the switch on and the plan without the step.
    while (f->cython_list->row_count() > 0) {
        f->cython_list->select(0);
        click(f->remove_cython_button);
        EXPECT_EQ(shown_preview(*f), one_line_command(f->command_steps()));
    }
    EXPECT_EQ(status_text(f), "Cython module removed: A.pyx.");
    EXPECT_TRUE(driver().ticked(Box::cython));
    EXPECT_EQ(f->command_steps().size(), 1u);
}

// ---------------------------------------------------------------------------
// Clipboard copies.

wxString clipboard_text() {
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

TEST_F(Lists, CopiesPutThePlanOnTheClipboard) {
    driver().set(Field::python, "C:\\Program Files\\Python\\python.exe");
    driver().set(Field::source, "app.py");
    driver().add(List::cython_sources, "fast.pyx");
    driver().tick(Box::cython, true);
    // A malformed environment line does not stop a copy.
    driver().set(Field::environment, "no equals sign");
    // A copy is typed into a command window, not run from a batch file: its
    // percent signs stay single.
    driver().set(Field::extra_options, "--company-name=100%");
    const BuildPlan plan = f->command_steps();
    ASSERT_EQ(plan.size(), 2u);

    struct Case {
        wxButton* button;
        wxString expected;
        const char* status;
    };
    const Case cases[] = {
        {f->copy_one_line_button, one_line_command(plan), "One-line command copied."},
        {f->copy_caret_button, caret_command(plan), "CMD caret-formatted command copied."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        click(c.button);
        EXPECT_EQ(status_text(f), c.status);
        EXPECT_TRUE(h.dialogs->messages().empty());
        EXPECT_EQ(clipboard_text(), c.expected);
        EXPECT_TRUE(clipboard_text().Contains("--company-name=100% "));
    }
    EXPECT_TRUE(clipboard_text().StartsWith("\"C:\\Program Files\\Python\\python.exe\" ^\r\n"
                                            "    <generated-cython-setup.py> ^\r\n"));
}

class FailingClipboard : public ui::Clipboard {
public:
    explicit FailingClipboard(Result result) : result_(result) {}
    Result put_text(const wxString&) override { return result_; }

private:
    Result result_;
};

TEST(ClipboardFailures, ReportedThroughTheErrorServiceWithoutASuccessStatus) {
    struct Case {
        ui::Clipboard::Result result;
        const char* message;
    };
    for (const Case& c : {Case{ui::Clipboard::Result::cannot_open, "Could not open the clipboard."},
                          Case{ui::Clipboard::Result::cannot_set,
                               "Could not copy to the clipboard."}}) {
        SCOPED_TRACE(c.message);
        FrameHarness h(FrameHarness::Options{},
                       std::make_shared<FailingClipboard>(c.result));
        for (wxButton* button : {h.frame->copy_one_line_button, h.frame->copy_caret_button}) {
            h.dialogs->calls.clear();
            h.speech->clear();
            click(button);
            EXPECT_EQ(message_texts(*h.dialogs), std::vector<wxString>{c.message});
            EXPECT_EQ(h.spoken(), std::vector<wxString>{c.message});
            EXPECT_EQ(status_text(h.frame), c.message);
        }
    }
}

}  // namespace
