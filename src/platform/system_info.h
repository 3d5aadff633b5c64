// Facts about the system and the build, as an error report states them.
#pragma once

#include <wx/string.h>

namespace orvane::platform {

// The operating system as system-release-version: on Windows the word
// Windows, the release name (such as 10), major.minor.build and "SP" with the
// service-pack number ("Windows-10-10.0.19041-SP0"); elsewhere the system
// name, release and version that uname gives, joined the same way.
wxString os_description();

// The processor architecture: on Windows as Windows names it (AMD64, x86,
// ARM64; the system's, also in a 32-bit process); elsewhere uname's machine.
wxString machine_name();

// The compiler and C++ library the program was built with; fixed when it
// was built ("GCC 12.2.0, libstdc++ 12 (20220819)").
wxString build_toolchain();

}  // namespace orvane::platform
