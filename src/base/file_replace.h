// Putting a finished file in place of another, and keeping a copy of the
// old one, with the system's own error numbers: on Windows those of
// GetLastError, which the C++ library's file calls turn into errno values
// (a file another program holds open would read "Permission denied").
#pragma once

#include <filesystem>
#include <system_error>

namespace orvane {

// Renames `from` to `to`, replacing a file of that name.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) noexcept;

// Copies `from` to `to`; fails when `to` exists.
void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) noexcept;

// The system's error when another program holds `path` open so that it
// cannot be replaced (on Windows: open without delete sharing); none when
// nothing is seen in the way. Elsewhere an open file never is.
std::error_code held_open_error(const std::filesystem::path& path) noexcept;

}  // namespace orvane
