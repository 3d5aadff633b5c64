// Importing a pasted command into the real frame: the dialog, what each
// command writes and leaves alone, refusals that change nothing, and the
// program's own preview read back into the same form.
#include "model/command_text.h"
#include "model/commands.h"
#include "model/file_system.h"
#include "support/form_state.h"
#include "support/form_driver.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

using namespace orvane;
using orvane::test::Choice;
using orvane::test::FormDriver;
using orvane::test::Field;
using orvane::test::fill;
using orvane::test::Form;
using orvane::test::form_difference;
using orvane::test::form_state;
using orvane::test::FormState;
using orvane::test::FrameHarness;
using orvane::test::pump;

namespace {

// Decodes the literal as UTF-8 whatever the locale, where a plain conversion from a narrow string
// would go through the current locale. The round-trip test needs this for its byte escapes:
// "\xC3\xB6" has to arrive as one letter.
wxString u8(const char* text) { return wxString::FromUTF8(text); }

// Holds a real frame for one test. The tests fill the form, import a command, then compare whole
// snapshots from form_state, so a control that changed without being expected to fails the test
// too.
class PasteImport : public ::testing::Test {
protected:
    FrameHarness h;
    // Borrowed from the harness. It has to stay declared after h, because members are initialised
    // in declaration order and this one reads h.frame.
    ui::BuilderFrame* f = h.frame;
    // Fills and reads the form.
    FormDriver driver() const { return FormDriver(*f); }

    // Drops dialog calls recorded while the frame was being built, so that boxes() reports only
    // what the test itself caused.
    void SetUp() override { h.dialogs->calls.clear(); }

    // A form with something in every control the import may touch.
    static Form filled() {
        // The values differ from those in the commands imported over this form, so an option that
        // is not written, or a field that is written by mistake, shows up in the comparison.
        Form form;
        form.nuitka = true;
        form.onefile = false;
        form.python = "C:\\Py\\python.exe";
        form.venv = "C:\\venv";
        form.source = "C:\\proj\\old.py";
        form.output_dir = "C:\\old-dist";
        form.working_dir = "C:\\work";
        form.output_name = "Old";
        form.icon = "old.ico";
        form.include = {"old_inc"};
        form.exclude = {"old_exc"};
        form.packages = {"old_pkg"};
        form.cython = {"fast.pyx"};
        form.cython_on = true;
        form.data = {DataItem{"C:\\d", "d", "directory"}};
        // These boxes start off because an import only ticks them. From an "on" state, a working
        // option and an ignored one would look the same.
        form.no_console = false;
        form.clean = false;
        form.assume_yes = false;
        form.progress = false;
        form.extras = "--old-extra";
        form.environment = "A=1";
        // The stray blanks and the empty line are deliberate. They must survive an import without
        // path options, and be trimmed away once a command adds a path.
        form.search_paths = "  C:\\lib  \n\n D:\\x";
        form.package_data = "p:*.txt";
        // Left empty to show that the first imported pattern is written without a blank line
        // before it.
        form.data_files = "";
        return form;
    }

    wxString status() const { return f->GetStatusBar()->GetStatusText(0); }
    std::vector<test::DialogCall> boxes() const { return h.dialogs->messages(); }

    // The form after `command`, as the state before it with `changes` made.
    void expect_import(const wxString& command,
                       const std::function<void(std::map<std::string, std::string>&)>& changes) {
        // Taken before the import, since the expected state is this snapshot plus the edits made
        // by `changes`.
        const FormState before = form_state(*f);
        f->apply_pasted_command(command);
        pump();
        // A map lets `changes` address controls by name. The state after the import goes through a
        // map as well, so both sides are sorted by name and compare independently of the order of
        // the snapshot.
        std::map<std::string, std::string> expected(before.begin(), before.end());
        changes(expected);
        // The preview follows from the other controls, so it is computed from the form after the
        // import instead of being spelled out by callers. It is set after `changes` runs and
        // replaces anything written there.
        expected["command_preview"] = one_line_command(f->command_steps()).utf8_string();
        const FormState after = form_state(*f);
        const std::map<std::string, std::string> actual(after.begin(), after.end());
        EXPECT_TRUE(actual == expected)
            << command << "\n"
            << form_difference(FormState(expected.begin(), expected.end()), after);
        EXPECT_EQ(status(), "Pasted build command imported.");
        EXPECT_TRUE(boxes().empty());
    }
};

// Removes the rows of `list` from a state map.
void drop_rows(std::map<std::string, std::string>& state, const std::string& list) {
    // Erasing returns the next iterator, which is why the loop header does not advance:
    // incrementing an erased iterator is undefined. The "[" in the prefix limits the match to row
    // entries, so "package_list[0]" goes while "package_list rows" stays.
    for (auto it = state.begin(); it != state.end();)
        it = it->first.rfind(list + "[", 0) == 0 ? state.erase(it) : std::next(it);
    // The row count is an entry of its own. A caller that puts rows back afterwards must set it
    // again, as the import tests do with "1".
    state[list + " rows"] = "0";
}

TEST_F(PasteImport, DialogIsBuiltForOneUseAndCancelChangesNothing) {
    fill(*f, filled());
    const FormState before = form_state(*f);
    wxString title, help, name;
    long style = 0;
    wxSize minimum, opened;
    bool multiline = false, has_ok = false;
    // Queued before the click, because the dialog is opened and answered while the button event is
    // being processed. The lambda copies what it sees into locals, as the dialog no longer exists
    // when the expectations run.
    h.dialogs->modal_answers.push_back([&](wxDialog& dialog) {
        title = dialog.GetTitle();
        style = dialog.GetWindowStyleFlag();
        minimum = dialog.GetMinSize();
        opened = dialog.GetSize();
        // GetChildren returns direct children only, so the label and the text box are found here
        // only while they sit straight on the dialog and not inside a panel.
        for (wxWindow* child : dialog.GetChildren()) {
            if (auto* label = dynamic_cast<wxStaticText*>(child)) help = label->GetLabel();
            if (auto* box = dynamic_cast<wxTextCtrl*>(child)) {
                name = box->GetName();
                multiline = box->IsMultiLine() && box->GetValue().empty();
            }
        }
        has_ok = dialog.FindWindow(wxID_OK) != nullptr && dialog.FindWindow(wxID_CANCEL) != nullptr;
        return wxID_CANCEL;
    });
    // The event goes through the button itself, which also covers the binding between button and
    // handler. ProcessWindowEvent returns after the handler has finished, dialog included.
    wxCommandEvent event(wxEVT_BUTTON, f->import_command_button->GetId());
    event.SetEventObject(f->import_command_button);
    f->import_command_button->ProcessWindowEvent(event);
    pump();

    EXPECT_EQ(title, "Paste Build Command");
    EXPECT_TRUE(style & wxRESIZE_BORDER);
    // It opens fitted to its text and is never made smaller than that.
    EXPECT_EQ(minimum, opened);
    // Line breaks in the label become blanks, so the check holds wherever the text is wrapped.
    wxString flat = help;
    flat.Replace("\n", " ");
    EXPECT_EQ(flat, "Paste a Nuitka or PyInstaller command. Multi-line CMD commands ending in ^ are supported.");
    EXPECT_EQ(name, "Pasted build command");
    EXPECT_TRUE(multiline);
    EXPECT_TRUE(has_ok);
    EXPECT_TRUE(form_state(*f) == before) << form_difference(before, form_state(*f));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(h.sounds_played().empty());
    // The dialog is gone once the operation is over.
    for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<wxDialog*>(window), nullptr);
}

// Follows typed text from the dialog to the form: the prompt "C:\proj> " is dropped and the caret
// lines are joined, leaving pyinstaller --name Tool main.py.
TEST_F(PasteImport, OkImportsTheTextAsTyped) {
    fill(*f, filled());
    h.dialogs->modal_answers.push_back([](wxDialog& dialog) {
        for (wxWindow* child : dialog.GetChildren())
            if (auto* box = dynamic_cast<wxTextCtrl*>(child))
                box->SetValue("C:\\proj> pyinstaller ^\r\n  --name Tool ^\r\n  main.py");
        return wxID_OK;
    });
    wxCommandEvent event(wxEVT_BUTTON, f->import_command_button->GetId());
    // Calls the handler directly, since the path through the button is covered by the cancel test.
    f->on_import_command(event);
    pump();
    EXPECT_TRUE(driver().chosen(Choice::pyinstaller));
    EXPECT_EQ(driver().text(Field::output_name), "Tool");
    EXPECT_EQ(driver().text(Field::source), "main.py");
    EXPECT_EQ(status(), "Pasted build command imported.");
}

TEST_F(PasteImport, WritesWhatTheCommandNamesAndLeavesTheRest) {
    fill(*f, filled());
    // The include, exclude and package lists and the extras are replaced as a group: the old
    // exclusions and packages vanish although this command names none. Fields such as the icon,
    // output name and virtual environment keep their values, because no option mentions them.
    expect_import(
        "python -m nuitka --mode=onefile --windows-console-mode=disable --output-dir=dist "
        "--include-module=foo app.py",
        [](auto& s) {
            s["python_text"] = "python";
            s["onefile_radio"] = "on";
            s["onedir_radio"] = "off";
            s["no_console"] = "on";
            s["output_dir_text"] = "dist";
            drop_rows(s, "include_module_list");
            // A list row is recorded as its cells joined by " | ". An imported name starts with
            // the status "Not checked".
            s["include_module_list[0]"] = "foo | Not checked";
            s["include_module_list rows"] = "1";
            drop_rows(s, "exclude_module_list");
            drop_rows(s, "package_list");
            s["source_text"] = "app.py";
            // The old extra is dropped, and nothing replaces it because every option in this
            // command has a control of its own.
            s["extra_text"] = "";
        });

    fill(*f, filled());
    expect_import("pyinstaller --onefile --name MyTool --hidden-import yaml --collect-all requests main.py",
                  [](auto& s) {
                      s["nuitka_radio"] = "off";
                      s["pyinstaller_radio"] = "on";
                      // Only the enabled state of this box changes with the switch to PyInstaller.
                      // Its ticked value stays as it was.
                      s["assume_yes enabled"] = "off";
                      s["onefile_radio"] = "on";
                      s["onedir_radio"] = "off";
                      s["output_name_text"] = "MyTool";
                      drop_rows(s, "include_module_list");
                      s["include_module_list[0]"] = "yaml | Not checked";
                      s["include_module_list rows"] = "1";
                      drop_rows(s, "exclude_module_list");
                      drop_rows(s, "package_list");
                      s["package_list[0]"] = "requests | Not checked";
                      s["package_list rows"] = "1";
                      s["source_text"] = "main.py";
                      s["extra_text"] = "";
                  });

    // Pattern options add lines after the present ones, rewritten trimmed;
    // plug-ins and boxes are only ever ticked; a ".spec" source in any case
    // switches to PyInstaller; extras are written back quoted.
    fill(*f, filled());
    // Options are given both as "--paths C:\new" and as "--paths=D:\two", and both spellings must
    // be read. Of the two source arguments the later one wins, so first.py leaves no trace.
    expect_import(
        "nuitka --paths C:\\new --paths=D:\\two --include-package-data x:*.dat "
        "--include-data-files=a=b --enable-plugin=tk-inter --enable-plugin pylint-warnings "
        "--nofollow-imports --lto=yes \"--title=R D\" first.py app.SPEC",
        [](auto& s) {
            // The present text "  C:\lib  \n\n D:\x" is trimmed to two lines, then the two new
            // paths follow in command order, giving four lines.
            s["search_paths_text"] = "C:\\lib\nD:\\x\nC:\\new\nD:\\two";
            s["package_data_text"] = "p:*.txt\nx:*.dat";
            // The value is all that follows the first "=", so --include-data-files=a=b yields
            // "a=b".
            s["data_file_patterns_text"] = "a=b";
            // tk-inter has a box and ticks it. pylint-warnings has none here, so it ends up in the
            // extras, rewritten from the two-word form to the "=" form.
            s["plugin_tk"] = "on";
            drop_rows(s, "include_module_list");
            drop_rows(s, "exclude_module_list");
            drop_rows(s, "package_list");
            s["nuitka_radio"] = "off";
            s["pyinstaller_radio"] = "on";
            s["assume_yes enabled"] = "off";
            s["source_text"] = "app.SPEC";
            s["extra_text"] = "--enable-plugin=pylint-warnings --nofollow-imports --lto=yes \"--title=R D\"";
        });
}

TEST_F(PasteImport, RefusedCommandsLeaveTheFormAsItWas) {
    // Pairs of command and exact message. A text of blanks and line breaks counts as empty, and a
    // full path to pyinstaller.exe is refused just like an unrelated command.
    const std::vector<std::pair<wxString, wxString>> cases = {
        {"", "Paste a build command first."},
        {" \r\n ", "Paste a build command first."},
        {"python app.py", "The pasted command does not appear to contain Nuitka or PyInstaller."},
        {"C:\\Python\\Scripts\\pyinstaller.exe x.py",
         "The pasted command does not appear to contain Nuitka or PyInstaller."},
        {"nuitka \"app.py", "Could not parse the pasted command: No closing quotation"},
        // A typo at the end must not cost the user the package list.
        {"pyinstaller --collect-all requests --onefile main.py --output-dir",
         "Missing value after --output-dir"},
        // A one-line field cannot take the value: the field is named.
        {"pyinstaller --collect-all requests \"--output-dir=dist\nold\" main.py",
         "The pasted value for Output directory holds a line break, which its one-line field "
         "cannot hold."},
    };
    for (const auto& [command, message] : cases) {
        // Refilled for each case, so that a case which did change the form cannot disturb the
        // following ones.
        fill(*f, filled());
        const FormState before = form_state(*f);
        // All cases share one frame, so the recorded boxes and sounds are cleared here. Otherwise
        // the counts below would add up from case to case.
        h.dialogs->calls.clear();
        h.sounds.played.clear();
        f->apply_pasted_command(command);
        pump();
        // In the last two cases a valid --collect-all comes before the faulty option. The package
        // list survives only if the whole command is checked before the first control is written.
        EXPECT_TRUE(form_state(*f) == before) << command << "\n" << form_difference(before, form_state(*f));
        // Stops the test on a mismatch, because the next lines read boxes()[0], which does not
        // exist when no message was shown.
        ASSERT_EQ(boxes().size(), 1u) << command;
        EXPECT_EQ(boxes()[0].text, message);
        EXPECT_EQ(boxes()[0].caption, "Builder Error");
        EXPECT_EQ(status(), message);
        EXPECT_EQ(h.sounds_played(), std::vector{platform::SystemSound::hand});
    }
}

TEST_F(PasteImport, PromptAndCaretContinuationsReadLikeOneLine) {
    const wxString one_line = "python -m nuitka --mode=standalone --output-dir=out --include-module=a app.py";
    std::vector<FormState> results;
    // The third text is wrapped in wxString explicitly because a braced list in a range-for needs
    // elements of one type. It also has no blank after the ">" of the prompt, unlike the second.
    for (const wxString& text :
         {one_line, "C:\\proj> " + one_line,
          wxString("C:\\proj>python -m nuitka ^\r\n    --mode=standalone ^\r\n    --output-dir=out ^\r\n"
                   "    --include-module=a ^\r\n    app.py")}) {
        // The same starting form for each spelling, so that a difference between the results can
        // only come from the text.
        fill(*f, filled());
        f->apply_pasted_command(text);
        pump();
        results.push_back(form_state(*f));
    }
    EXPECT_TRUE(results[1] == results[0]) << form_difference(results[0], results[1]);
    EXPECT_TRUE(results[2] == results[0]) << form_difference(results[0], results[2]);
}

// What the program shows as its command, pasted back, gives the form it
// came from. Every control the command carries is first set otherwise.
TEST_F(PasteImport, ThePreviewPastedBackGivesTheSameForm) {
    // Blanks and non-ASCII letters in the paths force the command text to quote and encode them.
    // When editing the escapes, note that a hex escape swallows any hex digits that follow it
    // directly.
    Form nuitka;
    nuitka.python = u8("C:\\Program Files\\Pyth\xC3\xB6n\\python.exe");
    nuitka.source = u8("C:\\My Apps\\caf\xC3\xA9 app.py");
    nuitka.onefile = false;
    nuitka.no_console = false;
    nuitka.clean = true;
    nuitka.assume_yes = false;
    nuitka.progress = true;
    nuitka.output_dir = "C:\\out dir";
    nuitka.output_name = "My App";
    nuitka.icon = "C:\\icons\\app.ico";
    nuitka.include = {"yaml", "pkg.sub"};
    nuitka.exclude = {"tkinter", "unittest"};
    nuitka.packages = {"requests", u8("\xE6\x97\xA5\xE6\x9C\xAC")};
    nuitka.package_data = "pkg:*.txt\nother=data/x";
    nuitka.data_files = "C:\\x\\*.txt=x/";
    nuitka.qt = nuitka.anti_bloat = true;
    nuitka.extras = "--lto=yes \"--title=R D\" --jobs=4";
    // The working directory and the environment are not part of the command. They stay equal in
    // `other` below, and the import must leave them alone.
    nuitka.working_dir = "C:\\work";
    nuitka.environment = "A=1";

    // Starts as a copy, then clears the Nuitka-only plug-ins and patterns and sets search paths
    // instead. A value left in a field the PyInstaller command does not carry would not be tested
    // by the round trip.
    Form pyinstaller = nuitka;
    pyinstaller.nuitka = false;
    pyinstaller.onefile = true;
    pyinstaller.no_console = true;
    pyinstaller.clean = false;
    pyinstaller.qt = pyinstaller.anti_bloat = false;
    pyinstaller.package_data = pyinstaller.data_files = "";
    pyinstaller.search_paths = "C:\\lib\nD:\\shared dir";

    for (const Form& form : {nuitka, pyinstaller}) {
        for (const bool caret : {false, true}) {
            fill(*f, form);
            const FormState original = form_state(*f);
            // The plan and the shown text are both taken while the original form is in place. Once
            // `other` is filled in, they would describe the wrong form.
            const BuildPlan plan = f->command_steps();
            f->flush_preview();
            const wxString shown = caret ? caret_command(plan) : f->command_preview->GetValue();
            // Makes sure the two rounds really differ: the caret round must contain a continuation
            // and the one-line round must not.
            ASSERT_EQ(shown.Contains("^"), caret);

            // Everything the command carries set to something else.
            Form other = form;
            other.nuitka = !form.nuitka;
            other.onefile = !form.onefile;
            other.python = other.source = other.output_dir = other.output_name = other.icon = "x";
            other.include = other.exclude = other.packages = {"stale"};
            // Off in both rounds, since an import ticks boxes but does not clear them. A box left
            // on here would stay on even where the original has it off.
            other.no_console = other.clean = false;
            other.extras = "--stale";
            if (form.nuitka) {
                other.assume_yes = other.progress = other.qt = other.anti_bloat = false;
                other.package_data = other.data_files = "";
            } else {
                other.search_paths = "";
            }
            fill(*f, other);
            f->apply_pasted_command(shown);
            pump();
            FormState expected = original;
            // PyInstaller commands always carry --noconfirm, which no
            // control holds: it comes back as an extra.
            if (!form.nuitka)
                for (auto& [name, value] : expected)
                    if (name == "extra_text") value = "--noconfirm " + value;
            FormState got = form_state(*f);
            // The preview is left out on both sides, because the --noconfirm that returns as an
            // extra can alter the text built from the form.
            for (FormState* state : {&expected, &got})
                std::erase_if(*state, [](const auto& entry) { return entry.first == "command_preview"; });
            EXPECT_TRUE(got == expected) << (form.nuitka ? "Nuitka" : "PyInstaller")
                                         << (caret ? " caret" : " one line") << "\n" << shown << "\n"
                                         << form_difference(expected, got);
        }
    }
}

}  // namespace
