#include "runner/build_worker.h"

#include "base/convert.h"
#include "base/failure.h"
#include "platform/console_text.h"
#include "runner/output_reader.h"
#include "runner/progress.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace orvane {

void OutputQueue::push(OutputQueueItem item) {
    std::lock_guard lock(mutex_);
    bytes_ += item.text.size();
    lines_ += item.lines;
    items_.push_back(std::move(item));
}

void OutputQueue::push_all(std::vector<OutputQueueItem>& items) {
    if (items.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& item : items) {
            bytes_ += item.text.size();
            lines_ += item.lines;
            items_.push_back(std::move(item));
        }
    }
    items.clear();
}

void OutputQueue::push_bounded(OutputQueueItem item, const std::function<bool()>& give_up) {
    std::unique_lock lock(mutex_);
    while (bytes_ >= bound_ || lines_ >= line_bound_) {
        // Asked outside the lock: it may look at state of its own.
        lock.unlock();
        const bool stop_waiting = give_up();
        lock.lock();
        if (stop_waiting) break;
        space_.wait_for(lock, std::chrono::milliseconds(50));
    }
    bytes_ += item.text.size();
    lines_ += item.lines;
    items_.push_back(std::move(item));
}

std::vector<OutputQueueItem> OutputQueue::drain() {
    std::vector<OutputQueueItem> taken;
    {
        std::lock_guard lock(mutex_);
        taken.reserve(items_.size());
        for (auto& item : items_) taken.push_back(std::move(item));
        items_.clear();
        bytes_ = 0;
        lines_ = 0;
    }
    space_.notify_all();
    return taken;
}

std::vector<OutputQueueItem> OutputQueue::take(size_t max_bytes, size_t max_lines) {
    std::vector<OutputQueueItem> taken;
    {
        std::lock_guard lock(mutex_);
        // Counted first: the items are moved once, never again by a growing
        // vector (an item's hint may not move without a copy).
        size_t count = 0;
        size_t bytes = 0;
        size_t lines = 0;
        while (count < items_.size() && (count == 0 || (bytes < max_bytes && lines < max_lines))) {
            const OutputQueueItem& item = items_[count++];
            bytes += item.text.size();
            lines += item.lines;
            if (item.code) break;
        }
        taken.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            taken.push_back(std::move(items_.front()));
            items_.pop_front();
        }
        bytes_ -= bytes;
        lines_ -= lines;
    }
    space_.notify_all();
    return taken;
}

bool OutputQueue::empty() const {
    std::lock_guard lock(mutex_);
    return items_.empty();
}

size_t OutputQueue::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

void OutputQueue::wake() { space_.notify_all(); }

namespace {
// Enough for the reads between two turns of a consumer; more would only
// hold memory.
constexpr size_t kSpareBuffers = 8;
}  // namespace

void OutputQueue::recycle(std::string&& buffer) {
    if (buffer.capacity() < 4096) return;  // not worth keeping
    buffer.clear();
    std::lock_guard lock(mutex_);
    if (spares_.size() < kSpareBuffers) spares_.push_back(std::move(buffer));
}

std::string OutputQueue::spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    std::string buffer = std::move(spares_.back());
    spares_.pop_back();
    return buffer;
}

std::shared_ptr<platform::ChildProcess> BuildShared::build_process() const {
    std::lock_guard lock(mutex_);
    return child_;
}

bool BuildShared::request_stop() {
    std::shared_ptr<platform::ChildProcess> child;
    {
        // Under the lock, so that a child started at the same moment is
        // either seen here or sees the request when it is stored.
        std::lock_guard lock(mutex_);
        stop_ = true;
        child = child_;
    }
    output_queue.wake();
    if (!child) return false;
    // Outside the lock and without waiting: the worker ends the tree by
    // force once the grace is over.
    child->request_end();
    return true;
}

bool BuildShared::set_build_process(std::shared_ptr<platform::ChildProcess> child) {
    std::lock_guard lock(mutex_);
    child_ = std::move(child);
    return !stop_;
}

void BuildShared::clear_build_process() {
    std::shared_ptr<platform::ChildProcess> child;
    {
        std::lock_guard lock(mutex_);
        child.swap(child_);
    }
    // Released outside the lock: a child nobody waited for is ended and
    // collected by its destructor, which may take a moment.
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the worker looks at a stop request and at the child while no
// output comes.
constexpr std::chrono::milliseconds kPoll{50};
// After the child has exited, output is read until the pipe has been quiet
// this long: a descendant that left the tree (a daemon) may hold the pipe
// open for ever.
constexpr std::chrono::milliseconds kQuietAfterExit{500};
// After a stopped step's tree has been ended, what is still in the pipe is
// read for at most this long.
constexpr std::chrono::milliseconds kDrainAfterStop{200};

// The lines completed by one read, put as one queue item with the hint of
// the last line that gives one.
class ChunkBuilder {
public:
    explicit ChunkBuilder(BuildShared& shared) : shared_(shared) {}

    void feed(OutputReader& reader, std::string_view bytes) {
        // The text is about the size of the read: a buffer handed back by
        // the window, or one allocation.
        if (text_.empty()) {
            if (text_.capacity() < bytes.size()) text_ = shared_.output_queue.spare();
            text_.reserve(bytes.size() + 1024);
        }
        lines_ += reader.feed(bytes, text_);
    }
    void finish(OutputReader& reader) { lines_ += reader.finish(text_); }

    // Puts what has been collected; waits while the queue is full, unless a
    // stop was asked for.
    void flush() {
        if (text_.empty()) return;
        std::optional<wxString> progress = last_progress_of_lines(text_);
        OutputQueueItem item(std::move(text_), std::nullopt, std::move(progress), lines_);
        text_ = std::string();
        lines_ = 0;
        BuildShared& shared = shared_;
        shared.output_queue.push_bounded(std::move(item), [&shared] { return shared.stop_requested(); });
    }

private:
    BuildShared& shared_;
    std::string text_;
    size_t lines_ = 0;
};

// Runs one step; gives its exit code, or nothing when it could not start
// (the start-failure item has then been put).
std::optional<long long> run_step(BuildShared& shared, const CommandStep& step, const wxString& cwd,
                                  const EnvironmentBlock& env) {
    platform::ProcessOptions options;
    options.args = step;
    options.cwd = cwd;
    options.environment = env;
    options.output = platform::ProcessOptions::Output::merged;
    // What the step leaves behind is ended by Stop; nothing else is.
    options.mark_descendants = true;

    std::shared_ptr<platform::ChildProcess> child;
    try {
        child = platform::ChildProcess::start(options);
    } catch (const platform::ProcessStartError& failure) {
        shared.output_queue.push(OutputQueueItem{
            "Could not run build: " + failure.message() + "\n", std::nullopt,
            wxString("error")});
        return std::nullopt;
    }
    // A stop asked for before the child could be seen is handled below.
    shared.set_build_process(child);

    // Valid UTF-8 as it is; any other line by the platform's rule.
    OutputReader reader(OutputReader::kLineLimit, &platform::decode_output_line);
    ChunkBuilder chunk(shared);
    std::vector<char> buffer(64 * 1024);
    bool exited = false;
    bool stopped = false;
    auto quiet_since = Clock::now();
    while (true) {
        if (!stopped && shared.stop_requested()) {
            // Here, off the window's thread: TERM, the grace, KILL, and the
            // orphans of the step; the child has been collected after it.
            child->end_tree();
            shared.clear_build_process();
            stopped = exited = true;
            quiet_since = Clock::now();
        }
        const std::optional<size_t> got = child->read_for(buffer.data(), buffer.size(), kPoll);
        if (got && *got == 0) break;
        const auto now = Clock::now();
        if (got) {
            chunk.feed(reader, std::string_view(buffer.data(), *got));
            chunk.flush();
            if (stopped && now - quiet_since >= kDrainAfterStop) break;
            if (!stopped) quiet_since = now;
            continue;
        }
        if (!exited && child->wait_for(std::chrono::milliseconds(0))) {
            exited = true;
            quiet_since = now;
            shared.clear_build_process();
        }
        if (stopped && now - quiet_since >= kDrainAfterStop) break;
        if (exited && now - quiet_since >= kQuietAfterExit) break;
    }
    child->close_output();
    chunk.finish(reader);
    chunk.flush();
    // The output has ended, but the child may run on (it closed its output
    // and works, or ignores the stop's first signal): a stop that comes or
    // came meanwhile ends it here, with the same grace as in the read loop.
    // Also a stop that came as the output ended (the child died of the
    // first signal): what it left behind is ended all the same.
    std::optional<platform::ExitCode> code;
    while (true) {
        if (!stopped && shared.stop_requested()) {
            child->end_tree();
            stopped = true;
        }
        code = child->wait_for(kPoll);
        if (code) break;
    }
    shared.clear_build_process();
    return static_cast<long long>(*code);
}

void remove_temp_file(const std::optional<wxString>& path) noexcept {
    if (!path) return;
    try {
        std::error_code ignored;
        std::filesystem::remove(fs_path(*path), ignored);
    } catch (...) {
    }
}

}  // namespace

void process_worker(std::shared_ptr<BuildShared> shared, BuildPlan steps, wxString cwd,
                    std::optional<wxString> temp_setup, EnvironmentBlock env) noexcept {
    long long final_code = 0;
    std::exception_ptr failure;
    try {
        const size_t count = steps.size();
        for (size_t i = 0; i < count; ++i) {
            // A stop asked for between two steps holds back the rest.
            if (shared->stop_requested()) {
                final_code = 1;
                break;
            }
            const wxString index = std::to_string(i + 1);
            const wxString total = std::to_string(count);
            shared->output_queue.push(OutputQueueItem{"\n--- Step " + index + " of " + total + " ---\n",
                                                      std::nullopt, "step:" + index + ":" + total});
            const std::optional<long long> code = run_step(*shared, steps[i], cwd, env);
            if (!code) {
                final_code = 1;
                break;
            }
            final_code = *code;
            // A stopped step counts as ended by force, even when it caught the
            // signal and exited cleanly: a stopped build is never a success.
            if (final_code == 0 && shared->stop_requested()) final_code = 1;
            if (final_code != 0) break;
        }
    } catch (...) {
        failure = std::current_exception();
        // A run that broke off is never reported as a success.
        if (final_code == 0) final_code = 1;
    }

    // The end of every run, whatever ended it: no child any more, no
    // temporary script, and the final item last.
    try {
        shared->clear_build_process();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    remove_temp_file(temp_setup);
    try {
        shared->output_queue.push(OutputQueueItem{wxString(), final_code, wxString("done")});
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) report_failure(failure);
}

}  // namespace orvane
