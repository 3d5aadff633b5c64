// The program's one error vocabulary, and the one place where failures that
// escape an operation end up.
//
// Every failure the program raises itself is an `Error`: its message() is
// the text meant for the user (already translated where the program
// translates it, else plain English), and it remembers the call stack where
// it was made. describe() reads any failure, the program's own or the
// library's, into the same four texts, so every catch site, the failure
// route and the crash report speak alike.
//
// Handler boundaries (the event loop, bound handlers, posted calls, thread
// bodies) catch everything and hand it to report_failure; the failure then
// ends only the operation it came from. There are two handlers, as there
// are two kinds of boundary: one for the GUI thread and one for every other
// thread (which also learns the thread's name). The crash reporter installs
// itself as both; without it, failures are dropped silently.
#pragma once

#include "base/stack_trace.h"

#include <wx/string.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace orvane {

class Error : public std::runtime_error {
public:
    explicit Error(const wxString& message);
    // Plain English given as UTF-8.
    explicit Error(const std::string& message) : Error(wxString::FromUTF8(message)) {}
    explicit Error(const char* message) : Error(wxString::FromUTF8(message)) {}

    // The text for the user; what() holds the same text as UTF-8.
    const wxString& message() const noexcept { return message_; }
    // Where the failure was made, innermost call first.
    const platform::StackTrace& trace() const noexcept { return trace_; }

private:
    wxString message_;
    platform::StackTrace trace_;
};

struct FailureDescription {
    // The failure's type without its namespace ("FileWriteError"); "Unknown"
    // when there is no failure.
    wxString type_name;
    // The type with its namespace ("orvane::FileWriteError").
    wxString full_type_name;
    // message() of an Error; of a std::system_error its context with the
    // system's description (base/system_error.h); what() of any other
    // standard exception (read as UTF-8); empty for anything else.
    wxString message;
    // Lines each ending in a line feed: the calls, outermost first, then
    // "full type name: message" (the full name alone for an empty message).
    // The calls are those where an Error was made, else where the failure
    // was described, which is where it was caught.
    wxString trace;
};

// Describes `failure` (nothing gives the "Unknown" description). Call it
// where the failure is caught: for a failure that is not an Error, that is
// the only stack there is to show. Never throws for lack of information.
FailureDescription describe(std::exception_ptr failure);

// The message alone, as describe() reads it, for catch sites that show
// only the message.
wxString message_of(const std::exception& failure);

// The short form of a qualified type name: what follows the last "::"
// that is not inside template arguments or parentheses.
wxString short_type_name(const wxString& full_name);

// The GUI thread's handler: failures that escape the event loop, a bound
// handler or a posted call.
using MainThreadFailureHandler = std::function<void(std::exception_ptr)>;
// Every other thread's handler: failures that escape a thread body, with the
// name of the thread they ended (see platform/threads.h).
using ThreadFailureHandler = std::function<void(std::exception_ptr, const wxString& thread_name)>;

// Each installs its handler and returns the one it replaces, so that the
// new handler can pass failures on to it.
MainThreadFailureHandler set_main_thread_failure_handler(MainThreadFailureHandler handler);
ThreadFailureHandler set_thread_failure_handler(ThreadFailureHandler handler);

// Routes `failure` to the handler for the calling thread: the GUI thread's,
// or the other threads' with the calling thread's name. Never throws.
void report_failure(std::exception_ptr failure) noexcept;

// Runs `body`, reporting anything it throws. Returns false when it threw.
template <class F>
bool run_guarded(F&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        report_failure(std::current_exception());
        return false;
    }
}

}  // namespace orvane
