// What every HTTP back-end decides the same way, whatever does the
// transfer: which addresses may be used, which final answers are failures,
// and which redirects are followed. Only the back-ends include this header;
// callers see http_client.h.
#pragma once

#include "services/http_client.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvane::services {

// Redirects followed for one request before it fails.
inline constexpr long max_http_redirects = 30;

// Throws HttpError unless `url` is an http or https address.
void require_http_scheme(const wxString& url);

// Throws the HttpError of a final status from 400 to 599 from `url`; any
// other status passes.
void check_http_status(long status, const wxString& reason, const wxString& url);

enum class HttpMethod { get, post };

// One answer in a chain of redirects, as the rules see it.
struct HttpHop {
    long status = 0;
    wxString reason;
    wxString url;  // the address that answered
    // A redirect's target as an absolute address; nothing when the answer
    // names none.
    std::optional<wxString> location;
};

// The scheme, host and port an address is sent to: scheme and host in lower
// case, the port written out (80 and 443 by default). Nothing for an address
// that is not http or https or names no host.
struct HttpOrigin {
    wxString scheme;
    wxString host;
    long port = 0;
    bool operator==(const HttpOrigin&) const = default;
};
std::optional<HttpOrigin> http_origin(const wxString& url);

// Judges one answer after `followed` redirects: nothing when it is the final
// answer, else the address to ask next. A failure status throws. A GET
// follows any redirect that names a target (one that names none is the
// answer), but never from https down to http. A POST follows only 307 and
// 308, which keep the method and the body, and only to the same scheme, host
// and port; any other redirect throws, since following it would turn the
// POST into a GET without its body or hand the body to another site. Past
// max_http_redirects it throws.
std::optional<wxString> next_http_address(HttpMethod method, const HttpHop& answer, long followed);

// Sends to `url` and on to each address next_http_address gives.
// `send(address)` makes one request and returns a pointer-like owner of it
// whose hop() describes the answer; the owner of the final answer is
// returned, so that its body can still be read.
template <class Send>
auto follow_http_redirects(HttpMethod method, const wxString& url, Send&& send) {
    wxString address = url;
    for (long followed = 0;; ++followed) {
        auto request = send(address);
        const std::optional<wxString> next = next_http_address(method, request->hop(), followed);
        if (!next) return request;
        address = *next;
    }
}

// The failures of HttpLimits, worded alike by every back-end.
[[noreturn]] void fail_body_too_large(std::uint64_t max_body);
[[noreturn]] void fail_wait_timed_out(HttpTimeout timeout);
[[noreturn]] void fail_deadline_passed(HttpTimeout deadline);
[[noreturn]] void fail_stalled(const HttpLimits& limits);
[[noreturn]] void fail_cancelled();

// The clock of one exchange against its limits, redirects included: the
// deadline, the stall watch and the cancel question. The back-ends call
// check() whenever they get control back while data moves or waits.
class ExchangeWatch {
public:
    using Clock = std::chrono::steady_clock;
    explicit ExchangeWatch(const HttpLimits& limits, Clock::time_point start = Clock::now());

    const HttpLimits& limits() const noexcept { return limits_; }
    // Time left before the deadline (never below 1 ms); nothing without one.
    std::optional<HttpTimeout> remaining(Clock::time_point now = Clock::now()) const;
    // The time-out of one wait, shortened to what the deadline leaves.
    HttpTimeout wait_timeout(Clock::time_point now = Clock::now()) const;
    // Throws the failure of a limit passed: cancelled, the deadline, a stall
    // (`body_bytes`: the body bytes of the current answer so far), a body
    // larger than allowed.
    void check(std::uint64_t body_bytes, Clock::time_point now = Clock::now());
    // A new answer (after a redirect): its body is counted from zero.
    void new_answer(Clock::time_point now = Clock::now());

private:
    HttpLimits limits_;
    Clock::time_point start_;
    Clock::time_point window_start_;
    std::uint64_t window_bytes_ = 0;
};

}  // namespace orvane::services
