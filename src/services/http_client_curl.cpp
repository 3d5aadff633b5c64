// The HTTP client on libcurl.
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

// One request in flight: the handle, what the callbacks learn, and the
// watch over waits for data.
class Transfer {
public:
    Transfer(const wxString& url, HttpTimeout timeout) : url_(url), timeout_(timeout) {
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
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS,
                         static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard lock(trust_mutex);
            if (!trust_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, trust_file.c_str());
        }
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
        // The wait for data is watched here, not by a whole-transfer limit.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    }

    CURL* handle() { return easy_.get(); }

    void follow_redirects() {
        curl_easy_setopt(easy_.get(), CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_.get(), CURLOPT_MAXREDIRS, max_http_redirects);
    }

    // Where the body goes; by default it is kept in `body`.
    std::function<void(std::string_view)> body_sink;
    std::string body;

    // Runs the request; throws HttpError for a failed transfer and passes on
    // what a callback threw. The status is not judged here.
    void perform() {
        last_activity_ = std::chrono::steady_clock::now();
        const CURLcode code = curl_easy_perform(easy_.get());
        if (callback_failure_) std::rethrow_exception(callback_failure_);
        if (code == CURLE_OK) return;
        if (timed_out_) {
            throw HttpError(wxString::Format("Operation timed out: no data for %lld ms",
                                             static_cast<long long>(timeout_.count())));
        }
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
    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const std::string_view line(data, size * count);
        // Each answer of a redirect chain starts with its status line.
        if (line.substr(0, 5) == "HTTP/") {
            std::string_view rest = line;
            for (int field = 0; field < 2; ++field) {
                const size_t blank = rest.find(' ');
                rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            }
            while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
            transfer->reason_ = wxString::FromUTF8(rest.data(), rest.size());
        }
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t length = size * count;
        try {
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
        const curl_off_t moved = downloaded + uploaded;
        if (moved != transfer->last_moved_) {
            transfer->last_moved_ = moved;
            transfer->last_activity_ = now;
            return 0;
        }
        if (now - transfer->last_activity_ >= transfer->timeout_) {
            transfer->timed_out_ = true;
            return 1;
        }
        return 0;
    }

    std::unique_ptr<CURL, EasyDeleter> easy_;
    wxString url_;
    HttpTimeout timeout_;
    char error_[CURL_ERROR_SIZE];
    wxString reason_;
    std::exception_ptr callback_failure_;
    curl_off_t last_moved_ = 0;
    std::chrono::steady_clock::time_point last_activity_;
    bool timed_out_ = false;
};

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
                       const std::string& content_type, HttpTimeout timeout) {
    // The body is sent again to each address a 307 or 308 names.
    const std::string type_header = "Content-Type: " + content_type;
    auto send = [&](const wxString& address) {
        auto transfer = std::make_unique<Transfer>(address, timeout);
        CURL* e = transfer->handle();
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_slist* headers = curl_slist_append(nullptr, type_header.c_str());
        // No "Expect: 100-continue": a server that ignores it would hold the
        // body back for a second.
        if (headers) headers = curl_slist_append(headers, "Expect:");
        std::unique_ptr<curl_slist, ListDeleter> header_list(headers);
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
        transfer->perform();
        return transfer;
    };
    auto transfer = follow_http_redirects(HttpMethod::post, url, send);
    return HttpResponse{transfer->status(), transfer->effective_url(), std::move(transfer->body)};
}

HttpResponse http_get(const wxString& url, HttpTimeout timeout) {
    Transfer transfer(url, timeout);
    transfer.follow_redirects();
    transfer.perform();
    transfer.check_status();
    return HttpResponse{transfer.status(), transfer.effective_url(), std::move(transfer.body)};
}

void http_get_stream(const wxString& url, HttpTimeout timeout, std::size_t chunk_size,
                     const std::function<void(const HttpStreamStart&)>& on_start,
                     const std::function<void(std::string_view)>& on_chunk) {
    Transfer transfer(url, timeout);
    transfer.follow_redirects();
    bool started = false;
    ChunkGatherer chunks(chunk_size);
    auto start = [&] {
        if (started) return;
        started = true;
        // The head is complete once the body begins: judge it before any
        // byte of a failure page reaches the caller.
        transfer.check_status();
        if (on_start)
            on_start(HttpStreamStart{transfer.status(), transfer.effective_url(),
                                     transfer.content_length()});
    };
    transfer.body_sink = [&](std::string_view data) {
        start();
        chunks.feed(data, on_chunk);
    };
    transfer.perform();
    start();
    chunks.finish(on_chunk);
}

void set_http_trust_file_for_tests(const std::string& pem_path) {
    std::lock_guard lock(trust_mutex);
    trust_file = pem_path;
}

}  // namespace orvane::services
