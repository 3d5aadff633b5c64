#include "platform/console_text.h"

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(ConsoleText, Utf8WithEveryBadSequenceReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows reads console output in the ANSI code page "
                    "(tested in test_probes_win.cpp)";
#endif
    const wxString bad = wxString::FromUTF8("\xEF\xBF\xBD");
    const struct {
        std::string bytes;
        wxString text;
    } cases[] = {
        {"", ""},
        {"plain\r\nlines\n", "plain\r\nlines\n"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", wxString::FromUTF8("caf\xC3\xA9 \xF0\x9F\x98\x80")},
        {"caf\xE9!", "caf" + bad + "!"},                  // Latin-1 byte
        {"\xE2\x82", bad},                                // cut short at the end
        {"\xE2\x82" "A", bad + "A"},                      // cut short: one replacement
        {"\xC0\xAF", bad + bad},                          // overlong form
        {"\xED\xA0\x80", bad + bad + bad},                // surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},      // past U+10FFFF
        {"\xFF\xFE", bad + bad},
        {std::string("nul\0byte", 8), wxString("nul\0byte", 8)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_console_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace orvane::platform
