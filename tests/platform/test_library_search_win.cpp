// Libraries loaded by name never come from the working folder (the user's
// project), where anyone can put a file of a reader's library's name. Run
// under Wine, whose loader, like Windows', searches the working folder by
// default. This program has no reader library beside it.
#include "platform/library_search.h"
#include "platform/speech.h"
#include "support/temp_dir.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::platform {
namespace {

TEST(LibrarySearchWin, AReaderLibraryInTheWorkingFolderIsNotLoaded) {
    // NVDA's library, under each name it is looked for by.
    for (const wchar_t* name : {L"nvdaControllerClient.dll", L"nvdaControllerClient64.dll"}) {
        SCOPED_TRACE(wxString(name).utf8_string());
        test::TempDir folder;
        const std::filesystem::path copy = folder.path / name;
        std::filesystem::copy_file(test::windows_fixture(L"readers\\nvdaControllerClient64.dll").ToStdWstring(), copy);
        const std::filesystem::path log = folder.path / "nvda.log";
        ::SetEnvironmentVariableW(L"ORVANE_TEST_NVDA_RUNNING", L"1");
        ::SetEnvironmentVariableW(L"ORVANE_TEST_NVDA_LOG", log.wstring().c_str());
        wchar_t before[MAX_PATH];
        ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
        ASSERT_TRUE(::SetCurrentDirectoryW(folder.path.wstring().c_str()));

        // The screen-reader output, which looks for NVDA's library at once.
        auto output = make_screen_reader_output();
        ASSERT_TRUE(output);
        output->output(L"Ready.", true);
        EXPECT_EQ(::GetModuleHandleW(name), nullptr);
        output.reset();

        // Any later load by name, once the program has set its search at start.
        restrict_library_search();
        HMODULE by_name = ::LoadLibraryW(name);
        EXPECT_EQ(by_name, nullptr);
        if (by_name) ::FreeLibrary(by_name);

        ::SetCurrentDirectoryW(before);
        // The copy itself is a library that would have answered "running".
        HMODULE by_path = ::LoadLibraryW(copy.wstring().c_str());
        EXPECT_NE(by_path, nullptr);
        if (by_path) ::FreeLibrary(by_path);
        ::SetEnvironmentVariableW(L"ORVANE_TEST_NVDA_RUNNING", nullptr);
        ::SetEnvironmentVariableW(L"ORVANE_TEST_NVDA_LOG", nullptr);
        EXPECT_FALSE(std::filesystem::exists(log));
    }
}

}  // namespace
}  // namespace orvane::platform
