// Conventions of the host system: how a child's environment is put
// together, and how the main window is first sized.
#pragma once

namespace orvane::platform {

#ifdef _WIN32
// Environment names are compared without regard to letter case.
inline constexpr bool environment_names_ignore_case = true;
// Separator of folder lists such as PYTHONPATH.
inline constexpr char path_list_separator = ';';
// The main window's first size is the one the form was laid out for.
inline constexpr bool first_size_fits_content = false;
#else
inline constexpr bool environment_names_ignore_case = false;
inline constexpr char path_list_separator = ':';
// The toolkit's controls are taller than the ones the fixed first size was
// laid out for: the first size grows to show every page whole (within the
// screen's work area).
inline constexpr bool first_size_fits_content = true;
#endif

}  // namespace orvane::platform
