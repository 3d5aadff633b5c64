// Child processes on Windows, against a helper program (run under Wine on
// the build host): ending a whole tree, the wide environment.
#include "platform/environment.h"
#include "platform/process.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

TEST(RunCapturedWin, TimeOutEndsTheWholeTree) {
    ProcessOptions options;
    options.args = {child_program(), "orphan"};
    // The orphan holds the output pipe, so the run cannot end by itself.
    EXPECT_THROW(run_captured(options, 2s), ProcessTimeout);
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
