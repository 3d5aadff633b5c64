// The redirect and status rules both HTTP back-ends follow, without a
// server: the WinHTTP back-end runs them too, and its own transfers are not
// tested here.
#include "services/http_rules.h"

#include <gtest/gtest.h>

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
