#include "platform/process_text.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(WindowsCommandLine, MicrosoftRuntimeQuoting) {
    const struct {
        std::vector<wxString> args;
        const char* line;
    } cases[] = {
        {{}, ""},
        {{"python", "-c", "print(1)"}, "python -c print(1)"},
        {{"a b", ""}, "\"a b\" \"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {{"back\\\"quote"}, "back\\\\\\\"quote"},
        {{"C:\\dir\\"}, "C:\\dir\\"},
        {{"C:\\my dir\\"}, "\"C:\\my dir\\\\\""},
        {{"a&b|c<d>e^f%g"}, "a&b|c<d>e^f%g"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows_command_line(c.args), wxString::FromUTF8(c.line)) << c.line;
}

TEST(TimeoutDescription, NamesTheCommandAndTheLimitInSeconds) {
    using std::chrono::milliseconds;
    EXPECT_EQ(timeout_description({"python", "-c", "import x"}, milliseconds(15000)),
              "python -c \"import x\" timed out after 15 seconds");
    EXPECT_EQ(timeout_description({"sh"}, milliseconds(1500)), "sh timed out after 1.5 seconds");
    EXPECT_EQ(timeout_description({"sh"}, milliseconds(20)), "sh timed out after 0.02 seconds");
}

}  // namespace
}  // namespace orvane::platform
