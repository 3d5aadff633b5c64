#include "platform/system_info.h"

// Any standard header names the C++ library in use.
#include <version>

namespace orvane::platform {

namespace {

#define ORVANE_TEXT_OF(x) #x
#define ORVANE_TEXT(x) ORVANE_TEXT_OF(x)

constexpr const char* compiler =
#if defined(__clang__)
    "Clang " __clang_version__;
#elif defined(__GNUC__)
    "GCC " __VERSION__;
#elif defined(_MSC_FULL_VER)
    "MSVC " ORVANE_TEXT(_MSC_FULL_VER);
#else
    "unknown compiler";
#endif

constexpr const char* library =
#if defined(_LIBCPP_VERSION)
    "libc++ " ORVANE_TEXT(_LIBCPP_VERSION);
#elif defined(__GLIBCXX__)
    "libstdc++ " ORVANE_TEXT(_GLIBCXX_RELEASE) " (" ORVANE_TEXT(__GLIBCXX__) ")";
#elif defined(_MSVC_STL_VERSION)
    "MSVC STL " ORVANE_TEXT(_MSVC_STL_VERSION);
#else
    "unknown C++ library";
#endif

}  // namespace

wxString build_toolchain() { return wxString::FromUTF8(compiler) + ", " + wxString::FromUTF8(library); }

}  // namespace orvane::platform
