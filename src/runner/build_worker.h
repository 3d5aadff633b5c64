// The build worker: runs a build's steps one after another as child
// processes and streams their output to the window through a queue.
//
// The worker touches no control. What it shares with the window (the output
// queue, the running child, the stop request) lives in a BuildShared held by
// both through a shared pointer, so that it stays valid whichever of the two
// ends first.
#pragma once

#include "model/commands.h"
#include "platform/process.h"

#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One item of the output queue. The worker puts, per run: a header per step
// ("step:i:n"), one item per read of output holding the lines completed by
// it (with the hint of the last of them that gives one), at most one start
// failure ("error"), and last one final item with the run's exit code
// ("done"). Text stays UTF-8 bytes until the window shows it.
struct OutputQueueItem {
    std::string text;  // UTF-8
    std::optional<long long> code;
    std::optional<wxString> progress;
    size_t lines = 0;  // line ends in text

    OutputQueueItem() = default;
    OutputQueueItem(std::string text_, std::optional<long long> code_,
                    std::optional<wxString> progress_, size_t lines_ = 0)
        : text(std::move(text_)), code(code_), progress(std::move(progress_)), lines(lines_) {}
    OutputQueueItem(const char* text_, std::optional<long long> code_,
                    std::optional<wxString> progress_)
        : OutputQueueItem(std::string(text_), code_, std::move(progress_)) {}
    OutputQueueItem(const wxString& text_, std::optional<long long> code_,
                    std::optional<wxString> progress_)
        : OutputQueueItem(text_.utf8_string(), code_, std::move(progress_)) {
        lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

// First-in-first-out queue for one producer and one consumer. It holds a
// bounded amount of text: a producer that reaches the bound waits (and so
// does the child that writes into its pipe) instead of the program's memory
// growing. The bound is in bytes, for memory, and in lines, for the time
// the window needs to show what is queued: the text control's cost is per
// line, so a backlog of short lines must not outlast the builder by
// seconds.
class OutputQueue {
public:
    static constexpr size_t kDefaultBound = 4 * 1024 * 1024;
    static constexpr size_t kDefaultLineBound = 64 * 1024;

    explicit OutputQueue(size_t byte_bound = kDefaultBound, size_t line_bound = kDefaultLineBound)
        : bound_(byte_bound), line_bound_(line_bound) {}

    // Puts `item` whatever the queue holds.
    void push(OutputQueueItem item);
    // Puts all of `items` at once, in order, and empties it.
    void push_all(std::vector<OutputQueueItem>& items);
    // Puts `item` once the queue holds less text than its bounds, or at once
    // when `give_up()` turns true while waiting (it is asked now and then).
    void push_bounded(OutputQueueItem item, const std::function<bool()>& give_up);
    // Takes every item present, oldest first; never waits for new ones.
    std::vector<OutputQueueItem> drain();
    // Takes items oldest first, never waiting: at least one when there is
    // one, then more while fewer than `max_bytes` bytes and `max_lines` lines
    // have been taken; never past an item with a code.
    std::vector<OutputQueueItem> take(size_t max_bytes, size_t max_lines);
    bool empty() const;
    // Bytes of text the queue holds.
    size_t bytes() const;
    // Wakes a producer that waits, so that it asks give_up() again.
    void wake();

    // Text buffers handed back by the consumer once it has copied them, for
    // the producer to fill again: a busy builder then writes into memory
    // that is already there instead of fresh pages for every read.
    void recycle(std::string&& buffer);
    // An empty buffer, with room when one was handed back.
    std::string spare();

private:
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::deque<OutputQueueItem> items_;
    size_t bytes_ = 0;
    size_t lines_ = 0;
    size_t bound_;
    size_t line_bound_;
    std::vector<std::string> spares_;
};

// The complete environment of a child: name and value pairs.
using EnvironmentBlock = std::vector<std::pair<wxString, wxString>>;

struct BuildShared {
    OutputQueue output_queue;

    // The child of the step that runs or has just run (nothing before the
    // first child and after the run). Kept open until cleared, so a reader
    // never sees a child whose handle is gone.
    std::shared_ptr<platform::ChildProcess> build_process() const;

    // Stop: no further step starts, and the running child's process tree is
    // asked to end; the worker finishes the job on its own thread (on Linux:
    // KILL after the TERM grace, then every orphan of the step; on Windows:
    // the wait for taskkill, then the step's job), also once the child's
    // output has ended. Returns at once, with whether there was a child to
    // end. Throws ProcessStartError when the stop cannot be started, for the
    // caller to report.
    bool request_stop();
    bool stop_requested() const { return stop_.load(); }

    // Worker side. set_build_process returns false when a stop was asked for
    // before the child could be seen by it: the caller ends the child itself.
    // The child is cleared as soon as it has been collected.
    bool set_build_process(std::shared_ptr<platform::ChildProcess> child);
    void clear_build_process();

private:
    mutable std::mutex mutex_;
    std::shared_ptr<platform::ChildProcess> child_;
    std::atomic<bool> stop_{false};
};

// The body of the worker thread: runs `steps` in `cwd` with exactly `env`,
// deletes `temp_setup` at the end and always puts the final item last.
// Anything that escapes is reported to the program's failure handler after
// the final item has been put. Never throws.
void process_worker(std::shared_ptr<BuildShared> shared, BuildPlan steps, wxString cwd,
                    std::optional<wxString> temp_setup, EnvironmentBlock env) noexcept;

}  // namespace orvane
