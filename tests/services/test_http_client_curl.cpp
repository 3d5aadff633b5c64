// The HTTP client against the loopback test server, plain and TLS.
#include "services/http_client.h"

#include "support/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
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
