// Child processes against real programs (/bin/sh and friends).
// POSIX children (/bin/sh, process groups, /proc); the Windows side is
// tested in test_process_win.cpp.
#ifndef _WIN32
#include "platform/process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::TempDir;

ProcessOptions shell(const wxString& script) {
    ProcessOptions options;
    options.args = {"/bin/sh", "-c", script};
    return options;
}

std::string read_all(ChildProcess& child) {
    std::string all;
    char buffer[4096];
    while (size_t n = child.read(buffer, sizeof buffer)) all.append(buffer, n);
    return all;
}

// Whether thread `id` of this process sleeps in read(); the kernel shows the
// system call of a thread that is not running.
bool blocked_in_read(long id) {
    if (id == 0) return false;
    std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
    long number = -1;
    return call >> number && number == SYS_read;
}

// Whether the process runs (a zombie waiting for its parent does not count).
bool running(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) return false;
    const auto close = content.rfind(')');
    if (close == std::string::npos || close + 2 >= content.size()) return false;
    const char state = content[close + 2];
    return state != 'Z' && state != 'X';
}

// Calls `visit(pid, state, ppid, pgrp)` for every process in /proc.
template <typename Visit>
void for_each_process(Visit visit) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string content;
        if (!std::getline(stat, content)) continue;
        const auto close = content.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(content.substr(close + 1));
        char state = 0;
        long ppid = 0;
        long pgrp = 0;
        if (fields >> state >> ppid >> pgrp) visit(std::stol(name), state, ppid, pgrp);
    }
}

// Any running process whose process group is `pgid`.
bool group_running(long pgid) {
    bool running = false;
    for_each_process([&](long, char state, long, long pgrp) {
        if (pgrp == pgid && state != 'Z' && state != 'X') running = true;
    });
    return running;
}

// A killed process may still be on its way out when the kill returns (the
// signal is delivered asynchronously); gives the group up to 5 s to be gone.
bool group_ends(long pgid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (group_running(pgid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The children of this process that have ended and wait to be collected.
std::set<long> zombie_children() {
    std::set<long> zombies;
    for_each_process([&](long pid, char state, long ppid, long) {
        if (state == 'Z' && ppid == ::getpid()) zombies.insert(pid);
    });
    return zombies;
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::vector<long> read_pids(const fs::path& file) {
    std::ifstream in(file);
    std::vector<long> pids;
    long pid;
    while (in >> pid) pids.push_back(pid);
    return pids;
}

// A build tool that cleared its environment and left a helper behind: the
// helper carries no mark, so no tree claims it; once it has ended, the next
// start of a child, end of a child or look at a tree collects it. What the
// program started itself and has not collected yet (through ChildProcess, or
// forked elsewhere as system() does) is left to its owner, exit code intact.
TEST(ChildProcess, EndedOrphansWithoutAMarkAreCollected) {
    using Running = std::unique_ptr<ChildProcess>;
    const struct {
        const char* point;
        std::function<void(std::vector<Running>&)> reach;
    } cases[] = {
        {"a child starts", [](std::vector<Running>& own) { own.push_back(ChildProcess::start(shell("exit 0"))); }},
        {"a child ends",
         [](std::vector<Running>& own) {
             ::kill(static_cast<pid_t>(own.front()->pid()), SIGKILL);
             EXPECT_EQ(own.front()->wait(), 1u);
         }},
        {"a tree is looked at", [](std::vector<Running>& own) { own.front()->request_end(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        std::vector<Running> own;
        own.push_back(ChildProcess::start(shell("exec sleep 100")));
        auto finished = ChildProcess::start(shell("exit 7"));
        const pid_t forked = ::fork();
        if (forked == 0) ::_exit(5);
        ASSERT_GT(forked, 0);

        // The helper waits on a pipe of the test's, so that it ends only
        // after the step that started it.
        TempDir dir;
        const fs::path gate = dir.path / "gate";
        ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
        ProcessOptions step = shell(wxString::FromUTF8(
            "env -i /bin/sh -c 'read line < \"$0\"' '" + gate.string() + "' >/dev/null 2>&1 & echo $!"));
        step.mark_descendants = true;
        auto tool = ChildProcess::start(step);
        const long helper = std::stol(read_all(*tool));
        EXPECT_EQ(tool->wait(), 0u);
        {
            std::ofstream open_and_close(gate);
        }
        ASSERT_TRUE(eventually([&] {
            const auto zombies = zombie_children();
            return zombies.count(helper) && zombies.count(finished->pid()) && zombies.count(forked);
        })) << "the helper or a child of the test's own is not waiting to be collected";

        c.reach(own);
        std::set<long> left = zombie_children();
        for (long pid : {static_cast<long>(forked), finished->pid()}) left.erase(pid);
        for (const Running& child : own) left.erase(child->pid());
        EXPECT_EQ(left, std::set<long>{}) << "not collected";
        EXPECT_EQ(finished->wait(), 7u);
        int status = 0;
        EXPECT_EQ(::waitpid(forked, &status, 0), forked);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    }
}

TEST(ChildProcess, MergedOutputKeepsTheOrderOfBothStreams) {
    auto child = ChildProcess::start(
        shell("echo one; echo two >&2; echo three; printf 'no end' >&2"));
    EXPECT_EQ(read_all(*child), "one\ntwo\nthree\nno end");
    EXPECT_EQ(child->wait(), 0u);
}

TEST(ChildProcess, ExitCodes) {
    const struct {
        const char* script;
        ExitCode code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -KILL $$", 1},  // death by a signal reads as a forced end
        {"kill -TERM $$", 1},
        {"kill -SEGV $$", 1},
    };
    for (const auto& c : cases) {
        auto child = ChildProcess::start(shell(c.script));
        EXPECT_EQ(read_all(*child), "");
        EXPECT_EQ(child->wait(), c.code) << c.script;
        // Asking again after the end gives the same answer.
        EXPECT_EQ(child->wait(), c.code) << c.script;
        EXPECT_EQ(child->wait_for(0ms), std::optional<ExitCode>(c.code)) << c.script;
    }
}

TEST(ChildProcess, StartFailuresAreReportedByStart) {
    TempDir dir;
    ProcessOptions missing_program;
    missing_program.args = {(dir.path / "no-such-program").string(), "--version"};
    try {
        ChildProcess::start(missing_program);
        FAIL() << "started a missing program";
    } catch (const ProcessStartError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("no-such-program"), std::string::npos) << e.what();
    }

    ProcessOptions missing_on_path;
    missing_on_path.args = {"orvane-no-such-program-on-path"};
    EXPECT_THROW(ChildProcess::start(missing_on_path), ProcessStartError);

    ProcessOptions not_a_program;
    not_a_program.args = {dir.path.string()};
    EXPECT_THROW(ChildProcess::start(not_a_program), ProcessStartError);

    auto missing_cwd = shell("echo never");
    missing_cwd.cwd = (dir.path / "gone").string();
    try {
        ChildProcess::start(missing_cwd);
        FAIL() << "started in a missing folder";
    } catch (const ProcessStartError& e) {
        EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos) << e.what();
    }

    // run_captured reports the same way.
    EXPECT_THROW(run_captured(missing_program, 5s), ProcessStartError);
}

TEST(ChildProcess, WorkingFolderAndArgumentsAsUtf8) {
    TempDir dir;
    const auto folder = dir.path / "f\xC3\xB6lder with blank";
    fs::create_directory(folder);
    auto options = shell("pwd; printf '%s|' \"$@\"");
    options.cwd = wxString::FromUTF8(folder.string());
    options.args.push_back("sh");
    options.args.push_back(wxString::FromUTF8("\xC3\xA9t\xC3\xA9"));
    options.args.push_back("");
    options.args.push_back("a \"quoted\" word");
    auto child = ChildProcess::start(options);
    EXPECT_EQ(read_all(*child),
              folder.string() + "\n\xC3\xA9t\xC3\xA9||a \"quoted\" word|");
    EXPECT_EQ(child->wait(), 0u);
}

TEST(ChildProcess, EnvironmentIsExactlyTheOneGiven) {
    ProcessOptions options;
    options.args = {"/usr/bin/env"};
    options.environment = std::vector<std::pair<wxString, wxString>>{
        {"A", "1"}, {"B", wxString::FromUTF8("two words \xC3\xA9")}, {"EMPTY", ""}};
    auto child = ChildProcess::start(options);
    EXPECT_EQ(read_all(*child), "A=1\nB=two words \xC3\xA9\nEMPTY=\n");
    EXPECT_EQ(child->wait(), 0u);

    options.environment->clear();
    child = ChildProcess::start(options);
    EXPECT_EQ(read_all(*child), "");
    child->wait();

    // Nothing given: the program's own environment.
    ::setenv("ORVANE_PROCESS_TEST_MARK", "inherited", 1);
    child = ChildProcess::start(shell("echo $ORVANE_PROCESS_TEST_MARK"));
    EXPECT_EQ(read_all(*child), "inherited\n");
    child->wait();
    ::unsetenv("ORVANE_PROCESS_TEST_MARK");
}

TEST(ChildProcess, InputIsTheNullDevice) {
    ProcessOptions options;
    options.args = {"cat"};
    const auto run = run_captured(options, 30s);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error, "");
}

TEST(ChildProcess, OnlyTheStandardStreamsReachTheChild) {
    // A descriptor the program opened without close-on-exec must not leak.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int stray = ::dup2(opened, 200);
    ::close(opened);
    ASSERT_EQ(stray, 200);
    auto child = ChildProcess::start(shell("ls /proc/$$/fd"));
    const auto listed = read_all(*child);
    child->wait();
    ::close(stray);
    EXPECT_EQ(listed, "0\n1\n2\n");
}

TEST(ChildProcess, IgnoredSignalsOfTheProgramDoNotReachTheChild) {
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    // With SIGPIPE ignored, "yes" would complain about a broken pipe.
    const auto run = run_captured(shell("yes | head -n 1"), 30s);
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.standard_output, "y\n");
    EXPECT_EQ(run.standard_error, "");
}

TEST(ChildProcess, DiscardedOutput) {
    auto options = shell("echo lost; echo lost >&2; exit 4");
    options.output = ProcessOptions::Output::discard;
    auto child = ChildProcess::start(options);
    char buffer[16];
    EXPECT_EQ(child->read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(child->wait(), 4u);
}

TEST(ChildProcess, WaitForARunningChild) {
    auto child = ChildProcess::start(shell("exec sleep 100"));
    EXPECT_EQ(child->wait_for(50ms), std::nullopt);
    child->end_tree();
    EXPECT_EQ(child->wait(), 1u);
    EXPECT_FALSE(group_running(child->pid()));
}

TEST(RunCaptured, StreamsAreSeparateAndReadWhole) {
    // Far more than a pipe holds, on both streams at once: reading one
    // stream only would deadlock.
    const auto run = run_captured(
        shell("i=0; while [ $i -lt 20 ]; do head -c 100000 /dev/zero | tr '\\0' e >&2; "
              "head -c 50000 /dev/zero | tr '\\0' o; i=$((i+1)); done; exit 7"),
        120s);
    EXPECT_EQ(run.exit_code, 7u);
    EXPECT_EQ(run.standard_error, std::string(2000000, 'e'));
    EXPECT_EQ(run.standard_output, std::string(1000000, 'o'));
}

TEST(RunCaptured, TimeOutEndsTheWholeTree) {
    TempDir dir;
    const auto pids = dir.path / "pids";
    const auto script = "sleep 100 & echo $! > '" + pids.string() + "'; echo $$ >> '" +
                        pids.string() + "'; echo started; sleep 100";
    try {
        run_captured(shell(wxString::FromUTF8(script)), 1500ms);
        FAIL() << "no time-out";
    } catch (const ProcessTimeout& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind("/bin/sh -c ", 0), 0u) << what;
        EXPECT_NE(what.find("timed out after 1.5 seconds"), std::string::npos) << what;
    }
    const auto tree = read_pids(pids);
    ASSERT_EQ(tree.size(), 2u);
    for (long pid : tree) EXPECT_FALSE(running(pid)) << pid;
    EXPECT_FALSE(group_running(tree[1]));
}

TEST(RunCaptured, ChildThatEndsBeforeItsGrandchildTimesOut) {
    // The grandchild keeps the pipes open, so the output never ends.
    TempDir dir;
    const auto pids = dir.path / "pids";
    const auto script = "sleep 100 & echo $! > '" + pids.string() + "'";
    EXPECT_THROW(run_captured(shell(wxString::FromUTF8(script)), 1s), ProcessTimeout);
    const auto tree = read_pids(pids);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_FALSE(running(tree[0]));
}

TEST(EndTree, FromAnotherThreadWhileTheReaderBlocks) {
    auto child = ChildProcess::start(shell("sleep 100 & echo ready; sleep 100"));
    const long group = child->pid();
    char first[16];
    const size_t n = child->read(first, sizeof first);
    EXPECT_EQ(std::string(first, n), "ready\n");
    std::string rest;
    ExitCode code = 99;
    std::atomic<long> reader_id = 0;
    std::thread reader([&] {
        reader_id = static_cast<long>(::gettid());
        rest = read_all(*child);  // blocks: nothing more comes
        code = child->wait();
    });
    // The end comes once the reader sleeps in read(), however slowly it gets there.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!blocked_in_read(reader_id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(blocked_in_read(reader_id));
    child->end_tree();
    reader.join();
    EXPECT_EQ(rest, "");
    EXPECT_EQ(code, 1u);
    EXPECT_FALSE(group_running(group));
    // Ending again after the end is harmless.
    child->end_tree();
}

TEST(EndTree, ByProcessIdAlone) {
    // "ready" comes once TERM is ignored (the sleeps inherit that), so the
    // forced end is what ends the tree however slowly the shell starts.
    auto child = ChildProcess::start(shell("trap '' TERM; sleep 100 & echo ready; sleep 100"));
    const long group = child->pid();
    char first[16];
    const size_t n = child->read(first, sizeof first);
    ASSERT_EQ(std::string(first, n), "ready\n");
    std::thread reader([&] { read_all(*child); });
    end_process_tree(group);
    reader.join();
    EXPECT_EQ(child->wait(), 1u);
    EXPECT_TRUE(group_ends(group));
}

TEST(EndTree, DroppingARunningChildEndsIt) {
    long group = 0;
    {
        auto child = ChildProcess::start(shell("sleep 100 & sleep 100"));
        group = child->pid();
    }
    EXPECT_FALSE(group_running(group));
    EXPECT_FALSE(running(group));
}

}  // namespace
}  // namespace orvane::platform
#endif  // _WIN32
