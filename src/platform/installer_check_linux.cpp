// The check by osslsigncode against the trusted roots, on a private copy
// that is the file started afterwards: the downloaded file itself may still
// be changed by others once it has been checked, so it is not what is put in
// place either; the checked copy's bytes are.
#include "platform/installer_check.h"

#include "base/convert.h"
#include "platform/process.h"

#include <wx/filename.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::platform {

namespace {

constexpr char COPY_FOLDER_PREFIX[] = "orvane-installer-";
// A private copy this old was read long ago by the installer it was made for.
constexpr std::time_t LEFTOVER_AGE_SECONDS = 3600;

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

// Copies the open file `in` (from its start) into `out`, then syncs it.
void copy_fd(int in, const wxString& from, int out, const wxString& to) {
    if (::lseek(in, 0, SEEK_SET) < 0) fail(errno, from);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(errno, from);
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fail(errno, to);
            done += put;
        }
    }
    if (::fsync(out) != 0) fail(errno, to);
}

void copy_file(const wxString& from, const wxString& to) {
    Fd in(::open(to_utf8(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) fail(errno, from);
    Fd out(::open(to_utf8(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700));
    if (out.fd < 0) fail(errno, to);
    copy_fd(in.fd, from, out.fd, to);
}

// Puts the bytes of `checked` at `target` (replacing a file there) through a
// new file beside the target: what the user finds is what was checked.
void put_in_place(const wxString& checked, const wxString& target) {
    const wxString folder = wxFileName(target).GetPath();
    std::string pattern = to_utf8(folder.empty() ? wxString(".") : folder) + "/.orvane-installer-XXXXXX";
    Fd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.fd < 0) fail(errno, target);
    const wxString temporary = wxString::FromUTF8(pattern);
    try {
        Fd in(::open(to_utf8(checked).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.fd < 0) fail(errno, checked);
        copy_fd(in.fd, checked, out.fd, temporary);
        // mkostemp makes it private; an installer is the user's own file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(out.fd, 0777 & ~mask & ~0111) != 0) fail(errno, temporary);
        if (::rename(pattern.c_str(), to_utf8(target).c_str()) != 0) fail(errno, target);
    } catch (...) {
        ::unlink(pattern.c_str());
        throw;
    }
}

void remove_copy(const wxString& copy, const wxString& folder) {
    if (!copy.empty()) ::unlink(to_utf8(copy).c_str());
    if (!folder.empty()) ::rmdir(to_utf8(folder).c_str());
}

class PrivateCopy final : public CheckedInstaller {
public:
    PrivateCopy(wxString folder, wxString copy, wxString target)
        : folder_(std::move(folder)), copy_(std::move(copy)), target_(std::move(target)) {}
    ~PrivateCopy() override {
        // Not started: nothing will read it.
        if (!started_) remove_copy(copy_, folder_);
    }
    wxString path() const override { return copy_; }
    wxString target() const override { return target_; }
    void started() override { started_ = true; }

private:
    wxString folder_;
    wxString copy_;
    wxString target_;
    bool started_ = false;
};

// Removes the folder `name` of the temporary folder `parent` with the
// files in it, when it is a private copy's folder of this user that has not
// changed for the leftover age. Symbolic links are never followed.
void remove_leftover(int parent, const char* name, std::time_t now) {
    Fd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) return;
    struct stat info {};
    if (::fstat(folder.fd, &info) != 0 || info.st_uid != ::geteuid() ||
        now - info.st_mtime < LEFTOVER_AGE_SECONDS)
        return;
    const int listed = ::dup(folder.fd);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat file {};
        if (::fstatat(folder.fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(file.st_mode))
            ::unlinkat(folder.fd, entry->d_name, 0);
    }
    ::closedir(entries);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void CheckedInstaller::remove_leftovers() {
    try {
        const std::string temp = to_utf8(wxFileName::GetTempDir());
        Fd parent(::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd < 0) return;
        const int listed = ::dup(parent.fd);
        if (listed < 0) return;
        DIR* entries = ::fdopendir(listed);
        if (!entries) {
            ::close(listed);
            return;
        }
        const std::time_t now = std::time(nullptr);
        while (const dirent* entry = ::readdir(entries)) {
            if (std::strncmp(entry->d_name, COPY_FOLDER_PREFIX, sizeof COPY_FOLDER_PREFIX - 1) == 0)
                remove_leftover(parent.fd, entry->d_name, now);
        }
        ::closedir(entries);
    } catch (...) {
    }
}

std::unique_ptr<CheckedInstaller> CheckedInstaller::check(const wxString& downloaded,
                                                          const wxString& target,
                                                          const InstallerCheckOptions& options) {
    wxString folder, copy;
    try {
        if (options.publisher.empty()) {
            throw SignatureError("No publisher is set for the signature check.");
        }
        std::string pattern = to_utf8(wxFileName::GetTempDir()) + "/" + COPY_FOLDER_PREFIX + "XXXXXX";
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
        put_in_place(copy, target);
        ::unlink(to_utf8(downloaded).c_str());
        return std::make_unique<PrivateCopy>(folder, copy, target);
    } catch (...) {
        // On failure nothing of it is kept.
        ::unlink(to_utf8(downloaded).c_str());
        remove_copy(copy, folder);
        throw;
    }
}

}  // namespace orvane::platform
