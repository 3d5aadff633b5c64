// WinVerifyTrust on an open handle that shares neither writing nor
// deleting: from the check, through the rename (done on the same handle),
// to the start, nobody else can change or replace the file.
#include "platform/installer_check.h"

#include "base/convert.h"
#include "base/windows_headers.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace orvane::platform {

namespace {

[[noreturn]] void fail(DWORD error, const wxString& path) {
    throw std::system_error(static_cast<int>(error), std::system_category(), path.utf8_string());
}

std::string trust_failure(LONG status) {
    switch (static_cast<DWORD>(status)) {
        case static_cast<DWORD>(TRUST_E_NOSIGNATURE): return "The file is not signed.";
        case static_cast<DWORD>(TRUST_E_BAD_DIGEST): return "The file was changed after it was signed.";
        case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
            return "The certificate chain ends in a root that is not trusted.";
        case static_cast<DWORD>(CERT_E_EXPIRED): return "The signing certificate has expired.";
        case static_cast<DWORD>(TRUST_E_EXPLICIT_DISTRUST):
            return "The signing certificate is explicitly distrusted.";
        default:
            break;
    }
    return windows_error_text(static_cast<DWORD>(status)).utf8_string();
}

static_assert(chain_revoked == CERT_TRUST_IS_REVOKED);
static_assert(chain_revocation_unknown == CERT_TRUST_REVOCATION_STATUS_UNKNOWN);
static_assert(chain_revocation_offline == CERT_TRUST_IS_OFFLINE_REVOCATION);

// The primary signer of a verified state.
const CRYPT_PROVIDER_SGNR* primary_signer(HANDLE state) {
    CRYPT_PROVIDER_DATA* data = ::WTHelperProvDataFromStateData(state);
    return data ? ::WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
}

// The signer's name of a verified state: the common name (CN) of its
// certificate's subject, which must hold exactly one. The shell's display
// name would fall back to the organisation or an e-mail address, and pick
// one of several common names.
wxString signer_name(HANDLE state) {
    const CRYPT_PROVIDER_SGNR* signer = primary_signer(state);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
        !signer->pasCertChain[0].pCert) {
        throw SignatureError("The signature names no signer.");
    }
    const CERT_NAME_BLOB& subject = signer->pasCertChain[0].pCert->pCertInfo->Subject;
    const std::optional<wxString> name = common_name_of_encoded_subject(subject.pbData, subject.cbData);
    if (!name) throw SignatureError("The signer's certificate does not name exactly one common name.");
    return *name;
}

void verify(HANDLE file, const wxString& path, const wxString& publisher) {
    const std::wstring wide = path.ToStdWstring();
    WINTRUST_FILE_INFO file_info{};
    file_info.cbStruct = sizeof(file_info);
    file_info.pcwszFilePath = wide.c_str();
    file_info.hFile = file;
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof(trust);
    trust.dwUIChoice = WTD_UI_NONE;
    // Every certificate of the chain but the root is checked for revocation
    // (roots are not revoked through their own lists), and a status that
    // cannot be learnt fails the check: a signing key known to be stolen is
    // exactly what this check must stop, and the machine has just reached
    // the update site, so the revocation servers are within reach too. The
    // verdict on the revocation statuses is this program's own (below): the
    // system's policy may let an offline revocation server pass.
    trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    trust.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file_info;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    struct Close {
        GUID* action;
        WINTRUST_DATA* trust;
        ~Close() {
            trust->dwStateAction = WTD_STATEACTION_CLOSE;
            ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), action, trust);
        }
    } close{&action, &trust};
    if (status != ERROR_SUCCESS) throw SignatureError("The signature is not valid: " + trust_failure(status));
    const CRYPT_PROVIDER_SGNR* primary = primary_signer(trust.hWVTStateData);
    if (const auto refusal = revocation_refusal(chain_statuses(primary ? primary->pChainContext : nullptr)))
        throw SignatureError("The signature is not valid: " + *refusal);
    const wxString signer = signer_name(trust.hWVTStateData);
    if (signer != publisher) {
        throw SignatureError(
            ("The installer is signed by \"" + signer + "\", not by \"" + publisher + "\".").utf8_string());
    }
}

// Renames the open file; the handle keeps it locked under its new name.
void rename_open_file(HANDLE file, const wxString& target) {
    const std::wstring name = target.ToStdWstring();
    const size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.c_str(), info->FileNameLength);
    if (!::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(bytes))) {
        fail(::GetLastError(), target);
    }
}

void delete_open_file(HANDLE file) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof(info));
}

class LockedFile final : public CheckedInstaller {
public:
    LockedFile(HANDLE file, wxString target) : file_(file), target_(std::move(target)) {}
    ~LockedFile() override { ::CloseHandle(file_); }
    wxString path() const override { return target_; }
    wxString target() const override { return target_; }
    void started() override {}

private:
    HANDLE file_;
    wxString target_;
};

}  // namespace

ChainStatuses chain_statuses(const CERT_CHAIN_CONTEXT* chain) {
    ChainStatuses statuses;
    if (!chain || !chain->rgpChain) return statuses;
    for (DWORD c = 0; c < chain->cChain; ++c) {
        std::vector<std::uint32_t>& elements = statuses.emplace_back();
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[c];
        if (!simple || !simple->rgpElement) continue;
        for (DWORD e = 0; e < simple->cElement; ++e) {
            // A certificate the engine says nothing of has no known status.
            const CERT_CHAIN_ELEMENT* element = simple->rgpElement[e];
            elements.push_back(element ? element->TrustStatus.dwErrorStatus : chain_revocation_unknown);
        }
    }
    return statuses;
}

std::optional<wxString> common_name_of_encoded_subject(const unsigned char* bytes, unsigned long size) {
    CERT_NAME_INFO* info = nullptr;
    DWORD info_size = 0;
    // Decoded as wide text, whatever string type each value was encoded as.
    if (!::CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_UNICODE_NAME, bytes,
                               static_cast<DWORD>(size), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                               &info_size) ||
        !info)
        return std::nullopt;
    std::optional<wxString> name;
    bool refused = false;
    for (DWORD r = 0; r < info->cRDN; ++r) {
        const CERT_RDN& rdn = info->rgRDN[r];
        for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
            const CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[a];
            if (!attribute.pszObjId || std::strcmp(attribute.pszObjId, szOID_COMMON_NAME) != 0) continue;
            if (name) refused = true;
            // Text types come decoded as wide text; any other is no name.
            const auto* text = reinterpret_cast<const wchar_t*>(attribute.Value.pbData);
            if (attribute.dwValueType == CERT_RDN_ENCODED_BLOB ||
                attribute.dwValueType == CERT_RDN_OCTET_STRING || !text) {
                refused = true;
                continue;
            }
            size_t length = attribute.Value.cbData / sizeof(wchar_t);
            if (length > 0 && text[length - 1] == L'\0') --length;
            name = wxString(text, length);
        }
    }
    ::LocalFree(info);
    if (refused) return std::nullopt;
    return name;
}

void CheckedInstaller::remove_leftovers() {}

std::unique_ptr<CheckedInstaller> CheckedInstaller::check(const wxString& downloaded,
                                                          const wxString& target,
                                                          const InstallerCheckOptions& options) {
    // Read for the check, DELETE for the rename; others may only read (the
    // loader opens the image with read and delete sharing).
    HANDLE file = ::CreateFileW(downloaded.ToStdWstring().c_str(), GENERIC_READ | DELETE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(downloaded.ToStdWstring().c_str());
        fail(error, downloaded);
    }
    try {
        if (options.publisher.empty()) {
            throw SignatureError("No publisher is set for the signature check.");
        }
        verify(file, downloaded, options.publisher);
        rename_open_file(file, target);
        return std::make_unique<LockedFile>(file, target);
    } catch (...) {
        delete_open_file(file);
        ::CloseHandle(file);
        throw;
    }
}

}  // namespace orvane::platform
