// WinVerifyTrust on an open handle that shares neither writing nor
// deleting: from the check, through the rename (done on the same handle),
// to the start, nobody else can change or replace the file.
#include "platform/installer_check.h"

#include "base/system_error.h"
#include "platform/windows_headers.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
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

// The signer's display name of a verified state, as the shell shows it.
wxString signer_name(HANDLE state) {
    CRYPT_PROVIDER_DATA* data = ::WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer = data ? ::WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain ||
        !signer->pasCertChain[0].pCert) {
        throw SignatureError("The signature names no signer.");
    }
    PCCERT_CONTEXT cert = signer->pasCertChain[0].pCert;
    const DWORD size = ::CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    std::vector<wchar_t> name(size ? size : 1);
    ::CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    return wxString(name.data());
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
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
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

private:
    HANDLE file_;
    wxString target_;
};

}  // namespace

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
