// The update manager end to end: the real HTTP client against a loopback
// update site (plain and TLS with a test CA), the real signature check with
// a code-signing kit the test makes, scripted dialogs.
#include "services/http_client.h"
#include "services/update_dialog.h"
#include "services/update_manager.h"

#include "base/threads.h"
#include "support/checks.h"
#include "support/code_signing.h"
#include "support/gui_support.h"
#include "support/recording_host.h"
#include "support/http_server.h"
#include "support/thread_end.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace orvane::services {
namespace {

namespace fs = std::filesystem;
using test::HttpTestServer;
using test::pump;
using test::pump_until;

const char PUBLISHER[] = "Orvane Test Publisher";

class UpdateSiteTest : public ::testing::Test {
protected:
    static inline HttpTestServer* server = nullptr;
    static inline std::optional<test::SigningKit> kit;
    static inline std::string kit_missing;
    static inline fs::path root;

    static void SetUpTestSuite() {
        ASSERT_TRUE(load_http_client());
        server = new HttpTestServer(HttpTestServer::Options{.tls = true});
        root = fs::temp_directory_path() / ("orvane-update-site-" + std::to_string(::getpid()));
        kit = test::SigningKit::make(root / "kit", PUBLISHER, kit_missing);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        set_http_trust_file_for_tests("");
        fs::remove_all(root);
    }

    void SetUp() override {
        host.frame = new wxFrame(nullptr, wxID_ANY, "main");
        host.frame->Show();
        home = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(home);
        fs::create_directories(home);
        server->clear_requests();
        set_http_trust_file_for_tests("");
        fresh_dialogs();
    }

    void fresh_dialogs() {
        dialogs = std::make_shared<test::ScriptedDialogs>();
        dialogs->on_message = [this](const test::DialogCall& call) {
            events.push_back("box: " + call.text.utf8_string());
        };
    }
    void TearDown() override {
        if (wxFrame* frame = host.frame.get()) frame->Destroy();
        pump();
        for (const auto& entry : fs::directory_iterator(server->folder())) {
            if (entry.path().extension() == ".txt" || entry.path().extension() == ".exe")
                fs::remove(entry.path());
        }
    }

    // The update site at `mode` of the server (see server.py).
    std::string site(const std::string& mode, bool secure = false) const {
        return (secure ? server->secure_url("/site/" + mode) : server->url("/site/" + mode))
            .utf8_string();
    }

    std::unique_ptr<UpdateManager> manager(const std::string& site_address,
                                           const wxString& product = "Orvane") {
        UpdateServices s = UpdateServices::defaults();
        s.get = [this, get = s.get](const std::string& url, const HttpLimits& limit) {
            {
                std::lock_guard lock(mutex);
                getting_threads.push_back(test::this_thread_id());
            }
            return get(url, limit);
        };
        s.dialogs = dialogs;
        s.show_offer = [this](UpdateDialog& dialog) {
            offers.push_back(dialog.GetTitle());
            offered_changes.push_back(dialog.changes->GetValue());
            events.push_back("offer");
            return offer_answer;
        };
        s.open = [this](const wxString& target) {
            events.push_back("open");
            opened.push_back(target);
        };
        const wxString ca = kit ? wxString::FromUTF8(kit->ca_cert.string()) : wxString();
        s.check_installer = [ca](const wxString& downloaded, const wxString& target,
                                 const wxString& publisher) {
            return platform::CheckedInstaller::check(downloaded, target, {publisher, ca});
        };
        const std::string home_text = home.string();
        s.env = [home_text](const wxString& name) -> std::optional<wxString> {
            if (name == "HOME") return wxString::FromUTF8(home_text);
            return std::nullopt;
        };
        return std::make_unique<UpdateManager>(&host, product, "1.0", false,
                                               UpdateSite{site_address, PUBLISHER}, s);
    }

    void publish(const std::string& name, const std::string& bytes) const {
        std::ofstream(server->folder() / name, std::ios::binary) << bytes;
    }

    // Starts the check and waits until it has asked the site and its thread
    // has ended, then runs whatever that thread posted.
    void check_to_its_end(UpdateManager& m) {
        {
            std::lock_guard lock(mutex);
            getting_threads.clear();
        }
        m.check_async();
        long id = 0;
        ASSERT_TRUE(pump_until([&] {
            std::lock_guard lock(mutex);
            if (getting_threads.empty()) return false;
            id = getting_threads.back();
            return true;
        }));
        ASSERT_TRUE(test::pump_until_thread_ends(id, 30000));
    }

    // Accepts an offer of 2.0 and waits for its end: a box, or the window closed.
    void download(UpdateManager& m) {
        m._offer_update("2.0", "notes");
        ASSERT_TRUE(pump_until([&] { return host.closed > 0 || !dialogs->messages().empty(); }, 30000));
        pump();
    }

    fs::path downloads() const { return home / "Downloads"; }
    fs::path installer() const { return downloads() / "Orvane v2.0 setup.exe"; }
    size_t files_in_downloads() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(downloads()), fs::directory_iterator()));
    }
    std::vector<std::pair<int, wxString>> progress() const {
        return dialogs->progress_dialogs.at(0)->updates;
    }

    test::RecordingHost host;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    std::vector<wxString> offers, offered_changes, opened;
    std::vector<std::string> events;
    int offer_answer = wxID_OK;
    fs::path home;
    std::mutex mutex;
    std::vector<long> getting_threads;  // threads that asked the site
};

TEST_F(UpdateSiteTest, ChecksOverHttpAndHttpsAndStaysSilentOnFailures) {
    offer_answer = wxID_CANCEL;  // "Skip"
    publish("Orvane Version.txt", "2.0&beta/notes");
    publish(wxString::FromUTF8("Orvane \xC3\xA9 Version.txt").utf8_string(), " 2.0 \n/ caf\xE9 ");

    auto plain = manager(site("plain"), wxString::FromUTF8("Orvane \xC3\xA9"));
    plain->check_async();
    ASSERT_TRUE(pump_until([&] { return !offers.empty(); }));
    EXPECT_EQ(server->requests().at(0).path,
              "/site/plain/files/update%20files/Orvane%20%C3%A9%20Version.txt");
    EXPECT_EQ(offers.back(), "A new version is available: 2.0");
    EXPECT_EQ(offered_changes.back(), wxString::FromUTF8("caf\xEF\xBF\xBD"));

    // HTTPS with the test CA trusted.
    set_http_trust_file_for_tests(server->ca_file());
    auto secure = manager(site("plain", true));
    secure->check_async();
    ASSERT_TRUE(pump_until([&] { return offers.size() == 2; }));
    EXPECT_EQ(offers.back(), "A new version is available: 2.0&beta");
    // Both offers end with the focus given back, through a posted call.
    ASSERT_TRUE(pump_until([&] { return host.focus_restored == 2; }));
    dialogs->calls.clear();
    server->clear_requests();
    offers.clear();

    struct Case {
        const char* name;
        std::string site;
        bool trusted;
    };
    const Case silent[] = {
        {"404", site("plain") + "/missing", true},
        {"certificate not trusted", site("plain", true), false},
        {"unreachable", "http://127.0.0.1:" + std::to_string(test::unused_port()), true},
    };
    for (const Case& c : silent) {
        SCOPED_TRACE(c.name);
        set_http_trust_file_for_tests(c.trusted ? server->ca_file() : "");
        const int focus_before = host.focus_restored;
        auto m = manager(c.site);
        check_to_its_end(*m);
        if (c.trusted && std::string(c.name) != "unreachable") {  // the one answered
            EXPECT_TRUE(pump_until([&] { return server->requests().size() == 1; }));
        }
        server->clear_requests();
        EXPECT_TRUE(offers.empty());
        EXPECT_EQ(host.focus_restored, focus_before);
    }

    const struct {
        const char* name;
        std::string body;
    } refused[] = {
        // A UTF-8 signature stays part of the version, where it is an
        // invisible character in the installer's name.
        {"signature before the version", "\xEF\xBB\xBF" "2.0/notes"},
        {"direction override in the version", "2.0\xE2\x80\xAE" "exe.txt/notes"},
        {"version file past its bound", "2.0/" + std::string(70000, 'n')},
    };
    set_http_trust_file_for_tests(server->ca_file());
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        publish("Orvane Version.txt", c.body);
        auto m = manager(site("plain", true));
        check_to_its_end(*m);
        EXPECT_EQ(server->requests().size(), 1u);
        server->clear_requests();
        EXPECT_TRUE(offers.empty());
    }
}

TEST_F(UpdateSiteTest, ProgressFiguresAndAnUnsignedFileThatIsNeverStarted) {
    struct Case {
        const char* name;
        std::string mode;
        size_t bytes;
        std::vector<std::pair<int, wxString>> progress;
    };
    const Case cases[] = {
        {"exactly one chunk", "plain", 262144,
         {{99, "Downloaded 262,144 bytes"}, {100, "Download complete"}}},
        {"one byte past four chunks", "plain", 1048577,
         {{24, "Downloaded 262,144 bytes"},
          {49, "Downloaded 524,288 bytes"},
          {74, "Downloaded 786,432 bytes"},
          {99, "Downloaded 1,048,576 bytes"},
          {99, "Downloaded 1,048,577 bytes"},
          {100, "Download complete"}}},
        {"no Content-Length", "nolength", 300000,
         {{0, "Downloaded 262,144 bytes"}, {0, "Downloaded 300,000 bytes"}, {100, "Download complete"}}},
        {"30 redirects", "redirect30", 10, {{99, "Downloaded 10 bytes"}, {100, "Download complete"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish("Orvane v2.0 setup.exe", std::string(c.bytes, 'x'));
        fresh_dialogs();
        host.focus_restored = 0;
        auto m = manager(site(c.mode));
        download(*m);
        EXPECT_EQ(progress(), c.progress);
        const auto boxes = dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        // Not signed: refused before anyone is told it is ready, and removed.
        EXPECT_TRUE(boxes[0].text.StartsWith("Could not launch the installer: "));
        EXPECT_TRUE(boxes[0].text.StartsWith(
            "Could not launch the installer: The signature is not valid: "))
            << boxes[0].text;
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(host.closed, 0);
        EXPECT_EQ(files_in_downloads(), 0u);
    }
}

TEST_F(UpdateSiteTest, AFailedDownloadLeavesTheOlderInstallerAndNoPartialFile) {
    publish("Orvane v2.0 setup.exe", std::string(1048577, 'x'));
    struct Case {
        const char* name;
        std::string site;
        wxString detail_start;
    };
    const Case cases[] = {
        {"404", site("plain") + "/gone", "404 Client Error: Not Found for url: " +
                                            wxString::FromUTF8(site("plain")) +
                                            "/gone/download.php?file=Orvane%20v2.0%20setup.exe"},
        {"connection dropped halfway", site("drop"), ""},
        {"31 redirects", site("redirect31"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_dialogs();
        fs::create_directories(downloads());
        std::ofstream(installer(), std::ios::trunc) << "older";
        auto m = manager(c.site);
        download(*m);
        const auto boxes = dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.StartsWith("Unable to download the update.\n\n" + c.detail_start))
            << boxes[0].text;
        EXPECT_GT(boxes[0].text.length(), wxString("Unable to download the update.\n\n").length());
        EXPECT_EQ(boxes[0].caption, "Update error");
        EXPECT_TRUE(dialogs->progress_dialogs.at(0)->destroyed);
        EXPECT_EQ(test::read_bytes(installer()), "older");
        EXPECT_EQ(files_in_downloads(), 1u);
        if (std::string(c.name) == "31 redirects") {
            EXPECT_NE(boxes[0].text.Lower().Find("redirect"), wxNOT_FOUND) << boxes[0].text;
        }
    }
}

TEST_F(UpdateSiteTest, OnlyTheExpectedPublishersInstallerIsStarted) {
    if (!kit) GTEST_SKIP() << kit_missing;
    std::string why;
    const fs::path good = root / "good.exe", other = root / "other.exe";
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, good, true, why)) << why;
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, other, false, why)) << why;
    std::string altered = test::read_bytes(good);
    altered[1200] ^= 0x01;

    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal;  // nothing: started
    };
    const Case cases[] = {
        {"another publisher", test::read_bytes(other), "not by \"Orvane Test Publisher\""},
        {"altered after signing", altered, "MISMATCH"},
        {"the expected publisher", test::read_bytes(good), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish("Orvane v2.0 setup.exe", c.bytes);
        fresh_dialogs();
        events.clear();
        host.focus_restored = 0;
        fs::create_directories(downloads());
        std::ofstream(installer(), std::ios::trunc) << "older";
        auto m = manager(site("plain"));
        download(*m);
        const auto boxes = dialogs->messages();
        ASSERT_EQ(boxes.size(), 1u);
        if (c.refusal) {
            EXPECT_TRUE(boxes[0].text.StartsWith("Could not launch the installer: "));
            EXPECT_NE(boxes[0].text.Find(c.refusal), wxNOT_FOUND) << boxes[0].text;
            EXPECT_EQ(boxes[0].style, wxOK | wxICON_ERROR);
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(host.closed, 0);
            EXPECT_EQ(host.focus_restored, 2);
            EXPECT_EQ(test::read_bytes(installer()), "older");
            EXPECT_EQ(files_in_downloads(), 1u);
        } else {
            EXPECT_EQ(events, (std::vector<std::string>{
                                  "offer", "box: The update is ready. The installer will now open.",
                                  "open"}));
            EXPECT_EQ(host.closed, 1);
            EXPECT_EQ(test::read_bytes(installer()), c.bytes);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(test::read_bytes(opened[0].utf8_string()), c.bytes);
            fs::remove_all(fs::path(opened[0].utf8_string()).parent_path());
        }
    }
}

}  // namespace
}  // namespace orvane::services
