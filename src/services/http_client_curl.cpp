// The HTTP client on libcurl. Redirects are followed by the back-ends'
// shared rules (http_rules.h), one transfer per answer, as the WinHTTP
// back-end does, so that both judge every hop alike.
#include "services/http_client.h"

#include "services/chunk_gatherer.h"
#include "services/http_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include <vector>

#include <sys/socket.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/tcp.h>
#include <netinet/in.h>
#endif

namespace orvane::services {

namespace {

std::atomic<bool> loaded{false};

std::mutex trust_mutex;
std::string trust_file;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Bytes a socket has received so far, whatever they carry (the head of the
// answer, TLS records); 0 where the system does not say.
std::uint64_t bytes_received_on(curl_socket_t socket) {
#ifdef __linux__
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return 0;
    return info.tcpi_bytes_received;
#else
    (void)socket;
    return 0;
#endif
}

// One request and its answer: the handle, what the callbacks learn, and the
// watch over waits for data.
class Transfer {
public:
    Transfer(const wxString& url, ExchangeWatch& watch) : url_(url), watch_(watch) {
        if (!loaded) throw HttpError("The HTTP client is not available.");
        require_http_scheme(url);
        easy_.reset(curl_easy_init());
        if (!easy_) throw HttpError("The HTTP client could not start a request.");
        CURL* e = easy_.get();
        error_[0] = '\0';
        const std::string address = url.utf8_string();
        curl_easy_setopt(e, CURLOPT_URL, address.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard lock(trust_mutex);
            if (!trust_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, trust_file.c_str());
        }
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        const HttpLimits& limits = watch.limits();
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(watch.wait_timeout().count()));
        if (const auto left = watch.remaining())
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left->count()));
        if (limits.max_body != 0)
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body));
        // The wait for data is watched here, not by a whole-transfer limit.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        // The sockets are known, so that every byte they receive counts as
        // data: libcurl hands the head over only line by line, and a head
        // trickled byte by byte would otherwise count as silence.
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Transfer::on_open_socket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::on_close_socket);
        curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
        watch_.new_answer();
    }

    // The handle first: its cleanup closes sockets through this object.
    ~Transfer() { easy_.reset(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* handle() { return easy_.get(); }

    // Where the body goes; by default it is kept in `body`. Called only for
    // the body of a final answer: a redirect's body is never read.
    std::function<void(std::string_view)> body_sink;
    std::string body;

    // Runs the request; throws HttpError for a failed transfer and passes on
    // what a callback threw. The status is not judged here.
    void perform() {
        last_activity_ = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(easy_.get());
        if (callback_failure_) std::rethrow_exception(callback_failure_);
        if (code == CURLE_OK || redirect_) return;
        if (timed_out_) fail_wait_timed_out(watch_.limits().timeout);
        if (code == CURLE_OPERATION_TIMEDOUT && watch_.remaining()) {
            // The whole-transfer limit is the deadline's.
            fail_deadline_passed(watch_.limits().deadline);
        }
        if (code == CURLE_FILESIZE_EXCEEDED) fail_body_too_large(watch_.limits().max_body);
        const wxString detail = error_[0] ? wxString::FromUTF8(error_)
                                          : wxString::FromUTF8(curl_easy_strerror(code));
        throw HttpError(detail);
    }

    long status() const {
        long status = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    wxString effective_url() const {
        char* url = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_EFFECTIVE_URL, &url);
        return url ? wxString::FromUTF8(url) : url_;
    }

    std::optional<std::uint64_t> content_length() const {
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
            length < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(length);
    }

    // A final status from 400 to 599 is a failure.
    void check_status() const { check_http_status(status(), reason_, effective_url()); }

    // The answer as the redirect rules see it.
    HttpHop hop() const {
        char* location = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &location);
        return HttpHop{status(), reason_, effective_url(),
                       location ? std::optional<wxString>(wxString::FromUTF8(location))
                                : std::nullopt};
    }

private:
    static curl_socket_t on_open_socket(void* self, curlsocktype, curl_sockaddr* address) {
        auto* transfer = static_cast<Transfer*>(self);
        int type = address->socktype;
#ifdef SOCK_CLOEXEC
        type |= SOCK_CLOEXEC;
#endif
        const curl_socket_t socket = ::socket(address->family, type, address->protocol);
        if (socket != CURL_SOCKET_BAD) transfer->sockets_.push_back(socket);
        return socket;
    }

    static int on_close_socket(void* self, curl_socket_t socket) {
        auto* transfer = static_cast<Transfer*>(self);
        auto& sockets = transfer->sockets_;
        const auto it = std::find(sockets.begin(), sockets.end(), socket);
        if (it != sockets.end()) {
            transfer->closed_bytes_ += bytes_received_on(socket);
            sockets.erase(it);
        }
        return ::close(socket);
    }

    // Every byte the request's sockets have received.
    std::uint64_t socket_bytes() const {
        std::uint64_t total = closed_bytes_;
        for (const curl_socket_t socket : sockets_) total += bytes_received_on(socket);
        return total;
    }

    // Whether the head that just ended is a redirect's: a 3xx naming a target.
    bool head_is_redirect() const {
        const long code = status();
        if (code < 300 || code > 399) return false;
        char* location = nullptr;
        curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &location);
        return location != nullptr;
    }

    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        transfer->last_activity_ = std::chrono::steady_clock::now();
        // Each answer starts with its status line.
        if (line.substr(0, 5) == "HTTP/") {
            std::string_view rest = line;
            for (int field = 0; field < 2; ++field) {
                const size_t blank = rest.find(' ');
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
            transfer->reason_ = wxString::FromUTF8(rest.data(), rest.size());
        } else if ((line == "\r\n" || line == "\n") && transfer->head_is_redirect()) {
            // The next address is known: a redirect's body is not read.
            transfer->redirect_ = true;
            return 0;
        }
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t length = size * count;
        try {
            // Counted again once decoded: a small compressed answer may
            // unpack to any size.
            transfer->decoded_ += length;
            const std::uint64_t max_body = transfer->watch_.limits().max_body;
            if (max_body != 0 && transfer->decoded_ > max_body) fail_body_too_large(max_body);
            if (transfer->body_sink)
                transfer->body_sink(std::string_view(data, length));
            else
                transfer->body.append(data, length);
        } catch (...) {
            // Nothing may cross libcurl: keep it, stop the transfer, rethrow after.
            transfer->callback_failure_ = std::current_exception();
            return 0;
        }
        return length;
    }

    static int on_progress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                           curl_off_t uploaded) {
        auto* transfer = static_cast<Transfer*>(self);
        const auto now = std::chrono::steady_clock::now();
        try {
            transfer->watch_.check(static_cast<std::uint64_t>(downloaded), now);
        } catch (...) {
            transfer->callback_failure_ = std::current_exception();
            return 1;
        }
        const std::uint64_t moved = static_cast<std::uint64_t>(downloaded) +
                                    static_cast<std::uint64_t>(uploaded) +
                                    transfer->socket_bytes();
        if (moved != transfer->last_moved_) {
            transfer->last_moved_ = moved;
            transfer->last_activity_ = now;
            return 0;
        }
        // The deadline is the watch's: this is the wait for data alone.
        const HttpTimeout wait = transfer->watch_.limits().timeout;
        if (wait > HttpTimeout::zero() && now - transfer->last_activity_ >= wait) {
            transfer->timed_out_ = true;
            return 1;
        }
        return 0;
    }

    std::unique_ptr<CURL, EasyDeleter> easy_;
    wxString url_;
    ExchangeWatch& watch_;
    char error_[CURL_ERROR_SIZE];
    wxString reason_;
    std::exception_ptr callback_failure_;
    std::uint64_t last_moved_ = 0;
    std::uint64_t decoded_ = 0;
    std::chrono::steady_clock::time_point last_activity_;
    bool timed_out_ = false;
    bool redirect_ = false;
    std::vector<curl_socket_t> sockets_;
    std::uint64_t closed_bytes_ = 0;
};

// Sends to `url` and each address a redirect names, `prepare` setting up
// every request; gives the transfer of the final answer.
template <class Prepare>
std::unique_ptr<Transfer> exchange(HttpMethod method, const wxString& url, ExchangeWatch& watch,
                                   Prepare&& prepare) {
    return follow_http_redirects(method, url, [&](const wxString& address) {
        auto transfer = std::make_unique<Transfer>(address, watch);
        prepare(*transfer);
        transfer->perform();
        return transfer;
    });
}

}  // namespace

bool load_http_client() noexcept {
    try {
        static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        loaded = ok;
        return ok;
    } catch (...) {
        return false;
    }
}

bool http_client_available() noexcept { return loaded; }

HttpResponse http_post(const wxString& url, const std::string& body,
                       const std::string& content_type, const HttpLimits& limits) {
    ExchangeWatch watch(limits);
    // The body is sent again to each address a 307 or 308 names.
    const std::string type_header = "Content-Type: " + content_type;
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, type_header.c_str()));
    // No "Expect: 100-continue": a server that ignores it would hold the
    // body back for a second.
    if (headers) headers.reset(curl_slist_append(headers.release(), "Expect:"));
    auto transfer = exchange(HttpMethod::post, url, watch, [&](Transfer& t) {
        CURL* e = t.handle();
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    });
    return HttpResponse{transfer->status(), transfer->effective_url(), std::move(transfer->body)};
}

HttpResponse http_get(const wxString& url, const HttpLimits& limits) {
    ExchangeWatch watch(limits);
    auto transfer = exchange(HttpMethod::get, url, watch, [](Transfer&) {});
    return HttpResponse{transfer->status(), transfer->effective_url(), std::move(transfer->body)};
}

void http_get_stream(const wxString& url, const HttpLimits& limits, std::size_t chunk_size,
                     const std::function<void(const HttpStreamStart&)>& on_start,
                     const std::function<void(std::string_view)>& on_chunk) {
    ExchangeWatch watch(limits);
    ChunkGatherer chunks(chunk_size);
    bool started = false;
    Transfer* current = nullptr;
    auto start = [&] {
        if (started) return;
        started = true;
        // The head is complete once the body begins: judge it before any
        // byte of a failure page reaches the caller.
        current->check_status();
        if (on_start)
            on_start(HttpStreamStart{current->status(), current->effective_url(),
                                     current->content_length()});
    };
    auto transfer = exchange(HttpMethod::get, url, watch, [&](Transfer& t) {
        current = &t;
        t.body_sink = [&](std::string_view data) {
            start();
            chunks.feed(data, on_chunk);
        };
    });
    current = transfer.get();
    start();
    chunks.finish(on_chunk);
}

void set_http_trust_file_for_tests(const std::string& pem_path) {
    std::lock_guard lock(trust_mutex);
    trust_file = pem_path;
}

}  // namespace orvane::services
