// The rules the HTTP back-ends share.
#include "services/http_rules.h"

namespace orvane::services {

void require_http_scheme(const wxString& url) {
    const wxString lower = url.Lower();
    if (!lower.StartsWith("http://") && !lower.StartsWith("https://"))
        throw HttpError("Only http and https addresses can be used: '" + url + "'");
}

void check_http_status(long status, const wxString& reason, const wxString& url) {
    if (status < 400 || status > 599) return;
    // The wording of the status failure is the one the update dialog shows.
    const wxString kind = status < 500 ? " Client Error: " : " Server Error: ";
    throw HttpError(status, reason, url,
                    wxString::Format("%ld", status) + kind + reason + " for url: " + url);
}

std::optional<HttpOrigin> http_origin(const wxString& url) {
    HttpOrigin origin;
    const wxString lower = url.Lower();
    wxString rest;
    if (lower.StartsWith("http://", &rest)) {
        origin.scheme = "http";
        origin.port = 80;
    } else if (lower.StartsWith("https://", &rest)) {
        origin.scheme = "https";
        origin.port = 443;
    } else {
        return std::nullopt;
    }
    // The authority ends at the path, the query or the fragment.
    const size_t end = rest.find_first_of("/?#");
    wxString authority = end == wxString::npos ? rest : rest.substr(0, end);
    // Whatever stands before the last "@" is user information.
    const size_t at = authority.rfind('@');
    if (at != wxString::npos) authority = authority.substr(at + 1);
    wxString host = authority;
    wxString port;
    if (authority.StartsWith("[")) {  // an IPv6 literal
        const size_t close = authority.find(']');
        if (close == wxString::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const wxString after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.StartsWith(":", &port)) return std::nullopt;
        }
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != wxString::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
    }
    if (host.empty()) return std::nullopt;
    // A trailing dot names the same host.
    if (host.EndsWith(".") && !host.StartsWith("[")) host.RemoveLast();
    origin.host = host;
    if (!port.empty()) {
        unsigned long value = 0;
        if (!port.ToULong(&value) || value > 65535 || !port.IsNumber()) return std::nullopt;
        origin.port = static_cast<long>(value);
    }
    return origin;
}

std::optional<wxString> next_http_address(HttpMethod method, const HttpHop& answer, long followed) {
    check_http_status(answer.status, answer.reason, answer.url);
    if (answer.status < 300 || answer.status > 399) return std::nullopt;
    if (method == HttpMethod::post) {
        // Only these two keep the method and the body.
        if ((answer.status != 307 && answer.status != 308) || !answer.location)
            throw HttpError(answer.status, {}, answer.url,
                            wxString::Format("Redirect (%ld) of a POST not followed", answer.status));
        // The body goes nowhere but where it was sent.
        const std::optional<HttpOrigin> from = http_origin(answer.url);
        const std::optional<HttpOrigin> to = http_origin(*answer.location);
        if (!from || !to || *from != *to)
            throw HttpError(answer.status, {}, answer.url,
                            wxString::Format("Redirect (%ld) of a POST to another site not followed: ",
                                             answer.status) +
                                *answer.location);
    } else if (!answer.location) {
        return std::nullopt;
    } else if (answer.url.Lower().StartsWith("https://") &&
               answer.location->Lower().StartsWith("http://")) {
        // What was asked over a checked connection is not fetched over an
        // unchecked one.
        throw HttpError(answer.status, {}, answer.url,
                        "Redirect from https to http not followed: " + *answer.location);
    }
    if (followed >= max_http_redirects)
        throw HttpError(wxString::Format("Exceeded %ld redirects.", max_http_redirects));
    return answer.location;
}

void fail_body_too_large(std::uint64_t max_body) {
    throw HttpError(wxString::Format("The answer is larger than %llu bytes.",
                                     static_cast<unsigned long long>(max_body)));
}

void fail_wait_timed_out(HttpTimeout timeout) {
    throw HttpError(wxString::Format("Operation timed out: no data for %lld ms",
                                     static_cast<long long>(timeout.count())));
}

void fail_deadline_passed(HttpTimeout deadline) {
    throw HttpError(wxString::Format("Operation timed out: not done within %lld ms",
                                     static_cast<long long>(deadline.count())));
}

void fail_stalled(const HttpLimits& limits) {
    throw HttpError(wxString::Format("The transfer stalled: fewer than %llu bytes in %lld ms",
                                     static_cast<unsigned long long>(limits.stall_bytes),
                                     static_cast<long long>(limits.stall_window.count())));
}

void fail_cancelled() { throw HttpError("The transfer was cancelled."); }

ExchangeWatch::ExchangeWatch(const HttpLimits& limits, Clock::time_point start)
    : limits_(limits), start_(start), window_start_(start) {}

std::optional<HttpTimeout> ExchangeWatch::remaining(Clock::time_point now) const {
    if (limits_.deadline <= HttpTimeout::zero()) return std::nullopt;
    const auto left = std::chrono::duration_cast<HttpTimeout>(start_ + limits_.deadline - now);
    return std::max(left, HttpTimeout(1));
}

HttpTimeout ExchangeWatch::wait_timeout(Clock::time_point now) const {
    HttpTimeout wait = limits_.timeout > HttpTimeout::zero() ? limits_.timeout : HttpTimeout(1);
    if (const auto left = remaining(now)) wait = std::min(wait, *left);
    return wait;
}

void ExchangeWatch::check(std::uint64_t body_bytes, Clock::time_point now) {
    if (limits_.cancelled && limits_.cancelled()) fail_cancelled();
    if (limits_.deadline > HttpTimeout::zero() && now - start_ >= limits_.deadline)
        fail_deadline_passed(limits_.deadline);
    if (limits_.max_body != 0 && body_bytes > limits_.max_body) fail_body_too_large(limits_.max_body);
    if (limits_.stall_window > HttpTimeout::zero() && now - window_start_ >= limits_.stall_window) {
        if (body_bytes - std::min(body_bytes, window_bytes_) < limits_.stall_bytes) fail_stalled(limits_);
        window_start_ = now;
        window_bytes_ = body_bytes;
    }
}

void ExchangeWatch::new_answer(Clock::time_point now) {
    window_start_ = now;
    window_bytes_ = 0;
}

}  // namespace orvane::services
