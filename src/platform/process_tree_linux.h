// The children of the program on Linux and the trees of processes they
// start, found through /proc: a child's process group, everything below it,
// and its orphans that were re-parented to the program (which is their
// reaper), known by the mark in the environment they inherited. Orphans
// without a tree's mark are left to run and collected once they have ended,
// so that they do not pile up as zombies.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane::platform::proc {

// One process as /proc/<pid>/stat shows it.
struct ProcEntry {
    pid_t pid = 0;
    pid_t ppid = 0;
    pid_t pgrp = 0;
    char state = 0;
    unsigned long long start = 0;  // clock ticks after boot
};

// The processes of one child's tree: the child (the leader, started at tick
// `start`), its process group, everything below those, and the orphans of
// the tree that were re-parented to this program, with everything below
// them. An orphan belongs to the tree only when it carries the tree's mark.
class ProcessTree {
public:
    ProcessTree(pid_t leader, unsigned long long start, std::string mark)
        : leader_(leader), start_(start), mark_(std::move(mark)) {}

    // Sends `sig` (0: only looks) to every live process of the tree and
    // collects its orphans that have ended. `leader_collected`: the leader's
    // number may belong to someone else by now, so its group is only reached
    // through the members found. Returns whether a live process was found.
    bool signal(bool leader_collected, int sig);

    // Whether a process that the last signal() found running still runs.
    // Reads only those processes' own entries, not all of /proc: cheap
    // enough to ask often while the tree is given time to end. A process
    // started since is not seen here: a full signal() must confirm an end.
    bool seen_still_alive();

private:
    std::vector<ProcEntry> members(const std::vector<ProcEntry>& all);
    void forget(const ProcEntry& e);

    const pid_t leader_;
    const unsigned long long start_;
    const std::string mark_;  // "name=value"; empty: an unmarked tree
    std::mutex mutex_;
    std::set<std::pair<pid_t, unsigned long long>> orphans_;
    std::vector<ProcEntry> seen_alive_;  // the running members at the last look
};

// The children this program started and has not collected yet, with their
// trees: they are the program's own, never orphans of another tree. They are
// collected by their owners only; the orphans the program inherited are
// collected here.
class ChildRegistry {
public:
    // Forks; `in_child` runs in the child and does not return. Returns -1
    // (errno set) when there is no new process. The child is recorded before
    // the lock is given up, so that no collection of orphans can take it for
    // one, however soon it ends.
    template <class InChild>
    pid_t fork_own(InChild&& in_child) {
        pid_t pid;
        int error = 0;
        {
            std::lock_guard lock(mutex_);
            pid = ::fork();
            if (pid == 0) {
                in_child();
                ::_exit(127);
            }
            if (pid > 0) live_.emplace(pid, nullptr);
            else error = errno;
        }
        if (pid < 0) errno = error;
        return pid;
    }
    void add(pid_t pid, std::shared_ptr<ProcessTree> tree) {
        std::lock_guard lock(mutex_);
        live_[pid] = std::move(tree);
    }
    void remove(pid_t pid) {
        std::lock_guard lock(mutex_);
        live_.erase(pid);
    }
    // The trees of the children that have one yet.
    std::vector<std::shared_ptr<ProcessTree>> trees() const {
        std::lock_guard lock(mutex_);
        std::vector<std::shared_ptr<ProcessTree>> all;
        for (const auto& [pid, tree] : live_)
            if (tree) all.push_back(tree);
        return all;
    }
    std::set<pid_t> own() const {
        std::lock_guard lock(mutex_);
        std::set<pid_t> pids;
        for (const auto& [pid, tree] : live_) pids.insert(pid);
        return pids;
    }

    // Collects every process among `all` that has ended and is a child of
    // this program without being its own: an orphan it inherited, marked or
    // not, which nobody else will ever collect. Left alone: a process in the
    // program's own group, which is what is forked outside fork_own (system(),
    // a library's helper) and whose status belongs to whoever forked it; the
    // program's children and their trees all live in groups of their own.
    void collect_orphans(const std::vector<ProcEntry>& all);

private:
    mutable std::mutex mutex_;
    // pid -> its tree; no tree yet between the fork and the end of the start
    std::map<pid_t, std::shared_ptr<ProcessTree>> live_;
};

// The one registry, never destroyed: the exit handler still uses it.
ChildRegistry& registry();

// Collects the orphans that have ended (see ChildRegistry::collect_orphans).
void collect_orphans();

// Makes the program the reaper of its children's orphans, and ends every
// tree still running at exit; once.
void become_subreaper();

// When process `pid` started (clock ticks after boot); 0 when it is gone.
unsigned long long start_tick(pid_t pid);

// "name=value" for a new child's environment: the mark of its tree, unique
// among this program's children and against other runs of it.
std::string new_mark();

// Whether a process of the group still runs (a zombie does not count).
bool group_alive(pid_t pgid);

}  // namespace orvane::platform::proc
