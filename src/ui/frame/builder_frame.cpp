// Construction of the main window, its skeleton layout and the close guard.
#include "ui/frame/builder_frame.h"

#include "layout/work_area.h"
#include "model/startup_constants.h"
#include "base/threads.h"
#include "text/i18n.h"
#include "ui/widgets/a11y.h"
#include "ui/frame/first_size.h"
#include "ui/frame/preview_refresh.h"
#include "ui/widgets/scrolled_page.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace orvane::ui {

FrameServices FrameServices::defaults() {
    FrameServices services;
    services.make_speaker = [] { return platform::make_screen_reader_output(); };
    services.sounds = &platform::system_sounds();
    services.bell = [] { wxBell(); };
    services.dialogs = make_wx_dialogs();
    services.clipboard = make_system_clipboard();
    return services;
}

BuilderFrame::BuilderFrame(FrameServices services)
    // Sized once its pages are built (fit_first_size), at its monitor's DPI.
    : wxFrame(nullptr, wxID_ANY, startup_constants().APP_TITLE, wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_FRAME_STYLE, startup_constants().APP_TITLE),
      services_(std::move(services)) {
    if (!services_.dialogs) services_.dialogs = make_wx_dialogs();
    if (!services_.clipboard) services_.clipboard = make_system_clipboard();
    name_message_boxes_by_title();
    SetName(startup_constants().APP_TITLE);

    // Speech is optional: a back-end that cannot be made leaves the program
    // silent, without a message.
    if (services_.make_speaker) {
        try {
            speaker = services_.make_speaker();
        } catch (...) {
            speaker.reset();
        }
    }

    _build_ui();
    _bind();
    _accelerators();
    update_preview();
    flush_preview();
    fit_first_size();
    Centre();
    // The posted calls focus the page's target once the window is shown; the
    // toolkit must not focus another control first as the window appears.
    set_initial_focus(current_page_focus_target());
    post([](BuilderFrame& frame) { frame.focus_current_page(); });

    timer = new wxTimer(this);
    Bind(wxEVT_TIMER, &BuilderFrame::on_timer, this, timer->GetId());
    timer->Start(100);
}

BuilderFrame::~BuilderFrame() {
    preview_refresh_.reset();
    if (timer) {
        timer->Stop();
        delete timer;
        timer = nullptr;
    }
}

void BuilderFrame::fit_first_size() {
    // The first size is the one the form was laid out for, grown where the
    // toolkit's controls need more to show every page whole, and kept within
    // the screen's work area (a 1366 x 768 screen with a taskbar is shorter
    // than the layout).
    // The tallest (and widest) page at its best size, inside the notebook's
    // tabs and frame, inside the window's title, bottom row and status bar.
    wxSize page_size;
    for (wxPanel* page : pages) {
        if (page && page->GetSizer()) page_size.IncTo(page->GetSizer()->GetMinSize());
    }
    wxPanel* panel = dynamic_cast<wxPanel*>(notebook->GetParent());
    if (!panel || !panel->GetSizer()) return;
    const wxSize notebook_min = notebook->GetMinSize();
    notebook->SetMinSize(notebook->CalcSizeFromPage(page_size));
    wxSize wanted = ClientToWindowSize(panel->GetSizer()->GetMinSize());
    if (status) wanted.y += status->GetSize().y;
    // Scrolling stays for screens too small for that.
    notebook->SetMinSize(notebook_min);

    // The size the form was laid out for, at the standard scale (96 DPI).
    wxSize size = FromDIP(wxSize(1100, 850));
    size.IncTo(wanted);
    const wxRect area = work_area(this);
    size.DecTo(area.GetSize());
    SetSize(size);

    // The toolkit's guess of the window manager's frame can fall short of
    // the page height asked for; it is made up once the window shows.
    grow_to_page_while_settling(this, notebook->GetCurrentPage(), page_size.y, area.height);
}

void BuilderFrame::post(std::function<void(BuilderFrame&)> call) {
    // All posted calls go through the application's one queue so that they
    // run in the order posted; the weak reference drops a call whose window
    // is gone.
    wxWeakRef<BuilderFrame> self(this);
    post_to_main_thread([self, call = std::move(call)] {
        BuilderFrame* frame = self.get();
        if (!frame || frame->IsBeingDeleted()) return;
        call(*frame);
    });
}

void BuilderFrame::_build_ui() {
    const StartupConstants& constants = startup_constants();
    auto* panel = new wxPanel(this);
    auto* root = new wxBoxSizer(wxVERTICAL);
    const int margin = FromDIP(10);
    const int gap = FromDIP(8);

    title_text = new wxStaticText(panel, wxID_ANY, constants.APP_TITLE);
    set_accessible(title_text, constants.APP_TITLE);
    wxFont font = title_text->GetFont();
    font.SetPointSize(font.GetPointSize() + 4);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    title_text->SetFont(font);
    root->Add(title_text, 0, wxALL, margin);

    notebook = new wxNotebook(panel, wxID_ANY);
    set_accessible(notebook, _("Build settings notebook"));

    struct PageText {
        wxString label, name, help;
    };
    const PageText page_texts[] = {
        {_("General"), _("General build settings page"),
         _("Choose the builder, interpreter, output, and common build options.")},
        {_("Packages"), _("Packages page"),
         _("Add complete packages and check whether they are installed.")},
        {_("Modules"), _("Modules page"),
         _("Force specific modules to be included, or prevent modules from being bundled.")},
        {_("Data Files"), _("Data files page"),
         _("Add non-Python files and directories required by the application.")},
        {_("Cython"), _("Cython page"),
         _("Choose source modules to compile with Cython before packaging.")},
        {_("Command and Output"), _("Command and build output page"),
         _("Review generated commands and monitor the build.")},
    };
    for (const PageText& text : page_texts) {
        // Pages scroll vertically: with large system fonts or a tall theme the
        // General page does not fit the window, and a squeezed control would
        // still take focus while showing nothing.
        auto* page = new ScrolledPage(notebook);
        set_accessible(page, text.name, text.help);
        keep_focus_on_children(page);
        pages.push_back(page);
    }
    for (size_t i = 0; i < pages.size(); ++i) notebook->AddPage(pages[i], page_texts[i].label);

    _general_page(pages[0]);
    _packages_page(pages[1]);
    _modules_page(pages[2]);
    _data_page(pages[3]);
    _cython_page(pages[4]);
    _output_page(pages[5]);
    root->Add(notebook, 1, wxEXPAND | wxLEFT | wxRIGHT, margin);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto make_button = [&](const wxString& label, const wxString& name) {
        auto* button = new wxButton(panel, wxID_ANY, label);
        set_accessible(button, name);
        return button;
    };
    save_button = make_button(_("Save BAT..."), _("Save compile batch file"));
    load_button = make_button(_("Load Configuration or Spec..."),
                              _("Load builder configuration or PyInstaller spec file"));
    import_command_button = make_button(_("Paste Command..."),
                                        _("Paste and import Nuitka or PyInstaller command"));
    clear_button = make_button(_("Clear Output"), _("Clear build output"));
    stop_button = make_button(_("Stop Build"), _("Stop running build"));
    stop_button->Disable();
    run_button = make_button(_("Run Build"), _("Run build"));

    bottom->Add(save_button, 0, wxRIGHT, gap);
    bottom->Add(load_button, 0, wxRIGHT, gap);
    bottom->Add(import_command_button, 0, wxRIGHT, gap);
    bottom->AddStretchSpacer();
    bottom->Add(clear_button, 0, wxRIGHT, gap);
    bottom->Add(stop_button, 0, wxRIGHT, gap);
    bottom->Add(run_button, 0);
    root->Add(bottom, 0, wxEXPAND | wxALL, margin);

    status = CreateStatusBar(1);
    status->SetName(_("Application status"));
    panel->SetSizer(root);

    set_status(_("Ready."), false);
}

void BuilderFrame::on_close(wxCloseEvent& event) {
    if (build_in_progress()) {
        const int answer = dialogs().message_box(
            this, _("A build is running. Stop it and exit?"), _("Build Running"),
            wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
        if (answer != wxYES && event.CanVeto()) {
            event.Veto();
            return;
        }
        // Yes, or a close that cannot be refused: the build must not outlive
        // the window as an orphaned process tree. The stop is announced, and
        // a failure to stop is reported, as the Stop button's would be.
        wxCommandEvent stop(wxEVT_BUTTON, stop_button->GetId());
        on_stop(stop);
    }
    if (timer) timer->Stop();
    event.Skip();
}

}  // namespace orvane::ui
