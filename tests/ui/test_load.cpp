// Loading a configuration or spec file into the real frame through the
// scripted chooser: saved forms come back whole, refused files change
// nothing, spec files only set the source.
#include "base/convert.h"
#include "model/config_file.h"
#include "model/startup_constants.h"
#include "support/checks.h"
#include "support/form_state.h"
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::Choice;
using orvane::test::Field;
using orvane::test::form_difference;
using orvane::test::form_state;
using orvane::test::fill;
using orvane::test::Form;
using orvane::test::FormState;
using orvane::test::Box;
using orvane::test::FormDriver;
using orvane::test::FrameHarness;
using orvane::test::pump;
using orvane::test::read_bytes;

namespace {

wxString u8(const char* text) { return wxString::FromUTF8(text); }

void press(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    pump();
}

class LoadConfiguration : public ::testing::Test {
protected:
    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }
    fs::path root;

    void SetUp() override {
        std::random_device random;
        root = fs::temp_directory_path() /
               fs::path(u8"orvane-load-" + std::u8string(u8"Zo\u00EB \u65E5\u672C-") +
                        fs::path(std::to_string(random())).u8string());
        fs::create_directories(root);
        h.dialogs->calls.clear();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    wxString at(const fs::path& path) const { return from_fs_path(path); }
    wxString make_file(const fs::path& relative, const std::string& bytes = "") const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
        return at(root / relative);
    }
    wxString make_folder(const fs::path& relative) const {
        fs::create_directories(root / relative);
        return at(root / relative);
    }

    // Loads `path` through the button and the scripted chooser.
    void load(const wxString& path) {
        h.dialogs->file_answers.push_back(std::vector<wxString>{path});
        press(f->load_button);
    }
    // Saves through the Save button; returns the configuration file's path.
    wxString save(const std::string& name) {
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(root / "saved" / name)});
        fs::create_directories(root / "saved");
        press(f->save_button);
        EXPECT_EQ(status(), "Batch file saved: " + u8(name.c_str()) + ".") << "the save failed";
        return at(root / "saved" / name) + ".builder.json";
    }
    wxString status() const { return f->GetStatusBar()->GetStatusText(0); }

    // Every field away from its default; paths that exist, so a save validates.
    Form everything() const {
        Form form;
        form.nuitka = true;
        form.onefile = false;
        form.python = make_file("python.exe");
        form.venv = make_folder("venv");
        make_file(fs::path("venv") / "bin" / "python");
        form.source = make_file(fs::path(u8"caf\u00E9") / "app.py", "print(1)\n");
        form.output_dir = at(root / "dist");
        form.working_dir = make_folder("work");
        form.output_name = u8("App \xC3\xBC");
        form.icon = make_file("app.ico");
        form.include = {"yaml", "pkg.mod"};
        form.exclude = {"tkinter"};
        form.packages = {"requests", u8("\xE6\x97\xA5\xE6\x9C\xAC")};
        form.cython = {make_file("fast.pyx")};
        form.cython_on = true;
        form.data = {DataItem{make_folder("assets"), "assets", "directory"},
                     DataItem{make_file("data file.txt"), ".", "file"}};
        form.no_console = false;
        form.assume_yes = false;
        form.qt = true;
        form.anti_bloat = true;
        form.extras = "--lto=yes \"--title=R D\"";
        form.environment = "A=1\nB=x=y\nPATHS=C:\\a;D:\\b";
        form.search_paths = make_folder("lib") + "\n" + make_folder(u8"\u00FC");
        form.package_data = "pkg:*.txt";
        form.data_files = "x/*.txt=x/";
        return form;
    }

    // PyInstaller with a spec file, every list and field that may be empty empty.
    Form sparse() const {
        Form form;
        form.nuitka = false;
        form.onefile = true;
        form.python = make_file("python.exe");
        form.source = make_file("build.spec");
        form.multiprocessing = true;
        form.tk = true;
        return form;
    }
};

TEST_F(LoadConfiguration, ChooserOffersTheThreeKindsAndCancelChangesNothing) {
    fill(*f, everything());
    const FormState before = form_state(*f);
    f->SetStatusText("earlier", 0);
    press(f->load_button);
    ASSERT_EQ(h.dialogs->calls.size(), 1u);
    const auto& asked = h.dialogs->calls[0];
    EXPECT_EQ(asked.kind, "files");
    EXPECT_EQ(asked.text, "Load configuration or spec file");
    EXPECT_EQ(asked.caption, "");
    EXPECT_EQ(asked.default_value, "");
    EXPECT_EQ(asked.wildcard,
              "Builder configuration (*.builder.json)|*.builder.json|PyInstaller spec files "
              "(*.spec)|*.spec|JSON (*.json)|*.json");
    EXPECT_EQ(asked.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_TRUE(form_state(*f) == before) << form_difference(before, form_state(*f));
    EXPECT_EQ(status(), "earlier");
    EXPECT_TRUE(h.sounds_played().empty());
    EXPECT_TRUE(h.spoken().empty());
}

TEST_F(LoadConfiguration, SaveThenLoadGivesTheSameForm) {
    fill(*f, everything());
    const FormState full = form_state(*f);
    const BuildConfig full_config = f->config();
    const wxString full_file = save("full.bat");

    fill(*f, sparse());
    const FormState empty = form_state(*f);
    const BuildConfig empty_config = f->config();
    const wxString empty_file = save("sparse.bat");
    ASSERT_FALSE(full == empty);

    // Each loaded over the other, so every control is seen to be replaced.
    for (int round = 0; round < 2; ++round) {
        load(full_file);
        EXPECT_EQ(status(), "Configuration loaded.");
        EXPECT_TRUE(form_state(*f) == full) << form_difference(full, form_state(*f));
        EXPECT_EQ(f->config(), full_config);
        load(empty_file);
        EXPECT_TRUE(form_state(*f) == empty) << form_difference(empty, form_state(*f));
        EXPECT_EQ(f->config(), empty_config);
    }
    EXPECT_TRUE(h.dialogs->messages().size() == 2u) << "only the two save confirmations";
    // The assume-yes box follows the loaded builder.
    load(full_file);
    EXPECT_TRUE(driver().control(Box::assume_yes)->IsEnabled());
    load(empty_file);
    EXPECT_FALSE(driver().control(Box::assume_yes)->IsEnabled());
}

TEST_F(LoadConfiguration, RefusedFilesLeaveTheFormAsItWasWithTheirMessage) {
    fill(*f, everything());
    const FormState before = form_state(*f);
    const std::string valid = config_file_text(f->config());
    // Faults placed late in the file, after keys a careless reader would
    // already have written into the form.
    const std::string head = valid.substr(0, valid.rfind('\n'));  // without the closing brace
    struct Case {
        const char* name;
        std::string bytes;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"signature", "\xEF\xBB\xBF" + valid, "byte order mark"},
        {"top-level list", "[" + valid + "]", "must be a JSON object"},
        {"unknown key", head + ",\r\n  \"colour\": \"red\"\r\n}", "\"colour\""},
        {"data item without kind",
         head + ",\r\n  \"data_items\": [{\"source\": \"a\", \"destination\": \".\"}]\r\n}",
         "\"kind\""},
        {"number where text is expected", head + ",\r\n  \"working_directory\": 7\r\n}",
         "\"working_directory\" must be a text"},
        {"invalid UTF-8", head + ",\r\n  \"output_name\": \"caf\xE9\"\r\n}", "not valid UTF-8"},
        {"not JSON", valid.substr(0, valid.size() - 1), "parse error at line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs->calls.clear();
        h.sounds.played.clear();
        load(make_file("bad.builder.json", c.bytes));
        EXPECT_TRUE(form_state(*f) == before) << form_difference(before, form_state(*f));
        const auto boxes = h.dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.StartsWith("Could not load configuration: ")) << boxes[0].text;
        EXPECT_NE(boxes[0].text.utf8_string().find(c.said), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].caption, "Builder Error");
        EXPECT_EQ(status(), boxes[0].text);
        EXPECT_EQ(h.sounds_played(), std::vector{platform::SystemSound::hand});
    }

    // A file gone between the chooser and the reading: the system's words.
    h.dialogs->calls.clear();
    load(at(root / "gone.builder.json"));
    EXPECT_TRUE(form_state(*f) == before) << form_difference(before, form_state(*f));
    ASSERT_EQ(h.dialogs->messages().size(), 1u);
    EXPECT_TRUE(h.dialogs->messages()[0].text.Contains("gone.builder.json"));
}

// A configuration that smuggles commands into the batch file through line
// breaks: refused at the load where the form cannot hold the text, else at
// the save, naming the field; no batch file is written either way.
TEST_F(LoadConfiguration, LineBreaksThatWouldRunCommandsFromTheBatchFileAreRefused) {
    fill(*f, everything());
    const FormState before = form_state(*f);
    auto config = nlohmann::ordered_json::parse(config_file_text(f->config()));
    const fs::path saved = root / "saved";
    fs::create_directories(saved);
    const auto save_attempt = [&] {
        h.dialogs->calls.clear();
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(saved / "build.bat")});
        press(f->save_button);
        h.dialogs->file_answers.clear();
    };

    // As tried: a package and the output name, each with a CR LF.
    auto tried = config;
    tried["packages"] = {"x\"\r\necho.INJECTED>pwned.txt&rem"};
    tried["output_name"] = "app\r\necho.SECOND>>pwned.txt";
    load(make_file("tried.builder.json", tried.dump()));
    EXPECT_TRUE(form_state(*f) == before) << form_difference(before, form_state(*f));
    EXPECT_EQ(status(), "Could not load configuration: The value of \"output_name\" holds a line "
                        "break, which its one-line field cannot hold.");
    save_attempt();
    EXPECT_EQ(read_bytes(saved / "build.bat").find("INJECTED"), std::string::npos);
    fs::remove_all(saved);
    fs::create_directories(saved);

    // What the form can hold loads; the save then names what cannot be written.
    struct Case {
        const char* key;
        nlohmann::ordered_json value;
        const char* said;
    };
    const Case cases[] = {
        {"packages", {"requests", "x\"\r\necho.INJECTED>pwned.txt&rem"},
         "Package 2 cannot be written to a batch file: it holds a line break."},
        {"data_items",
         {{{"source", at(root / "data.txt").utf8_string() + "\necho.INJECTED"},
           {"destination", "."},
           {"kind", "file"}}},
         "Data item 1 source cannot be written to a batch file: it holds a line break."},
        {"data_items",
         {{{"source", at(root / "data.txt").utf8_string()}, {"destination", "a\rb"}, {"kind", "file"}}},
         "Data item 1 destination cannot be written to a batch file: it holds a line break."},
        {"packages", {"x\x1A" "echo.INJECTED"},
         "Package 1 cannot be written to a batch file: it holds a control character that ends a "
         "batch-file line."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        auto each = config;
        each[c.key] = c.value;
        load(make_file("each.builder.json", each.dump()));
        EXPECT_EQ(status(), "Configuration loaded.");
        h.sounds.played.clear();
        save_attempt();
        EXPECT_EQ(status(), c.said);
        EXPECT_EQ(h.sounds_played(), std::vector{platform::SystemSound::hand});
        // Refused before the chooser: no file name asked, nothing written.
        for (const auto& call : h.dialogs->calls) EXPECT_NE(call.kind, "files");
        EXPECT_TRUE(fs::is_empty(saved));
    }
}

TEST_F(LoadConfiguration, ConfigurationFilesOfAnyNameAndPartialContent) {
    // ".json", no suffix at all, and a file named just ".spec" (no suffix).
    for (const char* name : {"mine.json", "settings", ".spec"}) {
        fill(*f, everything());
        load(make_file(name, "{\"builder\": \"PyInstaller\"}"));
        EXPECT_EQ(status(), "Configuration loaded.") << name;
        // Only the builder given: every other control shows its default.
        EXPECT_EQ(f->config().builder, "PyInstaller");
        BuildConfig expected;
        expected.builder = "PyInstaller";
        EXPECT_EQ(f->config(), expected) << name;
        EXPECT_TRUE(f->data_items.empty());
        EXPECT_EQ(f->data_list->row_count(), 0);
        EXPECT_EQ(driver().text(Field::python), startup_constants().DEFAULT_PYTHON_EXECUTABLE);
    }
}

TEST_F(LoadConfiguration, ValuesAreWrittenAsTheyStand) {
    struct Case {
        const char* json;
        std::function<void(ui::BuilderFrame&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"builder": "nuitka"})",
         [](ui::BuilderFrame& f) {
             EXPECT_EQ(f.selected_builder(), "PyInstaller");
             EXPECT_FALSE(FormDriver(f).control(Box::assume_yes)->IsEnabled());
         }},
        {R"({"bundle_mode": "onedir"})", [](ui::BuilderFrame& f) { EXPECT_TRUE(FormDriver(f).chosen(Choice::onedir)); }},
        {R"({"bundle_mode": "standalone"})", [](ui::BuilderFrame& f) { EXPECT_TRUE(FormDriver(f).chosen(Choice::onedir)); }},
        {R"({"bundle_mode": ""})", [](ui::BuilderFrame& f) { EXPECT_TRUE(FormDriver(f).chosen(Choice::onedir)); }},
        {R"({"bundle_mode": "onefile"})", [](ui::BuilderFrame& f) { EXPECT_TRUE(FormDriver(f).chosen(Choice::onefile)); }},
        {R"({"hidden_imports": "a, b;c\nd", "excluded_modules": " x  y "})",
         [](ui::BuilderFrame& f) {
             EXPECT_EQ(f.included_modules(), (std::vector<wxString>{"a", "b", "c", "d"}));
             for (int row = 0; row < 4; ++row) EXPECT_EQ(f.include_module_list->text(row, 1), "Not checked");
             EXPECT_EQ(f.excluded_modules(), (std::vector<wxString>{"x", "y"}));
         }},
        {R"({"environment_variables": {"A": "1", "B": "x=y"}})",
         [](ui::BuilderFrame& f) { EXPECT_EQ(FormDriver(f).text(Field::environment), "A=1\nB=x=y"); }},
        {R"({"nuitka_plugins": ["anti-bloat", "pylint-warnings"]})",
         [](ui::BuilderFrame& f) {
             const FormDriver form(f);
             EXPECT_TRUE(form.ticked(Box::plugin_anti_bloat));
             EXPECT_FALSE(form.ticked(Box::plugin_qt) || form.ticked(Box::plugin_tk) ||
                          form.ticked(Box::plugin_multiprocessing));
             EXPECT_EQ(f.nuitka_plugins(), std::vector<wxString>{"anti-bloat"});
         }},
        {R"({"source_script": "a.py", "spec_file": "C:\\p\\a.spec"})",
         [](ui::BuilderFrame& f) { EXPECT_EQ(FormDriver(f).text(Field::source), "C:\\p\\a.spec"); }},
        {R"({"source_script": " a.py ", "spec_file": "", "packages": ["x", "x", " y"]})",
         [](ui::BuilderFrame& f) {
             EXPECT_EQ(FormDriver(f).text(Field::source), " a.py ");
             EXPECT_EQ(f.packages(), (std::vector<wxString>{"x", "x", " y"}));
             EXPECT_EQ(f.package_list->text(2, 1), "Not checked");
         }},
        {R"({"data_items": [{"kind": "folder", "source": "s", "destination": "d"}]})",
         [](ui::BuilderFrame& f) {
             ASSERT_EQ(f.data_items.size(), 1u);
             EXPECT_EQ(f.data_items[0], (DataItem{"s", "d", "folder"}));
             EXPECT_EQ(f.data_list->text(0, 0), "folder");
             EXPECT_EQ(f.data_list->text(0, 2), "d");
         }},
    };
    for (const Case& c : cases) {
        fill(*f, everything());
        load(make_file("case.builder.json", c.json));
        EXPECT_EQ(status(), "Configuration loaded.") << c.json;
        c.check(*f);
        // The preview shows the loaded form.
        f->flush_preview();
        EXPECT_EQ(f->command_preview->GetValue(), one_line_command(f->command_steps())) << c.json;
    }
}

TEST_F(LoadConfiguration, SpecFileBecomesTheSourceAndNothingElseChanges) {
    Form form = everything();
    const wxString spec = make_file(fs::path("proj") / "app.SPEC");
    for (const wxString& output : {wxString(), wxString(" \t "), wxString("C:\\out")}) {
        form.output_dir = output;
        fill(*f, form);
        FormState expected = form_state(*f);
        load(spec);
        EXPECT_TRUE(driver().chosen(Choice::pyinstaller));
        EXPECT_FALSE(driver().chosen(Choice::nuitka));
        EXPECT_FALSE(driver().control(Box::assume_yes)->IsEnabled());
        EXPECT_EQ(driver().text(Field::source), spec);
        EXPECT_EQ(driver().text(Field::output_dir),
                  output == "C:\\out" ? wxString("C:\\out") : at(root / "proj" / "dist"));
        EXPECT_EQ(status(), "PyInstaller spec file loaded.");
        EXPECT_TRUE(h.dialogs->messages().empty());
        // Everything else as it was: working folder, lists, boxes, data items.
        for (auto& [name, value] : expected) {
            if (name == "nuitka_radio") value = "off";
            if (name == "pyinstaller_radio") value = "on";
            if (name == "assume_yes enabled") value = "off";
            if (name == "source_text") value = spec.utf8_string();
            if (name == "output_dir_text") value = driver().text(Field::output_dir).utf8_string();
            if (name == "command_preview") value = one_line_command(f->command_steps()).utf8_string();
        }
        EXPECT_TRUE(form_state(*f) == expected) << form_difference(expected, form_state(*f));
    }
}

}  // namespace
