// Files that must not replace anything: made only under a free name, never
// over a file, folder or link that is already there.
#include "base/new_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace orvane {
namespace {

namespace fs = std::filesystem;

wxString name_of(const fs::path& path) {
    const std::u8string bytes = path.u8string();
    return wxString::FromUTF8(std::string(bytes.begin(), bytes.end()));
}

std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CreateNewFile, MakesAFreeNameAndWritesBinary) {
    test::TempDir dir;
    const fs::path path = dir.path / fs::path(u8"new caf\u00E9 \u65E5.bat");
    std::FILE* file = platform::create_new_file(name_of(path));
    ASSERT_NE(file, nullptr);
    // Line ends go out as written: no text-mode translation.
    const std::string bytes = "a\r\nb\nc\x1A" "d";
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_TRUE(platform::flush_to_disk(file));
    EXPECT_EQ(std::fclose(file), 0);
    EXPECT_EQ(content_of(path), bytes);
}

// The name is taken: the call fails and what is there stays as it was.
TEST(CreateNewFile, RefusesATakenNameAndLeavesItUnchanged) {
    test::TempDir dir;
    const fs::path file = dir.path / "precious.txt";
    std::ofstream(file, std::ios::binary) << "precious";
    const fs::path folder = dir.path / "folder";
    fs::create_directory(folder);
    std::ofstream(folder / "inside.txt") << "kept";

    for (const fs::path& taken : {file, folder}) {
        SCOPED_TRACE(taken.string());
        std::FILE* made = nullptr;
        try {
            made = platform::create_new_file(name_of(taken));
            ADD_FAILURE() << "a taken name was opened";
        } catch (const std::system_error& failure) {
            if (taken == file) {
                EXPECT_EQ(failure.code(), std::errc::file_exists) << failure.what();
            }
        }
        if (made) std::fclose(made);
    }
    EXPECT_EQ(content_of(file), "precious");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(content_of(folder / "inside.txt"), "kept");
}

TEST(CreateNewFile, AMissingFolderIsAnotherFailure) {
    test::TempDir dir;
    const fs::path path = dir.path / "missing" / "file.txt";
    try {
        std::FILE* made = platform::create_new_file(name_of(path));
        if (made) std::fclose(made);
        ADD_FAILURE() << "a file was made in a folder that does not exist";
    } catch (const std::system_error& failure) {
        EXPECT_NE(failure.code(), std::errc::file_exists) << failure.what();
    }
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

#ifndef _WIN32
// A link, even one to nothing, takes the name: its target is not made.
TEST(CreateNewFile, RefusesALinkAndDoesNotFollowIt) {
    test::TempDir dir;
    const fs::path link = dir.path / "link.txt";
    fs::create_symlink(dir.path / "target.txt", link);
    EXPECT_THROW(platform::create_new_file(name_of(link)), std::system_error);
    EXPECT_FALSE(fs::exists(dir.path / "target.txt"));
}
#endif

}  // namespace
}  // namespace orvane
