#include "platform/environment.h"

#include <wx/utils.h>

namespace orvane::platform {

std::vector<std::pair<wxString, wxString>> program_environment() {
    wxEnvVariableHashMap map;
    wxGetEnvMap(&map);
    std::vector<std::pair<wxString, wxString>> variables;
    variables.reserve(map.size());
    for (const auto& [name, value] : map) variables.emplace_back(name, value);
    return variables;
}

}  // namespace orvane::platform
