#include "base/file_replace.h"

#include "base/windows_headers.h"

namespace orvane {

namespace {

std::error_code last_error() {
    return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
}

}  // namespace

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) noexcept {
    ec.clear();
    // Within one folder: never a copy, so the replacement is whole or absent.
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) ec = last_error();
}

void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) noexcept {
    ec.clear();
    if (!::CopyFileW(from.c_str(), to.c_str(), TRUE)) ec = last_error();
}

std::error_code held_open_error(const std::filesystem::path& path) noexcept {
    // Replacing a file deletes it, which needs delete access that every
    // other opener of the file shares. A rename over a held file says only
    // "Access is denied"; asking for that access names the cause. The name
    // itself is opened, not what a link points to: a rename replaces the name.
    HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return {};
    }
    const std::error_code error = last_error();
    // Any other failure is left to the rename, which reports its own.
    return error.value() == ERROR_SHARING_VIOLATION ? error : std::error_code();
}

}  // namespace orvane
