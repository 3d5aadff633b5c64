// On Windows (under Wine on the build host) the quoted command line is split
// by a real child's C runtime: every awkward argument arrives unchanged.
#include "model/command_text.h"
#include "platform/process.h"
#include "support/argument_lists.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Runs the helper with `args` after "argv"; gives what its argv held.
std::vector<wxString> child_argv(const std::vector<wxString>& args) {
    platform::ProcessOptions options;
    options.args = {test::windows_fixture(L"orvane_win_child.exe"), "argv"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    const platform::CapturedRun run = platform::run_captured(options, 60s);
    std::vector<wxString> received;
    for (const std::string& piece : test::nul_separated(run.standard_output))
        received.push_back(wxString::FromUTF8(piece));
    return received;
}

TEST(QuoteArgsWin, ArgumentsReachAChildsArgvUnchanged) {
    // Many lists go to one child, each after a marker argument, as long as
    // the command line stays well inside the system's limit: quote_args
    // quotes every argument on its own, so the neighbours do not matter.
    // Each list ends with an argument of its own so that a trailing
    // backslash is tried both before a blank and at the end of the line.
    std::vector<wxString> batch;
    size_t lists_in_batch = 0;
    auto run_batch = [&] {
        if (batch.empty()) return;
        const wxString line = quote_args(batch);
        EXPECT_EQ(child_argv(batch), batch) << line.utf8_string();
        batch.clear();
        lists_in_batch = 0;
    };
    for (const auto& args : test::awkward_argument_lists()) {
        batch.push_back("--next--");
        batch.insert(batch.end(), args.begin(), args.end());
        if (++lists_in_batch >= 40 || quote_args(batch).length() > 20000) run_batch();
    }
    run_batch();
}

}  // namespace
}  // namespace orvane
