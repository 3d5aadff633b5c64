#include "build/build_config.h"

#include "build/startup_constants.h"

namespace orvane {

wxString BuildConfig::default_python_executable() {
    return startup_constants().DEFAULT_PYTHON_EXECUTABLE;
}

std::string to_utf8(const wxString& text) {
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

wxString from_utf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace orvane
