// The installer check: signatures made by the test with its own CA.
#include "platform/installer_check.h"

#include "support/checks.h"
#include "support/code_signing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

#ifndef _WIN32
TEST_F(InstallerCheck, WhatIsPutInPlaceIsTheCheckedCopyNotTheDownloadedFile) {
    std::string why;
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, downloaded, true, why)) << why;
    const std::string signed_bytes = test::read_bytes(downloaded);
    // Another name for the downloaded file: whoever holds it can still
    // change those bytes after the check.
    const fs::path other_name = folder / "held elsewhere";
    fs::create_hard_link(downloaded, other_name);

    auto installer = check(options());
    std::ofstream(other_name, std::ios::trunc) << "changed after the check";
    EXPECT_EQ(test::read_bytes(target), signed_bytes);
    EXPECT_EQ(test::read_bytes(installer->path().utf8_string()), signed_bytes);
}

// The private copies live in the temporary folder: this test's own.
class InstallerCopies : public InstallerCheck {
protected:
    void SetUp() override {
        InstallerCheck::SetUp();
        if (IsSkipped()) return;
        temp = folder / "tmp";
        fs::create_directories(temp);
        const char* old = std::getenv("TMPDIR");
        old_tmpdir = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    void TearDown() override {
        if (old_tmpdir) {
            ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    size_t copies() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(temp), fs::directory_iterator()));
    }
    static void age(const fs::path& path, std::chrono::seconds by) {
        fs::last_write_time(path, fs::last_write_time(path) - by);
    }

    fs::path temp;
    std::optional<std::string> old_tmpdir;
};

TEST_F(InstallerCopies, AreRemovedAtOnceUnlessStartedAndOnceOldAfterAStart) {
    std::string why;
    // Refused: nothing stays.
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, downloaded, false, why)) << why;
    EXPECT_THROW(check(options()), SignatureError);
    EXPECT_EQ(copies(), 0u);

    // Checked but not started (the start failed): removed with the object.
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, downloaded, true, why)) << why;
    check(options()).reset();
    EXPECT_EQ(copies(), 0u);

    // Started: kept for the installer, until an hour has passed.
    ASSERT_TRUE(kit->sign(kit->unsigned_exe, downloaded, true, why)) << why;
    auto installer = check(options());
    installer->started();
    const fs::path copy_folder = fs::path(installer->path().utf8_string()).parent_path();
    installer.reset();
    EXPECT_EQ(copies(), 1u);
    CheckedInstaller::remove_leftovers();
    EXPECT_TRUE(fs::exists(copy_folder));

    // Beside it: what is not an old copy of this program's stays.
    const fs::path young = temp / "orvane-installer-young";
    const fs::path other = temp / "something-else-old";
    const fs::path linked = temp / "orvane-installer-link";
    fs::create_directories(young);
    fs::create_directories(other);
    std::ofstream(other / "file") << "x";
    fs::create_directory_symlink(other, linked);
    age(other, std::chrono::hours(2));
    age(copy_folder, std::chrono::hours(2));
    CheckedInstaller::remove_leftovers();
    EXPECT_FALSE(fs::exists(copy_folder));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(other / "file"));
    EXPECT_TRUE(fs::is_symlink(linked));
}
#endif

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

// The revocation rule over the statuses the chain engine reports: every
// certificate but the root checked and not revoked, an unknown or offline
// status refused.
TEST(InstallerCheckChain, EveryCertificateButTheRootMustBeKnownNotRevoked) {
    constexpr std::uint32_t ok = 0;
    constexpr std::uint32_t revoked = chain_revoked;
    constexpr std::uint32_t unknown = chain_revocation_unknown;
    constexpr std::uint32_t offline = chain_revocation_offline | chain_revocation_unknown;
    constexpr std::uint32_t untrusted_root = 0x20;  // not the rule's concern
    const std::string signer_revoked = "The signing certificate has been revoked.";
    const std::string issuer_revoked = "A certificate of the signer's chain has been revoked.";
    const std::string signer_unknown = "Whether the signing certificate has been revoked cannot be checked.";
    const std::string signer_offline =
        "Whether the signing certificate has been revoked cannot be checked: the revocation server "
        "cannot be reached.";
    const std::string issuer_unknown =
        "Whether a certificate of the signer's chain has been revoked cannot be checked.";
    const std::string unreadable = "The signature's certificate chain cannot be read.";
    const struct {
        const char* name;
        ChainStatuses chains;
        std::optional<std::string> refusal;
    } cases[] = {
        {"all known", {{ok, ok, ok}}, std::nullopt},
        {"the root's own status is not asked", {{ok, ok, unknown | revoked | untrusted_root}}, std::nullopt},
        {"a root alone", {{unknown}}, std::nullopt},
        {"signer revoked", {{revoked, ok, ok}}, signer_revoked},
        {"intermediate revoked", {{ok, revoked, ok}}, issuer_revoked},
        {"signer unknown", {{unknown, ok, ok}}, signer_unknown},
        {"signer offline", {{offline, ok, ok}}, signer_offline},
        {"offline without unknown", {{chain_revocation_offline, ok}}, signer_offline},
        {"intermediate unknown", {{ok, unknown, ok}}, issuer_unknown},
        {"a revocation outweighs an unknown status", {{unknown, revoked, ok}}, issuer_revoked},
        // With a trust list, the root is the last chain's last certificate:
        // the end of an earlier chain is checked like any other.
        {"end of an earlier chain", {{ok, unknown}, {ok, ok}}, issuer_unknown},
        {"root of the last chain", {{ok, ok}, {ok, unknown}}, std::nullopt},
        {"no chain", {}, unreadable},
        {"an empty chain", {{ok, ok}, {}}, unreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(revocation_refusal(c.chains), c.refusal) << c.name;
    }
}

}  // namespace
}  // namespace orvane::platform
