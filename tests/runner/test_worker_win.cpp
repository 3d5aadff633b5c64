// The build worker on Windows against a helper program (run under Wine on
// the build host): a step whose own process has ended while a process it
// started keeps the output pipe, and a stop that must reach a process only
// the step's job still knows.
#include "runner/build_worker.h"

#include "platform/environment.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using test::process_ends;
using test::windows_fixture;

CommandStep child_step(const wxString& mode) { return {windows_fixture(L"orvane_win_child.exe"), mode}; }

// The text of the output items so far, added to `text`; true once the final
// item has come.
bool take_output(BuildShared& shared, std::string& text, std::vector<OutputQueueItem>& items) {
    bool done = false;
    for (auto& item : shared.output_queue.drain()) {
        text += item.text;
        if (item.code) done = true;
        items.push_back(std::move(item));
    }
    return done;
}

// The process id that the helper wrote on a line of its own (0 before it
// has come).
DWORD reported_id(const std::string& text) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            return static_cast<DWORD>(std::stoul(line));
    }
    return 0;
}

void end_process(DWORD pid) {
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
    }
}

// The step's own process ends at once; the sleeper it started inherited the
// output pipe and keeps it for two minutes. The step still ends, shortly
// after its process, with its exit code and its output; the sleeper is not
// the stop's business and runs on.
TEST(BuildWorkerWin, StepEndsWhenItsProcessHasExitedAndAnotherKeepsThePipe) {
    auto shared = std::make_shared<BuildShared>();
    const auto start = Clock::now();
    process_worker(shared, BuildPlan{child_step("orphan")}, wxString(), std::nullopt,
                   platform::program_environment());
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::string text;
    std::vector<OutputQueueItem> items;
    ASSERT_TRUE(take_output(*shared, text, items));
    EXPECT_LT(took, 30.0) << "the run waited for the sleeper";
    ASSERT_TRUE(items.back().code);
    EXPECT_EQ(*items.back().code, 0);
    EXPECT_FALSE(shared->build_process());
    const DWORD sleeper = reported_id(text);
    ASSERT_GT(sleeper, 0u) << text;
    EXPECT_FALSE(process_ends(sleeper, 0));
    end_process(sleeper);
    std::printf("step ended %.2f s after its start\n", took);
}

// Text as a Windows program writes it into a pipe: a line in the ANSI code
// page (as Python writes unless told to write UTF-8) reads as its text, a
// line of UTF-8 as UTF-8, and the NUL that ends each argument of "argv"
// shows as U+FFFD.
TEST(BuildWorkerWin, OutputInTheAnsiCodePageAndInUtf8) {
    const wchar_t* text = L"caf\u00E9 \u00FCber";
    auto shared = std::make_shared<BuildShared>();
    process_worker(shared,
                   BuildPlan{{windows_fixture(L"orvane_win_child.exe"), "ansi", wxString(text)},
                             {windows_fixture(L"orvane_win_child.exe"), "argv", wxString(text)}},
                   wxString(), std::nullopt, platform::program_environment());
    std::string output;
    std::vector<OutputQueueItem> items;
    ASSERT_TRUE(take_output(*shared, output, items));
    const std::string utf8 = wxString(text).utf8_string();
    EXPECT_EQ(output, "\n--- Step 1 of 2 ---\n" + utf8 + "\n--- Step 2 of 2 ---\n" + utf8 + "\xEF\xBF\xBD")
        << output;
    EXPECT_EQ(items.back().code, 0);
}

// Stop during a step: "parent" leaves a sleeper below a running child (the
// tree taskkill follows); "keeper" leaves one whose parent has already
// ended, which only the job still holds. The run ends as a failure and no
// process of the step is left.
TEST(BuildWorkerWin, StopEndsEveryProcessOfTheStep) {
    for (const char* mode : {"parent", "keeper"}) {
        SCOPED_TRACE(mode);
        auto shared = std::make_shared<BuildShared>();
        std::thread worker(process_worker, shared, BuildPlan{child_step(mode), child_step("argv")},
                           wxString(), std::nullopt, platform::program_environment());
        // Whatever ends the case, the worker is stopped and waited for.
        struct Joiner {
            BuildShared& shared;
            std::thread& worker;
            ~Joiner() {
                if (!worker.joinable()) return;
                shared.request_stop();
                worker.join();
            }
        } joiner{*shared, worker};
        std::string text;
        std::vector<OutputQueueItem> items;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (reported_id(text) == 0 && Clock::now() < deadline) {
            take_output(*shared, text, items);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const DWORD sleeper = reported_id(text);
        ASSERT_GT(sleeper, 0u) << text;
        const DWORD step = static_cast<DWORD>(shared->build_process()->pid());

        const auto stop = Clock::now();
        EXPECT_TRUE(shared->request_stop());
        worker.join();
        const double took = std::chrono::duration<double>(Clock::now() - stop).count();
        ASSERT_TRUE(take_output(*shared, text, items));
        ASSERT_TRUE(items.back().code);
        EXPECT_EQ(*items.back().code, 1);
        EXPECT_EQ(text.find("Step 2"), std::string::npos) << "no later step runs";
        EXPECT_TRUE(process_ends(step, 10000));
        EXPECT_TRUE(process_ends(sleeper, 10000)) << "the sleeper outlived the stop";
        end_process(sleeper);
        std::printf("%s: the run ended %.2f s after the stop\n", mode, took);
    }
}

}  // namespace
}  // namespace orvane
