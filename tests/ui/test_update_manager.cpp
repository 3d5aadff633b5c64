// The update manager against a scripted site: the check and its offer, the
// download with its progress and its failures, and the verified start.
#include "services/update_dialog.h"
#include "services/update_manager.h"

#include "base/threads.h"
#include "support/checks.h"
#include "support/gui_support.h"
#include "support/recording_host.h"
#include "support/thread_end.h"
#include "ui/widgets/dialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace orvane::services {
namespace {

namespace fs = std::filesystem;
using test::pump;
using test::pump_until;

const std::string SITE = "https://updates.example";

std::string current_thread_name() { return orvane::current_thread_name().utf8_string(); }

// One answer of the scripted site.
struct Answer {
    Answer() = default;
    Answer(std::string body_, std::optional<std::string> failure_ = std::nullopt,
           std::uint64_t size_ = 0)
        : body(std::move(body_)), failure(std::move(failure_)), size(size_) {}
    std::string body;
    std::optional<std::string> failure;  // thrown instead of (or, with body, after) the body
    std::uint64_t size = 0;              // Content-Length; 0: none
};

struct Fixture {
    test::RecordingHost host;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::map<std::string, Answer> site;
    std::vector<std::string> requested;
    std::vector<std::string> request_threads;
    std::vector<long> request_thread_ids;
    std::vector<HttpLimits> limits_seen;  // of each request, in order
    std::vector<wxString> opened;
    std::vector<std::pair<wxString, wxString>> checked;  // downloaded, target
    std::optional<std::string> refuse_check;             // the check's refusal
    std::optional<std::string> refuse_start;
    std::vector<std::string> events;  // dialogs, checks and starts in order
    int offer_answer = wxID_CANCEL;
    std::function<void(UpdateDialog&)> on_offer;
    std::vector<wxString> offers;  // titles
    fs::path home;
    std::mutex mutex;

    Fixture() {
        host.frame = new wxFrame(nullptr, wxID_ANY, "main");
        host.frame->Show();
        home = fs::temp_directory_path() /
               ("orvane-update-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
        dialogs->on_message = [this](const test::DialogCall& call) {
            events.push_back("box: " + call.text.utf8_string());
        };
    }
    ~Fixture() {
        if (wxFrame* frame = host.frame.get()) frame->Destroy();
        pump();
        fs::remove_all(home);
    }

    UpdateServices services() {
        UpdateServices s;
        s.http_available = [] { return true; };
        s.get = [this](const std::string& url, const HttpLimits& limits) {
            {
                std::lock_guard lock(mutex);
                limits_seen.push_back(limits);
            }
            const Answer answer = take(url);
            if (answer.failure) throw std::runtime_error(*answer.failure);
            return answer.body;
        };
        s.get_stream = [this](const std::string& url, const HttpLimits& limits,
                              const std::function<void(std::uint64_t)>& on_start,
                              const std::function<void(std::string_view)>& on_chunk) {
            {
                std::lock_guard lock(mutex);
                limits_seen.push_back(limits);
            }
            const Answer answer = take(url);
            if (answer.failure && answer.body.empty()) throw std::runtime_error(*answer.failure);
            on_start(answer.size);
            std::string_view rest(answer.body);
            while (!rest.empty()) {
                const size_t piece = std::min(rest.size(), DOWNLOAD_CHUNK_SIZE);
                on_chunk(rest.substr(0, piece));
                rest.remove_prefix(piece);
            }
            if (answer.failure) throw std::runtime_error(*answer.failure);
        };
        s.dialogs = dialogs;
        s.show_offer = [this](UpdateDialog& dialog) {
            offers.push_back(dialog.GetTitle());
            events.push_back("offer");
            if (on_offer) on_offer(dialog);
            return offer_answer;
        };
        s.open = [this](const wxString& target) {
            events.push_back("open: " + target.utf8_string());
            if (refuse_start) throw std::runtime_error(*refuse_start);
            opened.push_back(target);
        };
        s.check_installer = [this](const wxString& downloaded, const wxString& target,
                                   const wxString& publisher)
            -> std::unique_ptr<platform::CheckedInstaller> {
            EXPECT_EQ(publisher, "Orvane Test Publisher");
            checked.emplace_back(downloaded, target);
            events.push_back("check");
            if (refuse_check) {
                fs::remove(fs_of(downloaded));
                throw platform::SignatureError(*refuse_check);
            }
            fs::rename(fs_of(downloaded), fs_of(target));
            struct Checked : platform::CheckedInstaller {
                wxString at;
                wxString path() const override { return at; }
                wxString target() const override { return at; }
                void started() override {}
            };
            auto checked_installer = std::make_unique<Checked>();
            checked_installer->at = target;
            return checked_installer;
        };
        const std::string home_text = home.string();
        s.env = [home_text](const wxString& name) -> std::optional<wxString> {
            if (name == "HOME") return wxString::FromUTF8(home_text);
            return std::nullopt;
        };
        return s;
    }

    static fs::path fs_of(const wxString& path) { return fs::path(path.utf8_string()); }

    Answer take(const std::string& url) {
        std::lock_guard lock(mutex);
        requested.push_back(url);
        request_threads.push_back(current_thread_name());
        request_thread_ids.push_back(test::this_thread_id());
        auto it = site.find(url);
        if (it == site.end()) return Answer{{}, "404 Client Error: Not Found for url: " + url};
        return it->second;
    }

    std::unique_ptr<UpdateManager> manager(const wxString& product = "Orvane",
                                           const wxString& version = "1.0", bool portable = false) {
        return std::make_unique<UpdateManager>(&host, product, version, portable,
                                               UpdateSite{SITE, "Orvane Test Publisher"},
                                               services());
    }

    size_t request_count() {
        std::lock_guard lock(mutex);
        return requested.size();
    }

    // Waits until every thread that asked the site has ended, and runs what
    // they posted.
    bool requesting_threads_end() {
        std::vector<long> ids;
        {
            std::lock_guard lock(mutex);
            ids = request_thread_ids;
        }
        for (long id : ids)
            if (!test::pump_until_thread_ends(id)) return false;
        return true;
    }

    fs::path downloads() const { return home / "Downloads"; }
};

const std::string VERSION_URL = SITE + "/files/update%20files/Orvane%20Version.txt";
const std::string INSTALLER_URL = SITE + "/download.php?file=Orvane%20v2.0%20setup.exe";

TEST(UpdateCheck, OffersThePublishedVersionOnItsOwnThread) {
    Fixture f;
    f.site[VERSION_URL] = {" 2.0 \r\n/\n Faster builds.\nSee a/b.\n"};
    f.on_offer = [](UpdateDialog& dialog) {
        EXPECT_EQ(dialog.changes->GetValue(), "Faster builds.\nSee a/b.");
        EXPECT_EQ(dialog.changes->GetName(), "Changes in the new version");
        EXPECT_TRUE(dialog.changes->IsEditable() == false);
        EXPECT_EQ(dialog.update_button->GetLabel(), "Update now");
        EXPECT_EQ(dialog.skip_button->GetLabel(), "Skip");
        // Fitted to its text, and never made smaller than that.
        EXPECT_EQ(dialog.GetMinSize(), dialog.GetSize());
        EXPECT_EQ(dialog.GetDefaultItem(), dialog.update_button);
    };
    auto manager = f.manager();
    manager->check_async();
    ASSERT_TRUE(pump_until([&] { return !f.offers.empty(); }));
    pump();
    EXPECT_EQ(f.offers, std::vector<wxString>{"A new version is available: 2.0"});
    EXPECT_EQ(f.requested, std::vector<std::string>{VERSION_URL});
    EXPECT_EQ(f.request_threads, std::vector<std::string>{"update-check"});
    // "Skip": nothing but the focus going back.
    EXPECT_EQ(f.host.focus_restored, 1);
    EXPECT_TRUE(f.dialogs->calls.empty());
    EXPECT_TRUE(f.opened.empty());
}

TEST(UpdateCheck, StaysSilentWhenNothingIsOffered) {
    struct Case {
        const char* name;
        std::optional<std::string> body;  // nothing: the server answers 404
        const char* version;
    };
    const Case cases[] = {
        {"404", std::nullopt, "1.0"},
        {"same version", "1.0/notes", "1.0"},
        {"no slash", "2.0 notes", "1.0"},
        {"leading slash", "/2.0", "1.0"},
        {"backslash", "2\\0/notes", "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.body) f.site[VERSION_URL] = {*c.body};
        auto manager = f.manager("Orvane", c.version);
        manager->check_async();
        ASSERT_TRUE(pump_until([&] { return f.request_count() == 1; }));
        ASSERT_TRUE(f.requesting_threads_end());
        EXPECT_TRUE(f.offers.empty());
        EXPECT_TRUE(f.dialogs->calls.empty());
        EXPECT_EQ(f.host.focus_restored, 0);
    }
}

TEST(UpdateCheck, EncodesTheProductNameAndRefusesOneThatCannotNameAFile) {
    {
        Fixture f;
        auto manager = f.manager(wxString::FromUTF8("Orvane Caf\xC3\xA9"));
        manager->check_async();
        ASSERT_TRUE(pump_until([&] { return f.request_count() == 1; }));
        EXPECT_EQ(f.requested[0], SITE + "/files/update%20files/Orvane%20Caf%C3%A9%20Version.txt");
    }
    for (const char* name : {"Orvane/x", "Orvane:x", "a\\b", "O\"x", "O\tx"}) {
        Fixture f;
        auto manager = f.manager(name);
        manager->check_async();
        wxMilliSleep(100);
        pump();
        EXPECT_EQ(f.request_count(), 0u) << name;
    }
    {
        // No client, or no site: no check either.
        Fixture f;
        UpdateServices s = f.services();
        s.http_available = [] { return false; };
        UpdateManager no_client(&f.host, "Orvane", "1.0", false, {SITE, "p"}, s);
        no_client.check_async();
        UpdateManager no_site(&f.host, "Orvane", "1.0", false, {"", "p"}, f.services());
        no_site.check_async();
        wxMilliSleep(100);
        pump();
        EXPECT_EQ(f.request_count(), 0u);
    }
}

TEST(UpdateCheck, ALateResultNeverReachesAClosedWindowOrAGoneManager) {
    for (bool close_window : {true, false}) {
        Fixture f;
        f.site[VERSION_URL] = {"2.0/notes"};
        std::mutex gate;
        gate.lock();
        UpdateServices s = f.services();
        auto get = s.get;
        s.get = [&, get](const std::string& url, const HttpLimits& t) {
            std::lock_guard wait(gate);
            return get(url, t);
        };
        auto manager = std::make_unique<UpdateManager>(&f.host, "Orvane", "1.0", false,
                                                       UpdateSite{SITE, "p"}, s);
        manager->check_async();
        if (close_window) {
            f.host.frame->Destroy();
            pump();
        } else {
            manager.reset();
        }
        gate.unlock();
        ASSERT_TRUE(pump_until([&] { return f.request_count() == 1; }));
        ASSERT_TRUE(f.requesting_threads_end());
        EXPECT_TRUE(f.offers.empty()) << close_window;
        EXPECT_EQ(f.host.focus_restored, 0);
    }
}

TEST(UpdateOffer, SubscribeOpensItsPageAndKeepsTheDialogOpen) {
    Fixture f;
    f.site[VERSION_URL] = {"2.0/notes"};
    f.on_offer = [&](UpdateDialog& dialog) {
        for (int press = 0; press < 2; ++press) {
            wxCommandEvent click(wxEVT_BUTTON, dialog.subscribe_button->GetId());
            click.SetEventObject(dialog.subscribe_button);
            dialog.subscribe_button->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_FALSE(dialog.IsBeingDeleted());
    };
    auto manager = f.manager();
    manager->check_async();
    ASSERT_TRUE(pump_until([&] { return !f.offers.empty(); }));
    EXPECT_EQ(f.opened, (std::vector<wxString>{SITE + "/subscribe.php", SITE + "/subscribe.php"}));
}

TEST(UpdateOffer, PortableOpensTheProductPageAndDownloadsNothing) {
    Fixture f;
    f.site[VERSION_URL] = {"2.0/notes"};
    f.offer_answer = wxID_OK;
    auto manager = f.manager("Orvane", "1.0", true);
    manager->check_async();
    ASSERT_TRUE(pump_until([&] { return !f.opened.empty(); }));
    pump();
    EXPECT_EQ(f.opened, std::vector<wxString>{SITE + "/kelbrooksoftware.php"});
    EXPECT_EQ(f.requested, std::vector<std::string>{VERSION_URL});
    EXPECT_TRUE(f.dialogs->progress_dialogs.empty());
    EXPECT_FALSE(fs::exists(f.downloads()));
}

// Runs an accepted offer of 2.0 to its end (a box shown or the window closed).
void accept_and_download(Fixture& f, UpdateManager& manager) {
    f.offer_answer = wxID_OK;
    manager._offer_update("2.0", "notes");
    ASSERT_TRUE(pump_until([&] {
        return f.host.closed > 0 || !f.dialogs->messages().empty();
    }));
    pump();
}

std::vector<std::pair<int, wxString>> progress_of(const Fixture& f) {
    return f.dialogs->progress_dialogs.at(0)->updates;
}

TEST(UpdateDownload, ReportsEachChunkAndStartsTheCheckedInstaller) {
    struct Case {
        const char* name;
        size_t bytes;
        bool announce_size;
        std::vector<std::pair<int, wxString>> progress;
    };
    const Case cases[] = {
        {"exactly one chunk", 262144, true,
         {{99, "Downloaded 262,144 bytes"}, {100, "Download complete"}}},
        {"one byte past four chunks", 1048577, true,
         {{24, "Downloaded 262,144 bytes"},
          {49, "Downloaded 524,288 bytes"},
          {74, "Downloaded 786,432 bytes"},
          {99, "Downloaded 1,048,576 bytes"},
          {99, "Downloaded 1,048,577 bytes"},
          {100, "Download complete"}}},
        {"no Content-Length", 300000, false,
         {{0, "Downloaded 262,144 bytes"}, {0, "Downloaded 300,000 bytes"}, {100, "Download complete"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::string body(c.bytes, 'x');
        f.site[INSTALLER_URL] = {body, std::nullopt, c.announce_size ? c.bytes : 0};
        fs::create_directories(f.downloads());
        std::ofstream(f.downloads() / "Orvane v2.0 setup.exe") << "older";
        auto manager = f.manager();
        accept_and_download(f, *manager);

        ASSERT_EQ(f.dialogs->progress_dialogs.size(), 1u);
        const auto& record = *f.dialogs->progress_dialogs[0];
        EXPECT_EQ(record.title, "Downloading update");
        EXPECT_EQ(record.message, "Downloading Orvane 2.0");
        EXPECT_EQ(record.name, "Update download progress");
        EXPECT_EQ(record.maximum, 100);
        EXPECT_EQ(record.style, wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_CAN_ABORT);
        EXPECT_EQ(record.focused, 1);
        EXPECT_TRUE(record.destroyed);
        EXPECT_EQ(progress_of(f), c.progress);
        EXPECT_EQ(f.request_threads.back(), "update-download");

        // Checked under a temporary name in Downloads, then told, then started.
        const wxString target = wxString::FromUTF8((f.downloads() / "Orvane v2.0 setup.exe").string());
        ASSERT_EQ(f.checked.size(), 1u);
        EXPECT_EQ(fs::path(f.checked[0].first.utf8_string()).parent_path(), f.downloads());
        EXPECT_NE(f.checked[0].first, target);
        EXPECT_EQ(f.checked[0].second, target);
        EXPECT_EQ(f.events, (std::vector<std::string>{
                                "offer", "check",
                                "box: The update is ready. The installer will now open.",
                                "open: " + target.utf8_string()}));
        EXPECT_EQ(test::read_bytes(f.downloads() / "Orvane v2.0 setup.exe"), body);
        EXPECT_EQ(f.host.closed, 1);
        const auto boxes = f.dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Update ready");
        EXPECT_EQ(boxes[0].style, wxOK | wxICON_INFORMATION);
        EXPECT_EQ(std::distance(fs::directory_iterator(f.downloads()), fs::directory_iterator()), 1);
    }
}

TEST(UpdateDownload, AFailedDownloadKeepsTheOlderInstallerAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::optional<Answer> answer;  // nothing: 404
        std::string detail;
    };
    const Case cases[] = {
        {"404", std::nullopt, "404 Client Error: Not Found for url: " + INSTALLER_URL},
        {"connection dropped halfway", Answer{std::string(600000, 'x'), "Connection broken", 1048577},
         "Connection broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.answer) f.site[INSTALLER_URL] = *c.answer;
        fs::create_directories(f.downloads());
        std::ofstream(f.downloads() / "Orvane v2.0 setup.exe") << "older";
        auto manager = f.manager();
        accept_and_download(f, *manager);
        const auto boxes = f.dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Unable to download the update.\n\n" + c.detail);
        EXPECT_EQ(boxes[0].caption, "Update error");
        EXPECT_EQ(boxes[0].style, wxOK | wxICON_WARNING);
        EXPECT_TRUE(f.dialogs->progress_dialogs.at(0)->destroyed);
        EXPECT_TRUE(f.checked.empty());
        EXPECT_TRUE(f.opened.empty());
        EXPECT_EQ(f.host.closed, 0);
        EXPECT_EQ(f.host.focus_restored, 2);  // after the offer, after the box
        EXPECT_EQ(test::read_bytes(f.downloads() / "Orvane v2.0 setup.exe"), "older");
        EXPECT_EQ(std::distance(fs::directory_iterator(f.downloads()), fs::directory_iterator()), 1);
    }
}

TEST(UpdateDownload, DownloadsFolderThatCannotBeMadeIsReported) {
    Fixture f;
    std::ofstream(f.downloads()) << "a file, not a folder";
    auto manager = f.manager();
    accept_and_download(f, *manager);
    const auto boxes = f.dialogs->messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.StartsWith("Unable to download the update.\n\n[Errno ")) << boxes[0].text;
    EXPECT_NE(boxes[0].text.Find(wxString::FromUTF8(f.downloads().string())), wxNOT_FOUND);
}

TEST(UpdateDownload, ARefusedOrFailedStartSaysWhyAndStartsNothing) {
    for (bool refuse_check : {true, false}) {
        SCOPED_TRACE(refuse_check ? "check refused" : "start failed");
        Fixture f;
        f.site[INSTALLER_URL] = {"MZ signed", std::nullopt, 9};
        if (refuse_check) {
            f.refuse_check = "The file is not signed.";
        } else {
            f.refuse_start = "The operation was canceled by the user.";
        }
        auto manager = f.manager();
        accept_and_download(f, *manager);
        const auto boxes = f.dialogs->messages();
        ASSERT_FALSE(boxes.empty());
        const auto& last = boxes.back();
        EXPECT_EQ(last.text, "Could not launch the installer: " +
                                 wxString(refuse_check ? *f.refuse_check : *f.refuse_start));
        EXPECT_EQ(last.caption, "Update error");
        EXPECT_EQ(last.style, wxOK | wxICON_ERROR);
        // Nobody is told the update is ready before the check has passed.
        EXPECT_EQ(boxes.size(), refuse_check ? 1u : 2u);
        EXPECT_TRUE(f.opened.empty());
        EXPECT_EQ(f.host.closed, 0);
        EXPECT_EQ(f.host.focus_restored, 2);
        EXPECT_EQ(fs::exists(f.downloads() / "Orvane v2.0 setup.exe"), !refuse_check);
    }
}

TEST(UpdateCheck, AsksForABoundedVersionFileAndDownloadsWithinLimits) {
    Fixture f;
    f.site[VERSION_URL] = {"2.0/notes"};
    f.site[INSTALLER_URL] = {"MZ", std::nullopt, 2};
    f.offer_answer = wxID_OK;
    auto manager = f.manager();
    manager->check_async();
    ASSERT_TRUE(pump_until([&] { return !f.dialogs->messages().empty(); }));
    ASSERT_TRUE(f.requesting_threads_end());
    std::lock_guard lock(f.mutex);
    ASSERT_EQ(f.limits_seen.size(), 2u);
    const HttpLimits& check = f.limits_seen[0];
    EXPECT_EQ(check.timeout, std::chrono::seconds(12));
    EXPECT_EQ(check.max_body, 65536u);
    const HttpLimits& download = f.limits_seen[1];
    EXPECT_EQ(download.timeout, std::chrono::seconds(30));
    EXPECT_EQ(download.max_body, 0u);  // an installer has no size bound
    EXPECT_EQ(download.stall_window, std::chrono::seconds(60));
    EXPECT_EQ(download.stall_bytes, 65536u);
    EXPECT_TRUE(download.cancelled);
}

TEST(UpdateDownload, CancelEndsItAtOnceAsAFailedDownloadAndLeavesNothingBehind) {
    for (const bool transfer_completes : {false, true}) {
        SCOPED_TRACE(transfer_completes ? "the transfer ends anyway" : "the transfer stops");
        Fixture f;
        fs::create_directories(f.downloads());
        std::ofstream(f.downloads() / "Orvane v2.0 setup.exe") << "older";
        UpdateServices s = f.services();
        std::atomic<bool> waiting{false};
        // A server that stalls: a first chunk, then nothing until the user
        // gives up.
        s.get_stream = [&](const std::string&, const HttpLimits& limits,
                           const std::function<void(std::uint64_t)>& on_start,
                           const std::function<void(std::string_view)>& on_chunk) {
            on_start(1048576);
            on_chunk(std::string(DOWNLOAD_CHUNK_SIZE, 'x'));
            waiting = true;
            while (!limits.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!transfer_completes) throw std::runtime_error("The transfer was cancelled.");
            on_chunk(std::string(100, 'x'));
        };
        UpdateManager manager(&f.host, "Orvane", "1.0", false, UpdateSite{SITE, "Orvane Test Publisher"}, s);
        manager._download_async("2.0");
        ASSERT_TRUE(pump_until([&] { return waiting.load(); }));
        pump();
        auto& progress = *f.dialogs->progress_dialogs.at(0);
        EXPECT_EQ(progress.style & wxPD_CAN_ABORT, wxPD_CAN_ABORT);
        EXPECT_FALSE(progress.destroyed);
        progress.press_cancel();
        // At once, whatever the thread is doing.
        EXPECT_TRUE(progress.destroyed);
        const auto boxes = f.dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Unable to download the update.\n\nThe download was cancelled.");
        EXPECT_EQ(boxes[0].style, wxOK | wxICON_WARNING);
        EXPECT_EQ(f.host.focus_restored, 1);
        // The thread's own end is dropped, and what it wrote is removed.
        ASSERT_TRUE(pump_until([&] {
            return std::distance(fs::directory_iterator(f.downloads()), fs::directory_iterator()) == 1;
        }));
        pump();
        EXPECT_EQ(f.dialogs->messages().size(), 1u);
        EXPECT_TRUE(f.checked.empty());
        EXPECT_TRUE(f.opened.empty());
        EXPECT_EQ(f.host.closed, 0);
        EXPECT_EQ(test::read_bytes(f.downloads() / "Orvane v2.0 setup.exe"), "older");
    }
}

TEST(UpdateDialogText, AnAmpersandFromOutsideIsShownNotTakenForAMnemonic) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    auto* dialog = new UpdateDialog(frame, "1.0&x", "2.0&beta", "notes", nullptr);
    wxStaticText* first = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child); label && !first) first = label;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLabelText(), "You are running version 1.0&x. Version 2.0&beta is available.");
    dialog->Destroy();
    frame->Destroy();
    pump();
}

TEST(UpdateProgress, TheToolkitDialogHidesItselfAtItsMaximumAndIsDestroyedWithItsView) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    const long style = wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME;
    auto view = ui::make_wx_dialogs()->progress(frame, "Downloading update",
                                                "Downloading Orvane 2.0", 100, style,
                                                "Update download progress");
    pump();
    wxWindow* dialog = wxWindow::FindWindowByName("Update download progress");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(frame->IsEnabled());  // modal for the whole application
    view->update(99, "Downloaded 262,144 bytes");
    EXPECT_TRUE(dialog->IsShown());
    view->update(100, "Download complete");
    EXPECT_FALSE(dialog->IsShown());  // without PD_AUTO_HIDE it would wait for a click
    view.reset();
    pump();

    // Its Cancel button (and close box) reach the owner, once; its messages
    // show an "&" as it is.
    auto cancellable = ui::make_wx_dialogs()->progress(frame, "Downloading update",
                                                       "Downloading Orvane 2.0&beta", 100,
                                                       style | wxPD_CAN_ABORT,
                                                       "Update download progress");
    int cancels = 0;
    cancellable->on_cancel([&] { ++cancels; });
    pump();
    auto* shown = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName("Update download progress"));
    ASSERT_NE(shown, nullptr);
    bool message_shown = false;
    for (wxWindow* child : shown->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            message_shown |= label->GetLabelText() == "Downloading Orvane 2.0&beta";
    EXPECT_TRUE(message_shown);
    wxWindow* cancel = shown->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
    press.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(pump_until([&] { return cancels == 1; }));
    shown->Close();
    wxMilliSleep(400);
    pump();
    EXPECT_EQ(cancels, 1);
    cancellable.reset();
    pump();
    EXPECT_EQ(wxWindow::FindWindowByName("Update download progress"), nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    frame->Destroy();
    pump();
}

}  // namespace
}  // namespace orvane::services
