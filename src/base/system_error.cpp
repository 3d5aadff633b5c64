#include "base/system_error.h"

#include "text/utf8.h"

#include <string>

namespace orvane {

wxString system_error_text(const std::error_code& code, const wxString& path) {
    // Windows ends its descriptions with a full stop, which the path follows.
    wxString text = error_code_text(code);
    if (text.length() > 1 && text.EndsWith(".") && !text.EndsWith("..")) text.RemoveLast();
    return text + ": '" + path + "'";
}

wxString system_error_message(const std::system_error& failure) {
    // what() is the thrower's context around the library's description,
    // which is in the system's encoding: only that part is made again.
    const std::string what = failure.what();
    const std::string library = failure.code().message();
    const size_t at = library.empty() ? std::string::npos : what.rfind(library);
    if (at == std::string::npos) return text::decode_utf8_replace(what);
    return text::decode_utf8_replace(std::string_view(what).substr(0, at)) +
           error_code_text(failure.code()) +
           text::decode_utf8_replace(std::string_view(what).substr(at + library.size()));
}

}  // namespace orvane
