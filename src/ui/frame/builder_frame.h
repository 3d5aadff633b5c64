// The main window: the whole form and every operation on it.
//
// The operations named here stay on the frame, but each one reads the
// controls and hands plain values to the free functions of model/ and
// runner/, where the logic lives and is tested without a window. The frame's
// definitions are spread over the files of this folder (one per page, one per
// concern) so that no file grows into thousands of lines; README.md beside
// them says which file holds which part.
#pragma once

#include "model/build_config.h"
#include "model/commands.h"
#include "model/form_values.h"
#include "runner/output_slice.h"
#include "runner/probes.h"
#include "base/failure.h"
#include "platform/sound.h"
#include "platform/speech.h"
#include "ui/widgets/clipboard.h"
#include "ui/frame/data_items.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/list_editor.h"
#include "ui/widgets/modal_watch.h"
#include "ui/widgets/report_list.h"

#include <wx/accel.h>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxGauge;
class wxNotebook;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;

namespace orvane {
struct BuildShared;  // state a build worker shares with the window (runner side)
struct FormSnapshot;
struct PastedCommand;
namespace test {
class FormDriver;
}
namespace platform {
class ChildProcess;
}
}  // namespace orvane

namespace orvane::ui {

// What the frame needs from the world, replaceable in tests.
struct FrameServices {
    // Makes the screen-reader output; empty or returning nullptr: no speech.
    std::function<std::unique_ptr<platform::ScreenReaderOutput>()> make_speaker;
    // System beeps; nullptr: the toolkit's bell only.
    platform::SoundPlayer* sounds = nullptr;
    // The toolkit's bell (replaced by tests to count rings).
    std::function<void()> bell;
    // Every modal box and chooser.
    std::shared_ptr<DialogService> dialogs;
    // The system clipboard (tests may read it back or make it fail).
    std::shared_ptr<Clipboard> clipboard;
    // How long a list's module probe may run before it is ended and counted
    // as failed (tests that hang an interpreter wait less).
    std::chrono::milliseconds module_probe_limit = std::chrono::seconds(15);

    // The services of the running program: speech-dispatcher / SAPI, the
    // system beeps, the real bell and the wx dialogs.
    static FrameServices defaults();
};

class PreviewRefresh;

class BuilderFrame : public wxFrame {
public:
    explicit BuilderFrame(FrameServices services = FrameServices::defaults());
    ~BuilderFrame() override;

    // --- State attributes (in construction order) ---
    // The records and the data list's rows together (index-parallel).
    DataItems data_items;
    std::unique_ptr<platform::ScreenReaderOutput> speaker;
    wxWeakRef<wxWindow> _last_focus;
    bool _focus_after_build = false;

    // --- Skeleton ---
    wxNotebook* notebook = nullptr;
    wxButton* save_button = nullptr;
    wxButton* load_button = nullptr;
    wxButton* import_command_button = nullptr;
    wxButton* clear_button = nullptr;
    wxButton* stop_button = nullptr;
    wxButton* run_button = nullptr;
    wxStatusBar* status = nullptr;
    wxStaticText* title_text = nullptr;
    std::map<int, int> tab_shortcut_ids;
    // The accelerator table's entries in order, and their identifiers kept
    // reserved for the frame's lifetime.
    std::vector<wxAcceleratorEntry> accelerator_entries;
    std::vector<wxWindowIDRef> accelerator_ids;
    wxTimer* timer = nullptr;
    std::vector<wxPanel*> pages;

    // --- General page --- (controls not listed here are private, below)
    wxButton* python_browse = nullptr;
    wxButton* venv_browse = nullptr;
    wxButton* source_browse = nullptr;
    wxButton* output_browse = nullptr;
    wxButton* working_dir_browse = nullptr;
    wxStaticText* output_name_spacer = nullptr;
    wxButton* icon_browse = nullptr;

    // --- Packages page ---
    wxTextCtrl* package_text = nullptr;
    wxButton* add_package_button = nullptr;
    wxButton* check_packages_button = nullptr;
    std::unique_ptr<ReportList> package_list;
    wxButton* remove_package_button = nullptr;

    // --- Modules page ---
    wxTextCtrl* include_module_text = nullptr;
    wxButton* add_include_module_button = nullptr;
    wxButton* check_modules_button = nullptr;
    std::unique_ptr<ReportList> include_module_list;
    wxButton* remove_include_module_button = nullptr;
    wxTextCtrl* exclude_module_text = nullptr;
    wxButton* add_exclude_module_button = nullptr;
    std::unique_ptr<ReportList> exclude_module_list;
    wxButton* remove_exclude_module_button = nullptr;

    // --- Data Files page ---
    std::unique_ptr<ReportList> data_list;
    wxButton* add_file_button = nullptr;
    wxButton* add_directory_button = nullptr;
    wxButton* remove_data_button = nullptr;

    // --- Cython page ---
    std::unique_ptr<ReportList> cython_list;
    wxButton* add_cython_button = nullptr;
    wxButton* remove_cython_button = nullptr;

    // --- Command and Output page ---
    wxTextCtrl* command_preview = nullptr;
    wxButton* copy_one_line_button = nullptr;
    wxButton* copy_caret_button = nullptr;
    wxButton* dry_run_button = nullptr;
    wxStaticText* progress_label = nullptr;
    wxGauge* progress_gauge = nullptr;
    wxTextCtrl* output_ctrl = nullptr;

    // --- Announcements ---
    void speak(const wxString& message, bool interrupt = true);
    void sound_success();
    void sound_error();
    void set_status(const wxString& message, bool speak = true);
    void error(const wxString& message);

    // --- Focus ---
    void on_child_focus(wxChildFocusEvent& event);
    void on_activate(wxActivateEvent& event);
    void on_page_changed(wxBookCtrlEvent& event);
    void focus_window(wxWindow* control);
    wxWindow* current_page_focus_target();
    void focus_current_page();
    void restore_focus();

    // --- Close guard ---
    void on_close(wxCloseEvent& event);

    // --- Form readers ---
    wxString selected_builder();
    wxString python_path();
    std::vector<wxString> packages();
    std::vector<wxString> cython_sources();
    std::vector<wxString> included_modules();
    std::vector<wxString> excluded_modules();
    static std::vector<wxString> split_module_names(const wxString& value);
    // Throws EnvironmentError (model/form_values.h) on a malformed line.
    OrderedTextMap environment_variables();
    std::vector<wxString> search_paths();
    std::vector<wxString> package_data_patterns();
    std::vector<wxString> data_file_patterns();
    std::vector<wxString> nuitka_plugins();
    BuildConfig config();

    // --- Command generation and preview ---
    wxString cython_setup_text();
    BuildPlan command_steps(bool batch = false, const std::optional<wxString>& setup_path = {});
    // The preview follows the form: at once when its page comes up, after a
    // short pause in typing while it is shown (PreviewRefresh).
    void update_preview();
    // Writes the preview now when it is behind the form.
    void flush_preview();

    // --- Event wiring and shortcuts ---
    void on_tab_shortcut(wxCommandEvent& event);

    // --- Setting changes and browse dialogs ---
    void on_setting_changed(wxCommandEvent& event);
    void on_browse_python(wxCommandEvent& event);
    void on_browse_venv(wxCommandEvent& event);
    void on_browse_source(wxCommandEvent& event);
    void on_browse_output(wxCommandEvent& event);
    void on_browse_working_dir(wxCommandEvent& event);
    void on_browse_icon(wxCommandEvent& event);

    // --- Validation and probes ---
    std::optional<wxString> validate();
    ModuleCheckResult module_installed(const wxString& module);
    BuilderCheckResult builder_available();
    void on_validate_builder(wxCommandEvent& event);

    // --- Package and module lists ---
    void on_add_package(wxCommandEvent& event);
    void on_remove_package(wxCommandEvent& event);
    void on_check_packages(wxCommandEvent& event);
    void on_package_key(wxKeyEvent& event);
    bool _add_module_to_list(const wxString& value, ListEditor& list_control,
                             bool check_installation, const wxString& kind);
    void on_add_include_module(wxCommandEvent& event);
    void on_remove_include_module(wxCommandEvent& event);
    void on_check_modules(wxCommandEvent& event);
    void on_include_module_key(wxKeyEvent& event);
    void on_add_exclude_module(wxCommandEvent& event);
    void on_remove_exclude_module(wxCommandEvent& event);
    void on_exclude_module_key(wxKeyEvent& event);

    // --- Cython sources ---
    void on_add_cython(wxCommandEvent& event);
    void on_remove_cython(wxCommandEvent& event);
    void on_cython_key(wxKeyEvent& event);

    // --- Data items ---
    void on_add_file(wxCommandEvent& event);
    void on_add_directory(wxCommandEvent& event);
    void add_data(const wxString& source, const wxString& kind);
    void on_remove_data(wxCommandEvent& event);
    void on_data_key(wxKeyEvent& event);

    // --- Clipboard copies ---
    void _copy_text(const wxString& text, const wxString& status);
    void on_copy_one_line(wxCommandEvent& event);
    void on_copy_caret_command(wxCommandEvent& event);

    // --- Build files ---
    void on_save(wxCommandEvent& event);

    // --- Loading a configuration or spec file ---
    void on_load(wxCommandEvent& event);
    // Puts a configuration record into the form. Throws
    // RecordError for a data item that is not a DataItem's map form, before
    // any control is written.
    void apply_config(const BuildConfig& cfg);

    // --- Pasted-command import ---
    void on_import_command(wxCommandEvent& event);
    void apply_pasted_command(const wxString& command);

    // --- Build run, output and progress ---
    void on_run(wxCommandEvent& event);
    void on_timer(wxTimerEvent& event);
    // Shows bounded slices of the build's output queue for about `turn`, at
    // least one (the timer's work; the rest follows from a posted call).
    void show_output_slice(std::chrono::milliseconds turn = kTurnTime);
    void apply_progress(const wxString& progress);
    void finish_build(long long code);
    void on_stop(wxCommandEvent& event);
    void on_clear(wxCommandEvent& event);
    static std::optional<wxString> progress_from_line(const wxString& line);
    // The child of the running build step, or nothing.
    std::shared_ptr<platform::ChildProcess> build_process() const;

    // Whether a build is in progress: from the start of its worker until
    // finish_build has handled its final item (also between steps).
    bool build_in_progress() const { return build_in_progress_; }

    // The dialog seam (tests script it).
    DialogService& dialogs() { return *services_.dialogs; }
    const FrameServices& services() const { return services_; }

    // Posts `call(*this)` to the GUI thread through the application's one
    // ordered queue; dropped if the window is gone by then.
    void post(std::function<void(BuilderFrame&)> call);

protected:
    void _build_ui();
    void _general_page(wxPanel* page);
    void _packages_page(wxPanel* page);
    void _modules_page(wxPanel* page);
    void _data_page(wxPanel* page);
    void _cython_page(wxPanel* page);
    void _output_page(wxPanel* page);
    void _bind();
    void _accelerators();
    // The announcements and preview refresh the list editors report to.
    ListHost list_host();

    // Grows the first size so that every page shows whole, within the
    // screen's work area (hosts whose controls are taller than the layout's).
    void fit_first_size();

    // The focus target of page `index` (the Run Build button for an index
    // that is not a page).
    wxWindow* page_focus_target(int index);
    // Selects page `index` and moves focus straight onto its target, without
    // the toolkit's own stop on another control of the page. False when the
    // target could not take focus now (the window not shown yet, the target
    // disabled): the caller posts the focus call.
    bool show_page_target(int index);

    bool build_in_progress_ = false;
    // What the latest build's worker shares with the window; outlives either.
    std::shared_ptr<BuildShared> build_shared_;

private:
    // Controls that only the frame's own files reach, with the form's
    // reader and writer and the tests' form driver (which fills and reads
    // the form as a person would, so tests need not know the controls).
    friend FormSnapshot read_form(BuilderFrame& frame);
    friend void write_pasted_command(BuilderFrame& frame, const PastedCommand& command);
    friend class test::FormDriver;

    // --- General page ---
    wxRadioButton* nuitka_radio = nullptr;
    wxRadioButton* pyinstaller_radio = nullptr;
    wxTextCtrl* python_text = nullptr;
    wxTextCtrl* venv_text = nullptr;
    wxTextCtrl* source_text = nullptr;
    wxTextCtrl* output_dir_text = nullptr;
    wxTextCtrl* working_dir_text = nullptr;
    wxTextCtrl* output_name_text = nullptr;
    wxTextCtrl* icon_text = nullptr;
    wxRadioButton* onefile_radio = nullptr;
    wxRadioButton* onedir_radio = nullptr;
    wxTextCtrl* extra_text = nullptr;
    wxTextCtrl* environment_text = nullptr;
    wxCheckBox* no_console = nullptr;
    wxCheckBox* clean_build = nullptr;
    wxCheckBox* assume_yes = nullptr;
    wxCheckBox* show_progress = nullptr;

    // --- Cython page ---
    wxCheckBox* cython_enabled = nullptr;

    // --- The editors of the package, module and Cython lists ---
    std::unique_ptr<ListEditor> package_editor;
    std::unique_ptr<ListEditor> include_module_editor;
    std::unique_ptr<ListEditor> exclude_module_editor;
    std::unique_ptr<ListEditor> cython_editor;

    // --- Packages page: search paths, package data and plug-ins ---
    wxTextCtrl* search_paths_text = nullptr;
    wxTextCtrl* package_data_text = nullptr;
    wxTextCtrl* data_file_patterns_text = nullptr;
    wxCheckBox* plugin_qt = nullptr;
    wxCheckBox* plugin_tk = nullptr;
    wxCheckBox* plugin_multiprocessing = nullptr;
    wxCheckBox* plugin_anti_bloat = nullptr;

    FrameServices services_;
    bool slice_pending_ = false;  // a call for the next output slice is posted
    ModalWatch modal_watch_;
    std::unique_ptr<PreviewRefresh> preview_refresh_;
};

}  // namespace orvane::ui
