// What a save writes, a load takes back: every field of the configuration
// record, its value put into the real form the ways a user can (typed,
// pasted, added to a list, chosen, imported from a pasted command), saved
// through the Save button and loaded through the Load button, reads back as
// the same record. One-line fields never hold a line break, which is what
// used to make a saved file refuse to load.
#include "base/convert.h"
#include "model/build_config.h"
#include "model/command_text.h"
#include "support/checks.h"
#include "support/form_driver.h"
#include "support/form_state.h"
#include "support/gui_support.h"
#include "ui/widgets/add_data_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane;
using nlohmann::ordered_json;
using orvane::test::Box;
using orvane::test::Choice;
using orvane::test::Field;
using orvane::test::fill;
using orvane::test::Form;
using orvane::test::FormDriver;
using orvane::test::FrameHarness;
using orvane::test::List;
using orvane::test::pump;
using orvane::test::pump_until;
using orvane::test::read_bytes;

namespace {

// Decodes explicitly as UTF-8, because wxString's own conversion from a char pointer goes by the
// current locale and could garble a name such as "App \xC3\xBC".
wxString u8(const char* text) { return wxString::FromUTF8(text); }
std::string utf8(const wxString& text) { return text.utf8_string(); }

// Looks for either character on its own, so a lone carriage return counts as much as a CR LF pair.
bool holds_line_break(const wxString& text) { return text.find_first_of("\r\n") != wxString::npos; }

// Every one-line text field under `window`.
void one_line_fields(wxWindow* window, std::vector<wxTextCtrl*>& found) {
    // Walks the window tree depth first and appends to found without clearing it. The recursion
    // goes into every child, text control or not, so fields nested in panels at any depth are
    // reached.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && !field->IsMultiLine())
            found.push_back(field);
        one_line_fields(child, found);
    }
}

// Pastes `text` into `field` at its caret through the system clipboard, as
// Ctrl+V or the field's context menu does.
void paste(wxTextCtrl* field, const wxString& text) {
    // ASSERT in a helper leaves only the helper, not the test that called it: after a failure here
    // the caller goes on with the field unchanged.
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it must not be deleted here. SetData
    // works only between Open and Close.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    // The paste may arrive after Paste has returned, so arrival is recognised by the value
    // changing. The text must therefore alter the field: pasting an empty string, or the same text
    // over itself, would run into the timeout and fail.
    const wxString before = field->GetValue();
    field->Paste();
    ASSERT_TRUE(pump_until([&] { return field->GetValue() != before; }))
        << "the paste never arrived in " << field->GetName();
    pump();
}

// Fixture around a real frame whose dialogs are scripted. The helpers follow one pattern: queue
// the answer a chooser will ask for, fire the handler, pump the pending events, then compare the
// status bar with the text of a success. Those status checks are EXPECTs, so a refused step is
// reported and the row still runs on to its clean-up.
class RoundTrip : public ::testing::Test {
protected:
    // Has to be declared before f, whose initializer reads h.frame; members are built in
    // declaration order.
    FrameHarness h;
    ui::BuilderFrame* f = h.frame;
    FormDriver driver() const { return FormDriver(*f); }
    fs::path root;

    void SetUp() override {
        // The name holds a non-ASCII letter and a blank, so the paths built on it also try out the
        // quoting and the UTF-8 of the saved files.
        root = test::make_temp_dir("orvane-round-trip-Zo\xC3\xAB ");
        h.dialogs->calls.clear();
    }
    void TearDown() override {
        // The error_code overload does not throw, so a folder that cannot be removed does not turn
        // into a test failure.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    wxString at(const fs::path& path) const { return from_fs_path(path); }
    wxString make_file(const fs::path& relative) const {
        // The parents come first because an ofstream makes no folders. Opening it creates the
        // file, or empties one that is already there.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << "";
        return at(root / relative);
    }
    wxString make_folder(const fs::path& relative) const {
        fs::create_directories(root / relative);
        return at(root / relative);
    }
    // Adds the quotes and escapes nothing, so the path must not hold a double quote itself.
    static wxString quoted(const wxString& path) { return "\"" + path + "\""; }
    std::string status() const { return utf8(f->GetStatusBar()->GetStatusText(0)); }

    // A form that validates, with every field away from its default.
    Form base() const {
        // Building the form also creates the files and folders it names, since validation looks
        // for them on disk. The two that need not exist beforehand are the output folder, which is
        // only a path here, and the output name.
        Form form;
        form.onefile = false;
        form.python = make_file("python.exe");
        form.venv = make_folder("venv");
        // Puts an interpreter where a POSIX virtual environment keeps it; the bare folder from the
        // line above holds none.
        make_file(fs::path("venv") / "bin" / "python");
        form.source = make_file(fs::path(u8"caf\u00E9") / "app.py");
        form.output_dir = at(root / "dist");
        form.working_dir = make_folder("work");
        form.output_name = u8("App \xC3\xBC");
        form.icon = make_file("app.ico");
        form.include = {"yaml", "pkg.mod"};
        form.exclude = {"tkinter"};
        form.packages = {"requests"};
        form.cython = {make_file("fast.pyx")};
        form.cython_on = true;
        form.data = {DataItem{make_folder("assets"), "assets", "directory"}};
        form.no_console = false;
        form.assume_yes = false;
        form.qt = form.anti_bloat = true;
        form.extras = "--lto=yes";
        form.environment = "A=1";
        form.search_paths = make_folder("lib");
        form.package_data = "pkg:*.txt";
        form.data_files = "x/*.txt=x/";
        return form;
    }
    // Every control set otherwise, so that a load is seen to write each one.
    Form other() const {
        // Nothing here has to exist or validate, because this form is never saved: it is filled in
        // and then loaded over. Any "stale" or "elsewhere" that survives the load shows up as a
        // difference in the record.
        Form form;
        form.nuitka = false;
        form.python = "elsewhere";
        form.source = "other.py";
        form.include = form.exclude = form.packages = form.cython = {"stale"};
        form.data = {DataItem{"s", "d", "file"}};
        form.extras = "--stale";
        form.environment = "STALE=1";
        form.search_paths = form.package_data = form.data_files = "stale";
        form.tk = form.multiprocessing = true;
        return form;
    }

    // Saves through the Save button as `name`; the configuration file's path.
    fs::path save(const std::string& name) {
        // The name must already end in .bat. The save swaps another extension for .bat, and then
        // neither the status text nor the returned path would match.
        const fs::path batch = root / "saved" / name;
        fs::create_directories(batch.parent_path());
        // Queued before the press, because the handler asks the chooser while the press is still
        // running.
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(batch)});
        press(f->save_button);
        EXPECT_EQ(status(), "Batch file saved: " + name + ".") << "the save was refused";
        // concat appends to the whole name where replace_extension would drop .bat: build1.bat
        // gives build1.bat.builder.json.
        return fs::path(batch).concat(".builder.json");
    }
    void load(const fs::path& file) {
        h.dialogs->file_answers.push_back(std::vector<wxString>{at(file)});
        press(f->load_button);
        EXPECT_EQ(status(), "Configuration loaded.");
    }
    static void press(wxButton* button) {
        // Hands the event straight to the button, so no mouse or focus is needed. As a command
        // event it also climbs to the parent windows, and the handlers have run by the time
        // ProcessWindowEvent returns; pump then deals with what they left queued.
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
        pump();
    }
    void import(const wxString& command) {
        f->apply_pasted_command(command);
        pump();
        EXPECT_EQ(status(), "Pasted build command imported.") << utf8(command);
    }
    // Types (pastes, when `pasted`) `text` into a list's entry and presses Add.
    void add_from_entry(List list, const wxString& text, bool pasted) {
        // Goes through the list's text entry and the frame's own add handler, so the splitting of
        // names and the trimming are those a user gets. Only the three lists tested below have an
        // entry handled here; for another list the text would stay in the entry and no row would
        // be added.
        wxTextCtrl* entry = driver().editor(list).entry();
        entry->Clear();
        if (pasted)
            paste(entry, text);
        else
            entry->SetValue(text);
        wxCommandEvent event;
        if (list == List::packages) f->on_add_package(event);
        if (list == List::included_modules) f->on_add_include_module(event);
        if (list == List::excluded_modules) f->on_add_exclude_module(event);
        pump();
    }
};

// Tries each field with the three ways text can arrive: set by the program, written at the caret
// and pasted. They are tried apart because a filter on one of them need not catch the others.
TEST_F(RoundTrip, NoOneLineFieldHoldsALineBreakHoweverTextArrives) {
    std::vector<wxTextCtrl*> fields;
    // Collects the fields from the live window tree rather than from a list, so a one-line field
    // added to the frame later is tested without a change here.
    one_line_fields(f, fields);
    // The General page's fields and the three list entries at least.
    const std::set<wxTextCtrl*> found(fields.begin(), fields.end());
    // Makes sure the walk found the fields that matter. If it came back empty, the loop below
    // would check nothing and still pass.
    for (Field known : {Field::python, Field::venv, Field::source, Field::output_dir,
                        Field::working_dir, Field::output_name, Field::icon, Field::extra_options})
        EXPECT_TRUE(found.count(driver().control(known))) << driver().control(known)->GetName();
    for (List known : {List::packages, List::included_modules, List::excluded_modules})
        EXPECT_TRUE(found.count(driver().editor(known).entry())) << driver().editor(known).entry()->GetName();
    // The add-data dialog's destination field is one too.
    ui::AddDataDialog dialog(f, make_folder("assets"), DataItemKind::directory);
    // Added by hand because the dialog is created after the walk. It is a local of the test and so
    // outlives the loop that uses its field.
    fields.push_back(dialog.destination_text);

    // Set up before the loop, so that the check at the end covers what the toolkit says while the
    // fields are being changed.
    const test::ToolkitWarnings warnings;
    for (wxTextCtrl* field : fields) {
        SCOPED_TRACE(utf8(field->GetName()));
        // Set by the program: each break (CR LF, CR, LF) one blank.
        field->SetValue("a\r\nb\nc\rd");
        EXPECT_EQ(utf8(field->GetValue()), "a b c d");
        // Written at the caret, as typing and dropping do.
        field->SetValue("[]");
        // Puts the caret between the brackets, so the result shows that the text went in at the
        // caret and did not replace the value or land at its end.
        field->SetInsertionPoint(1);
        field->WriteText("x\ny");
        EXPECT_EQ(utf8(field->GetValue()), "[x y]");
        // Pasted from the clipboard: GTK's one-line entry would keep the breaks.
        field->SetValue("[]");
        field->SetInsertionPoint(1);
        paste(field, "--a\r\n--b\n");
        EXPECT_EQ(utf8(field->GetValue()), "[--a --b ]");
        // The opening bracket is 1 character and "--a --b " is 8, since CR LF gives one blank and
        // the final LF another: 1 + 8 = 9, just before the closing bracket.
        EXPECT_EQ(field->GetInsertionPoint(), 9) << "the caret stays after the pasted text";
    }
    // The dialog's field was pushed last and keeps its value from the loop, so the dialog's own
    // getter must return that same cleaned text.
    EXPECT_EQ(utf8(dialog.destination()), "[--a --b ]");
    // The setting handlers saw the clean text last: the record and the preview agree with it.
    driver().set(Field::extra_options, "--x\n--y");
    EXPECT_EQ(utf8(f->config().extra_options), "--x --y");
    f->flush_preview();
    EXPECT_EQ(f->command_preview->GetValue(), one_line_command(f->command_steps()));
    EXPECT_TRUE(warnings.since().empty()) << warnings.since().front();
}

// Each row starts from the base form, puts one value in, saves, overwrites the form with other
// values, loads and compares the whole record. A row thus also catches a value that disturbs a
// field other than its own.
TEST_F(RoundTrip, EveryFieldComesBackFromTheSavedFile) {
    const Form form = base();
    // The record of the base form, as JSON, to build expectations from.
    fill(*f, form);
    // Taken from the form after filling, so an expectation that extends a list starts from what
    // the form really reads back.
    const ordered_json start = f->config().to_map();
    // Works on a copy of the starting list, so rows do not build on one another: plus("packages",
    // {"numpy"}) gives requests and numpy, and start still holds requests alone.
    const auto plus = [&](const char* key, ordered_json added) {
        ordered_json value = start[key];
        for (auto& each : added) value.push_back(each);
        return value;
    };
    const std::string source = utf8(form.source);
    const wxString spec = make_file("build.spec");
    const wxString lib2 = make_folder(u8"\u00FCber lib");
    const wxString more_pyx = make_file("more.pyx");
    const wxString folder = make_folder("more data");

    struct Case {
        const char* key;  // the record's field the row puts a value into
        const char* how;
        // Runs in the loop further down, after the form has been reset, and not while the table is
        // being built.
        std::function<void()> put;
        // Braces follow the JSON library's rule: a list of strings becomes an array, a list of
        // pairs that each begin with a string becomes an object. The environment row expects an
        // object. There A=1 and a later A=2 leave A once with the last value, and "B= x=y " is
        // split at its first equals sign, keeping the blank before x and losing the one at the
        // end.
        ordered_json expected;  // the field as the form then reads it
    };
    // The inner lambda captures by copy because it runs long after this call has returned. The
    // copy holds the text itself and not the reference parameter, whose temporary is gone by then.
    const auto set = [&](Field field, const wxString& text) { return [=, this] { driver().set(field, text); }; };
    const auto paste_into = [&](Field field, const wxString& text) {
        return [=, this] {
            // Clearing first makes the pasted text the whole value, and gives paste an empty field
            // to see the change against.
            driver().control(field)->Clear();
            paste(driver().control(field), text);
        };
    };
    const auto imported = [&](const wxString& command) { return [=, this] { import(command); }; };
    const auto tick = [&](Box box, bool on) { return [=, this] { driver().tick(box, on); }; };
    const auto choose = [&](Choice on, Choice off) {
        return [=, this] {
            // One button is switched on before the other is switched off, so the pair is never
            // left without a choice.
            driver().choose(on, true);
            driver().choose(off, false);
        };
    };
    // The path is quoted because the test's folder has a blank in its name. The leading blank ends
    // the option before it: in the hidden_imports row, "--include-module=" followed by this gets
    // an empty value and adds no name.
    const wxString any = " " + quoted(form.source);  // the source, last in every import
    // The expected values show how an import treats what the form already holds. It replaces the
    // module lists, the packages and the extra options: yaml, tkinter, requests and --lto=yes are
    // gone afterwards. It adds to the search paths, both pattern lists and the plugins, so those
    // rows expect the base values too, through plus or written out. The lambdas refer to locals of
    // the test, which live as long as the table does.
    const std::vector<Case> cases = {
        {"builder", "chosen", choose(Choice::pyinstaller, Choice::nuitka), "PyInstaller"},
        {"builder", "imported", imported("pyinstaller" + any), "PyInstaller"},
        {"python_executable", "typed with blanks around", set(Field::python, " C:\\Py\\python.exe "), "C:\\Py\\python.exe"},
        // The virtual environment's interpreter runs the build, so a save
        // never looked at this field: it used to keep its line break.
        {"python_executable", "pasted over two lines", paste_into(Field::python, "C:\\Py\r\npython.exe\n"), "C:\\Py python.exe"},
        {"python_executable", "set with a line break", set(Field::python, "py\nthon"), "py thon"},
        {"python_executable", "imported", imported("\"C:\\My Py\\python.exe\" -m nuitka" + any), "C:\\My Py\\python.exe"},
        {"python_executable", "emptied", set(Field::python, ""), ""},
        {"virtual_environment", "pasted with a line end", paste_into(Field::venv, form.venv + "\r\n"), utf8(form.venv)},
        {"virtual_environment", "emptied", set(Field::venv, ""), ""},
        {"source_script", "typed with blanks around", set(Field::source, " " + form.source + " "), source},
        {"source_script", "pasted with a line end", paste_into(Field::source, form.source + "\n"), source},
        {"source_script", "imported", imported("nuitka" + any), source},
        {"output_directory", "pasted with a line end", paste_into(Field::output_dir, at(root / "out") + "\n"), utf8(at(root / "out"))},
        {"output_directory", "imported", imported("nuitka \"--output-dir=" + at(root / "o d") + "\"" + any), utf8(at(root / "o d"))},
        {"output_directory", "emptied", set(Field::output_dir, ""), ""},
        {"output_name", "pasted over two lines", paste_into(Field::output_name, "My\nApp"), "My App"},
        {"output_name", "imported", imported("pyinstaller --name \"My App\"" + any), "My App"},
        {"output_name", "emptied", set(Field::output_name, ""), ""},
        {"icon_path", "pasted with a line end", paste_into(Field::icon, form.icon + "\r\n"), utf8(form.icon)},
        {"icon_path", "imported", imported("nuitka --icon " + quoted(form.icon) + any), utf8(form.icon)},
        {"icon_path", "emptied", set(Field::icon, ""), ""},
        {"hidden_imports", "typed into the entry, three names",
         [&] { add_from_entry(List::included_modules, "a, b;c", false); }, "yaml\npkg.mod\na\nb\nc"},
        {"hidden_imports", "pasted into the entry over two lines",
         [&] { add_from_entry(List::included_modules, "x\r\ny", true); }, "yaml\npkg.mod\nx\ny"},
        // A value with separators, which a load splits, gives a row per name.
        {"hidden_imports", "imported",
         imported("nuitka --include-module=a,b \"--hidden-import=c d\" --include-module=" + any), "a\nb\nc\nd"},
        {"hidden_imports", "emptied", [&] { driver().replace(List::included_modules, {}); }, ""},
        {"excluded_modules", "pasted into the entry over two lines",
         [&] { add_from_entry(List::excluded_modules, "x\ny", true); }, "tkinter\nx\ny"},
        {"excluded_modules", "imported", imported("nuitka \"--nofollow-import-to=x\ny\" --exclude-module z" + any), "x\ny\nz"},
        {"bundle_mode", "chosen", choose(Choice::onefile, Choice::onedir), "onefile"},
        {"bundle_mode", "imported", imported("nuitka --onefile" + any), "onefile"},
        {"no_console", "ticked", tick(Box::no_console, true), true},
        {"no_console", "imported", imported("nuitka --windows-console-mode=disable" + any), true},
        {"clean_build", "cleared", tick(Box::clean_build, false), false},
        {"assume_yes", "ticked", tick(Box::assume_yes, true), true},
        {"assume_yes", "kept while PyInstaller is chosen",
         [&] {
             // choose only returns a lambda; the second pair of parentheses runs it. The builder
             // is switched first, so that the tick is made while PyInstaller is already chosen.
             choose(Choice::pyinstaller, Choice::nuitka)();
             driver().tick(Box::assume_yes, true);
         },
         true},
        {"show_progress", "cleared", tick(Box::show_progress, false), false},
        {"packages", "typed into the entry with blanks around",
         [&] { add_from_entry(List::packages, " numpy ", false); }, plus("packages", {"numpy"})},
        {"packages", "imported, a value kept whole", imported("nuitka --collect-all \"p q,r\" --include-package=s" + any), {"p q,r", "s"}},
        {"packages", "emptied", [&] { driver().replace(List::packages, {}); }, ordered_json::array()},
        {"data_items", "added through the dialog, destination pasted over two lines",
         [&] {
             // Both answers are queued before the handler starts, since it asks for the folder and
             // then opens the dialog within the one call.
             h.dialogs->folder_answers.push_back(folder);
             // Runs on the real dialog in place of a user: it edits the destination field and
             // returns the button that closes the dialog.
             h.dialogs->modal_answers.push_back([](wxDialog& dialog) {
                 wxTextCtrl* destination = static_cast<ui::AddDataDialog&>(dialog).destination_text;
                 destination->Clear();
                 paste(destination, "data\r\nsub");
                 return wxID_OK;
             });
             wxCommandEvent event;
             f->on_add_directory(event);
             pump();
         },
         plus("data_items", {DataItem{folder, "data sub", "directory"}.to_map()})},
        {"data_items", "emptied", [&] { f->data_items.replace_all({}); }, ordered_json::array()},
        {"cython_enabled", "cleared", tick(Box::cython, false), false},
        {"cython_sources", "chosen",
         [&] {
             h.dialogs->file_answers.push_back(std::vector<wxString>{more_pyx});
             wxCommandEvent event;
             f->on_add_cython(event);
             pump();
         },
         plus("cython_sources", {utf8(more_pyx)})},
        {"cython_sources", "emptied", [&] { driver().replace(List::cython_sources, {}); }, ordered_json::array()},
        {"extra_options", "typed", set(Field::extra_options, " --lto=yes \"--title=R D\" "), "--lto=yes \"--title=R D\""},
        // As tried: two lines pasted into the field, and an option holding a
        // line break imported. Both used to be saved with the break and then
        // refused by the load.
        {"extra_options", "pasted over two lines", paste_into(Field::extra_options, "--a\n--b"), "--a --b"},
        {"extra_options", "set with line breaks", set(Field::extra_options, "--a\r\n--b\r--c"), "--a --b --c"},
        {"extra_options", "imported with a line break in an option",
         imported("python -m nuitka \"--foo=a\nb\" --jobs=2" + any), "\"--foo=a b\" --jobs=2"},
        {"extra_options", "emptied", set(Field::extra_options, ""), ""},
        {"spec_file", "a spec file chosen as the source",
         [&] {
             // The script goes into the ordinary source field. A path ending in .spec is then read
             // back under spec_file, as the import row below shows as well.
             choose(Choice::pyinstaller, Choice::nuitka)();
             driver().set(Field::source, spec);
         },
         utf8(spec)},
        {"spec_file", "imported", imported("nuitka " + quoted(spec)), utf8(spec)},
        {"working_directory", "pasted with a line end", paste_into(Field::working_dir, form.working_dir + "\r\n"), utf8(form.working_dir)},
        {"working_directory", "emptied", set(Field::working_dir, ""), ""},
        {"environment_variables", "typed with blank, comment and repeated lines",
         set(Field::environment, "A=1\n\n  # B=no\nB= x=y \r\nA=2\nC="),
         ordered_json{{"A", "2"}, {"B", " x=y"}, {"C", ""}}},
        {"environment_variables", "emptied", set(Field::environment, ""), ordered_json::object()},
        {"search_paths", "typed with blanks and a blank line",
         set(Field::search_paths, " " + form.search_paths + " \n\n" + lib2), {utf8(form.search_paths), utf8(lib2)}},
        {"search_paths", "imported", imported("nuitka --paths " + quoted(lib2) + any), plus("search_paths", {utf8(lib2)})},
        {"package_data_patterns", "typed", set(Field::package_data, "a:*.txt\r\n b:* "), {"a:*.txt", "b:*"}},
        {"package_data_patterns", "imported", imported("nuitka --include-package-data=c:*.dat" + any), plus("package_data_patterns", {"c:*.dat"})},
        {"data_file_patterns", "typed", set(Field::data_files, "d/*.txt=d/\n\n"), {"d/*.txt=d/"}},
        {"data_file_patterns", "imported", imported("nuitka --include-data-files \"e f=g\"" + any), plus("data_file_patterns", {"e f=g"})},
        {"nuitka_plugins", "ticked", tick(Box::plugin_multiprocessing, true), {"qt-plugins", "multiprocessing", "anti-bloat"}},
        {"nuitka_plugins", "imported", imported("nuitka --enable-plugin=tk-inter" + any), {"qt-plugins", "tk-inter", "anti-bloat"}},
        {"nuitka_plugins", "cleared",
         [&] {
             // The base form has these two plugins on, so both have to be cleared to reach an
             // empty list.
             driver().tick(Box::plugin_qt, false);
             driver().tick(Box::plugin_anti_bloat, false);
         },
         ordered_json::array()},
    };

    // Every field of the record has its rows.
    std::set<std::string> covered;
    for (const Case& c : cases) covered.insert(c.key);
    const auto& names = BuildConfig::field_names();
    // Compared as sets, so it fails both ways: for a record field that has no row, and for a row
    // whose key is not a field.
    EXPECT_EQ(covered, std::set<std::string>(names.begin(), names.end()));
    // A new field changes this number, which brings whoever adds it here to give it a row.
    ASSERT_EQ(names.size(), 26u);

    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ", " + c.how);
        fill(*f, form);
        pump();
        c.put();
        // A copy of the record, not a view of the form, so it stays as it was while the form is
        // overwritten and loaded below.
        const BuildConfig saved = f->config();
        // Checked before anything is saved, which separates a value the form reads wrongly from
        // one lost on the way through the file.
        EXPECT_EQ(saved.to_map()[c.key], c.expected);
        for (Field field : {Field::python, Field::venv, Field::source, Field::output_dir,
                            Field::working_dir, Field::output_name, Field::icon, Field::extra_options})
            EXPECT_FALSE(holds_line_break(driver().text(field))) << driver().control(field)->GetName();

        // Counts up before use, so the rows write build1.bat, build2.bat and so on. No load can
        // pick up a file left by an earlier row.
        const std::string name = "build" + std::to_string(++round) + ".bat";
        const fs::path file = save(name);
        // Without this step a load that did nothing would leave the saved values in the form and
        // pass.
        fill(*f, other());
        load(file);
        // Compares the text of the whole record, key order included. The indent puts each member
        // on its own line, so a failure points at the one that differs.
        EXPECT_EQ(f->config().to_map().dump(1), saved.to_map().dump(1));
        // Saved once more, the loaded form writes the same file.
        EXPECT_EQ(read_bytes(save("again" + name)), read_bytes(file));
        // Two saves give at least two boxes. The count is not exact because a "Package Not Found"
        // box may come on top.
        EXPECT_TRUE(h.dialogs->messages().size() >= 2u);
        for (const auto& box : h.dialogs->messages())
            EXPECT_TRUE(box.caption == "Build Files Saved" || box.caption == "Package Not Found")
                << utf8(box.caption) << ": " << utf8(box.text);
        // A refusal leaves scripted answers unused: they must not answer the next row.
        h.dialogs->calls.clear();
        h.dialogs->file_answers.clear();
        h.dialogs->folder_answers.clear();
        h.dialogs->modal_answers.clear();
    }
}

}  // namespace
