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

std::optional<wxString> next_http_address(HttpMethod method, const HttpHop& answer, long followed) {
    check_http_status(answer.status, answer.reason, answer.url);
    if (answer.status < 300 || answer.status > 399) return std::nullopt;
    if (method == HttpMethod::post) {
        // Only these two keep the method and the body.
        if ((answer.status != 307 && answer.status != 308) || !answer.location)
            throw HttpError(answer.status, {}, answer.url,
                            wxString::Format("Redirect (%ld) of a POST not followed", answer.status));
    } else if (!answer.location) {
        return std::nullopt;
    }
    if (followed >= max_http_redirects)
        throw HttpError(wxString::Format("Exceeded %ld redirects.", max_http_redirects));
    return answer.location;
}

}  // namespace orvane::services
