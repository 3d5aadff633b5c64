// Child processes on Windows, against a helper program (run under Wine on
// the build host): ending a whole tree, the wide environment.
#include "platform/environment.h"
#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/windows_fixtures.h"
#include "text/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;
using test::process_ends;
using test::windows_fixture;

wxString child_program() { return windows_fixture(L"orvane_win_child.exe"); }

// Reads the merged output up to and including the first line end.
std::string read_line(ChildProcess& child) {
    std::string line;
    char c;
    while (line.empty() || line.back() != '\n') {
        if (child.read(&c, 1) == 0) break;
        line += c;
    }
    return line;
}

// A child started with CREATE_NO_WINDOW starts a sleeping grandchild; the
// stop comes from another thread while the worker blocks on the output.
// "orphan": the child has already ended, so that only the job still knows
// the grandchild (taskkill follows parent links and cannot find it).
TEST(EndTreeWin, EndsTheChildAndItsSleepingGrandchild) {
    for (const char* mode : {"parent", "orphan"}) {
        SCOPED_TRACE(mode);
        ProcessOptions options;
        options.args = {child_program(), mode};
        std::shared_ptr<ChildProcess> child = ChildProcess::start(options);
        const DWORD grandchild = std::stoul(read_line(*child));
        ASSERT_GT(grandchild, 0u);
        const bool orphan = std::string(mode) == "orphan";
        if (orphan) {
            ASSERT_EQ(child->wait_for(30s), ExitCode{0});
        }

        std::string rest;
        std::thread reader([&] {
            char buffer[256];
            while (size_t n = child->read(buffer, sizeof buffer)) rest.append(buffer, n);
        });
        child->end_tree();
        reader.join();  // the output ends: nothing of the tree holds the pipe

        EXPECT_TRUE(process_ends(grandchild, 30000));
        const auto code = child->wait_for(30s);
        ASSERT_TRUE(code.has_value());
        if (!orphan) {
            EXPECT_EQ(*code, ExitCode{1});
        }
        EXPECT_EQ(rest, "");
    }
}

TEST(EndTreeWin, DroppingARunningChildEndsItsTree) {
    ProcessOptions options;
    options.args = {child_program(), "parent"};
    auto child = ChildProcess::start(options);
    const DWORD grandchild = std::stoul(read_line(*child));
    const DWORD pid = static_cast<DWORD>(child->pid());
    child.reset();
    EXPECT_TRUE(process_ends(pid, 30000));
    EXPECT_TRUE(process_ends(grandchild, 30000));
}

// A variable of the test program's environment, restored when it goes.
struct ScopedVariable {
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
    const wchar_t* name_;
};

// A taskkill.exe in the current folder (the one a search for the bare name
// tries first after the program's own) is not what a stop runs: the stop
// still ends the tree, with the system's taskkill.
TEST(EndTreeWin, StopRunsTheSystemsTaskkillOnly) {
    test::TempDir dir;
    std::filesystem::copy_file(child_program().ToStdWstring(), dir.path / L"taskkill.exe");
    const std::filesystem::path record = dir.path / L"record.txt";
    const ScopedVariable recording(L"ORVANE_RECORD_FILE", record.wstring());
    wchar_t previous[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.path.wstring().c_str()));
    struct Restore {
        const wchar_t* folder;
        ~Restore() { ::SetCurrentDirectoryW(folder); }
    } restore{previous};

    ProcessOptions options;
    options.args = {child_program(), "parent"};
    std::shared_ptr<ChildProcess> child = ChildProcess::start(options);
    const DWORD grandchild = std::stoul(read_line(*child));
    // As a stop does it: started from one thread, finished on another.
    child->request_end();
    std::thread worker([&] { child->end_tree(); });
    worker.join();
    EXPECT_TRUE(child->wait_for(30s).has_value());
    EXPECT_TRUE(process_ends(grandchild, 30000));

    std::ifstream in(record);
    std::stringstream runs;
    runs << in.rdbuf();
    EXPECT_EQ(runs.str().find("/PID"), std::string::npos) << "ran: " << runs.str();
    EXPECT_NE(runs.str().find("parent"), std::string::npos) << "the record works: " << runs.str();
}

// Run by the next test in a process of its own: starts a child with a
// sleeping grandchild, writes both numbers and waits to be killed.
TEST(JobWin, HolderOfATree) {
    if (!std::getenv("ORVANE_TEST_TREE_HOLDER")) GTEST_SKIP() << "run by JobWin.TreeEndsWithItsProgram";
    ProcessOptions options;
    options.args = {child_program(), "parent"};
    auto child = ChildProcess::start(options);
    const std::string grandchild = read_line(*child);
    std::printf("tree %ld %s", child->pid(), grandchild.c_str());
    std::fflush(stdout);
    ::Sleep(120000);
}

// The program that started a build is killed: its job handles close, and
// the build's tree ends with it.
TEST(JobWin, TreeEndsWithItsProgram) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const ScopedVariable holder(L"ORVANE_TEST_TREE_HOLDER", L"1");
    ProcessOptions options;
    options.args = {wxString(self, length), "--gtest_filter=JobWin.HolderOfATree"};
    auto program = ChildProcess::start(options);
    std::string text;
    long child = 0;
    unsigned long grandchild = 0;
    while (true) {
        char buffer[256];
        const size_t got = program->read(buffer, sizeof buffer);
        if (got == 0) break;
        text.append(buffer, got);
        const size_t at = text.find("tree ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            std::sscanf(text.c_str() + at, "tree %ld %lu", &child, &grandchild);
            break;
        }
    }
    ASSERT_GT(child, 0) << text;
    ASSERT_GT(grandchild, 0u) << text;
    HANDLE handle = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(program->pid()));
    ASSERT_TRUE(handle);
    ::TerminateProcess(handle, 9);
    ::CloseHandle(handle);
    ASSERT_TRUE(program->wait_for(30s).has_value());
    // This test's own job over the killed program, and so over its tree,
    // stays open until `program` goes: only the killed program's job can
    // have ended the tree.
    EXPECT_TRUE(process_ends(static_cast<DWORD>(child), 30000));
    EXPECT_TRUE(process_ends(static_cast<DWORD>(grandchild), 30000));
}

TEST(RunCapturedWin, TimeOutEndsTheWholeTree) {
    ProcessOptions options;
    options.args = {child_program(), "orphan"};
    // The orphan holds the output pipe, so the run cannot end by itself.
    EXPECT_THROW(run_captured(options, 2s), ProcessTimeout);
}

// CreateProcessW takes a command line of at most 32,767 characters with its
// NUL. The longest one starts with its last argument whole; one character
// more is refused before anything starts, saying why, whatever a given
// system would make of it.
TEST(StartWin, LongestCommandLineStartsWholeAndALongerOneIsRefused) {
    ProcessOptions options;
    options.output = ProcessOptions::Output::separate;
    options.args = {child_program(), "argv", "a"};
    const size_t base = text::windows_command_line(options.args).length();
    options.args.back() = wxString('a', text::WINDOWS_COMMAND_LINE_LIMIT - base + 1);
    ASSERT_EQ(text::windows_command_line(options.args).length(), text::WINDOWS_COMMAND_LINE_LIMIT);
    const CapturedRun run = run_captured(options, 30s);
    EXPECT_EQ(run.standard_output, options.args.back().utf8_string() + std::string(1, '\0'));

    options.args.back() += "a";
    try {
        run_captured(options, 30s);
        ADD_FAILURE() << "a command line of 32767 characters started";
    } catch (const ProcessStartError& refused) {
        EXPECT_EQ(std::string(refused.what()),
                  "The command line is 32767 characters long; Windows takes at most 32766.");
    }
}

// A name and value that the ANSI code page cannot hold: read wide, they
// reach the program and its children intact.
TEST(ProgramEnvironmentWin, NonAnsiValuesReachTheChildIntact) {
    const std::wstring name = L"ORVANE_WIDE_\u00C4";
    const std::wstring value = L"C:\\Users\\J\u00F6rg\\\u65E5\u672C \u0416";
    ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), value.c_str()));
    const auto variables = program_environment();
    ::SetEnvironmentVariableW(name.c_str(), nullptr);

    const auto found = std::find_if(variables.begin(), variables.end(),
                                     [&](const auto& v) { return v.first == wxString(name); });
    ASSERT_NE(found, variables.end());
    EXPECT_EQ(found->second, wxString(value));
    for (const auto& [n, v] : variables) EXPECT_FALSE(n.empty() || n[0] == '=') << n;

    ProcessOptions options;
    options.args = {child_program(), "env", wxString(name)};
    options.environment = variables;
    const CapturedRun run = run_captured(options, 30s);
    EXPECT_EQ(wxString::FromUTF8(run.standard_output), wxString(value));
}

}  // namespace
}  // namespace orvane::platform
