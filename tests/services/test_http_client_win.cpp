// The WinHTTP back-end against a loopback server of this program's own (the
// host's Python server cannot be reached from a Windows program under Wine):
// the bounds of an answer and the limits of an exchange.
#include "services/http_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::services {
namespace {

using namespace std::chrono_literals;

// Answers each connection on its own thread:
//   /bytes/N[?length=no]  N bytes "x", with Content-Length or up to the close
//   /trickle/N            N bytes "x" announced, one every 200 ms
//   /slowhead             "HTTP/1.0 200 OK", an empty line and "ok", the head
//                         one byte every 200 ms
//   /slowhead/long        the same with a header line of padding: 10 s of head
class LoopbackServer {
public:
    LoopbackServer() {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        int length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] {
            for (;;) {
                const SOCKET client = ::accept(listener_, nullptr, nullptr);
                if (client == INVALID_SOCKET) return;
                // A client that stops reading without closing (a refused answer
                // left in its pool) must not hold a connection's thread, and so
                // the server's end, for ever.
                const DWORD limit_ms = 10000;
                ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit_ms),
                             sizeof limit_ms);
                ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms),
                             sizeof limit_ms);
                std::lock_guard lock(mutex_);
                connections_.emplace_back([this, client] { serve(client); });
            }
        });
    }
    ~LoopbackServer() {
        stopping_ = true;
        ::closesocket(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (std::thread& connection : connections_) connection.join();
        ::WSACleanup();
    }

    wxString url(const std::string& path) const {
        return wxString::Format("http://127.0.0.1:%d", port_) + wxString::FromUTF8(path);
    }

private:
    bool put(SOCKET client, const std::string& bytes) {
        return ::send(client, bytes.data(), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }

    void serve(SOCKET client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        // A POST's body is read before the answer.
        const size_t head_end = request.find("\r\n\r\n");
        const size_t length_at = request.find("Content-Length: ");
        if (head_end != std::string::npos && length_at != std::string::npos && length_at < head_end) {
            const size_t body = std::stoul(request.substr(length_at + 16));
            while (request.size() < head_end + 4 + body) {
                const int got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
        }
        const size_t path_start = request.find(' ') + 1;
        const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
        if (path.rfind("/bytes/", 0) == 0) {
            const size_t count = std::stoul(path.substr(7));
            const bool announced = path.find("length=no") == std::string::npos;
            put(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n" +
                            (announced ? "Content-Length: " + std::to_string(count) + "\r\n" : "") +
                            "\r\n" + std::string(count, 'x'));
        } else if (path.rfind("/trickle/", 0) == 0) {
            const size_t count = std::stoul(path.substr(9));
            bool open = put(client, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                        std::to_string(count) + "\r\n\r\n");
            for (size_t i = 0; open && i < count && !stopping_; ++i) {
                std::this_thread::sleep_for(200ms);
                open = put(client, "x");
            }
        } else if (path == "/slowhead" || path == "/slowhead/long") {
            const std::string padding =
                path == "/slowhead" ? "" : "X-Padding: " + std::string(19, 'x') + "\r\n";
            bool open = true;
            for (const char c : "HTTP/1.0 200 OK\r\n" + padding + "\r\n") {
                if (!open || stopping_) break;
                open = put(client, std::string(1, c));
                std::this_thread::sleep_for(200ms);
            }
            if (open) put(client, "ok");
        } else {
            put(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
        ::shutdown(client, SD_SEND);
        ::closesocket(client);
    }

    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

template <class F>
wxString failure_of(F call) {
    try {
        call();
    } catch (const HttpError& failure) {
        return failure.message();
    }
    return "no failure";
}

class WinHttpClient : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(load_http_client()); }
    LoopbackServer server;
};

TEST_F(WinHttpClient, ABoundedAnswerIsRefusedPastItsSize) {
    HttpLimits capped(5s);
    capped.max_body = 65536;
    EXPECT_EQ(http_get(server.url("/bytes/65536"), capped).body.size(), 65536u);
    EXPECT_EQ(http_post(server.url("/bytes/65536"), "{}", "application/json", capped).body.size(),
              65536u);
    for (const char* path : {"/bytes/65537", "/bytes/50000000", "/bytes/200000?length=no"}) {
        EXPECT_EQ(failure_of([&] { http_get(server.url(path), capped); }),
                  "The answer is larger than 65536 bytes.")
            << path;
        EXPECT_EQ(failure_of([&] { http_post(server.url(path), "{}", "application/json", capped); }),
                  "The answer is larger than 65536 bytes.")
            << path;
    }
    // Unbounded, the same answer is whole.
    EXPECT_EQ(http_get(server.url("/bytes/200000?length=no"), 5s).body, std::string(200000, 'x'));
}

TEST_F(WinHttpClient, DeadlineStallAndCancelEndATransferThatKeepsTrickling) {
    std::atomic<bool> cancel{false};
    const struct {
        const char* name;
        std::function<void(HttpLimits&)> set;
        const char* failure;
    } cases[] = {
        {"deadline", [](HttpLimits& l) { l.deadline = 1500ms; },
         "Operation timed out: not done within 1500 ms"},
        {"stall", [](HttpLimits& l) { l.stall_window = 1s; l.stall_bytes = 50; },
         "The transfer stalled: fewer than 50 bytes in 1000 ms"},
        {"cancel", [&](HttpLimits& l) { l.cancelled = [&] { return cancel.load(); }; },
         "The transfer was cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpLimits limits(5s);
        c.set(limits);
        cancel = false;
        std::thread user([&] {
            std::this_thread::sleep_for(1s);
            cancel = true;
        });
        std::string received;
        const wxString get = failure_of([&] { http_get(server.url("/trickle/100"), limits); });
        const wxString stream = failure_of([&] {
            http_get_stream(server.url("/trickle/100"), limits, 1, nullptr,
                            [&](std::string_view chunk) { received.append(chunk); });
        });
        user.join();
        EXPECT_EQ(get, c.failure);
        EXPECT_EQ(stream, c.failure);
        EXPECT_LT(received.size(), 100u);
    }
}

TEST_F(WinHttpClient, EveryByteOfTheHeadEndsAWait) {
    EXPECT_EQ(http_get(server.url("/slowhead"), 1s).body, "ok");
}

// A head that drips for 10 s against a 1 s deadline: each byte ends a wait,
// yet the exchange ends at the deadline, not once the head is whole (after
// which the deadline would still fail it, too late).
TEST_F(WinHttpClient, TheDeadlineHoldsWhileTheHeadDrips) {
    HttpLimits limits(1s);
    limits.deadline = 1000ms;
    const wxString url = server.url("/slowhead/long");
    const struct {
        const char* name;
        std::function<void()> call;
    } calls[] = {
        {"get", [&] { http_get(url, limits); }},
        {"post", [&] { http_post(url, "{}", "application/json", limits); }},
        {"stream", [&] { http_get_stream(url, limits, 1, nullptr, [](std::string_view) {}); }},
    };
    for (const auto& c : calls) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failure_of(c.call), "Operation timed out: not done within 1000 ms") << c.name;
        // Well before the head's end, however slow the machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
    }
}

}  // namespace
}  // namespace orvane::services
