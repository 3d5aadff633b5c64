#include "platform/console_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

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
        {std::string("nul\0byte", 8), "nul" + bad + "byte"},  // what no control can show
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_console_text(c.bytes), c.text) << c.bytes;
}

// A line of build output that is not UTF-8 (valid lines never come here).
TEST(ConsoleText, OutputLineThatIsNotUtf8) {
    std::string out;
#ifdef _WIN32
    // Read in the ANSI code page, as Python writes into a pipe.
    const std::wstring text = L"caf\u00E9 \u00FCber";
    ASSERT_NE(::GetACP(), static_cast<UINT>(CP_UTF8));
    std::string ansi(64, '\0');
    ansi.resize(static_cast<size_t>(::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                                          ansi.data(), 64, nullptr, nullptr)));
    decode_output_line(ansi, out);
    EXPECT_EQ(wxString::FromUTF8(out), wxString(text));
#else
    // Programs here write UTF-8: each bad sequence is U+FFFD.
    decode_output_line("caf\xE9 \xE2\x82", out);
    EXPECT_EQ(out, "caf\xEF\xBF\xBD \xEF\xBF\xBD");
#endif
}

#ifdef _WIN32
TEST(ConsoleText, CodePages) {
    const struct {
        unsigned page;
        std::string bytes;
        std::string text;  // UTF-8
    } cases[] = {
        {1252, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},         // Western ANSI
        {850, "caf\x82 \x81" "ber", "caf\xC3\xA9 \xC3\xBC" "ber"},         // OEM, as compilers write
        {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},         // Cyrillic
        {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},     // Japanese, two bytes each
        {1252, std::string("a\0b", 3), std::string("a\0b", 3)},     // NUL is left to the reader
        {1252, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        std::string out = "kept ";
        append_code_page_text(c.bytes, c.page, out);
        EXPECT_EQ(out, "kept " + c.text);
    }
    // A probe's text, which error messages and speech show: NUL as U+FFFD.
    EXPECT_EQ(decode_console_text(std::string("a\0b", 3)), wxString(L"a\uFFFDb"));
}
#endif

}  // namespace
}  // namespace orvane::platform
