// Conventions of the host system: how a child's environment is put
// together.
#pragma once

namespace orvane::platform {

#ifdef _WIN32
// Environment names are compared without regard to letter case.
inline constexpr bool environment_names_ignore_case = true;
// Separator of folder lists such as PYTHONPATH.
inline constexpr char path_list_separator = ';';
#else
inline constexpr bool environment_names_ignore_case = false;
inline constexpr char path_list_separator = ':';
#endif

}  // namespace orvane::platform
