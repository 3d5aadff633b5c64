#include "base/new_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <io.h>

namespace orvane::platform {

std::FILE* create_new_file(const wxString& path) {
    // "x": fail when the file exists (EEXIST), never replace it.
    std::FILE* file = ::_wfopen(path.wc_str(), L"wbx");
    if (!file) throw std::system_error(errno, std::generic_category());
    return file;
}

bool flush_to_disk(std::FILE* file) {
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

}  // namespace orvane::platform
