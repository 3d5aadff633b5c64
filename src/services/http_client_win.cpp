// The HTTP client on WinHTTP, part of every Windows: certificates checked
// against the system's store, content codings undone by the system, and no
// third-party library to build and ship. Redirects are followed by the
// back-ends' shared rules (http_rules.h), not by WinHTTP, so that a POST
// keeps its method and body only where the answer allows it (307, 308) and
// every hop is held to http and https.
//
// WinHTTP runs asynchronously: each call starts an operation whose end a
// callback reports, and this thread waits for it in short slices, asking the
// exchange's watch between them. So the deadline, a cancel and a stall end
// every wait, that for the answer's head included; WinHTTP's own time-outs
// only bound each wait for data, and a head that comes a byte at a time
// would otherwise outlast the deadline. A wait given up closes the request
// handle, which is how WinHTTP documents ending an asynchronous request
// (never a synchronous one: closing it from another thread is a race).
#include "services/http_client.h"
#include "base/convert.h"
#include "base/windows_headers.h"
#include "services/chunk_gatherer.h"
#include "services/http_rules.h"

#include <shlwapi.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::services {

namespace {

std::atomic<bool> loaded{false};
HINTERNET session = nullptr;

// WinHTTP's description of one of its error codes (its messages live in
// winhttp.dll, not in the system's table).
wxString describe(DWORD error) { return windows_error_text(error, L"winhttp.dll"); }

[[noreturn]] void fail(DWORD error) {
    if (error == ERROR_WINHTTP_TIMEOUT)
        throw HttpError("Operation timed out: " + describe(error));
    throw HttpError(describe(error));
}

struct Handle {
    HINTERNET h = nullptr;
    Handle() = default;
    explicit Handle(HINTERNET handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h) ::WinHttpCloseHandle(h);
    }
};

// What WinHTTP's callback reports about one request handle, and the buffers
// its operations use. It belongs to the handle: WinHTTP may still call back
// and write into the buffers after the handle is closed (an operation being
// cancelled), so the callback frees it on the handle's last notice.
struct Pending {
    HANDLE done = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD completed = 0;  // the notice that ended the last operation
    DWORD error = 0;      // its error, for a request error
    DWORD bytes = 0;      // bytes available, or read
    std::wstring headers;
    std::string body;
    std::vector<char> buffer;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() {
        if (done) ::CloseHandle(done);
    }
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* pending = reinterpret_cast<Pending*>(context);
    if (!pending) return;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            delete pending;
            return;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            pending->bytes = 0;
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            pending->bytes = info ? *static_cast<const DWORD*>(info) : 0;
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            pending->bytes = length;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            pending->error = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError
                                  : static_cast<DWORD>(ERROR_WINHTTP_INTERNAL_ERROR);
            break;
        default:
            return;
    }
    pending->completed = status;
    ::SetEvent(pending->done);
}

// How often a wait asks the watch: the time a cancel or a stall may go
// unnoticed.
constexpr HttpTimeout wait_slice{100};

int timeout_ms(HttpTimeout timeout) {
    const long long ms = timeout.count();
    if (ms <= 0) return 1;
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

// One request and its answer's head. The body is read by read_body.
class Request {
public:
    Request(const wxString& url, const wchar_t* method, ExchangeWatch& watch)
        : url_(url), watch_(watch) {
        if (!loaded) throw HttpError("The HTTP client is not available.");
        require_http_scheme(url);
        const std::wstring address = url.ToStdWstring();
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        if (!::WinHttpCrackUrl(address.c_str(), 0, 0, &parts)) fail(::GetLastError());
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        if (path.empty()) path = L"/";

        connection_.h = ::WinHttpConnect(session, host.c_str(), parts.nPort, 0);
        if (!connection_.h) fail(::GetLastError());
        const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
        request_.h = ::WinHttpOpenRequest(connection_.h, method, path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
        if (!request_.h) fail(::GetLastError());
        // From the moment the callback is in place, the handle owns the
        // state: closing it (the destructor) ends its life.
        auto pending = std::make_unique<Pending>();
        if (!pending->done) fail(::GetLastError());
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(pending.get());
        if (!::WinHttpSetOption(request_.h, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
            fail(::GetLastError());
        if (::WinHttpSetStatusCallback(request_.h, on_status,
                                       WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                       0) == WINHTTP_INVALID_STATUS_CALLBACK)
            fail(::GetLastError());
        pending_ = pending.release();
        // The time-out bounds the connection and each wait for data, and
        // none goes past the deadline.
        const int ms = timeout_ms(watch.wait_timeout());
        ::WinHttpSetTimeouts(request_.h, ms, ms, ms, ms);
        DWORD option = WINHTTP_DISABLE_REDIRECTS;
        ::WinHttpSetOption(request_.h, WINHTTP_OPTION_DISABLE_FEATURE, &option, sizeof option);
        // An answer of bounded size asks for no content coding: what is read
        // is then what came over the wire, and the bound holds for both
        // (the system's decoder shows neither how much came nor stops early).
        // Older systems cannot undo content codings; they then ask for none.
        if (watch.limits().max_body == 0) {
            option = WINHTTP_DECOMPRESSION_FLAG_ALL;
            ::WinHttpSetOption(request_.h, WINHTTP_OPTION_DECOMPRESSION, &option, sizeof option);
        }
        watch_.new_answer();
    }

    void send(const std::string& body = {}, const std::string& content_type = {}) {
        // WinHTTP reads both until the answer's head has come.
        std::wstring& headers = pending_->headers;
        if (!content_type.empty())
            headers = L"Content-Type: " + wxString::FromUTF8(content_type).ToStdWstring();
        pending_->body = body;
        const DWORD size = static_cast<DWORD>(body.size());
        if (!::WinHttpSendRequest(request_.h,
                                  headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                  headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                  body.empty() ? WINHTTP_NO_REQUEST_DATA : pending_->body.data(),
                                  size, size, reinterpret_cast<DWORD_PTR>(pending_)))
            fail(::GetLastError());
        wait_for(WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, 0);
        if (!::WinHttpReceiveResponse(request_.h, nullptr)) fail(::GetLastError());
        wait_for(WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, 0);
        DWORD status = 0;
        DWORD length = sizeof status;
        if (!::WinHttpQueryHeaders(request_.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &status, &length,
                                   WINHTTP_NO_HEADER_INDEX))
            fail(::GetLastError());
        status_ = static_cast<long>(status);
        reason_ = header(WINHTTP_QUERY_STATUS_TEXT).value_or(wxString());
        // An announced size past the bound fails before any byte is read.
        const std::uint64_t max_body = watch_.limits().max_body;
        if (const auto length = content_length(); max_body != 0 && length && *length > max_body)
            fail_body_too_large(max_body);
    }

    long status() const { return status_; }
    const wxString& url() const { return url_; }

    // The answer as the redirect rules see it.
    HttpHop hop() const {
        const bool redirect = status_ >= 300 && status_ <= 399;
        return HttpHop{status_, reason_, url_, redirect ? location() : std::nullopt};
    }

    std::optional<std::uint64_t> content_length() const {
        const auto text = header(WINHTTP_QUERY_CONTENT_LENGTH);
        if (!text || text->empty()) return std::nullopt;
        unsigned long long value = 0;
        for (const wxUniChar c : *text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c.GetValue() - '0');
        }
        return value;
    }

    // Hands the body to `sink` piece by piece as it arrives, within the
    // exchange's limits.
    template <typename Sink>
    void read_body(Sink&& sink) {
        std::vector<char>& buffer = pending_->buffer;
        buffer.resize(64 * 1024);
        std::uint64_t received = 0;
        while (true) {
            watch_.check(received);
            // Each wait ends by the deadline at the latest.
            DWORD wait = static_cast<DWORD>(timeout_ms(watch_.wait_timeout()));
            ::WinHttpSetOption(request_.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
            // What is there now, or the next piece when it comes: a read of
            // a full buffer would wait for all of it.
            if (!::WinHttpQueryDataAvailable(request_.h, nullptr)) fail(::GetLastError());
            wait_for(WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE, received);
            const DWORD available = pending_->bytes;
            if (available == 0) return;
            const DWORD asked = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
            if (!::WinHttpReadData(request_.h, buffer.data(), asked, nullptr)) fail(::GetLastError());
            wait_for(WINHTTP_CALLBACK_STATUS_READ_COMPLETE, received);
            const DWORD got = pending_->bytes;
            if (got == 0) return;
            received += got;
            watch_.check(received);
            sink(std::string_view(buffer.data(), got));
        }
    }

    // Fails as the watch says when a limit was passed, else as `error` says.
    [[noreturn]] void fail(DWORD error) {
        if (error == ERROR_WINHTTP_TIMEOUT) {
            if (const auto left = watch_.remaining(); left && *left <= HttpTimeout(1))
                fail_deadline_passed(watch_.limits().deadline);
        }
        orvane::services::fail(error);
    }

private:
    // Waits for the operation just started to end with `completion`, asking
    // the watch between slices (`body_bytes`: the answer's body so far). A
    // limit passed throws, and the destructor's closing of the handle then
    // ends the operation.
    void wait_for(DWORD completion, std::uint64_t body_bytes) {
        for (;;) {
            HttpTimeout slice = wait_slice;
            if (const auto left = watch_.remaining()) slice = std::min(slice, *left);
            if (::WaitForSingleObject(pending_->done, static_cast<DWORD>(slice.count())) == WAIT_OBJECT_0)
                break;
            watch_.check(body_bytes);
        }
        if (pending_->completed == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) fail(pending_->error);
        if (pending_->completed != completion) fail(ERROR_WINHTTP_INTERNAL_ERROR);
    }

    // The redirect's target as an absolute address, or nothing.
    std::optional<wxString> location() const {
        const auto target = header(WINHTTP_QUERY_LOCATION);
        if (!target || target->empty()) return std::nullopt;
        const std::wstring base = url_.ToStdWstring();
        const std::wstring relative = target->ToStdWstring();
        // WinHTTP has no joining of addresses; the shell's follows the rules
        // for relative references.
        std::wstring joined(8192, L'\0');
        DWORD size = static_cast<DWORD>(joined.size());
        if (FAILED(::UrlCombineW(base.c_str(), relative.c_str(), joined.data(), &size, 0)))
            return *target;
        joined.resize(size);
        return wxString(joined);
    }

    std::optional<wxString> header(DWORD query) const {
        DWORD length = 0;
        ::WinHttpQueryHeaders(request_.h, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                              &length, WINHTTP_NO_HEADER_INDEX);
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || length == 0) return std::nullopt;
        std::wstring text(length / sizeof(wchar_t) + 1, L'\0');
        if (!::WinHttpQueryHeaders(request_.h, query, WINHTTP_HEADER_NAME_BY_INDEX, text.data(),
                                   &length, WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        text.resize(length / sizeof(wchar_t));
        return wxString(text);
    }

    wxString url_;
    ExchangeWatch& watch_;
    Handle connection_;
    Handle request_;  // closed first: the connection outlives its request
    Pending* pending_ = nullptr;  // the request handle's; gone once it is closed
    long status_ = 0;
    wxString reason_;
};

// Follows redirects for a GET; gives the request whose answer is final.
std::unique_ptr<Request> final_get(const wxString& url, ExchangeWatch& watch) {
    return follow_http_redirects(HttpMethod::get, url, [&](const wxString& address) {
        auto request = std::make_unique<Request>(address, L"GET", watch);
        request->send();
        return request;
    });
}

}  // namespace

bool load_http_client() noexcept {
    try {
        static const bool ok = [] {
            session = ::WinHttpOpen(L"Orvane", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
            // Systems before Windows 8.1 know only the default proxy setting.
            if (!session)
                session = ::WinHttpOpen(L"Orvane", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                        WINHTTP_FLAG_ASYNC);
            return session != nullptr;
        }();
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
    auto request = follow_http_redirects(HttpMethod::post, url, [&](const wxString& address) {
        auto hop = std::make_unique<Request>(address, L"POST", watch);
        hop->send(body, content_type);
        return hop;
    });
    HttpResponse response{request->status(), request->url(), {}};
    request->read_body([&](std::string_view data) { response.body.append(data); });
    return response;
}

HttpResponse http_get(const wxString& url, const HttpLimits& limits) {
    ExchangeWatch watch(limits);
    auto request = final_get(url, watch);
    HttpResponse response{request->status(), request->url(), {}};
    request->read_body([&](std::string_view data) { response.body.append(data); });
    return response;
}

void http_get_stream(const wxString& url, const HttpLimits& limits, std::size_t chunk_size,
                     const std::function<void(const HttpStreamStart&)>& on_start,
                     const std::function<void(std::string_view)>& on_chunk) {
    ExchangeWatch watch(limits);
    auto request = final_get(url, watch);
    if (on_start)
        on_start(HttpStreamStart{request->status(), request->url(), request->content_length()});
    ChunkGatherer chunks(chunk_size);
    request->read_body([&](std::string_view data) { chunks.feed(data, on_chunk); });
    chunks.finish(on_chunk);
}

// The system's store is the only trust on Windows; the tests that bring a
// CA of their own run against the libcurl back-end.
void set_http_trust_file_for_tests(const std::string&) {}

}  // namespace orvane::services
