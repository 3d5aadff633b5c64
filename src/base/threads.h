// Threads and the GUI thread's queue of posted calls.
//
// Every thread of the program is started here, so that a failure escaping
// its body is caught, goes to the thread failure handler with the thread's
// name (base/failure.h) and ends only that thread. Every call handed to
// the GUI thread goes through post_to_main_thread: one queue, so posted
// calls run in the order they were posted, whoever posted them.
#pragma once

#include <wx/string.h>

#include <functional>
#include <thread>

namespace orvane {

// Whether the caller runs on the thread that started the program, which
// is the GUI thread.
bool is_main_thread() noexcept;

// The calling thread's name: the one start_thread gave it; "MainThread" on
// the GUI thread; "unknown" on a thread started elsewhere.
wxString current_thread_name();

// Starts a thread named `name` that runs `body`. Throws std::system_error
// when no thread can be started.
std::thread start_thread(const wxString& name, std::function<void()> body);
// The same for a thread without a name of its own: it is called "Thread-"
// followed by a counter of such threads (1 for the first of the process).
std::thread start_thread(std::function<void()> body);

// Queues `call` to run on the GUI thread after every call queued before it;
// safe from any thread. What it throws goes to the GUI thread's failure
// handler. Dropped when there is no application object to run it.
void post_to_main_thread(std::function<void()> call);

}  // namespace orvane
