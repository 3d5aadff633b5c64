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

}  // namespace
}  // namespace orvane::platform
