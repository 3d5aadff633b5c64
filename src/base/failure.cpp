#include "base/failure.h"

#include "base/convert.h"
#include "base/threads.h"
#include "text/utf8.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define ORVANE_HAVE_CXXABI 1
#endif

#include <mutex>
#include <typeinfo>

namespace orvane {

Error::Error(const wxString& message)
    : std::runtime_error(message.utf8_string()),
      message_(message),
      // Leaves out this constructor; the derived class's constructor, if
      // not inlined, stays as the innermost line.
      trace_(platform::capture_stack(1)) {}

wxString message_of(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Error*>(&failure)) return own->message();
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure))
        return system_error_message(*system);
    // Library texts: UTF-8 where they are not plain ASCII; nothing in them
    // can make the reading fail.
    return text::decode_utf8_replace(failure.what());
}

wxString short_type_name(const wxString& full_name) {
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < full_name.length(); ++i) {
        const wxUniChar c = full_name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            if (depth > 0) --depth;
        } else if (c == ':' && depth == 0 && i + 1 < full_name.length() && full_name[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full_name.Mid(start);
}

FailureDescription describe(std::exception_ptr failure) {
    FailureDescription description;
    if (!failure) {
        description.type_name = description.full_type_name = "Unknown";
        description.trace = "Unknown\n";
        return description;
    }

    platform::StackTrace trace;
    bool traced = false;
    try {
        std::rethrow_exception(failure);
    } catch (const Error& own) {
        description.full_type_name = wxString::FromUTF8(platform::demangle(typeid(own).name()));
        description.message = own.message();
        trace = own.trace();
        traced = true;
    } catch (const std::exception& other) {
        description.full_type_name = wxString::FromUTF8(platform::demangle(typeid(other).name()));
        description.message = message_of(other);
    } catch (...) {
#ifdef ORVANE_HAVE_CXXABI
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            description.full_type_name = wxString::FromUTF8(platform::demangle(type->name()));
#endif
    }
    if (description.full_type_name.empty()) description.full_type_name = "Unknown";
    description.type_name = short_type_name(description.full_type_name);
    // Not one of ours: the stack at hand is where the failure was caught.
    if (!traced) trace = platform::capture_stack(1);

    const std::vector<std::string> frames = platform::describe_frames(trace);
    wxString text = "Trace, outermost call first:\n";
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        text += "  at " + wxString::FromUTF8(*frame) + "\n";
    text += description.full_type_name;
    if (!description.message.empty()) text += ": " + description.message;
    text += "\n";
    description.trace = text;
    return description;
}

namespace {

std::mutex handler_mutex;
MainThreadFailureHandler main_handler;
ThreadFailureHandler thread_handler;

}  // namespace

MainThreadFailureHandler set_main_thread_failure_handler(MainThreadFailureHandler handler) {
    std::lock_guard lock(handler_mutex);
    std::swap(main_handler, handler);
    return handler;
}

ThreadFailureHandler set_thread_failure_handler(ThreadFailureHandler handler) {
    std::lock_guard lock(handler_mutex);
    std::swap(thread_handler, handler);
    return handler;
}

void report_failure(std::exception_ptr failure) noexcept {
    try {
        if (platform::is_main_thread()) {
            MainThreadFailureHandler handler;
            {
                std::lock_guard lock(handler_mutex);
                handler = main_handler;
            }
            if (handler) handler(failure);
        } else {
            ThreadFailureHandler handler;
            {
                std::lock_guard lock(handler_mutex);
                handler = thread_handler;
            }
            if (handler) handler(failure, platform::current_thread_name());
        }
    } catch (...) {
        // A handler that fails itself has nowhere left to report to.
    }
}

}  // namespace orvane
