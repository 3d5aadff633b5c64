// The optional error reporter. With an address configured, a failure that
// escapes an operation (on the GUI thread, or the body of any other thread)
// is offered to the user in a modal dialog; only "Send report" posts it, as
// one JSON object, to that address. Nothing is sent without consent and
// nothing is written to disk. All its texts stay English.
#pragma once

#include "base/dialogs.h"
#include "model/build_config.h"
#include "base/failure.h"
#include "services/service_host.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxWindow;

namespace orvane::services {

// The whole send of a report, redirects included, ends within this time
// (each wait for data has the reporter's own time-out within it).
inline constexpr std::chrono::seconds CRASH_REPORT_DEADLINE{30};
// The server's answer to a report is read up to this size; a larger one
// counts as a failed send.
inline constexpr std::uint64_t CRASH_REPORT_ANSWER_MAX_BYTES = 65536;

// The report: application, version, timestamp_utc, context, exception_type,
// exception_message, traceback, python_version, platform, machine,
// wx_version; then email and user_description once the user has sent it.
using CrashReport = OrderedTextMap;

// The body posted: one line of ASCII JSON, keys in order, ": " after each key
// and ", " between members, other characters as lower-case \u escapes
// (surrogate pairs above U+FFFF), no line feed at the end.
std::string report_body(const CrashReport& report);

// YYYY-MM-DDTHH:MM:SS.ffffff+00:00 in UTC; without the point and the
// fraction when the microseconds are zero.
wxString utc_timestamp(std::chrono::system_clock::time_point when);

class CrashReporter {
public:
    CrashReporter(const wxString& url, const wxString& app_name, const wxString& app_version,
                  std::chrono::milliseconds request_timeout = std::chrono::seconds(10));
    // Puts back the handlers it replaced, so none is left pointing at it.
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Keys 1 to 11 for `failure` (nothing: the failure being handled at the
    // moment of the call, described here) and `context`. GUI thread.
    CrashReport build_report(const std::optional<FailureDescription>& failure = std::nullopt,
                             const wxString& context = wxString()) const;

    // Offers the report in a modal dialog parented to `parent`'s window and
    // posts it on "Send report". The POST runs on a thread of its own, within
    // CRASH_REPORT_DEADLINE, while the GUI thread goes on handling events
    // (the window stays usable; further failures meanwhile are refused as
    // while the dialog is open); this returns once it has ended. When the
    // program's window closes meanwhile, the send is abandoned at once and
    // no box is shown, so that the program can end. True only when it was
    // posted and accepted.
    // Refused at once (false, nothing shown or built) while a report dialog
    // is open, without an address, or without the HTTP client. GUI thread.
    bool ask_and_post(const std::optional<FailureDescription>& failure = std::nullopt,
                      const wxString& context = wxString(), ServiceHost* parent = nullptr);

    // Makes sys_hook the GUI thread's failure handler and thread_hook the
    // other threads', remembering the ones they replace.
    void install_exception_hooks();

    // GUI thread: offers the failure with the context "Uncaught main-thread
    // exception", waits for the dialog (and any POST), then hands the failure
    // to the handler it replaced.
    void sys_hook(std::exception_ptr failure);
    // The failing thread: describes the failure there, posts its offer to
    // the GUI thread with the context "Uncaught worker-thread exception: "
    // and the thread's name, and hands it at once to the handler it replaced.
    void thread_hook(std::exception_ptr failure, const wxString& thread_name);

    const wxString url;
    const wxString app_name;
    const wxString app_version;
    const std::chrono::milliseconds request_timeout;

    // The whole send's deadline (CRASH_REPORT_DEADLINE; tests shorten it).
    std::chrono::milliseconds send_deadline = CRASH_REPORT_DEADLINE;

    // Seams for tests: the clock of the time stamp, and the message box that
    // says a report could not be sent (wxMessageBox).
    std::function<std::chrono::system_clock::time_point()> clock;
    std::function<void(const wxString& text, const wxString& caption, long style, wxWindow* parent)>
        message_box;
    // Names a control of the report dialog for assistive technology (by
    // default its window name only, which a screen reader may not see).
    NameControl name_control;

private:
    MainThreadFailureHandler _old_sys_excepthook;
    ThreadFailureHandler _old_threading_excepthook;
    bool _report_dialog_open = false;
    bool hooks_installed_ = false;
    // Posted offers check it: they may run after the reporter has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The application object as a service host, when it is one (nullptr
// otherwise, or when there is no application object).
ServiceHost* application_host();

}  // namespace orvane::services
