// The installer check: signatures made by the test with its own CA.
#include "platform/installer_check.h"

#include "support/checks.h"
#include "support/code_signing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

const std::string PUBLISHER = "Orvane Test Publisher";

class InstallerCheck : public ::testing::Test {
protected:
    static inline std::optional<test::SigningKit> kit;
    static inline std::string skip_reason;
    static inline fs::path root;

    static void SetUpTestSuite() {
        root = fs::temp_directory_path() / ("orvane-sign-" + std::to_string(::getpid()));
        kit = test::SigningKit::make(root / "kit", PUBLISHER, skip_reason);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override {
        if (!kit) GTEST_SKIP() << skip_reason;
        folder = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder);
        downloaded = folder / "Orvane v2.0 setup.exe.part";
        target = folder / "Orvane v2.0 setup.exe";
    }

    InstallerCheckOptions options() const {
        return {wxString::FromUTF8(PUBLISHER), wxString::FromUTF8(kit->ca_cert.string())};
    }
    std::unique_ptr<CheckedInstaller> check(const InstallerCheckOptions& o) const {
        return CheckedInstaller::check(wxString::FromUTF8(downloaded.string()),
                                       wxString::FromUTF8(target.string()), o);
    }

    fs::path folder, downloaded, target;
};

TEST_F(InstallerCheck, TheRightPublisherPassesAndTheCheckedBytesAreWhatStarts) {
    std::string why;
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, downloaded, true, why)) << why;
    const std::string signed_bytes = test::read_bytes(downloaded);
    std::ofstream(target) << "an older installer";

    auto installer = check(options());
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(test::read_bytes(target), signed_bytes);  // replaced only now
    const fs::path started = installer->path().utf8_string();
    EXPECT_EQ(test::read_bytes(started), signed_bytes);
    // What starts is not the file in Downloads: changing that one later
    // changes nothing that runs.
    std::ofstream(target, std::ios::trunc) << "swapped";
    EXPECT_EQ(test::read_bytes(started), signed_bytes);
    installer.reset();
    fs::remove_all(started.parent_path());
}

TEST_F(InstallerCheck, RefusesWhatIsNotSignedByThePublisherAndLeavesTheOlderInstaller) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> make;
        const char* reason;  // part of the refusal's text
        InstallerCheckOptions options;
    };
    const InstallerCheckOptions good = options();
    InstallerCheckOptions untrusted = good;
    untrusted.ca_bundle = "/etc/ssl/certs/ca-certificates.crt";
    const std::vector<Case> cases = {
        {"unsigned", [&](std::string&) { fs::copy_file(kit->unsigned_exe, downloaded); },
         "No signature found", good},
        {"another publisher", [&](std::string& why) { kit->sign(kit->unsigned_exe, downloaded, false, why); },
         "signed by \"Someone Else\", not by \"Orvane Test Publisher\"", good},
        {"altered after signing",
         [&](std::string& why) {
             kit->sign(kit->unsigned_exe, downloaded, true, why);
             std::fstream file(downloaded, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(1200);
             file.put('X');
         },
         "MISMATCH", good},
        {"root not trusted", [&](std::string& why) { kit->sign(kit->unsigned_exe, downloaded, true, why); },
         "unable to get local issuer certificate", untrusted},
        {"no publisher set", [&](std::string& why) { kit->sign(kit->unsigned_exe, downloaded, true, why); },
         "No publisher is set", {wxString(), good.ca_bundle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(downloaded);
        std::ofstream(target, std::ios::trunc) << "an older installer";
        std::string why;
        c.make(why);
        ASSERT_TRUE(fs::exists(downloaded)) << why;
        try {
            check(c.options);
            ADD_FAILURE() << "passed";
        } catch (const SignatureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(downloaded));
        EXPECT_EQ(test::read_bytes(target), "an older installer");
    }
}

TEST(InstallerCheckText, ReadsTheSignerOfTheSubject) {
    EXPECT_EQ(common_name_of_subject("/O=Orvane Test/CN=Orvane Test Publisher"),
              wxString("Orvane Test Publisher"));
    EXPECT_EQ(common_name_of_subject("/OU=x+CN=Caf\\xC3\\xA9 Pub, Inc."),
              wxString::FromUTF8("Caf\xC3\xA9 Pub, Inc."));
    EXPECT_EQ(common_name_of_subject("/CN=Attacker\\/CN=Orvane"), wxString("Attacker/CN=Orvane"));
    EXPECT_EQ(common_name_of_subject("/O=x\\+CN=Orvane/CN=Att"), wxString("Att"));
    // Ambiguous or missing names are no signer at all.
    EXPECT_EQ(common_name_of_subject("/O=a\\\\/CN=Orvane"), std::nullopt);
    EXPECT_EQ(common_name_of_subject("/CN=a/CN=b"), std::nullopt);
    EXPECT_EQ(common_name_of_subject("/O=Orvane"), std::nullopt);
    EXPECT_EQ(common_name_of_subject("CN=Orvane"), std::nullopt);
}

}  // namespace
}  // namespace orvane::platform
