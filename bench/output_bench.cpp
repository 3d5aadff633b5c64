// Build output throughput: 200,000 lines of builder text through the real
// path (child process -> pipe -> worker -> queue -> 100 ms drains -> a text
// sink), against `cat` writing the same file into a pipe that is only read.
// Prints figures; checks that nothing is lost or reordered.
#include "platform/process.h"
#include "runner/build_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

EnvironmentBlock own_environment() {
    EnvironmentBlock env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t eq = text.find('=');
        if (eq != std::string::npos && eq > 0)
            env.emplace_back(wxString::FromUTF8(text.substr(0, eq)),
                             wxString::FromUTF8(text.substr(eq + 1)));
    }
    return env;
}

// Typical builder lines; every tenth ends with CR LF, as on Windows.
void write_input(const std::filesystem::path& path, int count, std::string& expected) {
    const char* samples[] = {
        "Nuitka-Progress: Optimizing module 'package.module_%d', %d done, 120 todo.",
        "Nuitka-Scons: Compiled %d C files using ccache (module %d).",
        "%d INFO: Analyzing hidden import 'encodings.cp%d'",
        "Downloading dependency %d: %d%% done",
        "Nuitka: Generating source code for C backend compiler (pass %d, %d).",
    };
    std::ofstream out(path, std::ios::binary);
    char line[256];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, samples[i % 5], i, i % 100);
        expected += line;
        expected += '\n';
        out << line << (i % 10 == 9 ? "\r\n" : "\n");
    }
}

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    const std::filesystem::path input =
        std::filesystem::temp_directory_path() / ("orvane-output-bench-" + std::to_string(getpid()));
    std::string expected;
    write_input(input, count, expected);
    const wxString input_text = wxString::FromUTF8(input.string());
    const long memory_before = peak_kib();

    // Baseline: cat into a pipe that is only read.
    double baseline = 0;
    {
        platform::ProcessOptions options;
        options.args = {"cat", input_text};
        const auto start = Clock::now();
        auto child = platform::ChildProcess::start(options);
        std::vector<char> buffer(64 * 1024);
        size_t total = 0;
        while (size_t got = child->read(buffer.data(), buffer.size())) total += got;
        child->wait();
        baseline = seconds_since(start);
        std::printf("cat into a pipe:   %zu bytes in %.3f s\n", total, baseline);
    }

    // The real path.
    auto shared = std::make_shared<BuildShared>();
    const auto start = Clock::now();
    std::thread worker(process_worker, shared, BuildPlan{{"cat", input_text}}, wxString("/"),
                       std::nullopt, own_environment());

    // Watches for the child's exit without collecting it (the worker does).
    std::atomic<bool> exited{false};
    Clock::time_point exit_time{};
    std::thread watcher([&] {
        long pid = 0;
        while (!pid) {
            if (auto child = shared->build_process()) pid = child->pid();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        while (true) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
                info.si_pid == pid) {
                exit_time = Clock::now();
                exited = true;
                return;
            }
            if (!shared->build_process()) {  // already collected
                exit_time = Clock::now();
                exited = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    // The window's side: a drain every 100 ms, the tick's text in one
    // append (as on_timer does). The sink checks each tick against the input
    // instead of keeping it all.
    const std::string whole = "\n--- Step 1 of 1 ---\n" + expected;
    size_t checked = 0;
    bool intact = true;
    size_t lines = 0, hints = 0, ticks = 0;
    double busy = 0, slowest = 0;
    std::optional<long long> code;
    Clock::time_point done_time{};
    while (!code) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++ticks;
        const auto tick_start = Clock::now();
        std::vector<OutputQueueItem> items = shared->output_queue.drain();
        size_t length = 0;
        for (const OutputQueueItem& item : items) length += item.text.length();
        wxString tick;
        tick.reserve(length);
        for (OutputQueueItem& item : items) {
            if (!item.text.empty()) {
                tick += item.text;
                ++lines;
            }
            if (item.progress) ++hints;
            if (item.code) {
                code = item.code;
                done_time = Clock::now();
            }
        }
        const std::string bytes = tick.utf8_string();
        intact = intact && whole.compare(checked, bytes.size(), bytes) == 0;
        checked += bytes.size();
        items.clear();
        const double spent = seconds_since(tick_start);
        busy += spent;
        slowest = std::max(slowest, spent);
    }
    intact = intact && checked == whole.size();
    const double total = seconds_since(start);
    worker.join();
    watcher.join();
    std::filesystem::remove(input);

    std::printf("through the worker: %zu lines in %.3f s (%.0f lines/s), %zu hints\n", lines - 1,
                total, (lines - 1) / total, hints);
    std::printf("window side: %.0f ms busy in %zu ticks, slowest tick %.0f ms\n", busy * 1000, ticks,
                slowest * 1000);
    std::printf("child exit -> done handled: %.1f ms (the drain runs every 100 ms)\n",
                exited ? std::chrono::duration<double, std::milli>(done_time - exit_time).count() : -1.0);
    std::printf("peak memory: %ld KiB (%ld KiB before the run; input %zu bytes)\n", peak_kib(),
                memory_before, expected.size());
    std::printf("exit code %lld; output %s\n", code.value_or(-1),
                intact ? "complete and in order" : "LOST OR REORDERED");
    return intact && code == 0 ? 0 : 1;
}
