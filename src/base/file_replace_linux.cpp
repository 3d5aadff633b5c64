#include "base/file_replace.h"

namespace orvane {

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::error_code& ec) noexcept {
    std::filesystem::rename(from, to, ec);
}

void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec) noexcept {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
}

std::error_code held_open_error(const std::filesystem::path&) noexcept { return {}; }

}  // namespace orvane
