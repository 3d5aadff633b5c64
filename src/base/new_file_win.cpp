#include "base/new_file.h"

#include "base/windows_headers.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <io.h>

namespace orvane::platform {

std::FILE* create_new_file(const wxString& path) {
    // CREATE_NEW fails when the name is taken and never replaces or follows
    // what is there. (The C runtime's "x" mode would do the same, but the
    // msvcrt.dll this program links does not know it.) The handle is not
    // inherited by the children the program starts.
    HANDLE handle = ::CreateFileW(path.wc_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            throw std::system_error(std::make_error_code(std::errc::file_exists));
        throw std::system_error(static_cast<int>(error), std::system_category());
    }
    // A file made here that cannot be handed out is not left behind.
    errno = 0;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        const int error = errno ? errno : EMFILE;
        ::CloseHandle(handle);
        ::DeleteFileW(path.wc_str());
        throw std::system_error(error, std::generic_category());
    }
    // From here the descriptor owns the handle.
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) {
        const int error = errno ? errno : EMFILE;
        ::_close(fd);
        ::DeleteFileW(path.wc_str());
        throw std::system_error(error, std::generic_category());
    }
    return file;
}

bool flush_to_disk(std::FILE* file) {
    return std::fflush(file) == 0 && ::_commit(::_fileno(file)) == 0;
}

}  // namespace orvane::platform
