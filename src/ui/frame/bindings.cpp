// Event wiring and keyboard shortcuts: the one table of what triggers each handler.
#include "ui/frame/builder_frame.h"

#include "text/i18n.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <initializer_list>

namespace orvane::ui {

void BuilderFrame::_bind() {
    // One row per binding: the control itself, its event, its handler. A row
    // whose control has not been built is skipped, so the table can list
    // every trigger while pages are still being filled in.
    auto on = [this](wxEvtHandler* control, const auto& event, auto handler) {
        if (control) control->Bind(event, handler, this);
    };

    // Setting changes: each refreshes the assume-yes box and the preview.
    for (wxWindow* radio : std::initializer_list<wxWindow*>{nuitka_radio, pyinstaller_radio,
                                                            onefile_radio, onedir_radio})
        on(radio, wxEVT_RADIOBUTTON, &BuilderFrame::on_setting_changed);
    for (wxWindow* box : std::initializer_list<wxWindow*>{
             no_console, clean_build, assume_yes, show_progress, cython_enabled, plugin_qt,
             plugin_tk, plugin_multiprocessing, plugin_anti_bloat})
        on(box, wxEVT_CHECKBOX, &BuilderFrame::on_setting_changed);
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             python_text, venv_text, source_text, output_dir_text, working_dir_text,
             output_name_text, icon_text, extra_text, environment_text, search_paths_text,
             package_data_text, data_file_patterns_text})
        on(field, wxEVT_TEXT, &BuilderFrame::on_setting_changed);

    // Controls with their own handlers.
    on(python_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_python);
    on(venv_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_venv);
    on(source_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_source);
    on(output_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_output);
    on(working_dir_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_working_dir);
    on(icon_browse, wxEVT_BUTTON, &BuilderFrame::on_browse_icon);
    auto list_window = [](const std::unique_ptr<ReportList>& list) -> wxWindow* {
        return list ? list->window() : nullptr;
    };
    on(add_package_button, wxEVT_BUTTON, &BuilderFrame::on_add_package);
    on(package_text, wxEVT_TEXT_ENTER, &BuilderFrame::on_add_package);
    on(remove_package_button, wxEVT_BUTTON, &BuilderFrame::on_remove_package);
    on(check_packages_button, wxEVT_BUTTON, &BuilderFrame::on_check_packages);
    on(list_window(package_list), wxEVT_KEY_DOWN, &BuilderFrame::on_package_key);
    on(add_include_module_button, wxEVT_BUTTON, &BuilderFrame::on_add_include_module);
    on(include_module_text, wxEVT_TEXT_ENTER, &BuilderFrame::on_add_include_module);
    on(remove_include_module_button, wxEVT_BUTTON, &BuilderFrame::on_remove_include_module);
    on(check_modules_button, wxEVT_BUTTON, &BuilderFrame::on_check_modules);
    on(list_window(include_module_list), wxEVT_KEY_DOWN, &BuilderFrame::on_include_module_key);
    on(add_exclude_module_button, wxEVT_BUTTON, &BuilderFrame::on_add_exclude_module);
    on(exclude_module_text, wxEVT_TEXT_ENTER, &BuilderFrame::on_add_exclude_module);
    on(remove_exclude_module_button, wxEVT_BUTTON, &BuilderFrame::on_remove_exclude_module);
    on(list_window(exclude_module_list), wxEVT_KEY_DOWN, &BuilderFrame::on_exclude_module_key);
    on(add_file_button, wxEVT_BUTTON, &BuilderFrame::on_add_file);
    on(add_directory_button, wxEVT_BUTTON, &BuilderFrame::on_add_directory);
    on(remove_data_button, wxEVT_BUTTON, &BuilderFrame::on_remove_data);
    on(list_window(data_list), wxEVT_KEY_DOWN, &BuilderFrame::on_data_key);
    on(add_cython_button, wxEVT_BUTTON, &BuilderFrame::on_add_cython);
    on(remove_cython_button, wxEVT_BUTTON, &BuilderFrame::on_remove_cython);
    on(list_window(cython_list), wxEVT_KEY_DOWN, &BuilderFrame::on_cython_key);
    // Save, load, import, copies, the builder check, run, stop and clear.
    on(save_button, wxEVT_BUTTON, &BuilderFrame::on_save);
    on(load_button, wxEVT_BUTTON, &BuilderFrame::on_load);
    on(import_command_button, wxEVT_BUTTON, &BuilderFrame::on_import_command);
    on(copy_one_line_button, wxEVT_BUTTON, &BuilderFrame::on_copy_one_line);
    on(copy_caret_button, wxEVT_BUTTON, &BuilderFrame::on_copy_caret_command);
    on(dry_run_button, wxEVT_BUTTON, &BuilderFrame::on_validate_builder);
    on(run_button, wxEVT_BUTTON, &BuilderFrame::on_run);
    on(stop_button, wxEVT_BUTTON, &BuilderFrame::on_stop);
    on(clear_button, wxEVT_BUTTON, &BuilderFrame::on_clear);

    // The frame and the notebook.
    on(this, wxEVT_CLOSE_WINDOW, &BuilderFrame::on_close);
    on(this, wxEVT_ACTIVATE, &BuilderFrame::on_activate);
    on(this, wxEVT_CHILD_FOCUS, &BuilderFrame::on_child_focus);
    on(notebook, wxEVT_NOTEBOOK_PAGE_CHANGED, &BuilderFrame::on_page_changed);
}

void BuilderFrame::_accelerators() {
    accelerator_entries.clear();
    accelerator_ids.clear();

    // Ctrl+R, Ctrl+S, Ctrl+K act wherever the focus is in the frame, whether
    // or not the matching button is enabled: the handlers check for themselves.
    const struct {
        int key;
        void (BuilderFrame::*handler)(wxCommandEvent&);
    } commands[] = {
        {'R', &BuilderFrame::on_run},
        {'S', &BuilderFrame::on_save},
        {'K', &BuilderFrame::on_stop},
    };
    for (const auto& command : commands) {
        const wxWindowIDRef id(wxWindow::NewControlId());
        accelerator_ids.push_back(id);
        accelerator_entries.emplace_back(wxACCEL_CTRL, command.key, id);
        Bind(wxEVT_MENU, command.handler, this, id);
    }

    // Alt+1 ... Alt+9 and Alt+0 for page indices 0 to 9; only six pages exist,
    // the others answer that no page is assigned.
    tab_shortcut_ids.clear();
    for (int number = 1; number <= 10; ++number) {
        const wxWindowIDRef id(wxWindow::NewControlId());
        accelerator_ids.push_back(id);
        tab_shortcut_ids[id] = number - 1;
        accelerator_entries.emplace_back(wxACCEL_ALT, '0' + number % 10, id);
        Bind(wxEVT_MENU, &BuilderFrame::on_tab_shortcut, this, id);
    }

    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(accelerator_entries.size()),
                                           accelerator_entries.data()));
}

void BuilderFrame::on_tab_shortcut(wxCommandEvent& event) {
    const auto found = tab_shortcut_ids.find(event.GetId());
    if (found == tab_shortcut_ids.end()) return;
    const int index = found->second;
    if (index >= static_cast<int>(notebook->GetPageCount())) {
        sound_error();
        set_status(format_placeholder(_("No tab is assigned to Alt+{number}."), "number",
                                      wxString::Format("%d", (index + 1) % 10)));
        return;
    }
    // The target is normally on screen at once and focused with the page,
    // so that focus moves once; only a window not yet shown needs the
    // posted call.
    if (!show_page_target(index)) post([](BuilderFrame& frame) { frame.focus_current_page(); });
}

}  // namespace orvane::ui
