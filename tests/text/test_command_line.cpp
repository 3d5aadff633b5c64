#include "text/command_line.h"

#include <gtest/gtest.h>

namespace orvane::text {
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

}  // namespace
}  // namespace orvane::text
