// The whole form as text, to compare two states of a frame: every radio,
// text field, check box (and whether the assume-yes box is enabled), every
// row of every list, the data items and the preview.
#pragma once

#include "support/form_driver.h"
#include "ui/frame/builder_frame.h"

#include <wx/radiobut.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

using FormState = std::vector<std::pair<std::string, std::string>>;

inline FormState form_state(ui::BuilderFrame& f) {
    // The preview as shown once it has caught up with the form.
    f.flush_preview();
    const FormDriver form(f);
    FormState state;
    const auto add = [&](const std::string& name, const wxString& value) {
        state.emplace_back(name, value.utf8_string());
    };
    const auto flag = [&](const std::string& name, bool on) { add(name, on ? "on" : "off"); };
    const auto rows = [&](const std::string& name, ui::ReportList& list) {
        for (int row = 0; row < list.row_count(); ++row) {
            wxString cells;
            for (int column = 0; column < list.column_count(); ++column)
                cells += (column ? " | " : "") + list.text(row, column);
            add(name + "[" + std::to_string(row) + "]", cells);
        }
        add(name + " rows", wxString::Format("%d", list.row_count()));
    };
    flag("nuitka_radio", form.chosen(Choice::nuitka));
    flag("pyinstaller_radio", form.chosen(Choice::pyinstaller));
    add("python_text", form.text(Field::python));
    add("venv_text", form.text(Field::venv));
    add("source_text", form.text(Field::source));
    add("output_dir_text", form.text(Field::output_dir));
    add("working_dir_text", form.text(Field::working_dir));
    add("output_name_text", form.text(Field::output_name));
    add("icon_text", form.text(Field::icon));
    rows("include_module_list", *f.include_module_list);
    rows("exclude_module_list", *f.exclude_module_list);
    flag("onefile_radio", form.chosen(Choice::onefile));
    flag("onedir_radio", form.chosen(Choice::onedir));
    flag("no_console", form.ticked(Box::no_console));
    flag("clean_build", form.ticked(Box::clean_build));
    flag("assume_yes", form.ticked(Box::assume_yes));
    flag("assume_yes enabled", form.control(Box::assume_yes)->IsEnabled());
    flag("show_progress", form.ticked(Box::show_progress));
    add("extra_text", form.text(Field::extra_options));
    add("environment_text", form.text(Field::environment));
    add("search_paths_text", form.text(Field::search_paths));
    add("package_data_text", form.text(Field::package_data));
    add("data_file_patterns_text", form.text(Field::data_files));
    flag("plugin_qt", form.ticked(Box::plugin_qt));
    flag("plugin_tk", form.ticked(Box::plugin_tk));
    flag("plugin_multiprocessing", form.ticked(Box::plugin_multiprocessing));
    flag("plugin_anti_bloat", form.ticked(Box::plugin_anti_bloat));
    flag("cython_enabled", form.ticked(Box::cython));
    rows("package_list", *f.package_list);
    for (size_t i = 0; i < f.data_items.size(); ++i)
        add("data_items[" + std::to_string(i) + "]",
            f.data_items[i].kind + " | " + f.data_items[i].source + " | " + f.data_items[i].destination);
    rows("data_list", *f.data_list);
    rows("cython_list", *f.cython_list);
    add("command_preview", f.command_preview->GetValue());
    return state;
}

// The entries that differ, one per line, for a readable failure.
inline std::string form_difference(const FormState& expected, const FormState& actual) {
    std::map<std::string, std::pair<std::string, std::string>> both;
    for (const auto& [name, value] : expected) both[name].first = "<" + value + ">";
    for (const auto& [name, value] : actual) both[name].second = "<" + value + ">";
    std::string out;
    for (const auto& [name, values] : both) {
        if (values.first == values.second) continue;
        out += "  " + name + ": expected " + (values.first.empty() ? "nothing" : values.first) +
               ", is " + (values.second.empty() ? "nothing" : values.second) + "\n";
    }
    return out;
}

// Everything a form can hold, set control by control: radios first, so the
// text events leave the assume-yes box enabled as the builder wants.
struct Form {
    bool nuitka = true;
    bool onefile = true;
    wxString python, venv, source, output_dir, working_dir, output_name, icon;
    std::vector<wxString> include, exclude, packages, cython;
    std::vector<DataItem> data;
    bool no_console = true, clean = true, assume_yes = true, progress = true, cython_on = false;
    bool qt = false, tk = false, multiprocessing = false, anti_bloat = false;
    wxString extras, environment, search_paths, package_data, data_files;
};

inline void fill(ui::BuilderFrame& f, const Form& form) {
    FormDriver driver(f);
    driver.choose(Choice::nuitka, form.nuitka);
    driver.choose(Choice::pyinstaller, !form.nuitka);
    driver.choose(Choice::onefile, form.onefile);
    driver.choose(Choice::onedir, !form.onefile);
    driver.tick(Box::no_console, form.no_console);
    driver.tick(Box::clean_build, form.clean);
    driver.tick(Box::assume_yes, form.assume_yes);
    driver.tick(Box::show_progress, form.progress);
    driver.tick(Box::cython, form.cython_on);
    driver.tick(Box::plugin_qt, form.qt);
    driver.tick(Box::plugin_tk, form.tk);
    driver.tick(Box::plugin_multiprocessing, form.multiprocessing);
    driver.tick(Box::plugin_anti_bloat, form.anti_bloat);
    driver.set(Field::python, form.python);
    driver.set(Field::venv, form.venv);
    driver.set(Field::source, form.source);
    driver.set(Field::output_dir, form.output_dir);
    driver.set(Field::working_dir, form.working_dir);
    driver.set(Field::output_name, form.output_name);
    driver.set(Field::icon, form.icon);
    driver.set(Field::extra_options, form.extras);
    driver.set(Field::environment, form.environment);
    driver.set(Field::search_paths, form.search_paths);
    driver.set(Field::package_data, form.package_data);
    driver.set(Field::data_files, form.data_files);
    driver.replace(List::included_modules, form.include, "Not checked");
    driver.replace(List::excluded_modules, form.exclude);
    driver.replace(List::packages, form.packages, "Not checked");
    driver.replace(List::cython_sources, form.cython);
    f.data_items.replace_all(form.data);
    f.update_preview();
}

}  // namespace orvane::test
