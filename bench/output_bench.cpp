// Build output through the real path, against a plain reader of the same
// pipe. Each figure is measured in a fresh process of its own (this program
// started again with a mode), so that memory figures do not mix:
//   --plain    a child writes the input into a pipe that is only read
//   --worker   the same child through the build worker and the queue, taken
//              by a consumer as fast as it can (no window)
//   --window   the same child through the worker into the real window: the
//              frame's 100 ms timer and its bounded slices feed the real
//              text control (needs a display: Xvfb)
//   --bare     the same text appended to a bare text control, for the
//              control's own memory cost
// In the window mode the toolkit's main loop is watched from its poll call:
// the longest turn between two polls is how long the window could not take
// input or repaint. Turns are told apart by what ran in them: a tick of the
// output timer, the program's posted calls (the follow-up slices), or
// neither (the toolkit's own layout, scrolling and painting).
// Inputs: "mixed" (realistic builder output: progress and plain lines, CR LF,
// some non-ASCII), "ansi" (the same with every fifth line in a one-byte code
// page, as a Windows Python writes into a pipe: those lines are not UTF-8
// and take the reader's other path), "fast" (short lines) or "long" (one
// line without a line break). Each mode runs several times (5 unless told: output_bench KIND
// COUNT RUNS); prints the median, minimum and maximum of each figure against
// its goal, and the goals' ratios; asserts nothing on time.
#include "platform/process.h"
#include "runner/build_worker.h"
#include "runner/output_slice.h"
#include "ui/frame/builder_frame.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef ORVANE_HAVE_GTK
#include <glib.h>
#endif

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
long status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

EnvironmentBlock own_environment() {
    EnvironmentBlock env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t eq = text.find('=');
        if (eq != std::string::npos && eq > 0)
            env.emplace_back(wxString::FromUTF8(text.substr(0, eq)), wxString::FromUTF8(text.substr(eq + 1)));
    }
    return env;
}

// Builder output as Nuitka and PyInstaller write it: progress lines, plain
// lines, percentages, a CR LF now and then and a little non-ASCII.
void write_mixed(std::ofstream& out, long count, bool ansi = false) {
    const char* samples[] = {
        "Nuitka-Progress: Optimizing module 'package.subpackage.module_%ld', %ld done, 120 todo.",
        "Nuitka-Scons: Compiled %ld C files using ccache, module_%ld.c took 0.12 seconds.",
        "%ld INFO: Analyzing hidden import 'encodings.cp%ld' from the standard library",
        "%ld INFO: Looking for dynamic libraries of package_%ld, found none",
        "[%ld/%ld] gcc -O2 -fPIC -I/usr/include/python3.11 -c module.c -o module.o",
        "Downloading dependency %ld: %ld%% done, 12.3 MB of 45.6 MB",
        "%ld WARNING: Library not found: could not resolve 'libfoo_%ld.so'",
        "Nuitka: Generating source code for C backend compiler (pass %ld, %ld).",
        "%ld INFO: Processing pre-safe-import-module hook 'six.moves' (%ld)",
        "Nuitka-Plugins:anti-bloat: Not including 'unittest' in module_%ld (%ld).",
    };
    char line[512];
    for (long i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, samples[i % 10], i, i % 100);
        out << line;
        if (i % 97 == 0) out << " caf\xC3\xA9 \xE2\x9C\x93";
        if (ansi && i % 5 == 0) out << " caf\xE9 \xFC" "ber";
        out << (i % 10 == 9 ? "\r\n" : "\n");
    }
}

struct Input {
    std::string kind = "mixed";
    long count = 200000;
    std::filesystem::path file;
};

// The child that writes the input, and the input's size in bytes.
BuildPlan child_for(const Input& input) {
    if (input.kind == "long") {
        return {{"/bin/sh", "-c",
                 wxString::Format("head -c %ld /dev/zero | tr '\\000' x", input.count)}};
    }
    return {{"cat", wxString::FromUTF8(input.file.string())}};
}

size_t input_bytes(const Input& input) {
    if (input.kind == "long") return static_cast<size_t>(input.count);
    return static_cast<size_t>(std::filesystem::file_size(input.file));
}

void make_input(Input& input) {
    input.file = std::filesystem::temp_directory_path() /
                 ("orvane-output-bench-" + input.kind + "-" + std::to_string(getpid()));
    if (input.kind == "long") return;
    std::ofstream out(input.file, std::ios::binary);
    if (input.kind == "fast") {
        for (long i = 0; i < input.count; ++i) out << "line " << i << '\n';
    } else {
        write_mixed(out, input.count, input.kind == "ansi");
    }
}

// ---- The modes ----

int plain(const Input& input) {
    platform::ProcessOptions options;
    options.args = child_for(input).front();
    const auto start = Clock::now();
    auto child = platform::ChildProcess::start(options);
    std::vector<char> buffer(64 * 1024);
    size_t total = 0;
    while (size_t got = child->read(buffer.data(), buffer.size())) total += got;
    child->wait();
    std::printf("seconds %.4f\nbytes %zu\n", seconds_since(start), total);
    return 0;
}

int worker(const Input& input) {
    auto shared = std::make_shared<BuildShared>();
    const auto start = Clock::now();
    std::thread thread(process_worker, shared, child_for(input), wxString("/"), std::nullopt,
                       own_environment());
    size_t bytes = 0;
    while (true) {
        OutputSlice slice = take_output_slice(shared->output_queue);
        bytes += slice.text.size();
        if (slice.code) break;
        if (slice.text.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double took = seconds_since(start);
    thread.join();
    std::printf("seconds %.4f\nbytes %zu\n", took, bytes);
    return 0;
}

// What ran in the current turn of the main loop, and the longest turns.
struct LoopWatch {
    bool tick = false;    // the output timer's handler
    bool posted = false;  // posted calls (follow-up slices among them)
    double slowest_tick_ms = 0;
    double slowest_posted_ms = 0;
    double longest_turn_ms = 0;
    double longest_tick_turn_ms = 0;
    double longest_posted_turn_ms = 0;
    double longest_toolkit_turn_ms = 0;  // neither: layout, scrolling, paint
    std::vector<double> ticks_ms;
    bool active = false;
    Clock::time_point polled{};  // when the last poll returned

    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    void turn_ends() {
        const auto now = Clock::now();
        if (active && polled != Clock::time_point{}) {
            const double turn = ms(now - polled);
            longest_turn_ms = std::max(longest_turn_ms, turn);
            double& kind = tick ? longest_tick_turn_ms : posted ? longest_posted_turn_ms : longest_toolkit_turn_ms;
            kind = std::max(kind, turn);
        }
        tick = posted = false;
    }
};
LoopWatch watch;

#ifdef ORVANE_HAVE_GTK
GPollFunc toolkit_poll = nullptr;
gint watched_poll(GPollFD* fds, guint count, gint timeout) {
    watch.turn_ends();
    const gint result = toolkit_poll(fds, count, timeout);
    watch.polled = Clock::now();
    return result;
}
void watch_loop() {
    toolkit_poll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, watched_poll);
}
#else
void watch_loop() {}
#endif

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
    void ProcessPendingEvents() override {
        const auto start = Clock::now();
        wxApp::ProcessPendingEvents();
        if (!watch.active) return;
        const double took = LoopWatch::ms(Clock::now() - start);
        if (took > 0.05) watch.posted = true;
        watch.slowest_posted_ms = std::max(watch.slowest_posted_ms, took);
    }
};

// Runs the event loop until `done` holds; records the longest gap between
// two turns of a 5 ms heartbeat: how long the window was frozen at most.
class Heartbeat : public wxTimer {
public:
    double longest_ms = 0;
    std::function<bool()> done;
    void Notify() override {
        const auto now = Clock::now();
        if (last_ != Clock::time_point{})
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
        if (done && done()) wxTheApp->ExitMainLoop();
    }

private:
    Clock::time_point last_{};
};

void run_loop_until(const std::function<bool()>& done) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done()) {
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop.DispatchTimeout(5);
    }
}

struct BenchFrame : ui::BuilderFrame {
    using ui::BuilderFrame::BuilderFrame;
    void start(std::shared_ptr<BuildShared> shared) {
        build_shared_ = std::move(shared);
        build_in_progress_ = true;
    }
};

ui::FrameServices quiet_services() {
    ui::FrameServices services = ui::FrameServices::defaults();
    services.make_speaker = nullptr;
    services.bell = [] {};
    return services;
}

int window(const Input& input) {
    auto* frame = new BenchFrame(quiet_services());
    frame->Show();
    run_loop_until([start = Clock::now()] { return seconds_since(start) > 0.5; });
    const long rss_before = status_kib("VmRSS");

    // The frame's timer, timed.
    frame->Unbind(wxEVT_TIMER, &ui::BuilderFrame::on_timer, static_cast<ui::BuilderFrame*>(frame),
                  frame->timer->GetId());
    frame->Bind(
        wxEVT_TIMER,
        [frame](wxTimerEvent& event) {
            const bool running = frame->build_in_progress();
            const auto begin = Clock::now();
            frame->on_timer(event);
            const double took = LoopWatch::ms(Clock::now() - begin);
            watch.tick = true;
            // The median over the ticks with output to show.
            if (running) watch.ticks_ms.push_back(took);
            watch.slowest_tick_ms = std::max(watch.slowest_tick_ms, took);
        },
        frame->timer->GetId());
    watch_loop();

    Heartbeat heartbeat;
    heartbeat.Start(5);
    auto shared = std::make_shared<BuildShared>();
    const auto start = Clock::now();
    watch.active = true;
    frame->start(shared);
    std::thread thread(process_worker, shared, child_for(input), wxString("/"), std::nullopt,
                       own_environment());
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
            const bool gone = !shared->build_process();
            if (gone || (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
                         info.si_pid == pid)) {
                exit_time = Clock::now();
                exited = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The program's own main loop, idle handling included. The run ends
    // when the window has shown the last line; the loop goes on until a call
    // posted then has run: the text control has laid out everything by then
    // (its layout runs before idle calls), and freezes are counted until
    // that moment too.
    Clock::time_point done_time{};
    Clock::time_point settled_time{};
    bool posted = false;
    bool settled = false;
    heartbeat.done = [&] {
        if (frame->build_in_progress()) return false;
        if (!posted) {
            posted = true;
            done_time = Clock::now();
            wxTheApp->CallAfter([&] {
                settled_time = Clock::now();
                settled = true;
            });
        }
        return settled;
    };
    wxTheApp->MainLoop();
    watch.active = false;
    const double total = std::chrono::duration<double>(done_time - start).count();
    heartbeat.Stop();
    thread.join();
    watcher.join();
    const long peak = status_kib("VmHWM");
    const size_t shown = frame->output_ctrl->GetLastPosition();
    auto ms_after_exit = [&](Clock::time_point when) {
        return exited ? std::chrono::duration<double, std::milli>(when - exit_time).count() : -1.0;
    };
    std::vector<double> ticks = watch.ticks_ms;
    std::sort(ticks.begin(), ticks.end());
    const double median_tick = ticks.empty() ? 0 : ticks[ticks.size() / 2];
    std::printf("seconds %.4f\nfrozen_ms %.1f\nafter_exit_ms %.1f\nsettled_after_exit_ms %.1f\n"
                "peak_over_kib %ld\nshown_chars %zu\n",
                total, heartbeat.longest_ms, ms_after_exit(done_time), ms_after_exit(settled_time),
                peak - rss_before, shown);
    std::printf("slowest_tick_ms %.1f\nmedian_tick_ms %.1f\nticks %zu\nslowest_posted_ms %.1f\n"
                "longest_turn_ms %.1f\nlongest_tick_turn_ms %.1f\nlongest_posted_turn_ms %.1f\n"
                "longest_toolkit_turn_ms %.1f\n",
                watch.slowest_tick_ms, median_tick, ticks.size(), watch.slowest_posted_ms, watch.longest_turn_ms,
                watch.longest_tick_turn_ms, watch.longest_posted_turn_ms, watch.longest_toolkit_turn_ms);
    frame->Destroy();
    return 0;
}

int bare(const Input& input) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1100, 850));
    auto* text = new wxTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_DONTWRAP);
    frame->Show();
    run_loop_until([start = Clock::now()] { return seconds_since(start) > 0.5; });
    std::string bytes;
    {
        std::ifstream in(input.file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const long rss_read = status_kib("VmRSS");
    const auto start = Clock::now();
    // In pieces of about 1 MB, as the window's slices go in.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = std::min(bytes.size(), at + 1024 * 1024);
        while (end < bytes.size() && bytes[end - 1] != '\n') ++end;
        text->AppendText(wxString::FromUTF8(bytes.data() + at, end - at));
        at = end;
    }
    const double appended = seconds_since(start);
    // The control lays the text out afterwards, in the background: until
    // then the loop always has work.
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        while (loop.Pending()) loop.Dispatch();
    }
    const double laid_out = seconds_since(start);
    run_loop_until([start = Clock::now()] { return seconds_since(start) > 0.3; });
    std::printf("control_kib %ld\nappend_s %.3f\nlayout_s %.3f\n", status_kib("VmHWM") - rss_read, appended,
                laid_out);
    frame->Destroy();
    return 0;
}

// ---- The driver ----

std::map<std::string, double> run_mode(const char* self, const std::string& mode, const Input& input) {
    const std::string command = std::string(self) + " " + mode + " " + input.kind + " " +
                                std::to_string(input.count) + " '" + input.file.string() + "'";
    std::map<std::string, double> figures;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return figures;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        char key[64];
        double value = 0;
        if (std::sscanf(line, "%63s %lf", key, &value) == 2) figures[key] = value;
    }
    ::pclose(pipe);
    return figures;
}

int start_toolkit(int argc, char** argv) {
    wxApp::SetInstance(new BenchApp());
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    (void)argc;
    return 0;
}

// Median, minimum and maximum of the runs' figures.
struct Spread {
    double median = 0, low = 0, high = 0;
    size_t runs = 0;
};

Spread spread(std::vector<double> values) {
    Spread result;
    if (values.empty()) return result;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    result.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    result.low = values.front();
    result.high = values.back();
    result.runs = n;
    return result;
}

void print(const char* what, const std::vector<double>& values, const char* unit, const char* goal) {
    const Spread s = spread(values);
    std::printf("  %-52s median %8.2f %-3s (min %.2f, max %.2f, %zu runs)   goal: %s\n", what, s.median, unit, s.low,
                s.high, s.runs, goal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && argv[1][0] == '-') {
        Input input;
        input.kind = argv[2];
        input.count = std::atol(argv[3]);
        input.file = argv[4];
        const std::string mode = argv[1];
        if (mode == "--plain") return plain(input);
        if (mode == "--worker") return worker(input);
        if (start_toolkit(argc, argv) != 0) return 1;
        const int result = mode == "--window" ? window(input) : bare(input);
        wxTheApp->OnExit();
        wxEntryCleanup();
        return result;
    }

    // output_bench [mixed|ansi|fast|long [COUNT [RUNS]]]
    Input input;
    if (argc > 1) input.kind = argv[1];
    if (input.kind == "fast") input.count = 1000000;
    if (input.kind == "long") input.count = 100L * 1024 * 1024;
    if (argc > 2) input.count = std::atol(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    make_input(input);
    const double text_kib = static_cast<double>(input_bytes(input)) / 1024;
    std::printf("input: %s, %ld %s, %.1f MB; %d runs, each mode in a fresh process, plain and worker paired\n",
                input.kind.c_str(), input.count, input.kind == "long" ? "bytes in one line" : "lines",
                text_kib / 1024, runs);

    std::vector<double> plain_s, worker_s, throughput, frozen, after_exit, settled, end_to_end, peak_mb,
        peak_text, shown, window_s, slowest_tick, median_tick, turn, tick_turn, posted_turn, toolkit_turn;
    bool window_ran = false;
    for (int run = 0; run < runs; ++run) {
        auto plain_run = run_mode(argv[0], "--plain", input);
        auto worker_run = run_mode(argv[0], "--worker", input);
        plain_s.push_back(plain_run["seconds"]);
        worker_s.push_back(worker_run["seconds"]);
        throughput.push_back(100 * plain_run["seconds"] / worker_run["seconds"]);
        auto window_run = run_mode(argv[0], "--window", input);
        if (!window_run.count("seconds")) continue;
        window_ran = true;
        frozen.push_back(window_run["frozen_ms"]);
        slowest_tick.push_back(window_run["slowest_tick_ms"]);
        median_tick.push_back(window_run["median_tick_ms"]);
        turn.push_back(window_run["longest_turn_ms"]);
        tick_turn.push_back(window_run["longest_tick_turn_ms"]);
        posted_turn.push_back(window_run["longest_posted_turn_ms"]);
        toolkit_turn.push_back(window_run["longest_toolkit_turn_ms"]);
        after_exit.push_back(window_run["after_exit_ms"] / 1000);
        settled.push_back(window_run["settled_after_exit_ms"] / 1000);
        end_to_end.push_back(window_run["seconds"] / plain_run["seconds"]);
        window_s.push_back(window_run["seconds"]);
        peak_mb.push_back(window_run["peak_over_kib"] / 1024);
        peak_text.push_back(window_run["peak_over_kib"] / text_kib);
        shown.push_back(window_run["shown_chars"]);
    }

    std::printf("worker path (pipe, decode, lines, progress, queue, slices) against a plain reader:\n");
    print("plain reader of the pipe", plain_s, "s", "-");
    print("worker path", worker_s, "s", "-");
    print("worker throughput, % of the plain reader's (paired)", throughput, "%", ">= 50 %");
    if (!window_ran) {
        std::printf("window: no display (run under xvfb-run)\n");
    } else {
        std::printf("window (real frame, timer, text control):\n");
        print("slowest 100 ms timer tick", slowest_tick, "ms", "<= 100 ms");
        print("median timer tick while the build runs", median_tick, "ms", "-");
        print("longest freeze: gap of a 5 ms heartbeat", frozen, "ms", "no freeze > 200 ms");
        print("longest freeze: turn of the main loop", turn, "ms", "no freeze > 200 ms");
        print("  longest turn with a timer tick", tick_turn, "ms", "-");
        print("  longest turn with posted calls (slices)", posted_turn, "ms", "-");
        print("  longest turn of the toolkit alone (layout, paint)", toolkit_turn, "ms", "-");
        print("last line shown after the child's exit", after_exit, "s", "<= 1 s");
        print("layout caught up after the child's exit", settled, "s", "- (idle calls run again)");
        print("end to end, x the plain reader (paired)", end_to_end, "x", "<= 4 x");
        print("characters shown", shown, "", "every one");
        print("peak memory above the idle window", peak_mb, "MB", "-");
        print("peak memory, x the text", peak_text, "x", "-");
        if (input.kind != "long") {
            // The control's own cost hardly varies: one run.
            auto bare_run = run_mode(argv[0], "--bare", input);
            const double control = bare_run["control_kib"];
            const double bound = (control + text_kib) / 1024;
            std::printf("  a bare text control fed the same text: %.1f MB = %.2f x the text; appended in %.2f s,"
                        " laid out after %.2f s\n",
                        control / 1024, control / text_kib, bare_run["append_s"], bare_run["layout_s"]);
            // What no feed into this control can go below: the control's
            // own append of the same text.
            if (bare_run["append_s"] > 0) {
                std::printf("  end to end %.2f s (median) = %.1f x the bare control's own append\n",
                            spread(window_s).median, spread(window_s).median / bare_run["append_s"]);
            }
            std::printf("  goal: peak <= control + 1 x the text = %.1f MB: median %s, max %s\n", bound,
                        spread(peak_mb).median <= bound ? "met" : "not met",
                        spread(peak_mb).high <= bound ? "met" : "not met");
        }
    }
    std::filesystem::remove(input.file);
    return 0;
}
