// The crash reporter end to end: its real dialog, driven through the
// toolkit's modal-dialog hook, posting to the loopback test server.
#include "app/builder_app.h"
#include "base/failure.h"
#include "base/threads.h"
#include "services/crash_reporter.h"
#include "services/http_client.h"
#include "support/gui_support.h"
#include "support/http_server.h"
#include "support/recording_host.h"
#include "support/text_sizes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <deque>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using services::CrashReporter;
using test::HttpTestServer;
using test::pump;
using test::pump_until;

// What one report dialog looked like while it was open.
struct SeenDialog {
    wxString title;
    wxWindow* parent = nullptr;
    bool resizable = false;
    wxSize min_size, size;
    wxString send_label, cancel_label;
    bool send_is_default = false;
    bool email_named = false, description_named = false;
};

using DialogAction = std::function<void(wxDialog&)>;

wxTextCtrl* field(wxDialog& dialog, const wxString& name) {
    return dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, &dialog));
}

void click(wxDialog& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

DialogAction send(const wxString& email, const wxString& description) {
    return [=](wxDialog& dialog) {
        field(dialog, "Email address for error report")->SetValue(email);
        field(dialog, "Error description")->SetValue(description);
        click(dialog, wxID_OK);
    };
}
DialogAction press_dont_send() {
    return [](wxDialog& dialog) { click(dialog, wxID_CANCEL); };
}
DialogAction press_escape() {
    return [](wxDialog& dialog) {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(&dialog);
        dialog.GetEventHandler()->ProcessEvent(key);
    };
}
DialogAction close_box() {
    return [](wxDialog& dialog) { dialog.Close(); };
}

// Answers every modal dialog the reporter shows with the next scripted
// action, run from inside the dialog's own modal loop.
class DialogDriver : public wxModalDialogHook {
public:
    std::vector<SeenDialog> seen;
    std::deque<DialogAction> actions;

    DialogDriver() { Register(); }
    ~DialogDriver() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        SeenDialog look;
        look.title = dialog->GetTitle();
        look.parent = dialog->GetParent();
        look.resizable = dialog->HasFlag(wxRESIZE_BORDER);
        look.min_size = dialog->GetMinSize();
        look.size = dialog->GetSize();
        if (auto* send_button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_OK))) {
            look.send_label = send_button->GetLabel();
            look.send_is_default = dialog->GetDefaultItem() == send_button;
        }
        if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL)) look.cancel_label = cancel->GetLabel();
        wxTextCtrl* description = field(*dialog, "Error description");
        look.email_named = field(*dialog, "Email address for error report") != nullptr;
        look.description_named = description != nullptr;
        seen.push_back(look);

        DialogAction action = close_box();
        if (!actions.empty()) {
            action = std::move(actions.front());
            actions.pop_front();
        }
        wxWeakRef<wxDialog> target(dialog);
        wxTheApp->CallAfter([target, action] {
            if (target) action(*target);
        });
        return wxID_NONE;  // show it
    }
    void Exit(wxDialog*) override {}
};

struct Box {
    wxString text, caption;
    long style;
    wxWindow* parent;
};

class CrashReporterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(services::load_http_client());
        server_ = new HttpTestServer(HttpTestServer::Options{.tls = true});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server().clear_requests();
        services::set_http_trust_file_for_tests(server().ca_file());
        test::test_app_host() = {};
        window_ = new wxFrame(nullptr, wxID_ANY, "host");
        window_->Show();
        pump();
    }
    void TearDown() override {
        test::test_app_host() = {};
        services::set_http_trust_file_for_tests("");
        window_->Destroy();
        pump();
    }

    std::unique_ptr<CrashReporter> reporter(const wxString& url,
                                            std::chrono::milliseconds timeout = 10s) {
        auto made = std::make_unique<CrashReporter>(url, "Orvane", "3.1", timeout);
        made->clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)); };
        made->message_box = [this](const wxString& text, const wxString& caption, long style,
                                   wxWindow* parent) { boxes_.push_back({text, caption, style, parent}); };
        return made;
    }

    static FailureDescription a_failure() {
        try {
            throw Error("the operation broke");
        } catch (...) {
            return describe(std::current_exception());
        }
    }

    static HttpTestServer& server() { return *server_; }
    static inline HttpTestServer* server_ = nullptr;
    wxFrame* window_ = nullptr;
    std::vector<Box> boxes_;
};

nlohmann::ordered_json posted_report(const test::RecordedRequest& request) {
    return nlohmann::ordered_json::parse(request.body);
}

TEST_F(CrashReporterTest, SendPostsTheThirteenKeysAndTheDialogIsAsSpecified) {
    DialogDriver driver;
    int description_lines = 0;
    driver.actions.push_back([&description_lines](wxDialog& dialog) {
        description_lines = test::lines_shown(field(dialog, "Error description"));
        send("  someone@example.org \n",
             wxString::FromUTF8("\tclicked Save, caf\xc3\xa9\nthen it broke \xf0\x9f\x98\x80 "))(dialog);
    });
    test::RecordingHost host;
    host.frame = window_;
    auto crash = reporter(server().url("/status/200"));

    EXPECT_TRUE(crash->ask_and_post(a_failure(), "some context", &host));

    ASSERT_EQ(driver.seen.size(), 1u);
    const SeenDialog& look = driver.seen[0];
    EXPECT_EQ(look.title, "Orvane encountered an error");
    EXPECT_EQ(look.parent, window_);
    EXPECT_TRUE(look.resizable);
    // Fitted to its text, and never made smaller than that.
    EXPECT_EQ(look.min_size, look.size);
    EXPECT_EQ(look.send_label, "Send report");
    EXPECT_TRUE(look.send_is_default);
    EXPECT_EQ(look.cancel_label, "Don't send");
    EXPECT_TRUE(look.email_named);
    EXPECT_TRUE(look.description_named);
    EXPECT_GE(description_lines, 8);
    EXPECT_TRUE(boxes_.empty());

    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const std::string& body = requests[0].body;
    for (const char c : body) ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << body;
    EXPECT_NE(body.back(), '\n');
    EXPECT_NE(body.find("\"timestamp_utc\": \"2026-01-01T00:00:00+00:00\", "), std::string::npos);
    EXPECT_NE(body.find(", \"email\": \"someone@example.org\", "
                        "\"user_description\": \"clicked Save, caf\\u00e9\\nthen it broke \\ud83d\\ude00\"}"),
              std::string::npos)
        << body;

    const auto report = posted_report(requests[0]);
    std::vector<std::string> keys;
    for (const auto& item : report.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"application", "version", "timestamp_utc", "context",
                                              "exception_type", "exception_message", "traceback",
                                              "python_version", "platform", "machine", "wx_version",
                                              "email", "user_description"}));
    // Written back in the report's own form, the body is the same bytes.
    services::CrashReport again;
    for (const auto& item : report.items())
        again.emplace_back(wxString::FromUTF8(item.key()),
                           wxString::FromUTF8(item.value().get<std::string>()));
    EXPECT_EQ(services::report_body(again), body);
    EXPECT_EQ(report["context"], "some context");
    EXPECT_EQ(report["exception_type"], "Error");
    EXPECT_EQ(report["exception_message"], "the operation broke");

    // Focus goes back to the window afterwards, through a posted call.
    EXPECT_TRUE(pump_until([&] { return host.focus_restored == 1; }));
}

TEST_F(CrashReporterTest, ServerAnswersDecideWhetherTheFailureBoxShows) {
    const struct {
        const char* name;
        wxString url;
        bool sent;
        size_t requests;
    } cases[] = {
        {"200", server().url("/status/200"), true, 1},
        {"204", server().url("/status/204"), true, 1},
        {"307 re-posts", server().url("/redirect/307/0"), true, 2},
        {"404", server().url("/status/404"), false, 1},
        {"500", server().url("/status/500"), false, 1},
        {"301 is not followed", server().url("/redirect/301/0"), false, 1},
        {"time-out", server().url("/slow/15"), false, 1},
        {"refused", wxString::Format("http://127.0.0.1:%d/report", test::unused_port()), false, 0},
        {"https with the test CA", server().secure_url("/status/200"), true, 1},
        {"file address", "file:///tmp/report.json", false, 0},
        {"answer past its bound", server().url("/bytes/65537"), false, 1},
        {"answer at its bound", server().url("/bytes/65536"), true, 1},
        {"307 to another site is not followed",
         server().url("/redirect/307/0?to=" + server().secure_url("/status/200").utf8_string()), false, 1},
    };
    test::RecordingHost host;  // outlives the focus restorations posted to it
    host.frame = window_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clear_requests();
        boxes_.clear();
        DialogDriver driver;
        driver.actions.push_back(send("", ""));
        auto crash = reporter(c.url, 1s);
        EXPECT_EQ(crash->ask_and_post(a_failure(), "", &host), c.sent);
        EXPECT_EQ(driver.seen.size(), 1u);
        const auto requests = server().requests();
        EXPECT_EQ(requests.size(), c.requests);
        if (c.requests == 2) {
            EXPECT_EQ(requests[0].body, requests[1].body);
        }
        if (c.sent) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "The error report could not be sent.");
            EXPECT_EQ(boxes_[0].caption, "Report not sent");
            EXPECT_EQ(boxes_[0].style, wxOK | wxICON_WARNING);
            EXPECT_EQ(boxes_[0].parent, window_);
        }
    }

    // A certificate the system does not trust.
    services::set_http_trust_file_for_tests("");
    boxes_.clear();
    DialogDriver driver;
    driver.actions.push_back(send("", ""));
    EXPECT_FALSE(reporter(server().secure_url("/status/200"))->ask_and_post(a_failure(), "", nullptr));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "The error report could not be sent.");
    EXPECT_EQ(boxes_[0].parent, nullptr);
}

TEST_F(CrashReporterTest, TheWindowGoesOnWhileTheReportIsSentAndTheSendHasADeadline) {
    test::RecordingHost host;
    host.frame = window_;
    struct Case {
        const char* name;
        std::string path;  // answers over about three seconds, or never in full
        bool sent;
    };
    const Case cases[] = {
        {"slow answer within the deadline", "/trickle/6?every=0.4", true},
        // Each byte within the time-out, the whole past the deadline.
        {"answer that never ends", "/trickle/200?every=0.2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        auto crash = reporter(server().url(c.path), 1s);
        crash->send_deadline = 4s;
        DialogDriver driver;
        bool ran_meanwhile = false;
        bool offered_meanwhile = true;
        driver.actions.push_back([&](wxDialog& dialog) {
            send("", "slow")(dialog);
            // Queued behind the send: it runs only if events go on meanwhile.
            wxTheApp->CallAfter([&] {
                ran_meanwhile = true;
                offered_meanwhile = crash->ask_and_post(a_failure(), "meanwhile", &host);
            });
        });
        const int focus_before = host.focus_restored;
        EXPECT_EQ(crash->ask_and_post(a_failure(), "", &host), c.sent);
        EXPECT_TRUE(pump_until([&] { return host.focus_restored == focus_before + 1; }));
        EXPECT_TRUE(ran_meanwhile);
        EXPECT_FALSE(offered_meanwhile);  // one report at a time
        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(boxes_.size(), c.sent ? 0u : 1u);
    }
}

TEST_F(CrashReporterTest, ClosingTheWindowDuringTheSendAbandonsItWithoutABox) {
    // An answer that never ends, within limits longer than the test may run:
    // ask_and_post returns only when the send is abandoned.
    auto crash = reporter(server().url("/trickle/60000?every=0.5"), std::chrono::hours(1));
    crash->send_deadline = std::chrono::hours(1);
    test::RecordingHost host;
    host.frame = window_;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The user closes the window once the report is on its way.
        if (server().requests().empty()) return;
        closer.Stop();
        window_->Close();
    });
    DialogDriver driver;
    driver.actions.push_back([&](wxDialog& dialog) {
        send("", "closing")(dialog);
        closer.Start(20);
    });

    wxWeakRef<wxFrame> window(window_);
    EXPECT_FALSE(crash->ask_and_post(a_failure(), "", &host));
    EXPECT_EQ(server().requests().size(), 1u);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(window.get() == nullptr || window->IsBeingDeleted() ||
                wxTheApp->IsScheduledForDestruction(window.get()));

    // The reporter and the window go while the abandoned send's thread may
    // still run: it holds nothing of theirs (the sanitizer builds watch it).
    crash.reset();
    pump();
    EXPECT_FALSE(window);
    window_ = new wxFrame(nullptr, wxID_ANY, "host");  // for TearDown
}

TEST_F(CrashReporterTest, EveryOtherWayOutSendsNothing) {
    const std::pair<const char*, DialogAction> ways[] = {
        {"Don't send", press_dont_send()},
        {"Escape", press_escape()},
        {"close box", close_box()},
    };
    for (const auto& [name, action] : ways) {
        SCOPED_TRACE(name);
        server().clear_requests();
        DialogDriver driver;
        driver.actions.push_back(action);
        // The guard is cleared each time: the next failure is offered again.
        driver.actions.push_back(press_dont_send());
        test::RecordingHost host;
        host.frame = window_;
        auto crash = reporter(server().url("/status/200"));
        EXPECT_FALSE(crash->ask_and_post(a_failure(), "", &host));
        EXPECT_FALSE(crash->ask_and_post(a_failure(), "", &host));
        EXPECT_EQ(driver.seen.size(), 2u);
        EXPECT_TRUE(server().requests().empty());
        EXPECT_TRUE(boxes_.empty());
        EXPECT_TRUE(pump_until([&] { return host.focus_restored == 2; }));
    }

    // Without a parent: no focus restoration is posted.
    DialogDriver driver;
    driver.actions.push_back(press_escape());
    test::test_app_host().window = nullptr;
    EXPECT_FALSE(reporter(server().url("/status/200"))->ask_and_post(a_failure(), "", nullptr));
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_EQ(driver.seen[0].parent, nullptr);
    pump();
    EXPECT_EQ(test::test_app_host().restore_focus_calls, 0);
}

TEST_F(CrashReporterTest, FailuresWhileTheDialogIsOpenAreDropped) {
    auto crash = reporter(server().url("/status/200"));
    crash->install_exception_hooks();
    DialogDriver driver;
    bool second_offer = true;
    driver.actions.push_back([&](wxDialog& dialog) {
        // Directly, from a handler on the GUI thread, and from a thread.
        second_offer = crash->ask_and_post(a_failure(), "second", nullptr);
        run_guarded([] { throw Error("on the GUI thread meanwhile"); });
        start_thread("update-download", [] { throw Error("from a thread meanwhile"); }).join();
        // Runs after the thread's posted offer, which the guard refuses.
        wxWeakRef<wxDialog> target(&dialog);
        wxTheApp->CallAfter([target] {
            if (target) send("", "first")(*target);
        });
    });
    EXPECT_TRUE(crash->ask_and_post(a_failure(), "first", nullptr));
    pump();
    EXPECT_FALSE(second_offer);
    EXPECT_EQ(driver.seen.size(), 1u);
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(posted_report(requests[0])["context"], "first");
}

TEST_F(CrashReporterTest, ThreadFailuresReachTheDialogThroughAPostedCallWithTheirName) {
    auto crash = reporter(server().url("/status/200"));
    crash->install_exception_hooks();
    test::test_app_host().window = window_;
    DialogDriver driver;
    driver.actions.push_back(send("", "named"));
    driver.actions.push_back(send("", "unnamed"));

    start_thread("update-check", [] { throw Error("version file unreadable"); }).join();
    // Nothing is shown on the failing thread: the offer waits for the GUI thread.
    EXPECT_TRUE(driver.seen.empty());
    EXPECT_TRUE(pump_until([&] { return server().requests().size() == 1; }));

    // A thread without a name, as the build worker is started.
    wxString worker_name;
    start_thread([&] {
        worker_name = current_thread_name();
        throw std::runtime_error("worker broke");
    }).join();
    EXPECT_TRUE(pump_until([&] { return server().requests().size() == 2; }));

    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto named = posted_report(requests[0]);
    EXPECT_EQ(named["context"], "Uncaught worker-thread exception: update-check");
    EXPECT_EQ(named["exception_type"], "Error");
    EXPECT_EQ(named["user_description"], "named");
    const auto unnamed = posted_report(requests[1]);
    ASSERT_TRUE(worker_name.StartsWith("Thread-"));
    EXPECT_EQ(unnamed["context"], "Uncaught worker-thread exception: " + worker_name.utf8_string());
    EXPECT_EQ(unnamed["exception_type"], "runtime_error");
    EXPECT_EQ(unnamed["exception_message"], "worker broke");
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].parent, window_);  // the application's window
    EXPECT_TRUE(pump_until([] { return test::test_app_host().restore_focus_calls == 2; }));

    // The program goes on: posted calls still run.
    bool ran = false;
    post_to_main_thread([&] { ran = true; });
    EXPECT_TRUE(pump_until([&] { return ran; }));
}

// A window whose button handler throws, as any operation of the program might.
struct ThrowingWindow {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "throws");
    wxButton* button = new wxButton(frame, wxID_ANY, "Break");
    int after = 0;
    ThrowingWindow() {
        button->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { throw Error("handler broke"); });
        frame->Show();
    }
    ~ThrowingWindow() { frame->Destroy(); }
    void press() {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        ++after;  // reached: the failure ended only the handler
    }
};

TEST_F(CrashReporterTest, StartUpInstallsTheHooksOnlyWithAnAddress) {
    int earlier = 0;
    const MainThreadFailureHandler previous =
        set_main_thread_failure_handler([&](std::exception_ptr) { ++earlier; });
    ThrowingWindow window;
    test::test_app_host().window = window.frame;

    {
        // No address: no hook, nothing shown, the program goes on.
        StartupConstants constants;
        constants.APP_TITLE = "Orvane";
        constants.CRASH_REPORT_URL = "";
        DialogDriver driver;
        auto crash = app::make_crash_reporter(constants);
        window.press();
        pump();
        EXPECT_TRUE(driver.seen.empty());
        EXPECT_EQ(earlier, 1);  // the handler in place before is still the one
        EXPECT_EQ(window.after, 1);
        EXPECT_TRUE(server().requests().empty());
    }
    {
        StartupConstants constants;
        constants.APP_TITLE = "Orvane";
        constants.APP_VERSION = "9.9";
        constants.CRASH_REPORT_URL = server().url("/status/204");
        DialogDriver driver;
        driver.actions.push_back(send("", "pressed Break"));
        auto crash = app::make_crash_reporter(constants);
        window.press();
        EXPECT_EQ(window.after, 2);
        ASSERT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].parent, window.frame);
        EXPECT_EQ(earlier, 2);  // handed on to the handler it replaced
        const auto requests = server().requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto report = posted_report(requests[0]);
        EXPECT_EQ(report["context"], "Uncaught main-thread exception");
        EXPECT_EQ(report["exception_message"], "handler broke");
        EXPECT_EQ(report["version"], "9.9");
    }
    {
        // A report the site refuses: the window's own dialog service says so.
        StartupConstants constants;
        constants.APP_TITLE = "Orvane";
        constants.CRASH_REPORT_URL = server().url("/status/500");
        DialogDriver driver;
        driver.actions.push_back(send("", "pressed Break"));
        auto dialogs = std::make_shared<test::ScriptedDialogs>();
        auto crash = app::make_crash_reporter(constants, dialogs);
        window.press();
        EXPECT_EQ(window.after, 3);
        const auto boxes = dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "The error report could not be sent.");
        EXPECT_EQ(boxes[0].caption, "Report not sent");
        EXPECT_EQ(boxes[0].style, wxOK | wxICON_WARNING);
        EXPECT_EQ(earlier, 3);
    }
    // The reporter gone, the handler before it is back.
    window.press();
    EXPECT_EQ(earlier, 4);
    set_main_thread_failure_handler(previous);
}

}  // namespace
}  // namespace orvane
