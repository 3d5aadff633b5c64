// The crash report's contents and its body, byte for byte.
#include "services/crash_reporter.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <regex>
#else
#include <sys/utsname.h>
#endif

namespace orvane::services {
namespace {

using namespace std::chrono;

sys_time<microseconds> at(int y, unsigned m, unsigned d, int hh, int mm, int ss, long micros) {
    return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) +
           microseconds(micros);
}

TEST(CrashReport, TimestampHasAFractionOnlyWhenThereIsOne) {
    EXPECT_EQ(utc_timestamp(at(2026, 3, 7, 9, 5, 2, 0)), "2026-03-07T09:05:02+00:00");
    EXPECT_EQ(utc_timestamp(at(2026, 3, 7, 9, 5, 2, 1)), "2026-03-07T09:05:02.000001+00:00");
    EXPECT_EQ(utc_timestamp(at(1999, 12, 31, 23, 59, 59, 999999)),
              "1999-12-31T23:59:59.999999+00:00");
    EXPECT_EQ(utc_timestamp(at(2024, 2, 29, 0, 0, 0, 120000)), "2024-02-29T00:00:00.120000+00:00");
}

TEST(CrashReport, BodyIsOneLineOfAsciiJsonInKeyOrder) {
    const CrashReport report{
        {"application", "Orvane"},
        {"quote", "say \"hi\" \\ a/b"},
        {"controls", wxString::FromUTF8("\n\r\t\b\f\x01\x1f\x7f")},
        {"accented", wxString::FromUTF8("caf\xc3\xa9 \xe2\x82\xac")},
        {"astral", wxString::FromUTF8("\xf0\x9f\x98\x80")},
        {"empty", ""},
    };
    const std::string body = report_body(report);
    EXPECT_EQ(body,
              "{\"application\": \"Orvane\", "
              "\"quote\": \"say \\\"hi\\\" \\\\ a/b\", "
              "\"controls\": \"\\n\\r\\t\\b\\f\\u0001\\u001f\\u007f\", "
              "\"accented\": \"caf\\u00e9 \\u20ac\", "
              "\"astral\": \"\\ud83d\\ude00\", "
              "\"empty\": \"\"}");
    for (const char c : body) EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << int(c);
}

TEST(CrashReport, ElevenKeysInOrderDescribingTheFailure) {
    CrashReporter reporter("http://127.0.0.1:9/", "Orvane", "2.5");
    reporter.clock = [] { return system_clock::time_point(at(2026, 1, 2, 3, 4, 5, 0)); };

    FailureDescription failure;
    try {
        throw platform::ProcessTimeout("took too long");
    } catch (...) {
        failure = describe(std::current_exception());
    }
    const CrashReport report = reporter.build_report(failure, "Uncaught main-thread exception");
    std::vector<wxString> keys;
    for (const auto& entry : report) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<wxString>{"application", "version", "timestamp_utc", "context",
                                           "exception_type", "exception_message", "traceback",
                                           "python_version", "platform", "machine", "wx_version"}));
    const auto value = [&](const char* key) {
        for (const auto& entry : report)
            if (entry.first == key) return entry.second;
        return wxString("(missing)");
    };
    EXPECT_EQ(value("application"), "Orvane");
    EXPECT_EQ(value("version"), "2.5");
    EXPECT_EQ(value("timestamp_utc"), "2026-01-02T03:04:05+00:00");
    EXPECT_EQ(value("context"), "Uncaught main-thread exception");
    EXPECT_EQ(value("exception_type"), "ProcessTimeout");
    EXPECT_EQ(value("exception_message"), "took too long");
    EXPECT_TRUE(value("traceback").EndsWith("\norvane::platform::ProcessTimeout: took too long\n"));
    EXPECT_TRUE(value("python_version").StartsWith("GCC ") || value("python_version").StartsWith("Clang "));
    EXPECT_TRUE(value("python_version").Contains(", lib"));
    EXPECT_TRUE(value("wx_version").StartsWith("wxWidgets 3.2")) << value("wx_version");

#ifdef _WIN32
    // Release name, major.minor.build and service pack, as the system's own
    // version numbers give them; a 64-bit x86 program on a 64-bit system.
    const std::string platform = value("platform").utf8_string();
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(platform, parts,
                                 std::regex(R"(Windows-([^-]+)-(\d+)\.(\d+)\.\d+-SP\d+)")))
        << platform;
    if (parts[2] == "10" && parts[3] == "0") {
        EXPECT_EQ(parts[1], "10");
    }
    EXPECT_EQ(value("machine"), "AMD64");
#else
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(value("platform"), wxString::FromUTF8(names.sysname) + "-" +
                                     wxString::FromUTF8(names.release) + "-" +
                                     wxString::FromUTF8(names.version));
    EXPECT_EQ(value("machine"), wxString::FromUTF8(names.machine));
#endif

    // Without a failure given: the one being handled, else "Unknown".
    try {
        throw std::logic_error("handled now");
    } catch (...) {
        const CrashReport now = reporter.build_report();
        EXPECT_EQ(now[4].second, "logic_error");
        EXPECT_EQ(now[5].second, "handled now");
        EXPECT_EQ(now[3].second, "");
    }
    const CrashReport none = reporter.build_report();
    EXPECT_EQ(none[4].second, "Unknown");
    EXPECT_EQ(none[5].second, "");
}

TEST(CrashReport, RefusedWithoutAddressOrHttpClientBeforeAnythingIsBuilt) {
    CrashReporter reporter("", "Orvane", "1.0");
    int clock_reads = 0;
    reporter.clock = [&] {
        ++clock_reads;
        return system_clock::now();
    };
    EXPECT_FALSE(reporter.ask_and_post(describe(nullptr), "context"));
    EXPECT_EQ(clock_reads, 0);
}

}  // namespace
}  // namespace orvane::services
