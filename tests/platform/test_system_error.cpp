// The system's failure texts: every kind of error number reaches the user
// as readable text, with the context its thrower gave.
#include "base/failure.h"
#include "base/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "base/windows_headers.h"
#endif

namespace orvane {
namespace {

// A category whose texts are not UTF-8, as the system's are in the ANSI
// code page: "Accès refusé" in Windows-1252.
class LegacyCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "legacy"; }
    std::string message(int) const override { return "Acc\xE8s refus\xE9"; }
};

class SentenceCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "sentences"; }
    std::string message(int) const override { return "The file is in use."; }
};

TEST(SystemErrorText, EveryKindOfNumberGivesItsDescription) {
    const wxString denied = errno_text(EACCES);
    EXPECT_FALSE(denied.empty());
    EXPECT_EQ(error_code_text(std::error_code(EACCES, std::generic_category())), denied);
    EXPECT_EQ(error_code_text(std::make_error_code(std::errc::permission_denied)), denied);
#ifdef _WIN32
    // The system category holds the system's own numbers.
    const wxString windows = windows_error_text(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(windows.empty());
    EXPECT_EQ(error_code_text(std::error_code(ERROR_ACCESS_DENIED, std::system_category())), windows);
    EXPECT_FALSE(windows.EndsWith("\n") || windows.EndsWith("\r") || windows.EndsWith(" "))
        << windows;
    // A number nobody knows still says which it was.
    EXPECT_EQ(windows_error_text(0x7FFFFFF0u), "Error 2147483632");
#else
    EXPECT_EQ(error_code_text(std::error_code(EACCES, std::system_category())), denied);
#endif
    EXPECT_EQ(system_error_text(std::make_error_code(std::errc::permission_denied), "C:\\out dir"),
              denied + ": 'C:\\out dir'");
    // A description written as a sentence (as Windows writes them) gives up
    // its full stop to the path that follows.
    static const SentenceCategory sentences;
    EXPECT_EQ(system_error_text(std::error_code(32, sentences), "C:\\a.bat"),
              "The file is in use: 'C:\\a.bat'");
}

TEST(SystemErrorText, TextsInAnotherEncodingAreNotLost) {
    static const LegacyCategory legacy;
    const wxString text = error_code_text(std::error_code(5, legacy));
    EXPECT_TRUE(text.StartsWith("Acc")) << text;
    EXPECT_GE(text.length(), wxString("Acc s refus ").length()) << text;
}

TEST(SystemErrorText, SystemErrorsKeepTheirContext) {
    static const LegacyCategory legacy;
    struct Case {
        std::system_error failure;
        wxString expected;
    };
    const wxString denied = errno_text(EACCES);
    const Case cases[] = {
        {std::system_error(std::make_error_code(std::errc::permission_denied), "read"),
         "read: " + denied},
        {std::system_error(std::make_error_code(std::errc::permission_denied)), denied},
        {std::system_error(std::error_code(5, legacy), "caf\xC3\xA9"),
         wxString::FromUTF8("caf\xC3\xA9: ") + error_code_text(std::error_code(5, legacy))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.what());
        EXPECT_EQ(system_error_message(c.failure), c.expected);
        EXPECT_EQ(message_of(c.failure), c.expected);
    }
    // The file system's failures name their paths.
    const std::filesystem::filesystem_error fs_failure(
        "cannot open", std::filesystem::path("missing.txt"),
        std::make_error_code(std::errc::permission_denied));
    const wxString fs_text = message_of(fs_failure);
    EXPECT_NE(fs_text.find("missing.txt"), wxString::npos) << fs_text;
    EXPECT_NE(fs_text.find(denied), wxString::npos) << fs_text;
}

}  // namespace
}  // namespace orvane
