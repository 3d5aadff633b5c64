// A downloaded installer is started only after its Authenticode signature
// has been verified: the certificate chain must end in a trusted root and
// the signer must be the expected publisher. What starts is exactly what
// was checked: Windows keeps the file open without write or delete sharing
// from the check to the start; elsewhere a private copy is checked and
// started, and the checked bytes are what is put in place.
#pragma once

#include "base/failure.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
struct _CERT_CHAIN_CONTEXT;
#endif

namespace orvane::platform {

// The signature check refused the file; message() says why.
class SignatureError : public Error {
public:
    using Error::Error;
};

struct InstallerCheckOptions {
    // The signer's name the certificate must carry.
    wxString publisher;
    // Linux: the trusted roots (PEM bundle); empty: the system's bundle.
    wxString ca_bundle;
};

class CheckedInstaller {
public:
    virtual ~CheckedInstaller() = default;

    // Verifies the file at `downloaded`; only when it passes, moves it to
    // `target`, replacing a file of that name. Throws SignatureError when the
    // check refuses it, std::system_error (or another std::exception) when it
    // cannot be read, checked or moved; on every failure `downloaded` is
    // removed and `target` is left as it was.
    static std::unique_ptr<CheckedInstaller> check(const wxString& downloaded,
                                                   const wxString& target,
                                                   const InstallerCheckOptions& options);

    // The file to start while this object lives: the checked bytes, which
    // nothing can change until it is destroyed.
    virtual wxString path() const = 0;
    // Where the installer was put for the user.
    virtual wxString target() const = 0;
    // The installer was started from path(): a private copy stays for it
    // (it may still be reading it) until remove_leftovers finds it old.
    // Without this call, destroying the object removes any private copy.
    virtual void started() = 0;

    // Removes the private copies that installers started by earlier runs
    // were given, once they are an hour old. Nothing to do where no copy is
    // made. Any thread; failures are ignored.
    static void remove_leftovers();
};

// Reading `osslsigncode verify` (exit code, standard output, standard error):
// the common name of the primary signature's signer when the verification
// succeeded, else a SignatureError with the tool's reason.
wxString signer_from_osslsigncode(int exit_code, std::string_view output, std::string_view errors);

// The common name (CN) of a subject in OpenSSL's one-line form
// ("/O=Maker/CN=Maker Ltd", "\/" and "\+" escaped, "\xHH" for UTF-8 bytes).
// Nothing when the subject has no CN or more than one, or when it holds a
// backslash that is not one of these escapes (which would make it ambiguous).
std::optional<wxString> common_name_of_subject(std::string_view subject);

// The trust status of each certificate of a signature's chain, as the
// system's chain engine reports it (the error bits of each certificate): one
// list per simple chain, the signer's first, each from the certificate it
// starts at to the one that issued the rest; the last certificate of the
// last list is the root.
using ChainStatuses = std::vector<std::vector<std::uint32_t>>;

// The error bits the revocation rule reads (the values Windows gives them).
inline constexpr std::uint32_t chain_revoked = 0x00000004;
inline constexpr std::uint32_t chain_revocation_unknown = 0x00000040;
inline constexpr std::uint32_t chain_revocation_offline = 0x01000000;

// The revocation rule: every certificate of the chain but the root was
// checked and is not revoked (roots are not revoked through their own lists).
// Nothing when it holds; else why not, as a sentence. A status that could not
// be learnt, the revocation server being offline included, fails the rule;
// so does a chain without certificates.
std::optional<std::string> revocation_refusal(const ChainStatuses& chains);

#ifdef _WIN32
// The statuses of a chain as the chain engine built it; empty for none.
ChainStatuses chain_statuses(const _CERT_CHAIN_CONTEXT* chain);

// The common name (CN) of a subject in its DER form, as a certificate holds
// it; nothing when it has none or more than one, or cannot be decoded.
std::optional<wxString> common_name_of_encoded_subject(const unsigned char* bytes, unsigned long size);
#endif

}  // namespace orvane::platform
