// The HTTP client against the loopback test server, plain and TLS.
#include "services/http_client.h"

#include "support/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <stdexcept>

namespace orvane::services {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(load_http_client());
        server_ = new HttpTestServer(HttpTestServer::Options{.tls = true});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->clear_requests();
        set_http_trust_file_for_tests("");
    }
    void TearDown() override { set_http_trust_file_for_tests(""); }

    static HttpTestServer& server() { return *server_; }
    static inline HttpTestServer* server_ = nullptr;
};

// The failure a call throws; fails the test when it does not throw one.
template <class F>
HttpError failure_of(F call) {
    try {
        call();
    } catch (const HttpError& failure) {
        return failure;
    }
    ADD_FAILURE() << "no HttpError";
    return HttpError("none");
}

TEST_F(HttpClientTest, StatusesBelow400SucceedAndFrom400To599Fail) {
    const HttpResponse ok = http_get(server().url("/status/200?body=fine"), 5s);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "fine");
    EXPECT_EQ(http_get(server().url("/status/204"), 5s).status, 204);
    EXPECT_EQ(http_post(server().url("/status/204"), "{}", "application/json", 5s).status, 204);

    const HttpError missing = failure_of([&] { http_get(server().url("/status/404"), 5s); });
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.message(),
              "404 Client Error: Not Found for url: " + server().url("/status/404"));
    const HttpError broken =
        failure_of([&] { http_post(server().url("/status/500"), "{}", "application/json", 5s); });
    EXPECT_EQ(broken.status(), 500);
    EXPECT_EQ(broken.message(), "500 Server Error: Internal Server Error for url: " +
                                    server().url("/status/500"));
    EXPECT_EQ(failure_of([&] { http_get(server().url("/status/599"), 5s); }).status(), 599);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreUsed) {
    for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/x", "127.0.0.1/status/200",
                                "gopher://127.0.0.1/"}) {
        const HttpError failure = failure_of([&] { http_get(address, 5s); });
        EXPECT_EQ(failure.status(), 0) << address;
        EXPECT_FALSE(failure.message().empty()) << address;
        failure_of([&] { http_post(address, "x", "text/plain", 5s); });
    }
    // Nor through a redirect.
    failure_of([&] { http_get(server().url("/redirect/302/0?to=file:///etc/hostname"), 5s); });
}

TEST_F(HttpClientTest, CertificatesAreVerified) {
    // The test CA is not in the system's store: refused.
    const HttpError untrusted = failure_of([&] { http_get(server().secure_url("/status/200"), 5s); });
    EXPECT_EQ(untrusted.status(), 0);
    EXPECT_TRUE(server().requests().empty());  // nothing was sent

    set_http_trust_file_for_tests(server().ca_file());
    EXPECT_EQ(http_get(server().secure_url("/status/200?body=secret"), 5s).body, "secret");
    // The certificate names 127.0.0.1 and localhost, nothing else.
    const wxString other_name = server().secure_url("/status/200");
    failure_of([&] {
        wxString by_alias = other_name;
        by_alias.Replace("127.0.0.1", "127.0.0.2");
        http_get(by_alias, 5s);
    });
}

TEST_F(HttpClientTest, RefusedConnectionAndSilentServerFail) {
    const int port = test::unused_port();
    const HttpError refused = failure_of([&] {
        http_post(wxString::Format("http://127.0.0.1:%d/", port), "{}", "application/json", 5s);
    });
    EXPECT_EQ(refused.status(), 0);

    const auto started = std::chrono::steady_clock::now();
    const HttpError late = failure_of([&] { http_get(server().url("/slow/20"), 1s); });
    EXPECT_EQ(late.status(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);  // not the server's 20 s
}

TEST_F(HttpClientTest, TimeOutBoundsEachWaitNotTheWholeTransfer) {
    // Ten bytes over about three seconds, none of the waits near the limit.
    const HttpResponse slow = http_get(server().url("/trickle/10?every=0.3"), 2s);
    EXPECT_EQ(slow.body, "xxxxxxxxxx");
}

TEST_F(HttpClientTest, GetFollowsAtMostThirtyRedirects) {
    const HttpResponse thirty = http_get(server().url("/redirect/302/29?to=/status/200%3Fbody%3Dend"), 5s);
    EXPECT_EQ(thirty.body, "end");
    EXPECT_EQ(thirty.url, server().url("/status/200?body=end"));
    EXPECT_EQ(server().requests().size(), 31u);

    failure_of([&] { http_get(server().url("/redirect/302/30"), 5s); });
}

TEST_F(HttpClientTest, PostSendsTheBodyAndFollowsOnly307And308) {
    const std::string body = "{\"a\": \"\\u00e9\"}";
    EXPECT_EQ(http_post(server().url("/redirect/307/0"), body, "application/json", 5s).status, 200);
    EXPECT_EQ(http_post(server().url("/redirect/308/1"), body, "application/json", 5s).status, 200);
    const auto sent = server().requests();
    ASSERT_EQ(sent.size(), 5u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.method, "POST") << request.path;
        EXPECT_EQ(request.body, body) << request.path;
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    EXPECT_EQ(sent[1].path, "/status/200");

    // The others would turn the POST into a GET without its body.
    for (int code : {301, 302, 303}) {
        server().clear_requests();
        const HttpError failure = failure_of([&] {
            http_post(server().url("/redirect/" + std::to_string(code) + "/0"), body,
                      "application/json", 5s);
        });
        EXPECT_EQ(failure.status(), code);
        EXPECT_EQ(server().requests().size(), 1u) << code;  // nothing followed
    }
    server().clear_requests();
    failure_of([&] { http_post(server().url("/redirect/307/30"), body, "application/json", 5s); });
    EXPECT_EQ(server().requests().size(), 31u);
}

HttpLimits capped(std::uint64_t max_body) {
    HttpLimits limits(5s);
    limits.max_body = max_body;
    return limits;
}

TEST_F(HttpClientTest, ABoundedAnswerIsRefusedPastItsSizeAsItComesAndOnceDecoded) {
    struct Case {
        const char* name;
        std::string path;
        bool post;
        std::optional<size_t> body;  // nothing: refused
    };
    const Case cases[] = {
        {"at the bound", "/bytes/65536", false, 65536},
        {"one byte past it", "/bytes/65537", false, std::nullopt},
        {"far past it, announced", "/bytes/50000000", false, std::nullopt},
        {"past it, not announced", "/bytes/200000?length=no", false, std::nullopt},
        {"compressed, small once decoded", "/gzip/60000", false, 60000},
        // A few hundred bytes that unpack past the bound.
        {"compressed, large once decoded", "/gzip/209715200", false, std::nullopt},
        {"compressed, not announced", "/gzip/209715200?length=no", false, std::nullopt},
        {"a POST's answer", "/bytes/65537", true, std::nullopt},
        {"a POST's answer at the bound", "/bytes/65536", true, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString url = server().url(c.path);
        auto call = [&] {
            return c.post ? http_post(url, "{}", "application/json", capped(65536))
                          : http_get(url, capped(65536));
        };
        if (c.body) {
            EXPECT_EQ(call().body.size(), *c.body);
        } else {
            const HttpError failure = failure_of(call);
            EXPECT_EQ(failure.message(), "The answer is larger than 65536 bytes.");
        }
    }
    // Without a bound the decoded body is whole.
    EXPECT_EQ(http_get(server().url("/gzip/300000"), 5s).body, std::string(300000, '\0'));
}

TEST_F(HttpClientTest, RedirectsFromHttpsToHttpAndPostsToAnotherSiteAreRefused) {
    set_http_trust_file_for_tests(server().ca_file());
    const std::string plain = server().url("/status/200?body=plain").utf8_string();
    const std::string secure = server().secure_url("/status/200?body=secure").utf8_string();
    auto to = [](const std::string& target) { return "/redirect/302/0?to=" + target; };
    // Up from http to https, and on within https: followed.
    EXPECT_EQ(http_get(server().url(to(secure)), 5s).body, "secure");
    // Down from https to http: refused before anything is asked there.
    server().clear_requests();
    const HttpError down = failure_of([&] { http_get(server().secure_url(to(plain)), 5s); });
    EXPECT_NE(down.message().Find("https to http"), wxNOT_FOUND) << down.message();
    EXPECT_EQ(server().requests().size(), 1u);
    failure_of([&] {
        http_get_stream(server().secure_url(to(plain)), 5s, 100, nullptr, [](std::string_view) {});
    });

    // A POST is re-posted only to its own scheme, host and port.
    const std::string body = "{\"report\": 1}";
    const std::string other_port = server().secure_url("/status/200").utf8_string();
    for (const std::string& target : {other_port, std::string("http://localhost:") +
                                                       std::to_string(test::unused_port()) + "/x"}) {
        server().clear_requests();
        const HttpError refused = failure_of([&] {
            http_post(server().url("/redirect/307/0?to=" + target), body, "application/json", 5s);
        });
        EXPECT_EQ(refused.status(), 307);
        EXPECT_EQ(server().requests().size(), 1u) << target;  // nothing re-posted
    }
}

TEST_F(HttpClientTest, DeadlineStallAndCancelEndATransferThatKeepsTrickling) {
    // Each byte comes well within the time-out, so only the new limits end it.
    const wxString trickle = server().url("/trickle/100?every=0.2");
    struct Case {
        const char* name;
        std::function<void(HttpLimits&)> set;
        const char* failure;
    };
    std::atomic<bool> cancel{false};
    const Case cases[] = {
        {"deadline", [](HttpLimits& l) { l.deadline = 1500ms; }, "Operation timed out: not done within 1500 ms"},
        {"stall", [](HttpLimits& l) { l.stall_window = 1s; l.stall_bytes = 50; },
         "The transfer stalled: fewer than 50 bytes in 1000 ms"},
        {"cancel", [&](HttpLimits& l) { l.cancelled = [&] { return cancel.load(); }; },
         "The transfer was cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpLimits limits(5s);
        c.set(limits);
        cancel = false;
        std::thread user([&] {
            std::this_thread::sleep_for(1s);
            cancel = true;
        });
        std::string received;
        const HttpError get = failure_of([&] { http_get(trickle, limits); });
        const HttpError stream = failure_of([&] {
            http_get_stream(trickle, limits, 1, nullptr,
                            [&](std::string_view chunk) { received.append(chunk); });
        });
        const HttpError post = failure_of([&] { http_post(trickle, "{}", "application/json", limits); });
        user.join();
        EXPECT_EQ(get.message(), c.failure);
        EXPECT_EQ(stream.message(), c.failure);
        EXPECT_EQ(post.message(), c.failure);
        EXPECT_LT(received.size(), 100u);
    }
    // A deadline that the exchange meets changes nothing.
    HttpLimits roomy(5s);
    roomy.deadline = 20s;
    roomy.stall_window = 1s;
    roomy.stall_bytes = 1;
    EXPECT_EQ(http_get(server().url("/trickle/5?every=0.1"), roomy).body, "xxxxx");
}

TEST_F(HttpClientTest, EveryByteOfTheHeadEndsAWait) {
    // Its first line alone takes longer than the time-out to arrive.
    const HttpResponse late = http_get(server().url("/slowhead?every=0.2"), 1s);
    EXPECT_EQ(late.body, "ok");
}

struct Stream {
    std::optional<HttpStreamStart> start;
    std::vector<size_t> chunks;
    std::string bytes;
};

Stream stream(const wxString& url, size_t chunk_size = 262144) {
    Stream result;
    http_get_stream(
        url, 5s, chunk_size, [&](const HttpStreamStart& start) { result.start = start; },
        [&](std::string_view chunk) {
            EXPECT_TRUE(result.start.has_value());
            result.chunks.push_back(chunk.size());
            result.bytes.append(chunk);
        });
    return result;
}

std::string pattern(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += static_cast<char>(i % 251);
    return bytes;
}

TEST_F(HttpClientTest, StreamDeliversWholeChunksInOrderWithTheLength) {
    const Stream big = stream(server().url("/bytes/1048577"));
    ASSERT_TRUE(big.start);
    EXPECT_EQ(big.start->content_length, 1048577u);
    EXPECT_EQ(big.chunks, (std::vector<size_t>{262144, 262144, 262144, 262144, 1}));
    EXPECT_EQ(big.bytes, pattern(1048577));

    const Stream exact = stream(server().url("/bytes/262144"));
    EXPECT_EQ(exact.chunks, std::vector<size_t>{262144});

    const Stream unsized = stream(server().url("/bytes/1000?length=no"), 300);
    ASSERT_TRUE(unsized.start);
    EXPECT_FALSE(unsized.start->content_length);
    EXPECT_EQ(unsized.chunks, (std::vector<size_t>{300, 300, 300, 100}));

    const Stream empty = stream(server().url("/status/200"));
    ASSERT_TRUE(empty.start);
    EXPECT_EQ(empty.start->content_length, 0u);
    EXPECT_TRUE(empty.chunks.empty());

    set_http_trust_file_for_tests(server().ca_file());
    EXPECT_EQ(stream(server().secure_url("/bytes/70000")).bytes, pattern(70000));
}

TEST_F(HttpClientTest, StreamFailures) {
    // An error status: no start, no byte of the error page.
    bool started = false;
    const HttpError missing = failure_of([&] {
        http_get_stream(server().url("/status/404?body=page"), 5s, 4,
                        [&](const HttpStreamStart&) { started = true; },
                        [&](std::string_view) { started = true; });
    });
    EXPECT_EQ(missing.status(), 404);
    EXPECT_FALSE(started);

    // Broken off halfway: what came is delivered, then the failure.
    size_t received = 0;
    const HttpError dropped = failure_of([&] {
        http_get_stream(server().url("/bytes/600000?drop=300000"), 5s, 100000, nullptr,
                        [&](std::string_view chunk) { received += chunk.size(); });
    });
    EXPECT_EQ(dropped.status(), 0);
    EXPECT_LE(received, 300000u);

    // A consumer's failure ends the transfer and passes on as it is.
    EXPECT_THROW(http_get_stream(server().url("/bytes/600000"), 5s, 1000, nullptr,
                                 [](std::string_view) { throw std::runtime_error("disk full"); }),
                 std::runtime_error);

    // Redirects as for GET.
    EXPECT_EQ(stream(server().url("/redirect/301/29?to=/bytes/10")).bytes, pattern(10));
    failure_of([&] { stream(server().url("/redirect/301/30?to=/bytes/10")); });
}

}  // namespace
}  // namespace orvane::services
