// The error vocabulary (describe, messages, type names, traces) and the
// failure route by thread.
#include "base/failure.h"
#include "platform/process.h"
#include "base/threads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace orvane {

// Outside the anonymous namespace: a trace can name only functions that the
// program exports.
volatile bool throw_for_trace = true;

[[gnu::noinline]] void throw_start_error_for_trace() {
    if (throw_for_trace) throw platform::ProcessStartError("No such file or directory: 'tool'");
}

[[gnu::noinline]] void call_thrower_for_trace() {
    throw_start_error_for_trace();
    std::printf("not reached\n");  // keeps the call from becoming a jump
}

[[gnu::noinline]] FailureDescription describe_library_failure_here() {
    try {
        throw std::out_of_range("index 7");
    } catch (...) {
        return describe(std::current_exception());
    }
}

namespace {

struct PlainFailure {};

std::exception_ptr failure_of(auto thrower) {
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

wxString last_line(const wxString& text) {
    EXPECT_TRUE(text.EndsWith("\n")) << text;
    const wxString body = text.Left(text.length() - 1);
    return body.AfterLast('\n');
}

TEST(Describe, OwnErrorNamesTypeMessageAndWhereItWasThrown) {
#ifdef _WIN32
    GTEST_SKIP() << "MinGW writes its debug information as DWARF, which the Windows symbol "
                    "handler cannot read: the trace has addresses but no function names";
#endif
    const FailureDescription d = describe(failure_of([] { call_thrower_for_trace(); }));
    EXPECT_EQ(d.type_name, "ProcessStartError");
    EXPECT_EQ(d.full_type_name, "orvane::platform::ProcessStartError");
    EXPECT_EQ(d.message, "No such file or directory: 'tool'");
    EXPECT_EQ(last_line(d.trace),
              "orvane::platform::ProcessStartError: No such file or directory: 'tool'");
    // Taken where it was thrown: the thrower's caller had returned long
    // before describe() ran, yet it is in the trace, outermost call first.
    // (The throw itself may sit in a split-off cold part of the thrower,
    // which has no exported name.)
    const int caller = d.trace.Find("call_thrower_for_trace");
    ASSERT_NE(caller, wxNOT_FOUND) << d.trace;
    EXPECT_LT(d.trace.Find("main"), caller);
    EXPECT_LT(caller, d.trace.Find("Error::Error"));
    // Every line ends with a line feed; nothing after the last one.
    EXPECT_FALSE(d.trace.Contains("\n\n"));
}

TEST(Describe, LibraryFailureIsTracedWhereItIsCaught) {
#ifdef _WIN32
    GTEST_SKIP() << "MinGW writes its debug information as DWARF, which the Windows symbol "
                    "handler cannot read: the trace has addresses but no function names";
#endif
    const FailureDescription d = describe_library_failure_here();
    EXPECT_EQ(d.type_name, "out_of_range");
    EXPECT_EQ(d.full_type_name, "std::out_of_range");
    EXPECT_EQ(d.message, "index 7");
    EXPECT_EQ(last_line(d.trace), "std::out_of_range: index 7");
    EXPECT_NE(d.trace.Find("describe_library_failure_here"), wxNOT_FOUND) << d.trace;
}

TEST(Describe, KindsOfFailure) {
    // A message-less failure ends its trace with the type alone.
    const FailureDescription empty = describe(failure_of([] { throw Error(wxString()); }));
    EXPECT_EQ(empty.type_name, "Error");
    EXPECT_EQ(empty.message, "");
    EXPECT_EQ(last_line(empty.trace), "orvane::Error");

    const FailureDescription number = describe(failure_of([] { throw 42; }));
    EXPECT_EQ(number.type_name, "int");
    EXPECT_EQ(number.message, "");
    EXPECT_EQ(last_line(number.trace), "int");

    const FailureDescription local = describe(failure_of([] { throw PlainFailure{}; }));
    EXPECT_EQ(local.type_name, "PlainFailure");
    EXPECT_TRUE(local.full_type_name.EndsWith("::PlainFailure")) << local.full_type_name;

    const FailureDescription none = describe(nullptr);
    EXPECT_EQ(none.type_name, "Unknown");
    EXPECT_EQ(none.full_type_name, "Unknown");
    EXPECT_EQ(none.message, "");

    // A library text that is not UTF-8 still reads, with U+FFFD in place.
    const FailureDescription bad = describe(failure_of([] { throw std::runtime_error("bad \xff byte"); }));
    EXPECT_EQ(bad.message, wxString::FromUTF8("bad \xef\xbf\xbd byte"));

    // The same message for the same failure, whether read whole or alone.
    const std::system_error system(std::make_error_code(std::errc::permission_denied), "open");
    EXPECT_EQ(message_of(system), wxString::FromUTF8(system.what()));
    const Error own(wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(message_of(own), wxString::FromUTF8("caf\xc3\xa9"));
    EXPECT_EQ(std::string(own.what()), "caf\xc3\xa9");
}

TEST(Describe, ShortTypeNames) {
    const struct {
        const char* full;
        const char* short_name;
    } cases[] = {
        {"orvane::platform::ProcessStartError", "ProcessStartError"},
        {"std::runtime_error", "runtime_error"},
        {"int", "int"},
        {"(anonymous namespace)::PlainFailure", "PlainFailure"},
        {"std::vector<std::pair<int, a::b>, std::allocator<x::y> >",
         "vector<std::pair<int, a::b>, std::allocator<x::y> >"},
        {"ns::Outer<a::B>::Inner", "Inner"},
    };
    for (const auto& c : cases) EXPECT_EQ(short_type_name(c.full), c.short_name) << c.full;
}

// Installs handlers for one test and puts the old ones back.
struct HandlerScope {
    MainThreadFailureHandler old_main;
    ThreadFailureHandler old_thread;
    HandlerScope(MainThreadFailureHandler main, ThreadFailureHandler thread)
        : old_main(set_main_thread_failure_handler(std::move(main))),
          old_thread(set_thread_failure_handler(std::move(thread))) {}
    ~HandlerScope() {
        set_main_thread_failure_handler(std::move(old_main));
        set_thread_failure_handler(std::move(old_thread));
    }
};

TEST(FailureRoute, EachThreadReachesItsOwnHandlerWithItsName) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<wxString, wxString>> from_threads;  // name, message
    std::vector<wxString> from_main;
    HandlerScope scope(
        [&](std::exception_ptr failure) { from_main.push_back(describe(failure).message); },
        [&](std::exception_ptr failure, const wxString& name) {
            std::lock_guard lock(mutex);
            from_threads.emplace_back(name, describe(failure).message);
            changed.notify_all();
        });

    EXPECT_FALSE(run_guarded([] { throw Error("on the main thread"); }));
    EXPECT_TRUE(run_guarded([] {}));
    ASSERT_EQ(from_main.size(), 1u);
    EXPECT_EQ(from_main[0], "on the main thread");
    EXPECT_EQ(current_thread_name(), "MainThread");

    wxString first_name, second_name;
    start_thread("update-check", [] { throw Error("named"); }).join();
    start_thread([&] {
        first_name = current_thread_name();
        throw std::runtime_error("unnamed");
    }).join();
    start_thread([&] { second_name = current_thread_name(); }).join();

    std::unique_lock lock(mutex);
    ASSERT_EQ(from_threads.size(), 2u);
    EXPECT_EQ(from_threads[0].first, "update-check");
    EXPECT_EQ(from_threads[0].second, "named");
    EXPECT_EQ(from_threads[1].first, first_name);
    EXPECT_EQ(from_threads[1].second, "unnamed");
    // Unnamed threads count up from one, one number per thread.
    ASSERT_TRUE(first_name.StartsWith("Thread-")) << first_name;
    long first = 0, second = 0;
    ASSERT_TRUE(first_name.Mid(7).ToLong(&first));
    ASSERT_TRUE(second_name.Mid(7).ToLong(&second));
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(from_main.size(), 1u);  // nothing from threads went to the GUI thread's handler
}

TEST(FailureRoute, HandlersChainAndFailingHandlersAreContained) {
    int earlier = 0;
    HandlerScope outer([&](std::exception_ptr) { ++earlier; }, nullptr);
    MainThreadFailureHandler previous;
    previous = set_main_thread_failure_handler([&](std::exception_ptr failure) {
        if (previous) previous(failure);
        throw std::runtime_error("the handler itself fails");
    });
    EXPECT_FALSE(run_guarded([] { throw 1; }));  // does not throw out of the boundary
    EXPECT_EQ(earlier, 1);
    set_main_thread_failure_handler(std::move(previous));

    // Without any handler a failure is dropped without a word.
    HandlerScope none(nullptr, nullptr);
    EXPECT_FALSE(run_guarded([] { throw 1; }));
    start_thread([] { throw 2; }).join();
}

}  // namespace
}  // namespace orvane
