#include "platform/new_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace orvane::platform {

std::FILE* create_new_file(const wxString& path) {
    // "x": fail when the file exists (EEXIST), never replace it.
    std::FILE* file = ::_wfopen(path.wc_str(), L"wbx");
    if (!file) throw std::system_error(errno, std::generic_category());
    return file;
}

}  // namespace orvane::platform
