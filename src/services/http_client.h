// The program's one HTTP client: POST, GET and a streamed GET.
//
// For every request: only http and https addresses (any other scheme is a
// failure, as is a redirect to one, or one from https down to http); server
// certificates verified against the system's store; the limits of
// HttpLimits; a final status from 400 to 599 is a failure; content codings
// are undone. Failures are thrown as HttpError.
//
// This header names no back-end type: the libcurl back-end lives in
// http_client_curl.cpp, and another back-end can stand in its place for a
// platform that has a client of its own (WinHTTP's, http_client_win.cpp).
// The rules above that every back-end applies alike are in http_rules.h.
#pragma once

#include "base/failure.h"

#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::services {

class HttpError : public Error {
public:
    // A failure before any final answer: no connection, time-out, a
    // certificate that fails the check, too many redirects, an address the
    // client cannot use, a transfer broken off. message() is the client's
    // description.
    explicit HttpError(const wxString& message) : Error(message) {}
    // A final answer that counts as a failure: `status` with its reason
    // phrase from the address `url` (the last one, after redirects).
    HttpError(long status, const wxString& reason, const wxString& url, const wxString& message)
        : Error(message), status_(status), reason_(reason), url_(url) {}

    // 0 when no final answer was received.
    long status() const noexcept { return status_; }
    const wxString& reason() const noexcept { return reason_; }
    const wxString& url() const noexcept { return url_; }

private:
    long status_ = 0;
    wxString reason_;
    wxString url_;
};

struct HttpResponse {
    long status = 0;
    wxString url;   // the address that answered, after redirects
    std::string body;  // bytes as received, content coding undone
};

using HttpTimeout = std::chrono::milliseconds;

// The bounds of one exchange, redirects included. A plain duration converts
// to limits with that time-out and nothing else.
struct HttpLimits {
    // The connection and each wait for data (any byte of the answer, its
    // head included, ends a wait).
    HttpTimeout timeout{0};
    // The whole exchange; zero: none.
    HttpTimeout deadline{0};
    // The most bytes of an answer's body, counted both as they arrive and as
    // they are once decoded; more is a failure. Zero: no limit.
    std::uint64_t max_body = 0;
    // A transfer stalls when fewer than `stall_bytes` of body arrive within
    // `stall_window`, however steadily they trickle in; a stall is a failure.
    // A zero window: no such limit.
    HttpTimeout stall_window{0};
    std::uint64_t stall_bytes = 0;
    // Asked now and then while the exchange runs (on its thread); true ends
    // it as a failure.
    std::function<bool()> cancelled;

    HttpLimits() = default;
    template <class Rep, class Period>
    HttpLimits(std::chrono::duration<Rep, Period> wait)  // NOLINT: a time-out is limits
        : timeout(std::chrono::duration_cast<HttpTimeout>(wait)) {}
};

// Loads the client. Start-up calls it once, before anything else; false
// when the client cannot be used, which switches its features off.
bool load_http_client() noexcept;
// What load_http_client found (false before it ran).
bool http_client_available() noexcept;

// POSTs `body` with the given content type. A 307 or 308 answer to the same
// scheme, host and port is followed with the same method and body (at most
// 30 times); any other redirect answer is a failure: following it would turn
// the POST into a GET without its body, or hand the body to another site.
HttpResponse http_post(const wxString& url, const std::string& body,
                       const std::string& content_type, const HttpLimits& limits);

// GETs `url`, following redirects (at most 30).
HttpResponse http_get(const wxString& url, const HttpLimits& limits);

struct HttpStreamStart {
    long status = 0;
    wxString url;  // the address that answered, after redirects
    // The Content-Length header as a whole number; nothing when it is absent
    // or not a decimal number.
    std::optional<std::uint64_t> content_length;
};

// GETs `url` as a stream, following redirects (at most 30). Once the final
// answer's head has arrived and its status is not a failure, `on_start`
// runs; then `on_chunk` receives the body in order, in pieces of exactly
// `chunk_size` bytes but for the last, which may be shorter (never empty).
// A failure thrown by either callback ends the transfer and passes on.
void http_get_stream(const wxString& url, const HttpLimits& limits, std::size_t chunk_size,
                     const std::function<void(const HttpStreamStart&)>& on_start,
                     const std::function<void(std::string_view)>& on_chunk);

// Tests only: trust the certificates of this PEM file in place of the
// system's store (empty: the system's store again).
void set_http_trust_file_for_tests(const std::string& pem_path);

}  // namespace orvane::services
