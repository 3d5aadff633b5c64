// What every HTTP back-end decides the same way, whatever does the
// transfer: which addresses may be used, which final answers are failures,
// and which redirects are followed. Only the back-ends include this header;
// callers see http_client.h.
#pragma once

#include "services/http_client.h"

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

// Judges one answer after `followed` redirects: nothing when it is the final
// answer, else the address to ask next. A failure status throws. A GET
// follows any redirect that names a target (one that names none is the
// answer). A POST follows only 307 and 308, which keep the method and the
// body; any other redirect throws, since following it would turn the POST
// into a GET without its body. Past max_http_redirects it throws.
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

}  // namespace orvane::services
