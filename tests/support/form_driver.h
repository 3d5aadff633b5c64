// Fills and reads the form for GUI tests without reaching into the window's
// members: a field by what it holds, a box by what it turns on, a list by
// what it collects. The window lets this driver (and its own files) touch
// the controls; a test that needs a control itself (its name, help text or
// place in the tab order) asks the driver for it.
#pragma once

#include "ui/frame/builder_frame.h"
#include "ui/widgets/list_editor.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <stdexcept>
#include <vector>

namespace orvane::test {

enum class Field {
    python,
    venv,
    source,
    output_dir,
    working_dir,
    output_name,
    icon,
    extra_options,
    environment,
    search_paths,
    package_data,
    data_files,
};

enum class Box {
    no_console,
    clean_build,
    assume_yes,
    show_progress,
    cython,
    plugin_qt,
    plugin_tk,
    plugin_multiprocessing,
    plugin_anti_bloat,
};

// The radio buttons: the builder and the output mode.
enum class Choice { nuitka, pyinstaller, onefile, onedir };

enum class List { packages, included_modules, excluded_modules, cython_sources };

class FormDriver {
public:
    explicit FormDriver(ui::BuilderFrame& frame) : frame_(frame) {}

    // Replaces a field's text; its text event runs the setting handlers as
    // typing does.
    void set(Field field, const wxString& value) { control(field)->SetValue(value); }
    wxString text(Field field) const { return control(field)->GetValue(); }

    // Ticks or clears a box. Like loading a form, this raises no event.
    void tick(Box box, bool on = true) { control(box)->SetValue(on); }
    bool ticked(Box box) const { return control(box)->GetValue(); }

    // Sets a radio button, like loading a form, without an event (a toolkit
    // may ignore clearing one: set its partner instead).
    void choose(Choice choice, bool on = true) { control(choice)->SetValue(on); }
    bool chosen(Choice choice) const { return control(choice)->GetValue(); }

    // Appends entries to a list without probing them (`status` in the
    // status column when the list has one), or replaces them all.
    void add(List list, const wxString& entry, const wxString& status = wxString()) {
        editor(list).append(entry, status);
    }
    void replace(List list, const std::vector<wxString>& entries,
                 const wxString& status = wxString()) {
        editor(list).replace_all(entries, status);
    }
    std::vector<wxString> entries(List list) const { return editor(list).values(); }

    // The controls themselves.
    wxTextCtrl* control(Field field) const {
        ui::BuilderFrame& f = frame_;
        switch (field) {
            case Field::python: return f.python_text;
            case Field::venv: return f.venv_text;
            case Field::source: return f.source_text;
            case Field::output_dir: return f.output_dir_text;
            case Field::working_dir: return f.working_dir_text;
            case Field::output_name: return f.output_name_text;
            case Field::icon: return f.icon_text;
            case Field::extra_options: return f.extra_text;
            case Field::environment: return f.environment_text;
            case Field::search_paths: return f.search_paths_text;
            case Field::package_data: return f.package_data_text;
            case Field::data_files: return f.data_file_patterns_text;
        }
        throw std::logic_error("unknown field");
    }
    wxCheckBox* control(Box box) const {
        ui::BuilderFrame& f = frame_;
        switch (box) {
            case Box::no_console: return f.no_console;
            case Box::clean_build: return f.clean_build;
            case Box::assume_yes: return f.assume_yes;
            case Box::show_progress: return f.show_progress;
            case Box::cython: return f.cython_enabled;
            case Box::plugin_qt: return f.plugin_qt;
            case Box::plugin_tk: return f.plugin_tk;
            case Box::plugin_multiprocessing: return f.plugin_multiprocessing;
            case Box::plugin_anti_bloat: return f.plugin_anti_bloat;
        }
        throw std::logic_error("unknown box");
    }
    wxRadioButton* control(Choice choice) const {
        ui::BuilderFrame& f = frame_;
        switch (choice) {
            case Choice::nuitka: return f.nuitka_radio;
            case Choice::pyinstaller: return f.pyinstaller_radio;
            case Choice::onefile: return f.onefile_radio;
            case Choice::onedir: return f.onedir_radio;
        }
        throw std::logic_error("unknown choice");
    }
    ui::ListEditor& editor(List list) const {
        ui::BuilderFrame& f = frame_;
        switch (list) {
            case List::packages: return *f.package_editor;
            case List::included_modules: return *f.include_module_editor;
            case List::excluded_modules: return *f.exclude_module_editor;
            case List::cython_sources: return *f.cython_editor;
        }
        throw std::logic_error("unknown list");
    }

private:
    ui::BuilderFrame& frame_;
};

}  // namespace orvane::test
