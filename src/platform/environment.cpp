#include "platform/environment.h"

#include <wx/utils.h>

namespace orvane::platform {

#ifdef _WIN32
EnvLookup process_environment() {
    return [](const wxString& name) -> std::optional<wxString> {
        wxString value;
        if (!wxGetEnv(name, &value)) return std::nullopt;
        return value;
    };
}
#endif

}  // namespace orvane::platform
