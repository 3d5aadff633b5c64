#include "platform/process_tree_linux.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace orvane::platform::proc {

namespace {

bool read_entry(const char* pid_text, ProcEntry& entry) {
    const std::string path = std::string("/proc/") + pid_text + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return false;
    buffer[n] = 0;
    // "pid (name) state ppid pgrp session tty tpgid flags minflt cminflt
    // majflt cmajflt utime stime cutime cstime priority nice threads
    // itrealvalue starttime"; the name may hold anything, so the fields are
    // read after its last parenthesis.
    const char* rest = std::strrchr(buffer, ')');
    if (!rest) return false;
    int ppid = 0;
    int pgrp = 0;
    if (std::sscanf(rest + 1,
                    " %c %d %d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &entry.state, &ppid, &pgrp, &entry.start) != 4)
        return false;
    entry.pid = static_cast<pid_t>(std::atol(pid_text));
    entry.ppid = ppid;
    entry.pgrp = pgrp;
    return true;
}

std::vector<ProcEntry> list_processes() {
    std::vector<ProcEntry> all;
    DIR* proc = ::opendir("/proc");
    if (!proc) return all;
    while (const dirent* item = ::readdir(proc)) {
        if (item->d_name[0] < '0' || item->d_name[0] > '9') continue;
        ProcEntry entry;
        if (read_entry(item->d_name, entry)) all.push_back(entry);
    }
    ::closedir(proc);
    return all;
}

bool ended(const ProcEntry& entry) { return entry.state == 'Z' || entry.state == 'X'; }

// The variable that marks the tree of a child started with mark_descendants.
constexpr char kMarkName[] = "ORVANE_PROCESS_TREE";

// Whether the environment the process was started with holds the entry
// `mark`. False when it cannot be read (another user's process, one that
// made itself unreadable, one that has ended): such a process is never taken
// for part of a tree on a guess.
bool carries_mark(pid_t pid, const std::string& mark) {
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string environment;
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            environment.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    // "name=value\0name=value\0..."
    size_t at = 0;
    while (at < environment.size()) {
        size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        if (environment.compare(at, end - at, mark) == 0) return true;
        at = end + 1;
    }
    return false;
}

// Sends `sig` to the process that `entry` describes, and only if it still is
// that process: a number given to a new process since /proc was read is
// left alone (the process handle pins the process that was checked).
void send_signal(const ProcEntry& entry, int sig) {
    // Through syscall(): the C library's wrappers are newer than some
    // systems this is built on (and its header lacks C linkage in some).
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, entry.pid, 0));
    if (handle < 0) {
        // Gone already; or no process handles (an old kernel, a filter):
        // the plain number, as before them.
        if (errno != ESRCH) ::kill(entry.pid, sig);
        return;
    }
    ProcEntry now;
    if (read_entry(std::to_string(entry.pid).c_str(), now) && now.start == entry.start)
        ::syscall(SYS_pidfd_send_signal, handle, sig, nullptr, 0);
    ::close(handle);
}

// At exit no worker is left to finish a stop: every tree still running is
// ended at once.
void end_trees_at_exit() {
    for (const auto& tree : registry().trees()) tree->signal(false, SIGKILL);
}

// The children of every thread of this program, as the kernel lists them;
// nothing when it keeps no such lists. A child that comes or goes while they
// are read may be missed: the next look finds it.
std::optional<std::vector<pid_t>> listed_children() {
    static const bool lists_kept = [] {
        const std::string main_list = "/proc/self/task/" + std::to_string(::getpid()) + "/children";
        return ::access(main_list.c_str(), R_OK) == 0;
    }();
    if (!lists_kept) return std::nullopt;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return std::nullopt;
    std::vector<pid_t> children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;  // a thread that has ended since
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        // "pid pid pid "
        for (const char* at = text.c_str(); *at;) {
            char* end = nullptr;
            const long pid = std::strtol(at, &end, 10);
            if (end == at) break;
            children.push_back(static_cast<pid_t>(pid));
            at = end;
        }
    }
    ::closedir(tasks);
    return children;
}

}  // namespace

// Whether a process of the group still runs. A zombie does not count: the
// group leader stays one until its owner collects it, and an orphan may stay
// one under an init that does not collect.
bool group_alive(pid_t pgid) {
    if (::kill(-pgid, 0) != 0 && errno == ESRCH) return false;
    DIR* proc = ::opendir("/proc");
    if (!proc) return true;
    bool alive = false;
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (*name < '0' || *name > '9') continue;
        const std::string path = std::string("/proc/") + name + "/stat";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n <= 0) continue;
        buffer[n] = 0;
        // "pid (name) state ppid pgrp ..."; the name may hold anything, so
        // the fields are read after its last parenthesis.
        const char* rest = std::strrchr(buffer, ')');
        char state = 0;
        int ppid = 0;
        int pgrp = 0;
        if (!rest || std::sscanf(rest + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
        if (pgrp == pgid && state != 'Z' && state != 'X') {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
}

// The process number, a count and a random number.
std::string new_mark() {
    static std::atomic<unsigned long long> count{0};
    static const unsigned long long nonce = [] {
        std::random_device random;
        return (static_cast<unsigned long long>(random()) << 32) ^ random();
    }();
    char text[96];
    std::snprintf(text, sizeof text, "%s=%ld.%llu.%016llx", kMarkName, static_cast<long>(::getpid()),
                  ++count, nonce);
    return text;
}

ChildRegistry& registry() {
    static auto* instance = new ChildRegistry;
    return *instance;
}

void collect_orphans() {
    // Asked at every start and end of a child: where the kernel lists the
    // children, only those the program did not start itself are read, not
    // all of /proc.
    const std::optional<std::vector<pid_t>> children = listed_children();
    if (!children) {
        registry().collect_orphans(list_processes());
        return;
    }
    const std::set<pid_t> own = registry().own();
    std::vector<ProcEntry> others;
    for (pid_t pid : *children) {
        ProcEntry entry;
        if (!own.count(pid) && read_entry(std::to_string(pid).c_str(), entry)) others.push_back(entry);
    }
    if (!others.empty()) registry().collect_orphans(others);
}

void become_subreaper() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
        std::atexit(end_trees_at_exit);
    });
}

unsigned long long start_tick(pid_t pid) {
    ProcEntry entry;
    return read_entry(std::to_string(pid).c_str(), entry) ? entry.start : 0;
}

bool ProcessTree::signal(bool leader_collected, int sig) {
    // The leader is this program's child and not collected: its number,
    // and so its group's, cannot have been given to anyone else.
    if (!leader_collected && sig != 0) ::kill(-leader_, sig);
    const pid_t self = ::getpid();
    bool alive = false;
    std::vector<ProcEntry> live;
    const std::vector<ProcEntry> all = list_processes();
    for (const ProcEntry& e : members(all)) {
        if (!ended(e)) {
            alive = true;
            live.push_back(e);
            if (sig != 0) send_signal(e, sig);
        } else if (e.ppid == self && e.pid != leader_) {
            // An orphan of this tree that has ended: collected below.
            forget(e);
        }
    }
    // With this tree's orphans, those of every other tree and of none.
    registry().collect_orphans(all);
    std::lock_guard lock(mutex_);
    seen_alive_ = std::move(live);
    return alive;
}

bool ProcessTree::seen_still_alive() {
    std::vector<ProcEntry> seen;
    {
        std::lock_guard lock(mutex_);
        seen = seen_alive_;
    }
    for (const ProcEntry& e : seen) {
        ProcEntry now;
        if (read_entry(std::to_string(e.pid).c_str(), now) && now.start == e.start && !ended(now))
            return true;
    }
    return false;
}

std::vector<ProcEntry> ProcessTree::members(const std::vector<ProcEntry>& all) {
    const pid_t self = ::getpid();
    const auto own = registry().own();
    // The leader's number given to a new process: its group number may
    // then be someone else's too.
    const bool number_reused = std::any_of(all.begin(), all.end(), [this](const ProcEntry& e) {
        return e.pid == leader_ && e.start != start_;
    });
    std::lock_guard lock(mutex_);
    std::set<pid_t> members;
    for (const ProcEntry& e : all) {
        if (e.pid == self) continue;
        // Nothing of the tree started before its leader.
        if (e.start < start_) continue;
        const bool in_group = !number_reused && (e.pid == leader_ || e.pgrp == leader_);
        bool orphan = false;
        if (e.ppid == self && e.pid != leader_ && !own.count(e.pid)) {
            const auto key = std::make_pair(e.pid, e.start);
            // Once it has ended its environment can no longer be read:
            // an orphan seen before is remembered, so that it is
            // collected.
            orphan = orphans_.count(key) > 0;
            if (!orphan && !mark_.empty() && !ended(e) && carries_mark(e.pid, mark_)) {
                orphans_.insert(key);
                orphan = true;
            }
        }
        if (in_group || orphan) members.insert(e.pid);
    }
    std::multimap<pid_t, pid_t> children;
    for (const ProcEntry& e : all) children.emplace(e.ppid, e.pid);
    std::vector<pid_t> pending(members.begin(), members.end());
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (it->second != self && members.insert(it->second).second) pending.push_back(it->second);
        }
    }
    std::vector<ProcEntry> tree;
    for (const ProcEntry& e : all)
        if (members.count(e.pid)) tree.push_back(e);
    return tree;
}

void ProcessTree::forget(const ProcEntry& e) {
    std::lock_guard lock(mutex_);
    orphans_.erase(std::make_pair(e.pid, e.start));
}

void ChildRegistry::collect_orphans(const std::vector<ProcEntry>& all) {
    const pid_t self = ::getpid();
    const pid_t group = ::getpgrp();
    auto ended_orphan = [&](const ProcEntry& e) {
        return e.state == 'Z' && e.ppid == self && e.pgrp != group && !live_.count(e.pid);
    };
    std::lock_guard lock(mutex_);
    for (const ProcEntry& e : all) {
        if (!ended_orphan(e)) continue;
        // Read again under the lock: an ended process keeps its number
        // until it is collected, so the one seen now is the one waited
        // for.
        ProcEntry now;
        if (read_entry(std::to_string(e.pid).c_str(), now) && now.start == e.start && ended_orphan(now))
            ::waitpid(e.pid, nullptr, WNOHANG);
    }
}

}  // namespace orvane::platform::proc
