#include "base/threads.h"

#include "base/failure.h"

#include <wx/app.h>

#include <atomic>
#include <optional>

namespace orvane {

namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id main_thread_id = std::this_thread::get_id();

// wxString copies are not shared between threads, so each thread keeps its
// own copy of its name.
thread_local std::optional<wxString> this_thread_name;

std::atomic<unsigned long> unnamed_threads{0};

}  // namespace

bool is_main_thread() noexcept { return std::this_thread::get_id() == main_thread_id; }

wxString current_thread_name() {
    if (this_thread_name) return *this_thread_name;
    return is_main_thread() ? wxString("MainThread") : wxString("unknown");
}

std::thread start_thread(const wxString& name, std::function<void()> body) {
    // A private copy: wxString is not safe to share between threads.
    wxString own_name(name.wc_str());
    return std::thread([own_name = std::move(own_name), body = std::move(body)]() mutable {
        this_thread_name = own_name;
        run_guarded(body);
    });
}

std::thread start_thread(std::function<void()> body) {
    // Counted when the thread is made, as its name is fixed then.
    const unsigned long number = ++unnamed_threads;
    return start_thread(wxString::Format("Thread-%lu", number), std::move(body));
}

void post_to_main_thread(std::function<void()> call) {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) return;
    app->CallAfter([call = std::move(call)] { run_guarded(call); });
}

}  // namespace orvane
