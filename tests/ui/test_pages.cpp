// The controls of the six notebook pages: what each one is, says and starts
// with, the order a keyboard user meets them in, and what reaches the
// accessibility tree.
#include "model/startup_constants.h"
#include "support/form_driver.h"
#include "support/gui_support.h"
#include "text/i18n.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#ifdef ORVANE_HAVE_GTK
#include <gtk/gtk.h>
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace orvane;
using orvane::test::Choice;
using orvane::test::Box;
using orvane::test::Field;
using orvane::test::FormDriver;
using orvane::test::FrameHarness;

namespace {

// The kind picks the class test in is_kind, the start state read in state_of and the word
// kind_name puts in a failure message. A new enumerator needs a case in the first and last of
// these, and one in state_of if it has a state worth checking; otherwise is_kind answers false and
// the message shows "?".
enum class Kind { Box, Static, Text, MultiText, Button, Radio, Check, List, Gauge };

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Box: return "group box";
        case Kind::Static: return "static text";
        case Kind::Text: return "single-line text";
        case Kind::MultiText: return "multi-line text";
        case Kind::Button: return "button";
        case Kind::Radio: return "radio button";
        case Kind::Check: return "check box";
        case Kind::List: return "report list";
        case Kind::Gauge: return "gauge";
    }
    return "?";
}

// A null window gives false for every kind, since dynamic_cast of null is null. Text and MultiText
// share the class wxTextCtrl, so IsMultiLine decides between them and a field made with the wrong
// line mode fails its row.
bool is_kind(wxWindow* w, Kind kind) {
    switch (kind) {
        case Kind::Box: return dynamic_cast<wxStaticBox*>(w) != nullptr;
        case Kind::Static: return dynamic_cast<wxStaticText*>(w) != nullptr;
        case Kind::Text: {
            auto* t = dynamic_cast<wxTextCtrl*>(w);
            return t && !t->IsMultiLine();
        }
        case Kind::MultiText: {
            auto* t = dynamic_cast<wxTextCtrl*>(w);
            return t && t->IsMultiLine();
        }
        case Kind::Button: return dynamic_cast<wxButton*>(w) != nullptr;
        case Kind::Radio: return dynamic_cast<wxRadioButton*>(w) != nullptr;
        case Kind::Check: return dynamic_cast<wxCheckBox*>(w) != nullptr;
        case Kind::List: return w != nullptr;  // the platform's list; checked by identity
        case Kind::Gauge: return dynamic_cast<wxGauge*>(w) != nullptr;
    }
    return false;
}

// The start state in a few words: a field's text (and whether it is
// read-only), on/off for a choice, the gauge's value and range.
std::string state_of(wxWindow* w, Kind kind) {
    // The casts below are unchecked, so kind must name the real class of w, and w must not be
    // null.
    std::string state;
    switch (kind) {
        case Kind::Text:
        case Kind::MultiText: {
            auto* t = static_cast<wxTextCtrl*>(w);
            state = t->GetValue().utf8_string();
            // The mark is appended with a leading blank even when the field is empty. An empty
            // read-only box therefore yields " [read-only]", blank included, which is exactly what
            // the output_ctrl row of the Output page expects.
            if (!t->IsEditable()) state += " [read-only]";
            break;
        }
        case Kind::Radio: state = static_cast<wxRadioButton*>(w)->GetValue() ? "on" : "off"; break;
        case Kind::Check: state = static_cast<wxCheckBox*>(w)->GetValue() ? "on" : "off"; break;
        case Kind::Gauge: {
            auto* g = static_cast<wxGauge*>(w);
            // Value and range go into one string, so a gauge at 0 with a range of 100 reads
            // "0/100" and a single comparison covers both.
            state = std::to_string(g->GetValue()) + "/" + std::to_string(g->GetRange());
            break;
        }
        // Boxes, static texts, buttons and lists have no start value to report, so their rows
        // expect an empty state.
        default: break;
    }
    // This runs for every kind, which makes each row also a check that the control is enabled: a
    // button that starts disabled gives " [disabled]" and no longer matches an expected "".
    if (!w->IsEnabled()) state += " [disabled]";
    return state;
}

// One control of a page. `label` nullptr: the control shows no label of its
// own. `name` is the window name (the toolkit's default where none is set);
// `help` empty: no help text.
struct ControlSpec {
    const char* what;
    // Filled in while the table is built, often by a lookup that returns null on no match.
    // check_page reports such a null under the row's name instead of using it.
    wxWindow* window;
    Kind kind;
    // nullptr and "" differ: nullptr skips the label check, while "" demands an empty label, as
    // the output_name_spacer row does.
    const char* label;
    wxString name;
    const char* help;
    // A borrowed pointer, like the other const char* members. Text made at run time must outlive
    // the table, which is why the tests keep such strings in named locals declared before it.
    const char* state;
};

// A child of `page` made without a kept attribute, found by its label.
wxWindow* child_labelled(wxWindow* page, const wxString& label) {
    // Looks at direct children only and returns the first exact match, colon and blanks included.
    // Other classes are passed over, so a button or check box carrying the same text cannot be
    // taken for a caption or a group box.
    for (wxWindow* child : page->GetChildren())
        if ((dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxStaticBox*>(child)) &&
            child->GetLabel() == label)
            return child;
    // No match is not reported here; the callers turn the null into a failure through ASSERT_NE,
    // where the row or the test names what was sought.
    return nullptr;
}

// Copies the toolkit's child list into a vector so that it can be compared with an expected vector
// in one EXPECT_EQ, order and length included.
std::vector<wxWindow*> children_of(wxWindow* page) {
    std::vector<wxWindow*> children;
    for (wxWindow* child : page->GetChildren()) children.push_back(child);
    return children;
}

// The controls Tab reaches, in the order it reaches them: the page's
// children in creation order, less those that refuse keyboard focus.
std::vector<wxWindow*> tab_order(wxWindow* page) {
    // No Tab key is sent: the order is derived from the child list and from each child's own
    // answer about keyboard focus. Creating controls in another order therefore changes the result
    // even when the page looks the same.
    std::vector<wxWindow*> order;
    for (wxWindow* child : page->GetChildren())
        if (child->AcceptsFocusFromKeyboard()) order.push_back(child);
    return order;
}

// Turns pointers into window names so that a failed comparison prints something readable rather
// than addresses. A null entry becomes "(null)" instead of being dereferenced.
std::vector<std::string> names(const std::vector<wxWindow*>& windows) {
    std::vector<std::string> result;
    for (wxWindow* w : windows) result.push_back(w ? w->GetName().utf8_string() : "(null)");
    return result;
}

// Checks every row of the table, and that the table lists the page's
// children exactly, in their creation order.
void check_page(wxWindow* page, const std::vector<ControlSpec>& table) {
    // Collects the table's windows row by row, to be set against the real child list after the
    // loop. ASSERT_NE leaves only this function, so after a null row the calling test still goes
    // on to its own checks, but the comparison of children is not reached.
    std::vector<wxWindow*> expected;
    for (const ControlSpec& spec : table) {
        // Adds the row's name to each failure in this pass of the loop; without it, all rows would
        // report from the same few source lines.
        SCOPED_TRACE(spec.what);
        // Must come before the checks below, which all use the window.
        ASSERT_NE(spec.window, nullptr);
        expected.push_back(spec.window);
        EXPECT_TRUE(is_kind(spec.window, spec.kind)) << "expected a " << kind_name(spec.kind);
        EXPECT_EQ(spec.window->GetParent(), page);
        if (spec.label) {
            EXPECT_EQ(spec.window->GetLabel().utf8_string(), spec.label);
        }
        EXPECT_EQ(spec.window->GetName().utf8_string(), spec.name.utf8_string());
        EXPECT_EQ(spec.window->GetHelpText().utf8_string(), spec.help);
        // The left side is a std::string, so this compares text and not pointers, as do the label
        // and help checks above.
        EXPECT_EQ(state_of(spec.window, spec.kind), spec.state);
    }
    // The names give a readable difference, but they are not unique: all group boxes of a page,
    // for example, carry the default box name. The pointer comparison that follows settles that
    // each child is the very one listed, and together they catch a control that is extra, absent
    // or moved.
    EXPECT_EQ(names(children_of(page)), names(expected)) << "children in creation order";
    EXPECT_EQ(children_of(page), expected);
}

// The toolkit's default window names. A row that uses one of these states that the control was
// given no name of its own, so setting a name on such a control means changing its row too.
const wxString kStatic = wxStaticTextNameStr;
const wxString kBox = wxStaticBoxNameStr;
const wxString kButton = wxButtonNameStr;

}  // namespace

TEST(Pages, GeneralControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    const FormDriver form(f);
    wxWindow* p = f.pages[0];
    // The expected start text of the Python field comes from the startup constants and not from a
    // literal, since it need not be the same on every machine. The local also keeps the characters
    // alive for the c_str() stored in the table.
    const std::string python = startup_constants().DEFAULT_PYTHON_EXECUTABLE.utf8_string();
    // With an empty value, the Python row would also pass for a field that was never filled in, so
    // the test stops here instead.
    ASSERT_FALSE(python.empty());
    // Rows stand in creation order, which is not reading order: the seven row labels come after
    // all the fields and browse buttons of the paths box. Tab is not affected by that, since it
    // skips static texts. The name of a row label is its text without the colon, and a few
    // controls, such as assume_yes, have a name that differs from the visible label.
    const std::vector<ControlSpec> table = {
        {"builder box", child_labelled(p, "Builder"), Kind::Box, "Builder", kBox, "", ""},
        {"nuitka_radio", form.control(Choice::nuitka), Kind::Radio, "Nuitka", "Builder Nuitka", "", "on"},
        {"pyinstaller_radio", form.control(Choice::pyinstaller), Kind::Radio, "PyInstaller",
         "Builder PyInstaller", "", "off"},
        {"paths box", child_labelled(p, "Interpreter and paths"), Kind::Box,
         "Interpreter and paths", kBox, "", ""},
        {"python_text", form.control(Field::python), Kind::Text, nullptr, "Python executable path", "",
         python.c_str()},
        {"python_browse", f.python_browse, Kind::Button, "Browse...",
         "Browse for Python executable", "", ""},
        {"venv_text", form.control(Field::venv), Kind::Text, nullptr, "Virtual environment directory",
         "Choosing a virtual environment automatically uses its Python interpreter.", ""},
        {"venv_browse", f.venv_browse, Kind::Button, "Choose Venv...", "Choose virtual environment",
         "", ""},
        {"source_text", form.control(Field::source), Kind::Text, nullptr, "Source Python script path", "", ""},
        {"source_browse", f.source_browse, Kind::Button, "Browse...", "Browse for source script",
         "", ""},
        {"output_dir_text", form.control(Field::output_dir), Kind::Text, nullptr, "Build output directory", "",
         ""},
        {"output_browse", f.output_browse, Kind::Button, "Browse...",
         "Browse for output directory", "", ""},
        {"working_dir_text", form.control(Field::working_dir), Kind::Text, nullptr, "Build working directory",
         "Used for spec files and relative paths. Defaults to the source directory.", ""},
        {"working_dir_browse", f.working_dir_browse, Kind::Button, "Browse...",
         "Browse for build working directory", "", ""},
        {"output_name_text", form.control(Field::output_name), Kind::Text, nullptr, "Output file name",
         "Optional executable or application name. Do not include a directory.", ""},
        {"output_name_spacer", f.output_name_spacer, Kind::Static, "", kStatic, "", ""},
        {"icon_text", form.control(Field::icon), Kind::Text, nullptr, "Application icon path",
         "Optional icon. ICO is recommended on Windows.", ""},
        {"icon_browse", f.icon_browse, Kind::Button, "Browse...", "Browse for application icon", "",
         ""},
        {"row label 1", child_labelled(p, "Python executable:"), Kind::Static,
         "Python executable:", "Python executable", "", ""},
        {"row label 2", child_labelled(p, "Virtual environment:"), Kind::Static,
         "Virtual environment:", "Virtual environment", "", ""},
        {"row label 3", child_labelled(p, "Source script:"), Kind::Static, "Source script:",
         "Source script", "", ""},
        {"row label 4", child_labelled(p, "Output directory:"), Kind::Static, "Output directory:",
         "Output directory", "", ""},
        {"row label 5", child_labelled(p, "Working directory:"), Kind::Static,
         "Working directory:", "Working directory", "", ""},
        {"row label 6", child_labelled(p, "Output file name:"), Kind::Static, "Output file name:",
         "Output file name", "", ""},
        {"row label 7", child_labelled(p, "Application icon:"), Kind::Static, "Application icon:",
         "Application icon", "", ""},
        {"options box", child_labelled(p, "Build options"), Kind::Box, "Build options", kBox, "",
         ""},
        {"onefile_radio", form.control(Choice::onefile), Kind::Radio, "One file", "Output mode one file", "",
         "on"},
        {"onedir_radio", form.control(Choice::onedir), Kind::Radio, "One directory", "Output mode one directory",
         "", "off"},
        {"no_console", form.control(Box::no_console), Kind::Check, "No console window", "No console window", "",
         "on"},
        {"clean_build", form.control(Box::clean_build), Kind::Check, "Clean before building",
         "Clean before building", "", "on"},
        {"assume_yes", form.control(Box::assume_yes), Kind::Check, "Automatically accept required downloads",
         "Automatically accept Nuitka downloads", "", "on"},
        {"show_progress", form.control(Box::show_progress), Kind::Check, "Show detailed build progress",
         "Show detailed build progress", "", "on"},
        {"advanced box", child_labelled(p, "Advanced"), Kind::Box, "Advanced", kBox, "", ""},
        {"explanation", p->FindWindow("Advanced options explanation"), Kind::Static, nullptr,
         "Advanced options explanation", "", ""},
        {"extra caption", child_labelled(p, "Extra command-line options:"), Kind::Static,
         "Extra command-line options:", kStatic, "", ""},
        {"extra_text", form.control(Field::extra_options), Kind::Text, nullptr, "Extra command line options",
         "Only use this for builder options that are not available elsewhere in the application.",
         ""},
        {"environment caption",
         child_labelled(p, "Build environment variables (KEY=VALUE, one per line):"), Kind::Static,
         "Build environment variables (KEY=VALUE, one per line):", kStatic, "", ""},
        {"environment_text", form.control(Field::environment), Kind::MultiText, nullptr,
         "Build environment variables",
         "Variables apply only to the build process and are not saved into the executable.", ""},
    };
    check_page(p, table);

    // This control is looked up by window name because its wording is not fixed by the table; its
    // row passes nullptr as label. What remains to be checked is that it shows some text at all.
    auto* explanation = p->FindWindow("Advanced options explanation");
    ASSERT_NE(explanation, nullptr);
    EXPECT_FALSE(explanation->GetLabel().empty());
    // (The lines each multi-line box shows: test_text_scale.cpp.)

    EXPECT_EQ(tab_order(p),
              (std::vector<wxWindow*>{form.control(Choice::nuitka), form.control(Choice::pyinstaller), form.control(Field::python),
                                      f.python_browse, form.control(Field::venv), f.venv_browse, form.control(Field::source),
                                      f.source_browse, form.control(Field::output_dir), f.output_browse,
                                      form.control(Field::working_dir), f.working_dir_browse,
                                      form.control(Field::output_name), form.control(Field::icon), f.icon_browse,
                                      form.control(Choice::onefile), form.control(Choice::onedir), form.control(Box::no_console),
                                      form.control(Box::clean_build), form.control(Box::assume_yes), form.control(Box::show_progress), form.control(Field::extra_options),
                                      form.control(Field::environment)}));
}

TEST(Pages, GeneralRadioGroupsAreIndependent) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    FormDriver form(f);
    // wxRB_GROUP starts a new radio group, and the buttons created after it without the flag
    // belong to that group. If onefile lacked it, all four buttons would form one group, and
    // picking an output mode would clear the builder choice.
    EXPECT_TRUE(form.control(Choice::nuitka)->HasFlag(wxRB_GROUP));
    EXPECT_FALSE(form.control(Choice::pyinstaller)->HasFlag(wxRB_GROUP));
    EXPECT_TRUE(form.control(Choice::onefile)->HasFlag(wxRB_GROUP));
    EXPECT_FALSE(form.control(Choice::onedir)->HasFlag(wxRB_GROUP));

    // The start state is Nuitka with one file, as the table of GeneralControls records. Each step
    // changes one group and then looks at both, so after the second step PyInstaller and one
    // directory must be on together.
    form.choose(Choice::pyinstaller, true);
    EXPECT_FALSE(form.chosen(Choice::nuitka));
    EXPECT_TRUE(form.chosen(Choice::onefile)) << "the builder choice must not touch the mode";
    form.choose(Choice::onedir, true);
    EXPECT_FALSE(form.chosen(Choice::onefile));
    EXPECT_TRUE(form.chosen(Choice::pyinstaller)) << "the mode choice must not touch the builder";
}

TEST(Pages, PackagesControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    const FormDriver form(f);
    wxWindow* p = f.pages[1];
    // Long texts are passed to child_labelled in full and have nullptr as label: finding the
    // control has already proved its wording, and a changed wording shows up as a null window. For
    // the list, the table takes window(), the actual child of the page, and not the ReportList
    // object that owns the behaviour around it.
    const std::vector<ControlSpec> table = {
        {"guidance",
         child_labelled(p, "Add a package when you want the builder to collect the complete "
                           "package and its related resources."),
         Kind::Static, nullptr, "Packages explanation", "", ""},
        {"package_label", child_labelled(p, "Package name:"), Kind::Static, "Package name:",
         "Package name", "", ""},
        {"package_text", f.package_text, Kind::Text, nullptr, "Package name to collect",
         "Examples include requests, numpy, or wx. A package usually contains multiple modules.",
         ""},
        {"add_package_button", f.add_package_button, Kind::Button, "Add Package", "Add package",
         "", ""},
        {"check_packages_button", f.check_packages_button, Kind::Button, "Check All Packages",
         "Check all collected packages", "", ""},
        {"package_list", f.package_list->window(), Kind::List, nullptr, "Collected packages list",
         "Press Delete to remove the selected package.", ""},
        {"remove_package_button", f.remove_package_button, Kind::Button,
         "Remove Selected Package", "Remove selected package", "", ""},
        {"paths box", child_labelled(p, "Search Paths and Package Data"), Kind::Box,
         "Search Paths and Package Data", kBox, "", ""},
        {"search paths caption",
         child_labelled(p, "Search paths, one per line (PyInstaller --paths; added to "
                           "PYTHONPATH for Nuitka):"),
         Kind::Static, nullptr, kStatic, "", ""},
        {"search_paths_text", form.control(Field::search_paths), Kind::MultiText, nullptr,
         "Additional module search paths", "", ""},
        {"package data caption",
         child_labelled(p,
                        "Nuitka package-data patterns, one per line (package or package=pattern):"),
         Kind::Static, nullptr, kStatic, "", ""},
        {"package_data_text", form.control(Field::package_data), Kind::MultiText, nullptr,
         "Nuitka package data patterns", "", ""},
        {"data file caption",
         child_labelled(p, "Nuitka data-file patterns, one per line (source-pattern=destination):"),
         Kind::Static, nullptr, kStatic, "", ""},
        {"data_file_patterns_text", form.control(Field::data_files), Kind::MultiText, nullptr,
         "Nuitka data file patterns", "", ""},
        {"plugin box", child_labelled(p, "Nuitka Plugins"), Kind::Box, "Nuitka Plugins", kBox, "",
         ""},
        {"plugin_qt", form.control(Box::plugin_qt), Kind::Check, "Qt plugin", "Qt plugin", "", "off"},
        {"plugin_tk", form.control(Box::plugin_tk), Kind::Check, "Tkinter plugin (tk-inter)",
         "Tkinter plugin (tk-inter)", "", "off"},
        {"plugin_multiprocessing", form.control(Box::plugin_multiprocessing), Kind::Check,
         "Multiprocessing plugin", "Multiprocessing plugin", "", "off"},
        {"plugin_anti_bloat", form.control(Box::plugin_anti_bloat), Kind::Check, "Anti-bloat plugin",
         "Anti-bloat plugin", "", "off"},
    };
    check_page(p, table);

    // The add and check buttons come before the list, so Tab goes from the entry field to the
    // actions on the typed name and then to the list and its remove button. Captions and group
    // boxes take no keyboard focus and are absent.
    EXPECT_EQ(tab_order(p),
              (std::vector<wxWindow*>{f.package_text, f.add_package_button,
                                      f.check_packages_button, f.package_list->window(),
                                      f.remove_package_button, form.control(Field::search_paths),
                                      form.control(Field::package_data), form.control(Field::data_files), form.control(Box::plugin_qt),
                                      form.control(Box::plugin_tk), form.control(Box::plugin_multiprocessing),
                                      form.control(Box::plugin_anti_bloat)}));
}

TEST(Pages, ModulesControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    wxWindow* p = f.pages[2];
    // The two halves are built alike except that only the included modules have a check button.
    // That gives five stops for the include half and four for the exclude half in the Tab order
    // below.
    const std::vector<ControlSpec> table = {
        {"guidance",
         child_labelled(p, "Included modules force imports the builder misses. Excluded modules "
                           "prevent unwanted imports from being bundled."),
         Kind::Static, nullptr, "Modules explanation", "", ""},
        {"include box", child_labelled(p, "Included Modules"), Kind::Box, "Included Modules", kBox,
         "", ""},
        {"include_help",
         child_labelled(p,
                        "Use this only when an import is dynamic or the builder fails to detect it."),
         Kind::Static, nullptr, "Included modules explanation", "", ""},
        {"include_module_text", f.include_module_text, Kind::Text, nullptr,
         "Module to force include", "Enter a Python import name such as package.submodule.", ""},
        {"add_include_module_button", f.add_include_module_button, Kind::Button,
         "Add Included Module", "Add included module", "", ""},
        {"check_modules_button", f.check_modules_button, Kind::Button, "Check Included Modules",
         "Check included modules", "", ""},
        {"include_module_list", f.include_module_list->window(), Kind::List, nullptr,
         "Included modules list", "Press Delete to remove the selected included module.", ""},
        {"remove_include_module_button", f.remove_include_module_button, Kind::Button,
         "Remove Selected Included Module", "Remove selected included module", "", ""},
        {"exclude box", child_labelled(p, "Excluded Modules"), Kind::Box, "Excluded Modules", kBox,
         "", ""},
        {"exclude_help",
         child_labelled(p, "Exclude optional or unwanted modules to reduce size or avoid "
                           "incompatible imports."),
         Kind::Static, nullptr, "Excluded modules explanation", "", ""},
        {"exclude_module_text", f.exclude_module_text, Kind::Text, nullptr, "Module to exclude",
         "Enter a Python import name such as tkinter or tests.", ""},
        {"add_exclude_module_button", f.add_exclude_module_button, Kind::Button,
         "Add Excluded Module", "Add excluded module", "", ""},
        {"exclude_module_list", f.exclude_module_list->window(), Kind::List, nullptr,
         "Excluded modules list", "Press Delete to remove the selected excluded module.", ""},
        {"remove_exclude_module_button", f.remove_exclude_module_button, Kind::Button,
         "Remove Selected Excluded Module", "Remove selected excluded module", "", ""},
    };
    check_page(p, table);

    EXPECT_EQ(tab_order(p),
              (std::vector<wxWindow*>{f.include_module_text, f.add_include_module_button,
                                      f.check_modules_button, f.include_module_list->window(),
                                      f.remove_include_module_button, f.exclude_module_text,
                                      f.add_exclude_module_button, f.exclude_module_list->window(),
                                      f.remove_exclude_module_button}));
}

TEST(Pages, DataFilesControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    wxWindow* p = f.pages[3];
    // Here the list is created before its buttons, unlike on the Packages page, so it is the first
    // stop for Tab. There is no entry field that would have to come ahead of it.
    const std::vector<ControlSpec> table = {
        {"guidance",
         child_labelled(p, "Add non-Python files or directories that your application needs at "
                           "runtime."),
         Kind::Static, nullptr, "Data files explanation", "", ""},
        {"data_list", f.data_list->window(), Kind::List, nullptr,
         "Included data files and directories list",
         "Press Delete to remove the selected data item.", ""},
        {"add_file_button", f.add_file_button, Kind::Button, "Add File...", "Add data file", "",
         ""},
        {"add_directory_button", f.add_directory_button, Kind::Button, "Add Directory...",
         "Add data directory", "", ""},
        {"remove_data_button", f.remove_data_button, Kind::Button, "Remove Selected Data",
         "Remove selected data item", "", ""},
    };
    check_page(p, table);
    EXPECT_EQ(tab_order(p), (std::vector<wxWindow*>{f.data_list->window(), f.add_file_button,
                                                    f.add_directory_button, f.remove_data_button}));
}

TEST(Pages, CythonControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    FormDriver form(f);
    wxWindow* p = f.pages[4];
    // The check box starts off, yet the list and both buttons expect an empty state, which means
    // enabled. Disabling them until the box is ticked would break these rows through the "
    // [disabled]" mark.
    const std::vector<ControlSpec> table = {
        {"explanation",
         child_labelled(p, "Compile selected Python or PYX modules with Cython before packaging."),
         Kind::Static, nullptr, "Cython explanation", "", ""},
        {"cython_enabled", form.control(Box::cython), Kind::Check,
         "Compile selected modules with Cython before packaging", "Enable Cython pre-build",
         "Cython compiles selected Python or PYX modules before Nuitka or PyInstaller packages "
         "them.",
         "off"},
        {"cython_list", f.cython_list->window(), Kind::List, nullptr, "Cython source modules list",
         "Press Delete to remove the selected Cython source.", ""},
        {"add_cython_button", f.add_cython_button, Kind::Button, "Add Cython Source...",
         "Add Cython source", "", ""},
        {"remove_cython_button", f.remove_cython_button, Kind::Button,
         "Remove Selected Cython Source", "Remove selected Cython source", "", ""},
    };
    check_page(p, table);
    EXPECT_EQ(tab_order(p), (std::vector<wxWindow*>{form.control(Box::cython), f.cython_list->window(),
                                                    f.add_cython_button, f.remove_cython_button}));
}

TEST(Pages, OutputControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    wxWindow* p = f.pages[5];
    // The preview's text is whatever the first preview wrote; only read-only
    // is fixed here.
    const std::string preview_state = f.command_preview->GetValue().utf8_string() + " [read-only]";
    // The three buttons keep the toolkit's default window name, so their label is the only text
    // that tells them apart. The expected preview text was read from the control itself just
    // above, so that row says nothing about the commands; it fails when the box is editable or
    // disabled.
    const std::vector<ControlSpec> table = {
        {"commands caption", child_labelled(p, "Generated commands:"), Kind::Static,
         "Generated commands:", kStatic, "", ""},
        {"command_preview", f.command_preview, Kind::MultiText, nullptr,
         "Generated build commands preview", "", preview_state.c_str()},
        {"copy_one_line_button", f.copy_one_line_button, Kind::Button, "Copy One Line", kButton,
         "", ""},
        {"copy_caret_button", f.copy_caret_button, Kind::Button, "Copy CMD Caret Format", kButton,
         "", ""},
        {"dry_run_button", f.dry_run_button, Kind::Button, "Validate Builder", kButton, "", ""},
        {"progress_label", f.progress_label, Kind::Static, "Progress: idle",
         "Build progress description", "", ""},
        {"progress_gauge", f.progress_gauge, Kind::Gauge, nullptr, "Build progress", "", "0/100"},
        {"output caption", child_labelled(p, "Build output:"), Kind::Static, "Build output:",
         kStatic, "", ""},
        {"output_ctrl", f.output_ctrl, Kind::MultiText, nullptr, "Build process output", "",
         " [read-only]"},
    };
    check_page(p, table);

    // check_page saw the read-only state through IsEditable. These checks look at the style flags
    // instead, and wrapping has no other check here: a long command must stay on one visual line.
    for (wxTextCtrl* t : {f.command_preview, f.output_ctrl}) {
        SCOPED_TRACE(t->GetName().utf8_string());
        EXPECT_TRUE(t->HasFlag(wxTE_READONLY));
        EXPECT_TRUE(t->HasFlag(wxTE_DONTWRAP)) << "long lines must scroll, not wrap";
    }
    // Asks for the rich edit control under Windows; other platforms ignore the style. It is
    // expected of the output box and not of the preview.
    EXPECT_TRUE(f.output_ctrl->HasFlag(wxTE_RICH2));

    // Both read-only boxes stay in the Tab order, so a keyboard user can enter them and read the
    // text. The progress label and gauge are not stops.
    EXPECT_EQ(tab_order(p),
              (std::vector<wxWindow*>{f.command_preview, f.copy_one_line_button,
                                      f.copy_caret_button, f.dry_run_button, f.output_ctrl}));
}

// A taller window gives its extra height to the lists and the output box
// only; every other control keeps its height. (The start height leaves room
// for the General page's natural height under GTK's larger controls.)
TEST(Pages, ExtraHeightGoesToTheGrowingControls) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    // For each page, the children that may gain height. The empty list for page 0 means that no
    // control of the General page may grow, group boxes aside.
    const struct {
        size_t page;
        std::vector<wxWindow*> growing;
    } cases[] = {
        {0, {}},
        {1, {f.package_list->window()}},
        {2, {f.include_module_list->window(), f.exclude_module_list->window()}},
        {3, {f.data_list->window()}},
        {4, {f.cython_list->window()}},
        {5, {f.output_ctrl}},
    };
    // The notebook gives its pages the frame's height less a fixed amount;
    // waiting for that lets the toolkit finish each resize before measuring.
    const int chrome = f.GetSize().GetHeight() - f.pages[0]->GetSize().GetHeight();
    // Returns whether the page reached its height in time, so that the caller stops instead of
    // measuring a half-finished resize. The width stays at 1100 in both steps, so that height is
    // the only thing that changes. Layout() then places the children for the final size before
    // they are measured.
    auto resize = [&](wxWindow* page, int height) {
        f.SetSize(wxSize(1100, height));
        const bool done = test::pump_until(
            [&] { return page->GetSize().GetHeight() == height - chrome; });
        page->Layout();
        return done;
    };
    for (const auto& c : cases) {
        wxWindow* page = f.pages[c.page];
        SCOPED_TRACE(page->GetName().utf8_string());
        // The page is brought to the front before it is resized, so the measurements are those of
        // the visible page.
        f.notebook->SetSelection(c.page);
        // The first size is the baseline and the second is 200 higher. Because the difference
        // between frame and page is fixed, the page gains the same 200.
        ASSERT_TRUE(resize(page, 1000));
        std::vector<int> before;
        for (wxWindow* child : page->GetChildren()) before.push_back(child->GetSize().GetHeight());
        ASSERT_TRUE(resize(page, 1200));
        std::vector<int> growth;
        size_t i = 0;
        for (wxWindow* child : page->GetChildren()) {
            // The heights are matched by position, which holds because nothing adds, removes or
            // reorders children between the two loops. The increment must happen for every child,
            // including those not checked below.
            const int grew = child->GetSize().GetHeight() - before[i++];
            const bool should_grow =
                std::find(c.growing.begin(), c.growing.end(), child) != c.growing.end();
            if (should_grow) {
                // A single growing list has 200 pixels to gain; two lists sharing them get about
                // 100 each. The limit of 90 suits both cases and leaves a little room for
                // rounding.
                EXPECT_GE(grew, 90) << child->GetName();
                growth.push_back(grew);
            } else if (!dynamic_cast<wxStaticBox*>(child)) {
                // Exactly zero, with no tolerance. Group boxes are let through without a check
                // either way, since a box that surrounds a growing control has to grow with it.
                EXPECT_EQ(grew, 0) << child->GetName();
            }
        }
        // Two growing lists share the extra height equally.
        if (growth.size() == 2) {
            // Applies to the Modules page, the one case with two growing lists. One pixel of
            // difference is allowed because an odd amount cannot be halved.
            EXPECT_NEAR(growth[0], growth[1], 1);
        }
    }
}

// Enter in the three entry fields adds the typed name(s); elsewhere Enter is
// ordinary typing or the default button.
TEST(Pages, EntryFieldsProcessEnter) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    const FormDriver form(f);
    // Without wxTE_PROCESS_ENTER the toolkit does not send the text-enter event for a field, and
    // Enter goes to the dialog-style default handling. The flag alone is checked here; that a name
    // is really added is not part of this test.
    for (wxTextCtrl* t : {f.package_text, f.include_module_text, f.exclude_module_text})
        EXPECT_TRUE(t->HasFlag(wxTE_PROCESS_ENTER)) << t->GetName();
    for (wxTextCtrl* t : {form.control(Field::python), form.control(Field::source), form.control(Field::extra_options)})
        EXPECT_FALSE(t->HasFlag(wxTE_PROCESS_ENTER)) << t->GetName();
}

TEST(Pages, ListColumnsAndEmptyStart) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    // The expected headings in column order. The raw list pointers are borrowed from the frame, so
    // the table must not outlive the harness.
    const struct {
        const char* what;
        ui::ReportList* list;
        std::vector<wxString> headings;
    } lists[] = {
        {"package_list", f.package_list.get(), {"Package", "Status in selected environment"}},
        {"include_module_list", f.include_module_list.get(), {"Module", "Status"}},
        {"exclude_module_list", f.exclude_module_list.get(), {"Module"}},
        {"data_list", f.data_list.get(), {"Type", "Source", "Destination"}},
        {"cython_list", f.cython_list.get(), {"Python or PYX module"}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        // Fatal in the test body itself: a null list ends the whole test, and the lists after it
        // are not looked at.
        ASSERT_NE(l.list, nullptr);
        std::vector<wxString> headings;
        for (int c = 0; c < l.list->column_count(); ++c)
            headings.push_back(l.list->column_heading(c));
        // Comparing whole vectors covers the number of columns as well as their text and order, so
        // an added column fails too.
        EXPECT_EQ(headings, l.headings);
        EXPECT_EQ(l.list->row_count(), 0);
        // -1 stands for no selection; an empty list must not claim that row 0 is selected.
        EXPECT_EQ(l.list->selected_row(), -1);
    }
}

#ifdef ORVANE_HAVE_GTK
namespace {
// The widget a screen reader reads: the one that takes focus, and for a list
// the tree view inside the data view's scrolled window.
GtkWidget* read_widget(wxWindow* w) {
    // For a multi-line field the connect widget is already the inner text view. For a list it is
    // the scrolled window, whose single child is the tree view, so one step down is needed. If
    // there is no child, the scrolled window itself is returned, and the check for a tree view in
    // the test below then fails.
    GtkWidget* widget = w->GetConnectWidget();
    if (GTK_IS_SCROLLED_WINDOW(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child) widget = child;
    }
    return widget;
}
// The accessible object belongs to the widget, so it is not released here and must not be kept
// beyond the window's life.
AtkObject* atk_of(wxWindow* w) { return gtk_widget_get_accessible(read_widget(w)); }
std::string atk_name(wxWindow* w) {
    const char* name = atk_object_get_name(atk_of(w));
    // ATK returns null when no name is set, and a std::string must not be built from null. An
    // unnamed control thus reads as "" and fails the comparison in an ordinary way.
    return name ? name : "";
}
std::string atk_description(wxWindow* w) {
    const char* text = atk_object_get_description(atk_of(w));
    return text ? text : "";
}
}  // namespace

TEST(Pages, NamesAndHelpReachAtk) {
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    const FormDriver form(f);
    // One sample per sort of control and per way it gets its name, not the full list of controls.
    // The copy button has the toolkit's default window name, and its label must be what is read
    // out; for the renamed check box it is the reverse, and the window name must win over the
    // visible label.
    const struct {
        const char* what;
        wxWindow* window;
        const char* name;
        const char* description;  // empty: not checked
    } cases[] = {
        {"single-line field", form.control(Field::python), "Python executable path", ""},
        {"field with help", form.control(Field::venv), "Virtual environment directory",
         "Choosing a virtual environment automatically uses its Python interpreter."},
        {"multi-line field", form.control(Field::environment), "Build environment variables",
         "Variables apply only to the build process and are not saved into the executable."},
        {"read-only multi-line field", f.output_ctrl, "Build process output", ""},
        {"check box named at construction", form.control(Box::clean_build), "Clean before building", ""},
        {"check box renamed", form.control(Box::assume_yes), "Automatically accept Nuitka downloads", ""},
        {"plug-in check box", form.control(Box::plugin_tk), "Tkinter plugin (tk-inter)", ""},
        {"button", f.source_browse, "Browse for source script", ""},
        {"button named by its label", f.copy_one_line_button, "Copy One Line", ""},
        {"radio button", form.control(Choice::onedir), "Output mode one directory", ""},
        {"report list", f.data_list->window(), "Included data files and directories list",
         "Press Delete to remove the selected data item."},
        {"gauge", f.progress_gauge, "Build progress", ""},
        {"row label", f.pages[0]->FindWindow("Output file name"), "Output file name", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.window, nullptr);
        EXPECT_EQ(atk_name(c.window), c.name);
        if (*c.description) {
            EXPECT_EQ(atk_description(c.window), c.description);
        }
    }
    // The name must sit on the widget that takes focus: the text view inside
    // a multi-line field's scrolled window.
    EXPECT_TRUE(GTK_IS_TEXT_VIEW(form.control(Field::environment)->GetConnectWidget()));
    EXPECT_TRUE(GTK_IS_TEXT_VIEW(f.command_preview->GetConnectWidget()));
    // And for a list, on the table itself.
    EXPECT_TRUE(GTK_IS_TREE_VIEW(read_widget(f.data_list->window())));
}
#endif

namespace {

// Writes a minimal GNU MO catalogue holding `entries` (UTF-8).
void write_mo(const std::string& path, std::vector<std::pair<std::string, std::string>> entries) {
    // The format keeps its metadata in an entry of its own, and the charset given there tells the
    // reader how to decode all the other strings. It must be added before the sort and the count,
    // so that it has its place in the order and in n. The parameter is taken by value because of
    // this change.
    entries.emplace_back("", "Content-Type: text/plain; charset=UTF-8\n");
    // The MO format requires the original strings in ascending order, since readers may search
    // them by halving. Unsorted entries could make a lookup miss a text that is in the file.
    std::sort(entries.begin(), entries.end());
    const auto n = static_cast<uint32_t>(entries.size());
    // Byte offsets of the three parts after the 28-byte header. Each table takes 8 bytes per
    // entry, a length and an offset. Six entries from the caller plus the metadata make n = 7, so
    // the originals table starts at 28, the translations table at 28 + 56 = 84 and the strings at
    // 84 + 56 = 140.
    const uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    // Seven 32-bit words, which is where the 28 above comes from; adding a word means changing
    // that number. The hash table is optional in the format and is given the size 0, so its offset
    // merely points at the start of the strings.
    std::vector<uint32_t> header = {0x950412de, 0, n, originals, translations, 0, strings};
    std::vector<uint32_t> table_o, table_t;
    std::string blob;
    for (const auto& e : entries) {
        // The length leaves out the terminating NUL, though the NUL is stored. The offset counts
        // from the start of the file and must be taken before the string is appended; with seven
        // entries the first one is 140.
        table_o.push_back(static_cast<uint32_t>(e.first.size()));
        table_o.push_back(strings + static_cast<uint32_t>(blob.size()));
        // The NUL is added as a char. Written as the string literal "\0" it would add nothing,
        // because the literal would end at its first character.
        blob += e.first + '\0';
    }
    // A second pass over the same sorted entries, because the n-th translation must answer the
    // n-th original. Its offsets continue after the originals, which are all in the blob by now.
    for (const auto& e : entries) {
        table_t.push_back(static_cast<uint32_t>(e.second.size()));
        table_t.push_back(strings + static_cast<uint32_t>(blob.size()));
        blob += e.second + '\0';
    }
    // Binary mode keeps line ends as they are. In text mode Windows would write two bytes for the
    // newline in the metadata, and every offset behind it would be wrong.
    std::ofstream out(path, std::ios::binary);
    // Writes each word with its lowest byte first, whatever the byte order of the machine. The
    // first header word, 0x950412de, goes out as de 12 04 95.
    auto put = [&out](const std::vector<uint32_t>& words) {
        for (uint32_t w : words) {
            const unsigned char b[4] = {static_cast<unsigned char>(w & 0xff),
                                        static_cast<unsigned char>((w >> 8) & 0xff),
                                        static_cast<unsigned char>((w >> 16) & 0xff),
                                        static_cast<unsigned char>((w >> 24) & 0xff)};
            out.write(reinterpret_cast<const char*>(b), 4);
        }
    };
    // The parts must be written in the order the offsets were worked out for: header, originals,
    // translations, strings.
    put(header);
    put(table_o);
    put(table_t);
    // Streaming a std::string writes its full size, so the NULs inside the blob are kept. The
    // stream closes when the function returns, and the file is complete before the caller loads
    // it.
    out << blob;
}

// Installs a catalogue for the life of the object, then English again.
struct ScopedCatalogue {
    explicit ScopedCatalogue(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The call creates the file as well as choosing the name, and write_mo then replaces its
        // empty content. The path is kept as UTF-8 and turned back into a wxString wherever the
        // toolkit needs it.
        path = wxFileName::CreateTempFileName("orvane-pages").utf8_string();
        write_mo(path, entries);
        Translation translation;
        // The result is stored because a fatal gtest assertion cannot be used in a constructor.
        // The test has to check `loaded` itself, as the translation is installed either way.
        loaded = translation.add_catalogue(wxString::FromUTF8(path));
        install_translation(std::move(translation));
    }
    ~ScopedCatalogue() {
        // An empty translation takes the place of the test's texts, so tests that run later in the
        // same process find English again. After that the temporary file is removed.
        install_translation(Translation());
        wxRemoveFile(wxString::FromUTF8(path));
    }
    std::string path;
    bool loaded = false;
};

}  // namespace

TEST(Pages, TranslatedTextsAndRowLabelNames) {
    // Declared before the harness, so the catalogue is in place while the frame builds its texts,
    // and, as locals are destroyed in reverse order, the frame is gone before English returns. The
    // literals split after \x99 are split on purpose: the next letter, e, is a hex digit and would
    // otherwise be read as part of the escape.
    ScopedCatalogue catalogue({
        {"Output file name:", "Nom du fichier ::"},
        {"Source script:", "Script source: "},
        {"Virtual environment directory", "Dossier de l\xe2\x80\x99" "environnement virtuel"},
        {"Choosing a virtual environment automatically uses its Python interpreter.",
         "Traduit, ne doit pas servir."},
        {"Used for spec files and relative paths. Defaults to the source directory.",
         "Pour les fichiers spec et les chemins relatifs."},
        {"Package name to collect", "Paquet \xc3\xa0 collecter"},
    });
    // Without this check, a catalogue that failed to load would show up below as a row of puzzling
    // null labels and English names.
    ASSERT_TRUE(catalogue.loaded);
    FrameHarness h;
    ui::BuilderFrame& f = *h.frame;
    const FormDriver form(f);
    wxWindow* p = f.pages[0];

    // Every trailing colon goes; a blank after the colon keeps the whole text.
    wxWindow* name_label = child_labelled(p, "Nom du fichier ::");
    ASSERT_NE(name_label, nullptr);
    // Both colons are removed, but the blank in front of them stays, so the name ends in a blank.
    // Stripping is limited to colons at the very end, which is why the next label, ending in a
    // blank, keeps its colon.
    EXPECT_EQ(name_label->GetName().utf8_string(), "Nom du fichier ");
    wxWindow* source_label = child_labelled(p, "Script source: ");
    ASSERT_NE(source_label, nullptr);
    EXPECT_EQ(source_label->GetName().utf8_string(), "Script source: ");

    // The window name follows the catalogue while the help text of the same field does not. The
    // catalogue holds a translation for that help text on purpose, so the check below shows that
    // it is left unused and not merely absent.
    EXPECT_EQ(form.control(Field::venv)->GetName().utf8_string(),
              "Dossier de l\xe2\x80\x99" "environnement virtuel");
    EXPECT_EQ(form.control(Field::venv)->GetHelpText().utf8_string(),
              "Choosing a virtual environment automatically uses its Python interpreter.")
        << "this help text stays English";
    EXPECT_EQ(form.control(Field::working_dir)->GetHelpText().utf8_string(),
              "Pour les fichiers spec et les chemins relatifs.");
    // A field on the Packages page with a character outside ASCII, to show that translated names
    // are not limited to the General page and that the UTF-8 text survives the way through the
    // catalogue and back.
    EXPECT_EQ(f.package_text->GetName().utf8_string(), "Paquet \xc3\xa0 collecter");
}
