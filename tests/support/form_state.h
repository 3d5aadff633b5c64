// The whole form as text, to compare two states of a frame: every radio,
// text field, check box (and whether the assume-yes box is enabled), every
// row of every list, the data items and the preview.
#pragma once

#include "ui/frame/builder_frame.h"
#include "ui/widgets/list_editor.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

using FormState = std::vector<std::pair<std::string, std::string>>;

inline FormState form_state(ui::BuilderFrame& f) {
    // The preview as shown once it has caught up with the form.
    f.flush_preview();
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
    flag("nuitka_radio", f.nuitka_radio->GetValue());
    flag("pyinstaller_radio", f.pyinstaller_radio->GetValue());
    add("python_text", f.python_text->GetValue());
    add("venv_text", f.venv_text->GetValue());
    add("source_text", f.source_text->GetValue());
    add("output_dir_text", f.output_dir_text->GetValue());
    add("working_dir_text", f.working_dir_text->GetValue());
    add("output_name_text", f.output_name_text->GetValue());
    add("icon_text", f.icon_text->GetValue());
    rows("include_module_list", *f.include_module_list);
    rows("exclude_module_list", *f.exclude_module_list);
    flag("onefile_radio", f.onefile_radio->GetValue());
    flag("onedir_radio", f.onedir_radio->GetValue());
    flag("no_console", f.no_console->GetValue());
    flag("clean_build", f.clean_build->GetValue());
    flag("assume_yes", f.assume_yes->GetValue());
    flag("assume_yes enabled", f.assume_yes->IsEnabled());
    flag("show_progress", f.show_progress->GetValue());
    add("extra_text", f.extra_text->GetValue());
    add("environment_text", f.environment_text->GetValue());
    add("search_paths_text", f.search_paths_text->GetValue());
    add("package_data_text", f.package_data_text->GetValue());
    add("data_file_patterns_text", f.data_file_patterns_text->GetValue());
    flag("plugin_qt", f.plugin_qt->GetValue());
    flag("plugin_tk", f.plugin_tk->GetValue());
    flag("plugin_multiprocessing", f.plugin_multiprocessing->GetValue());
    flag("plugin_anti_bloat", f.plugin_anti_bloat->GetValue());
    flag("cython_enabled", f.cython_enabled->GetValue());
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
    f.nuitka_radio->SetValue(form.nuitka);
    f.pyinstaller_radio->SetValue(!form.nuitka);
    f.onefile_radio->SetValue(form.onefile);
    f.onedir_radio->SetValue(!form.onefile);
    f.no_console->SetValue(form.no_console);
    f.clean_build->SetValue(form.clean);
    f.assume_yes->SetValue(form.assume_yes);
    f.show_progress->SetValue(form.progress);
    f.cython_enabled->SetValue(form.cython_on);
    f.plugin_qt->SetValue(form.qt);
    f.plugin_tk->SetValue(form.tk);
    f.plugin_multiprocessing->SetValue(form.multiprocessing);
    f.plugin_anti_bloat->SetValue(form.anti_bloat);
    f.python_text->SetValue(form.python);
    f.venv_text->SetValue(form.venv);
    f.source_text->SetValue(form.source);
    f.output_dir_text->SetValue(form.output_dir);
    f.working_dir_text->SetValue(form.working_dir);
    f.output_name_text->SetValue(form.output_name);
    f.icon_text->SetValue(form.icon);
    f.extra_text->SetValue(form.extras);
    f.environment_text->SetValue(form.environment);
    f.search_paths_text->SetValue(form.search_paths);
    f.package_data_text->SetValue(form.package_data);
    f.data_file_patterns_text->SetValue(form.data_files);
    f.include_module_editor->replace_all(form.include, "Not checked");
    f.exclude_module_editor->replace_all(form.exclude);
    f.package_editor->replace_all(form.packages, "Not checked");
    f.cython_editor->replace_all(form.cython);
    f.data_items.replace_all(form.data);
    f.update_preview();
}

}  // namespace orvane::test
