// A throw-away folder under the system's temporary folder, made empty under a
// name no other test run uses and removed with everything in it, also when a
// test took its write permission away.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace orvane::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvane-test-") {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = base / (prefix + std::to_string(random()));
            // Made here, not found: a folder of that name already there is another's.
            if (std::filesystem::create_directory(candidate)) {
                path = candidate;
                return;
            }
        }
        throw std::runtime_error("no free name for a temporary folder under " + base.string());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    wxString str() const { return wxString::FromUTF8(path.string()); }

    std::filesystem::path path;
};

}  // namespace orvane::test
