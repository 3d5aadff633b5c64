// Child processes: started from an argument list, with a working folder and
// an exact environment, standard input from the null device and no console
// window; their output read through pipes. On Windows the command line is
// made by quote_args and the child gets CREATE_NO_WINDOW; on Linux it runs
// in a process group of its own so that its whole tree can be ended.
#pragma once

#include "base/failure.h"

#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvane::platform {

// The child could not be started; message() is the system's description.
class ProcessStartError : public Error {
public:
    using Error::Error;
};

// The child did not end within its time limit (it has been ended).
class ProcessTimeout : public Error {
public:
    using Error::Error;
};

struct ProcessOptions {
    std::vector<wxString> args;  // args[0] is the program
    wxString cwd;                // empty: the program's own
    // The complete environment of the child; nothing: the program's own.
    // Linux: written as text::encode_utf8_escaped writes it, so that what
    // program_environment read comes back as the bytes it was.
    std::optional<std::vector<std::pair<wxString, wxString>>> environment;
    enum class Output {
        merged,    // stdout and stderr into one pipe, read with read()
        separate,  // two pipes, read whole by run_captured
        discard,   // both to the null device
    } output = Output::merged;
    // Linux: the child's environment gets one more variable whose value is
    // unique to this child, and which its descendants inherit. A descendant
    // that leaves the process group and outlives its parent (a daemon, a new
    // session) is re-parented to this program; the mark is how it is told
    // apart from the orphans of the program's other children, so that ending
    // this tree ends it too and nothing else. Unmarked, only the process
    // group and what lies below it are ended. Windows: the child's job does
    // this, and nothing is added.
    bool mark_descendants = false;
};

// Exit codes as the system reports them (Windows: a 32-bit unsigned value).
using ExitCode = std::uint32_t;

class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Starts the child; throws ProcessStartError.
    static std::unique_ptr<ChildProcess> start(const ProcessOptions& options);

    virtual long pid() const = 0;
    // Merged output: reads up to `size` bytes; 0 at the end of the output.
    // Blocks until some output is there.
    virtual size_t read(char* buffer, size_t size) = 0;
    // The same, waiting at most `limit`: nothing when no output came in
    // time (the child may still write later).
    virtual std::optional<size_t> read_for(char* buffer, size_t size,
                                           std::chrono::milliseconds limit) = 0;
    // No further output is read: a process that escaped the tree and still
    // holds the pipe can no longer keep a reader waiting.
    virtual void close_output() = 0;
    // Waits for the child's end and gives its exit code.
    virtual ExitCode wait() = 0;
    // Waits at most `limit`; nothing when the child still runs.
    virtual std::optional<ExitCode> wait_for(std::chrono::milliseconds limit) = 0;
    // Ends the child and every process it started, by force, and waits for
    // that (Linux: TERM, a grace period, then KILL).
    virtual void end_tree() = 0;
    // Starts ending the tree and returns at once; end_tree() finishes the
    // job. Throws ProcessStartError when the stop cannot be started, so that
    // the caller can report it.
    virtual void request_end() { end_tree(); }
};

struct CapturedRun {
    ExitCode exit_code = 0;
    std::string standard_output;  // bytes as the child wrote them
    std::string standard_error;
};

// Runs to the end with both streams captured separately and read whole;
// past `limit` the child's tree is ended and ProcessTimeout is thrown.
// Throws ProcessStartError when it cannot start.
CapturedRun run_captured(const ProcessOptions& options, std::chrono::milliseconds limit);

// Ends the process tree rooted at `pid` by force (Windows: "taskkill /PID n
// /T /F" as a child process; Linux: the child's process group, TERM then
// KILL). Throws ProcessStartError when the stop command cannot be started.
// On Linux the program is the reaper of its children's orphans, so that a
// process that left its tree (a daemon, a new session) is still found and
// ended with the child it came from (see ProcessOptions::mark_descendants).
void end_process_tree(long pid);

}  // namespace orvane::platform
