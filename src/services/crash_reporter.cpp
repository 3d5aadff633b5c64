#include "services/crash_reporter.h"

#include "model/build_files.h"
#include "platform/system_info.h"
#include "base/threads.h"
#include "layout/text_sizes.h"
#include "layout/work_area.h"
#include "services/http_client.h"
#include "text/unicode.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/platinfo.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace orvane::services {

namespace {

wxString toolkit_version() {
    return wxGetLibraryVersionInfo().GetVersionString() + " " +
           wxPlatformInfo::Get().GetPortIdName();
}

// Runs `action` when it goes out of scope, however the scope is left.
template <class F>
class Finally {
public:
    explicit Finally(F action) : action_(std::move(action)) {}
    ~Finally() { action_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    F action_;
};

// Whether a top-level window other than `except` is open and not closing.
bool has_live_window(const wxWindow* except = nullptr) {
    for (wxWindow* window : wxTopLevelWindows)
        if (window != except && !window->IsBeingDeleted() &&
            !(wxTheApp && wxTheApp->IsScheduledForDestruction(window)))
            return true;
    return false;
}

// A window closed while a report was being sent could not end the program:
// only the outermost event loop can be told to end, and the send's own loop
// was running. End it now, as that close would have.
void end_program_if_its_windows_closed(bool had_window) {
    if (!had_window || !wxTheApp || !wxTheApp->GetExitOnFrameDelete() || has_live_window()) return;
    wxTheApp->ExitMainLoop();
}

// How a send that did not fail ended.
enum class SendEnd { answered, abandoned };

// POSTs the report on a thread of its own and runs the GUI thread's events
// until it has ended; passes on its failure. Whenever the events run out,
// `give_up` is asked: once it holds, the send is abandoned at once. Its
// thread is then cancelled and left to end by itself, with nothing of the
// program in its hands but what it owns with this function: the program may
// end before it does.
SendEnd post_report(const wxString& url, const std::string& body, HttpLimits limits,
                    const std::function<bool()>& give_up) {
    struct Outcome {
        // Whether anybody waits for the end: the sender posts it only then,
        // under the lock, so that once this is false it never reaches the
        // application object again.
        std::mutex mutex;
        bool waited_for = true;
        std::atomic<bool> cancelled{false};
        // GUI thread only.
        bool done = false;
        std::exception_ptr failure;
        wxGUIEventLoop* loop = nullptr;
    };
    auto outcome = std::make_shared<Outcome>();
    limits.cancelled = [outcome] { return outcome->cancelled.load(); };
    std::thread sender = start_thread("crash-report", [outcome, url, body, limits] {
        std::exception_ptr failure;
        try {
            http_post(url, body, "application/json", limits);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(outcome->mutex);
        if (!outcome->waited_for) return;
        post_to_main_thread([outcome, failure] {
            outcome->done = true;
            outcome->failure = failure;
            if (outcome->loop) outcome->loop->ScheduleExit();
        });
    });
    const auto stop_waiting = [&] {
        outcome->loop = nullptr;
        const std::lock_guard lock(outcome->mutex);
        outcome->waited_for = false;
    };

    wxGUIEventLoop loop;
    outcome->loop = &loop;
    bool abandoned = false;
    const auto watch = [&](wxIdleEvent& event) {
        event.Skip();
        if (abandoned || outcome->done || !give_up()) return;
        abandoned = true;
        loop.ScheduleExit();
    };
    wxTheApp->Bind(wxEVT_IDLE, watch);
    const Finally unbind([&] { wxTheApp->Unbind(wxEVT_IDLE, watch); });
    try {
        // The end is posted: it runs inside this loop, or inside a dialog's
        // that the user opened meanwhile, which then hands back to this one.
        while (!outcome->done && !abandoned) loop.Run();
    } catch (...) {
        // A failure the loop passed on: the sender ends by itself.
        stop_waiting();
        sender.detach();
        throw;
    }
    if (abandoned) {
        outcome->cancelled = true;
        stop_waiting();
        sender.detach();
        return SendEnd::abandoned;
    }
    outcome->loop = nullptr;
    sender.join();
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    return SendEnd::answered;
}

struct ReportAnswer {
    wxString email;
    wxString description;
};

// The report dialog, shown modally; the fields' texts on "Send report",
// nothing for any other way out.
std::optional<ReportAnswer> run_report_dialog(
    wxDialog* dialog, const wxString& app_name, bool centre_on_parent,
    const NameControl& name_control) {
    auto name = [&name_control](wxWindow* control, const wxString& text) {
        if (name_control)
            name_control(control, text);
        else
            control->SetName(text);
    };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int border = dialog->FromDIP(12);

    auto* intro = new wxStaticText(
        dialog, wxID_ANY,
        app_name +
            " encountered an unexpected error. You can send an error report to help investigate "
            "the problem. Please do not include passwords or other sensitive information.");
    wrap_in_chars(intro, 90);
    sizer->Add(intro, 0, wxALL | wxEXPAND, border);

    sizer->Add(new wxStaticText(dialog, wxID_ANY, "Email address (optional):"), 0,
               wxLEFT | wxRIGHT | wxTOP, border);
    auto* email = new wxTextCtrl(dialog, wxID_ANY);
    name(email, "Email address for error report");
    sizer->Add(email, 0, wxALL | wxEXPAND, border);

    sizer->Add(new wxStaticText(dialog, wxID_ANY, "What were you doing when the error occurred?"), 0,
               wxLEFT | wxRIGHT | wxTOP, border);
    auto* description = new wxTextCtrl(dialog, wxID_ANY, wxString(), wxDefaultPosition,
                                       wxDefaultSize, wxTE_MULTILINE);
    name(description, "Error description");
    // The dialog is fitted to this, which is also its least size.
    keep_text_box_size(description, 90, 8);
    sizer->Add(description, 1, wxALL | wxEXPAND, border);

    if (wxSizer* buttons = dialog->CreateSeparatedButtonSizer(wxOK | wxCANCEL)) {
        sizer->Add(buttons, 0, wxALL | wxEXPAND, border);
        if (auto* send = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK))) {
            send->SetLabel("Send report");
            send->SetDefault();
        }
        if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) cancel->SetLabel("Don't send");
    }

    dialog->SetSizerAndFit(sizer);
    fit_within_work_area(dialog);
    if (centre_on_parent)
        dialog->CentreOnParent();
    else
        dialog->CentreOnScreen();

    // The description, not the e-mail field above it, takes the first key.
    wxWeakRef<wxTextCtrl> focus_target(description);
    post_to_main_thread([focus_target] {
        if (focus_target) focus_target->SetFocus();
    });
    if (dialog->ShowModal() != wxID_OK) return std::nullopt;
    return ReportAnswer{email->GetValue(), description->GetValue()};
}

}  // namespace

std::string report_body(const CrashReport& report) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : report) object[key.utf8_string()] = value.utf8_string();
    return ascii_json_line(object);
}

wxString utc_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    long long seconds = micros / 1000000;
    long long fraction = micros % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    const auto days = floor<std::chrono::days>(sys_seconds(std::chrono::seconds(seconds)));
    const year_month_day date(days);
    const hh_mm_ss<std::chrono::seconds> time(sys_seconds(std::chrono::seconds(seconds)) - days);
    wxString text = wxString::Format("%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                     static_cast<long long>(time.hours().count()),
                                     static_cast<long long>(time.minutes().count()),
                                     static_cast<long long>(time.seconds().count()));
    if (fraction != 0) text += wxString::Format(".%06lld", fraction);
    return text + "+00:00";
}

CrashReporter::CrashReporter(const wxString& url_, const wxString& app_name_,
                             const wxString& app_version_, std::chrono::milliseconds request_timeout_)
    : url(url_),
      app_name(app_name_),
      app_version(app_version_),
      request_timeout(request_timeout_),
      clock([] { return std::chrono::system_clock::now(); }),
      message_box([](const wxString& text, const wxString& caption, long style, wxWindow* parent) {
          wxMessageBox(text, caption, style, parent);
      }) {}

CrashReporter::~CrashReporter() {
    if (!hooks_installed_) return;
    set_main_thread_failure_handler(std::move(_old_sys_excepthook));
    set_thread_failure_handler(std::move(_old_threading_excepthook));
}

CrashReport CrashReporter::build_report(const std::optional<FailureDescription>& failure,
                                        const wxString& context) const {
    const FailureDescription described = failure ? *failure : describe(std::current_exception());
    return CrashReport{
        {"application", app_name},
        {"version", app_version},
        {"timestamp_utc", utc_timestamp(clock())},
        {"context", context},
        {"exception_type", described.type_name},
        {"exception_message", described.message},
        {"traceback", described.trace},
        {"python_version", platform::build_toolchain()},
        {"platform", platform::os_description()},
        {"machine", platform::machine_name()},
        {"wx_version", toolkit_version()},
    };
}

bool CrashReporter::ask_and_post(const std::optional<FailureDescription>& failure,
                                 const wxString& context, ServiceHost* parent) {
    if (_report_dialog_open || url.empty() || !http_client_available()) return false;

    CrashReport report = build_report(failure, context);
    // A host whose window is gone parents nothing and gets no focus back.
    wxWindow* parent_window = parent ? parent->parent_window() : nullptr;
    if (!parent_window) parent = nullptr;

    const bool had_window = has_live_window();
    _report_dialog_open = true;
    // Both may go while the report is sent: the window stays usable.
    wxWeakRef<wxWindow> parent_ref(parent_window);
    wxWeakRef<wxDialog> dialog = new wxDialog(parent_window, wxID_ANY, app_name + " encountered an error",
                                              wxDefaultPosition, wxDefaultSize,
                                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const Finally cleanup([&] {
        if (dialog) dialog->Destroy();
        _report_dialog_open = false;
        if (parent && parent_ref) post_to_main_thread([parent] { parent->restore_focus(); });
        end_program_if_its_windows_closed(had_window);
    });

    const std::optional<ReportAnswer> answer = run_report_dialog(dialog, app_name, parent != nullptr, name_control);
    if (!answer) return false;

    report.emplace_back("email", text::trim(answer->email));
    report.emplace_back("user_description", text::trim(answer->description));
    HttpLimits limits(request_timeout);
    limits.deadline = send_deadline;
    limits.max_body = CRASH_REPORT_ANSWER_MAX_BYTES;
    // Closing the program's window ends the program at once: the send is
    // abandoned, and nothing is said about it.
    const auto program_closing = [&] { return had_window && !has_live_window(dialog.get()); };
    try {
        return post_report(url, report_body(report), limits, program_closing) == SendEnd::answered;
    } catch (const HttpError&) {
        if (program_closing()) return false;
        message_box("The error report could not be sent.", "Report not sent", wxOK | wxICON_WARNING,
                    parent_ref.get());
        return false;
    }
}

void CrashReporter::install_exception_hooks() {
    if (hooks_installed_) return;
    hooks_installed_ = true;
    _old_sys_excepthook =
        set_main_thread_failure_handler([this](std::exception_ptr failure) { sys_hook(failure); });
    _old_threading_excepthook = set_thread_failure_handler(
        [this](std::exception_ptr failure, const wxString& name) { thread_hook(failure, name); });
}

void CrashReporter::sys_hook(std::exception_ptr failure) {
    ask_and_post(describe(failure), "Uncaught main-thread exception", application_host());
    if (_old_sys_excepthook) _old_sys_excepthook(failure);
}

void CrashReporter::thread_hook(std::exception_ptr failure, const wxString& thread_name) {
    // Described here: for a failure that is not one of the program's own,
    // this thread's stack is the only trace there is.
    FailureDescription described = describe(failure);
    ServiceHost* parent = application_host();
    wxString context =
        "Uncaught worker-thread exception: " + (thread_name.empty() ? wxString("unknown") : thread_name);
    // The texts are this thread's own copies; only the GUI thread reads them
    // from here on. A reporter gone by then offers nothing.
    std::weak_ptr<int> alive = alive_;
    post_to_main_thread([this, alive, described = std::move(described),
                                   context = std::move(context), parent] {
        if (alive.lock()) ask_and_post(described, context, parent);
    });
    if (_old_threading_excepthook) _old_threading_excepthook(failure, thread_name);
}

ServiceHost* application_host() { return dynamic_cast<ServiceHost*>(wxApp::GetInstance()); }

}  // namespace orvane::services
