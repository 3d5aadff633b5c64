// Child processes on POSIX systems: fork and exec into a process group of
// the child's own, so that the whole tree it starts can be signalled at once
// (the trees themselves: process_tree_linux.h).
#include "platform/process.h"
#include "base/convert.h"
#include "platform/process_text.h"
#include "platform/process_tree_linux.h"
#include "text/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane::platform {

namespace {

using namespace proc;
using Clock = std::chrono::steady_clock;

// How long the group gets to end after SIGTERM before SIGKILL follows.
constexpr std::chrono::milliseconds kTermGrace{2000};

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A file descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close_fd(fd); }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProcessStartError(errno_text(errno));
    read_end.fd = fds[0];
    write_end.fd = fds[1];
}

ExitCode exit_code_of(int status) {
    if (WIFEXITED(status)) return static_cast<ExitCode>(WEXITSTATUS(status));
    // Killed by a signal: 1, as a forced end reports on Windows.
    return 1;
}

// What the child reports through the status pipe when it cannot go on.
struct ChildFailure {
    int stage;  // 1: the working folder, 2: the program
    int error;
};

// Everything the child needs, prepared before fork: after fork only
// async-signal-safe calls are allowed.
struct ExecPlan {
    std::vector<std::string> candidates;  // program paths to try in order
    std::vector<std::string> arg_storage;
    std::vector<char*> argv;
    std::vector<std::string> env_storage;
    std::vector<char*> envp;
    bool own_environment = false;
    std::string cwd;
    long max_fd = ::sysconf(_SC_OPEN_MAX);  // sysconf is not safe after fork

    // `mark`: "name=value" added to the environment (replacing a variable
    // of that name), or empty.
    ExecPlan(const ProcessOptions& options, const std::string& mark) {
        for (const auto& arg : options.args) arg_storage.push_back(to_utf8(arg));
        for (auto& arg : arg_storage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (options.environment) {
            own_environment = true;
            for (const auto& [name, value] : *options.environment)
                env_storage.push_back(text::encode_utf8_escaped(name) + "=" +
                                      text::encode_utf8_escaped(value));
        } else if (!mark.empty()) {
            own_environment = true;
            for (char** entry = environ; *entry; ++entry) env_storage.emplace_back(*entry);
        }
        if (!mark.empty()) {
            const std::string name = mark.substr(0, mark.find('=') + 1);
            std::erase_if(env_storage, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
            env_storage.push_back(mark);
        }
        if (own_environment) {
            for (auto& entry : env_storage) envp.push_back(entry.data());
            envp.push_back(nullptr);
        }
        cwd = to_utf8(options.cwd);
        find_candidates();
    }

    // The program as execvp would look for it: a name with a slash is used
    // as it is, any other name is searched along PATH (the program's own).
    void find_candidates() {
        const std::string& program = arg_storage.front();
        if (program.empty()) {
            candidates.push_back(program);
            return;
        }
        if (program.find('/') != std::string::npos) {
            candidates.push_back(program);
            return;
        }
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/local/bin:/bin:/usr/bin";
        size_t start = 0;
        while (true) {
            const size_t end = dirs.find(':', start);
            std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
            if (dir.empty()) dir = ".";
            candidates.push_back(dir + "/" + program);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
};

// In the child: tells the parent why it cannot go on, and leaves.
[[noreturn]] void child_fails(int status_fd, int stage, int error) {
    const ChildFailure failure{stage, error};
    ssize_t ignored = ::write(status_fd, &failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
}

// In the child, after fork: set up and exec, or report why not and leave.
[[noreturn]] void run_child(const ExecPlan& plan, int in_fd, int out_fd, int err_fd,
                            int status_fd) {
    auto fail = [status_fd](int stage, int error) { child_fails(status_fd, stage, error); };

    ::setpgid(0, 0);
    // Dispositions the parent set (an ignored SIGPIPE, a blocked signal) must
    // not reach the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig == SIGKILL || sig == SIGSTOP) continue;
        ::signal(sig, SIG_DFL);
    }

    if (::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) fail(2, errno);
    // Nothing else the parent holds open may reach the program: mark every
    // other descriptor close-on-exec (the status pipe already is).
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (long fd = 3; fd < (plan.max_fd > 0 ? plan.max_fd : 1024); ++fd)
            ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }

    if (!plan.cwd.empty() && ::chdir(plan.cwd.c_str()) != 0) fail(1, errno);

    char* const* envp = plan.own_environment ? plan.envp.data() : environ;
    int error = ENOENT;
    bool denied = false;
    for (const auto& candidate : plan.candidates) {
        ::execve(candidate.c_str(), plan.argv.data(), envp);
        error = errno;
        if (error == EACCES) denied = true;
        // Like execvp: go on only past a directory that does not hold it.
        if (error != ENOENT && error != ENOTDIR && error != EACCES) break;
    }
    child_fails(status_fd, 2, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
}

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, std::string mark, int out_fd, int err_fd)
        : pid_(pid),
          tree_(std::make_shared<ProcessTree>(pid, start_tick(pid), std::move(mark))),
          out_fd_(out_fd),
          err_fd_(err_fd) {
        registry().add(pid_, tree_);
    }

    ~PosixChild() override {
        close_fd(out_fd_);
        close_fd(err_fd_);
        // A child nobody waited for would stay behind as a zombie or run on
        // unowned: end it and collect it.
        if (!try_reap()) {
            end_tree();
            collect();
        }
        registry().remove(pid_);
    }

    long pid() const override { return pid_; }

    size_t read(char* buffer, size_t size) override {
        if (out_fd_ < 0) return 0;
        while (true) {
            const ssize_t n = ::read(out_fd_, buffer, size);
            if (n >= 0) return static_cast<size_t>(n);
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
        }
    }

    std::optional<size_t> read_for(char* buffer, size_t size,
                                   std::chrono::milliseconds limit) override {
        if (out_fd_ < 0) return 0;
        pollfd fd{out_fd_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(limit.count()));
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
        if (ready <= 0) return std::nullopt;
        return read(buffer, size);
    }

    void close_output() override { close_fd(out_fd_); }

    ExitCode wait() override { return collect(); }

    std::optional<ExitCode> wait_for(std::chrono::milliseconds limit) override {
        const auto deadline = Clock::now() + limit;
        auto pause = std::chrono::milliseconds(1);
        while (true) {
            if (try_reap()) return code_;
            const auto now = Clock::now();
            if (now >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
    }

    // Safe from any thread while another reads or waits: it only signals
    // processes by their numbers and collects the child when it can.
    void end_tree() override {
        // TERM again, for what was started since a first request_end.
        request_end();
        // The grace counts from the first TERM: a stop that reaches the
        // caller late (between two reads) gets no longer one.
        const auto deadline = first_term() + kTermGrace;
        auto pause = std::chrono::milliseconds(2);
        while (Clock::now() < deadline) {
            // A full look through /proc only once every process seen running
            // has ended: under load a walk of /proc every few milliseconds
            // would cost the time the grace is meant to keep.
            if (!tree_->seen_still_alive() && !signal_all(0)) return;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        // Whatever ignored TERM, and whatever it started meanwhile; a killed
        // process is gone within a few milliseconds.
        for (int round = 0; round < 100 && signal_all(SIGKILL); ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(round < 3 ? 2 : 10));
        collect();
    }

    void request_end() override {
        // The time is taken before the signal, so that the grace is never
        // shorter than promised.
        Clock::rep none = 0;
        first_term_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
        signal_all(SIGTERM);
    }

    // Run to the end with both pipes read whole (separate output).
    CapturedRun capture(const std::vector<wxString>& args, std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        CapturedRun run;
        auto timed_out = [&] {
            end_tree();
            close_fd(out_fd_);
            close_fd(err_fd_);
            collect();
            throw ProcessTimeout(timeout_description(args, limit));
        };
        char buffer[65536];
        while (out_fd_ >= 0 || err_fd_ >= 0) {
            const auto now = Clock::now();
            if (now >= deadline) timed_out();
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
            pollfd fds[2];
            nfds_t count = 0;
            if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
            if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
            const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0) {
                if (errno == EINTR) continue;
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            for (nfds_t i = 0; i < count; ++i) {
                if (!fds[i].revents) continue;
                int& fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
                std::string& sink = &fd == &out_fd_ ? run.standard_output : run.standard_error;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    sink.append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close_fd(fd);
                }
            }
        }
        const auto now = Clock::now();
        auto code = wait_for(now < deadline ? std::chrono::ceil<std::chrono::milliseconds>(deadline - now)
                                            : std::chrono::milliseconds(0));
        if (!code) timed_out();
        run.exit_code = *code;
        return run;
    }

private:
    Clock::time_point first_term() const { return Clock::time_point(Clock::duration(first_term_.load())); }

    // Signals the child's tree (0: only looks) and collects the child when it
    // has ended; true while a process of the tree still runs.
    bool signal_all(int sig) {
        const bool collected = try_reap();
        return tree_->signal(collected, sig);
    }

    // Collects the child if it has ended; true once it has been collected.
    // Waiting threads only look (WNOWAIT); the one collection happens here,
    // under the lock, so the exit status is taken exactly once.
    bool try_reap() {
        {
            std::lock_guard lock(mutex_);
            if (reaped_) return true;
            int status = 0;
            pid_t r;
            do {
                r = ::waitpid(pid_, &status, WNOHANG);
            } while (r < 0 && errno == EINTR);
            if (r == pid_) {
                code_ = exit_code_of(status);
                reaped_ = true;
                registry().remove(pid_);
            } else if (r < 0) {
                // Someone else collected it (should not happen): the status is lost.
                code_ = 1;
                reaped_ = true;
            }
            if (!reaped_) return false;
        }
        // The end of a child is a moment to collect what other trees left
        // behind and has ended since.
        collect_orphans();
        return true;
    }

    ExitCode collect() {
        while (!try_reap()) {
            siginfo_t info{};
            // Blocks until the child has ended without collecting it, so that
            // several threads may wait at once.
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
                errno != EINTR) {
                try_reap();
                break;
            }
        }
        return code_;
    }

    const pid_t pid_;
    const std::shared_ptr<ProcessTree> tree_;
    int out_fd_;
    int err_fd_;
    std::mutex mutex_;
    bool reaped_ = false;
    ExitCode code_ = 0;
    std::atomic<Clock::rep> first_term_{0};  // when TERM was first sent; 0: never
};

std::unique_ptr<PosixChild> start_child(const ProcessOptions& options) {
    if (options.args.empty()) throw ProcessStartError("No program to run");
    become_subreaper();
    const std::string mark = options.mark_descendants ? new_mark() : std::string();
    const ExecPlan plan(options, mark);

    Fd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_in.fd < 0) throw ProcessStartError(errno_text(errno));
    Fd out_read, out_write, err_read, err_write, null_out;
    switch (options.output) {
        case ProcessOptions::Output::merged:
            make_pipe(out_read, out_write);
            break;
        case ProcessOptions::Output::separate:
            make_pipe(out_read, out_write);
            make_pipe(err_read, err_write);
            break;
        case ProcessOptions::Output::discard:
            null_out.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null_out.fd < 0) throw ProcessStartError(errno_text(errno));
            break;
    }
    const int child_out = null_out.fd >= 0 ? null_out.fd : out_write.fd;
    const int child_err = err_write.fd >= 0 ? err_write.fd : child_out;

    Fd status_read, status_write;
    make_pipe(status_read, status_write);

    // Each start collects the orphans that have ended since the last look.
    collect_orphans();
    const pid_t pid = registry().fork_own(
        [&] { run_child(plan, null_in.fd, child_out, child_err, status_write.fd); });
    if (pid < 0) throw ProcessStartError(errno_text(errno));

    // Also here, so that the group exists before anyone signals it.
    ::setpgid(pid, pid);
    close_fd(status_write.fd);
    close_fd(out_write.fd);
    close_fd(err_write.fd);

    ChildFailure failure{};
    ssize_t got;
    do {
        got = ::read(status_read.fd, &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        registry().remove(pid);
        const wxString subject = failure.stage == 1 ? options.cwd : options.args.front();
        throw ProcessStartError(errno_text(failure.error) + ": '" + subject + "'");
    }
    return std::make_unique<PosixChild>(pid, mark, out_read.release(), err_read.release());
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const ProcessOptions& options) {
    return start_child(options);
}

CapturedRun run_captured(const ProcessOptions& options, std::chrono::milliseconds limit) {
    ProcessOptions separate = options;
    separate.output = ProcessOptions::Output::separate;
    return start_child(separate)->capture(options.args, limit);
}

void end_process_tree(long pid) {
    if (pid <= 0) return;  // never signal "every process" or our own group
    const auto group = static_cast<pid_t>(pid);
    ::kill(-group, SIGTERM);
    const auto deadline = Clock::now() + kTermGrace;
    while (Clock::now() < deadline) {
        if (!proc::group_alive(group)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-group, SIGKILL);
}

}  // namespace orvane::platform
