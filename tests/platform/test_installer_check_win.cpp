// The signer's name as the Windows check reads it from a certificate's
// subject: its one common name, never a fallback to another attribute.
#include "platform/installer_check.h"

#include "base/windows_headers.h"

#include <gtest/gtest.h>

#include <wincrypt.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane::platform {
namespace {

// The DER form of a subject written as X.500 text ("CN=..., O=...").
std::vector<unsigned char> encoded(const wchar_t* subject) {
    DWORD size = 0;
    if (!::CertStrToNameW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, nullptr, &size,
                          nullptr))
        return {};
    std::vector<unsigned char> bytes(size);
    if (!::CertStrToNameW(X509_ASN_ENCODING, subject, CERT_X500_NAME_STR, nullptr, bytes.data(),
                          &size, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

TEST(InstallerCheckWin, TheSignerIsTheSubjectsOneCommonName) {
    const struct {
        const wchar_t* subject;
        std::optional<wxString> name;
    } cases[] = {
        {L"CN=Orvane Test Publisher, O=Orvane, C=GB", wxString("Orvane Test Publisher")},
        {L"O=Orvane Test Publisher, C=GB", std::nullopt},   // no fallback to the organisation
        {L"OU=Orvane Test Publisher", std::nullopt},
        {L"E=publisher@example.org", std::nullopt},          // nor to the e-mail address
        {L"CN=Someone Else, CN=Orvane Test Publisher", std::nullopt},
        {L"CN=Orvane Test Publisher, CN=Orvane Test Publisher", std::nullopt},
        {L"CN=Orvan\u00e9 \u00c9diteur", wxString(L"Orvan\u00e9 \u00c9diteur")},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> bytes = encoded(c.subject);
        ASSERT_FALSE(bytes.empty()) << wxString(c.subject);
        EXPECT_EQ(common_name_of_encoded_subject(bytes.data(), static_cast<unsigned long>(bytes.size())),
                  c.name)
            << wxString(c.subject);
    }
    const unsigned char garbage[] = {0x30, 0x05, 0x01};
    EXPECT_FALSE(common_name_of_encoded_subject(garbage, sizeof garbage));
}

// The rule reads each certificate's own status, chain by chain, not the
// summary over the whole chain (which also holds the root's).
TEST(InstallerCheckWin, TheRuleReadsEveryCertificatesOwnStatus) {
    CERT_CHAIN_ELEMENT signer{}, issuer{}, root{}, list_signer{}, list_root{};
    signer.TrustStatus.dwErrorStatus = 0;
    issuer.TrustStatus.dwErrorStatus = CERT_TRUST_IS_OFFLINE_REVOCATION | CERT_TRUST_REVOCATION_STATUS_UNKNOWN;
    root.TrustStatus.dwErrorStatus = CERT_TRUST_REVOCATION_STATUS_UNKNOWN;
    list_signer.TrustStatus.dwErrorStatus = CERT_TRUST_IS_NOT_TIME_VALID;
    list_root.TrustStatus.dwErrorStatus = 0;
    PCERT_CHAIN_ELEMENT first_elements[] = {&signer, &issuer, &root};
    PCERT_CHAIN_ELEMENT second_elements[] = {&list_signer, &list_root};
    CERT_SIMPLE_CHAIN first{}, second{};
    first.cElement = 3;
    first.rgpElement = first_elements;
    second.cElement = 2;
    second.rgpElement = second_elements;
    PCERT_SIMPLE_CHAIN simple_chains[] = {&first, &second};
    CERT_CHAIN_CONTEXT context{};
    context.cChain = 1;
    context.rgpChain = simple_chains;
    context.TrustStatus.dwErrorStatus = CERT_TRUST_REVOCATION_STATUS_UNKNOWN;

    const ChainStatuses one = chain_statuses(&context);
    EXPECT_EQ(one, (ChainStatuses{{0, CERT_TRUST_IS_OFFLINE_REVOCATION | CERT_TRUST_REVOCATION_STATUS_UNKNOWN,
                                   CERT_TRUST_REVOCATION_STATUS_UNKNOWN}}));
    EXPECT_EQ(revocation_refusal(one),
              "Whether a certificate of the signer's chain has been revoked cannot be checked: the "
              "revocation server cannot be reached.");
    issuer.TrustStatus.dwErrorStatus = 0;
    EXPECT_EQ(revocation_refusal(chain_statuses(&context)), std::nullopt);

    // A second chain (a trust list's): the first one's end is no root.
    context.cChain = 2;
    const ChainStatuses two = chain_statuses(&context);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], (std::vector<std::uint32_t>{CERT_TRUST_IS_NOT_TIME_VALID, 0}));
    EXPECT_EQ(revocation_refusal(two),
              "Whether a certificate of the signer's chain has been revoked cannot be checked.");

    EXPECT_EQ(revocation_refusal(chain_statuses(nullptr)), "The signature's certificate chain cannot be read.");
}

}  // namespace
}  // namespace orvane::platform
