// The redirect and status rules both HTTP back-ends follow, without a
// server: the WinHTTP back-end runs them too, and its own transfers are not
// tested here.
#include "services/http_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace orvane::services {
namespace {

TEST(HttpRules, EachAnswerIsFinalFollowedOrAFailure) {
    const wxString here = "http://127.0.0.1/a";
    const wxString there = "http://127.0.0.1/b";
    struct Case {
        HttpMethod method;
        long status;
        std::optional<wxString> location;
        long followed;
        std::optional<wxString> next;  // when it does not fail
        long failure_status;           // when it fails: the status it carries
        const char* failure;           // when it fails: its message
    };
    const Case cases[] = {
        {HttpMethod::get, 200, std::nullopt, 0, std::nullopt, 0, nullptr},
        {HttpMethod::get, 399, std::nullopt, 0, std::nullopt, 0, nullptr},
        {HttpMethod::get, 301, there, 0, there, 0, nullptr},
        {HttpMethod::get, 302, there, 29, there, 0, nullptr},
        {HttpMethod::get, 303, there, 30, std::nullopt, 0, "Exceeded 30 redirects."},
        // A redirect that names no target is the answer.
        {HttpMethod::get, 304, std::nullopt, 30, std::nullopt, 0, nullptr},
        {HttpMethod::get, 404, std::nullopt, 0, std::nullopt, 404,
         "404 Client Error: Not Found for url: http://127.0.0.1/a"},
        {HttpMethod::get, 599, there, 0, std::nullopt, 599,
         "599 Server Error: Not Found for url: http://127.0.0.1/a"},
        {HttpMethod::post, 200, there, 0, std::nullopt, 0, nullptr},
        {HttpMethod::post, 307, there, 0, there, 0, nullptr},
        {HttpMethod::post, 308, there, 29, there, 0, nullptr},
        {HttpMethod::post, 307, there, 30, std::nullopt, 0, "Exceeded 30 redirects."},
        {HttpMethod::post, 301, there, 0, std::nullopt, 301, "Redirect (301) of a POST not followed"},
        {HttpMethod::post, 302, there, 0, std::nullopt, 302, "Redirect (302) of a POST not followed"},
        {HttpMethod::post, 303, there, 0, std::nullopt, 303, "Redirect (303) of a POST not followed"},
        {HttpMethod::post, 307, std::nullopt, 0, std::nullopt, 307,
         "Redirect (307) of a POST not followed"},
        {HttpMethod::post, 500, there, 0, std::nullopt, 500,
         "500 Server Error: Not Found for url: http://127.0.0.1/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.method == HttpMethod::get ? "GET " : "POST ")
                                        << c.status << " after " << c.followed);
        const HttpHop answer{c.status, "Not Found", here, c.location};
        if (!c.failure) {
            EXPECT_EQ(next_http_address(c.method, answer, c.followed), c.next);
            continue;
        }
        try {
            next_http_address(c.method, answer, c.followed);
            ADD_FAILURE() << "no failure";
        } catch (const HttpError& failure) {
            EXPECT_EQ(failure.message(), c.failure);
            EXPECT_EQ(failure.status(), c.failure_status);
        }
    }
}

TEST(HttpRules, RedirectsNeverLeaveHttpsAndAPostStaysOnItsSite) {
    struct Case {
        HttpMethod method;
        long status;
        const char* from;
        const char* to;
        bool followed;
    };
    const Case cases[] = {
        {HttpMethod::get, 302, "https://u.example/a", "http://u.example/a", false},
        {HttpMethod::get, 301, "HTTPS://u.example/a", "HTTP://u.example/b", false},
        {HttpMethod::get, 302, "https://u.example/a", "https://cdn.example/a", true},
        {HttpMethod::get, 302, "http://u.example/a", "https://u.example/a", true},
        {HttpMethod::get, 302, "http://u.example/a", "http://other.example/a", true},
        {HttpMethod::post, 307, "https://r.example/report", "https://r.example/v2/report", true},
        {HttpMethod::post, 308, "https://r.example/x", "https://R.EXAMPLE:443/y", true},
        {HttpMethod::post, 307, "http://r.example/x", "http://r.example:80/y", true},
        {HttpMethod::post, 307, "http://[::1]:8080/x", "http://[::1]:8080/y", true},
        {HttpMethod::post, 307, "https://r.example/x", "http://r.example/x", false},
        {HttpMethod::post, 307, "http://r.example/x", "https://r.example/x", false},
        {HttpMethod::post, 308, "https://r.example/x", "https://evil.example/x", false},
        {HttpMethod::post, 307, "https://r.example/x", "https://r.example:8443/x", false},
        {HttpMethod::post, 307, "https://r.example/x", "https://r.example.evil.example/x", false},
        {HttpMethod::post, 307, "https://r.example/x", "https://r.example@evil.example/x", false},
        {HttpMethod::post, 307, "https://r.example/x", "ftp://r.example/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const HttpHop answer{c.status, "Moved", c.from, wxString(c.to)};
        if (c.followed) {
            EXPECT_EQ(next_http_address(c.method, answer, 0), wxString(c.to));
        } else {
            EXPECT_THROW(next_http_address(c.method, answer, 0), HttpError);
        }
    }
}

TEST(HttpRules, TheOriginOfAnAddress) {
    struct Case {
        const char* url;
        std::optional<HttpOrigin> origin;
    };
    const Case cases[] = {
        {"http://Host.Example/a?b#c", HttpOrigin{"http", "host.example", 80}},
        {"https://host.example", HttpOrigin{"https", "host.example", 443}},
        {"https://host.example.:8443/", HttpOrigin{"https", "host.example", 8443}},
        {"https://user:pw@host.example:444?x", HttpOrigin{"https", "host.example", 444}},
        {"http://[::1]:8080/", HttpOrigin{"http", "[::1]", 8080}},
        {"http://[::1]/", HttpOrigin{"http", "[::1]", 80}},
        {"http://host:99999/", std::nullopt},
        {"http://host:8x/", std::nullopt},
        {"http:///path", std::nullopt},
        {"ftp://host/", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(http_origin(c.url), c.origin) << c.url;
}

TEST(HttpRules, TheWatchEndsAnExchangeAtItsLimits) {
    using namespace std::chrono_literals;
    using Clock = ExchangeWatch::Clock;
    const Clock::time_point t0{};
    auto failure_of = [](auto call) -> wxString {
        try {
            call();
        } catch (const HttpError& e) {
            return e.message();
        }
        return {};
    };

    HttpLimits deadline(10s);
    deadline.deadline = 30s;
    ExchangeWatch by_deadline(deadline, t0);
    EXPECT_EQ(by_deadline.wait_timeout(t0), 10s);
    EXPECT_EQ(by_deadline.wait_timeout(t0 + 25s), 5s);  // no wait past the deadline
    EXPECT_EQ(by_deadline.remaining(t0 + 29s), 1s);
    EXPECT_NO_THROW(by_deadline.check(100, t0 + 29s));
    EXPECT_EQ(failure_of([&] { by_deadline.check(100, t0 + 30s); }),
              "Operation timed out: not done within 30000 ms");
    EXPECT_FALSE(ExchangeWatch(HttpLimits(10s), t0).remaining(t0 + 1h));

    HttpLimits capped(10s);
    capped.max_body = 65536;
    ExchangeWatch by_size(capped, t0);
    EXPECT_NO_THROW(by_size.check(65536, t0));
    EXPECT_EQ(failure_of([&] { by_size.check(65537, t0); }), "The answer is larger than 65536 bytes.");

    // A trickle: a steady byte every two seconds is a stall all the same.
    HttpLimits stall(30s);
    stall.stall_window = 60s;
    stall.stall_bytes = 1000;
    ExchangeWatch trickle(stall, t0);
    wxString stalled;
    std::uint64_t bytes = 0;
    for (auto now = t0; now < t0 + 5min && stalled.empty(); now += 2s)
        stalled = failure_of([&] { trickle.check(++bytes, now); });
    EXPECT_EQ(stalled, "The transfer stalled: fewer than 1000 bytes in 60000 ms");
    EXPECT_EQ(bytes, 31u);  // ended at the end of its first minute
    // Enough in every minute goes on, however long it takes.
    ExchangeWatch steady(stall, t0);
    for (int second = 1; second <= 600; ++second)
        ASSERT_NO_THROW(steady.check(static_cast<std::uint64_t>(second) * 20, t0 + second * 1s)) << second;
    // A new answer after a redirect starts its own count.
    steady.new_answer(t0 + 600s);
    EXPECT_NO_THROW(steady.check(999, t0 + 659s));
    EXPECT_THROW(steady.check(999, t0 + 660s), HttpError);

    bool cancel = false;
    HttpLimits cancellable(10s);
    cancellable.cancelled = [&] { return cancel; };
    ExchangeWatch by_user(cancellable, t0);
    EXPECT_NO_THROW(by_user.check(0, t0));
    cancel = true;
    EXPECT_EQ(failure_of([&] { by_user.check(0, t0); }), "The transfer was cancelled.");
}

TEST(HttpRules, OnlyHttpAndHttpsAddresses) {
    for (const char* address : {"http://h/", "HTTPS://h/x", "Http://h"})
        EXPECT_NO_THROW(require_http_scheme(address)) << address;
    for (const char* address : {"file:///etc/hostname", "ftp://h/", "h/x", "", "httpx://h"})
        EXPECT_THROW(require_http_scheme(address), HttpError) << address;
}

// A scripted chain: each address answers with the next one until `length`
// redirects have been made, then with 200.
struct Chain {
    HttpMethod method;
    long redirect_status;
    int length;
    std::vector<wxString> asked;

    struct Answer {
        HttpHop answer;
        const HttpHop& hop() const { return answer; }
    };

    std::unique_ptr<Answer> operator()(const wxString& address) {
        asked.push_back(address);
        const int step = static_cast<int>(asked.size()) - 1;
        if (step == length) return std::make_unique<Answer>(Answer{{200, "OK", address, {}}});
        return std::make_unique<Answer>(Answer{
            {redirect_status, "Moved", address, wxString::Format("http://h/%d", step + 1)}});
    }
};

TEST(HttpRules, AChainOfThirtyRedirectsIsFollowedAndTheThirtyFirstFails) {
    for (const auto& [method, status] : {std::pair{HttpMethod::get, 302L},
                                         std::pair{HttpMethod::post, 307L}}) {
        Chain thirty{method, status, 30, {}};
        const auto last = follow_http_redirects(method, "http://h/0", thirty);
        EXPECT_EQ(last->hop().status, 200);
        EXPECT_EQ(last->hop().url, "http://h/30");
        EXPECT_EQ(thirty.asked.size(), 31u);

        Chain too_long{method, status, 31, {}};
        EXPECT_THROW(follow_http_redirects(method, "http://h/0", too_long), HttpError);
        EXPECT_EQ(too_long.asked.size(), 31u);  // the 31st redirect is not followed
    }
}

}  // namespace
}  // namespace orvane::services
