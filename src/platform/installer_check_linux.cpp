// The check by osslsigncode against the trusted roots, on a private copy
// that is the file started afterwards: the downloaded file itself may still
// be changed by others once it has been checked.
#include "platform/installer_check.h"

#include "base/convert.h"
#include "platform/process.h"

#include <wx/filename.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

[[noreturn]] void fail(int error, const wxString& path) {
    throw std::system_error(error, std::generic_category(), to_utf8(path));
}

struct Fd {
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

void copy_file(const wxString& from, const wxString& to) {
    Fd in(::open(to_utf8(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) fail(errno, from);
    Fd out(::open(to_utf8(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
    if (out.fd < 0) fail(errno, to);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(errno, from);
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.fd, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fail(errno, to);
            done += put;
        }
    }
    if (::fsync(out.fd) != 0) fail(errno, to);
}

class PrivateCopy final : public CheckedInstaller {
public:
    PrivateCopy(wxString copy, wxString target) : copy_(std::move(copy)), target_(std::move(target)) {}
    wxString path() const override { return copy_; }
    wxString target() const override { return target_; }

private:
    // Kept after use: the installer may still be reading it.
    wxString copy_;
    wxString target_;
};

}  // namespace

std::unique_ptr<CheckedInstaller> CheckedInstaller::check(const wxString& downloaded,
                                                          const wxString& target,
                                                          const InstallerCheckOptions& options) {
    wxString folder, copy;
    try {
        if (options.publisher.empty()) {
            throw SignatureError("No publisher is set for the signature check.");
        }
        std::string pattern = to_utf8(wxFileName::GetTempDir()) + "/orvane-installer-XXXXXX";
        if (!::mkdtemp(pattern.data())) fail(errno, wxString::FromUTF8(pattern));
        folder = wxString::FromUTF8(pattern);
        copy = folder + "/" + wxFileName(target).GetFullName();
        copy_file(downloaded, copy);

        ProcessOptions verify;
        verify.args = {"osslsigncode", "verify", "-in", copy};
        if (!options.ca_bundle.empty()) {
            verify.args.push_back("-CAfile");
            verify.args.push_back(options.ca_bundle);
        }
        verify.output = ProcessOptions::Output::separate;
        const CapturedRun run = run_captured(verify, std::chrono::minutes(2));
        const wxString signer = signer_from_osslsigncode(static_cast<int>(run.exit_code),
                                                         run.standard_output, run.standard_error);
        if (signer != options.publisher) {
            throw SignatureError(("The installer is signed by \"" + signer + "\", not by \"" +
                                  options.publisher + "\".")
                                     .utf8_string());
        }
        if (::rename(to_utf8(downloaded).c_str(), to_utf8(target).c_str()) != 0) {
            fail(errno, target);
        }
        return std::make_unique<PrivateCopy>(copy, target);
    } catch (...) {
        ::unlink(to_utf8(downloaded).c_str());
        if (!copy.empty()) ::unlink(to_utf8(copy).c_str());
        if (!folder.empty()) ::rmdir(to_utf8(folder).c_str());
        throw;
    }
}

}  // namespace orvane::platform
