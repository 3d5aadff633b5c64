#include "text/unicode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orvane::text {
namespace {

wxString cp(char32_t c) {
    wxString s;
    if (sizeof(wchar_t) == 2 && c >= 0x10000) {
        c -= 0x10000;
        s += static_cast<wchar_t>(0xD800 + (c >> 10));
        s += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        s += static_cast<wchar_t>(c);
    }
    return s;
}

wxString w(const wchar_t* s) { return wxString(s); }

// The sets written out from the rules, compared with the helpers over the
// whole Basic Multilingual Plane so that any stray member shows up.
TEST(UnicodeSets, WhiteSpaceIsExactlyTheListedSet) {
    std::set<wxUint32> expected = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
                                   0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (wxUint32 c = 0x2000; c <= 0x200A; ++c) expected.insert(c);
    for (wxUint32 c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        EXPECT_EQ(is_space(wxUniChar(c)), expected.count(c) == 1) << std::hex << c;
    }
}

TEST(UnicodeSets, LineBreaksAreExactlyTheListedSet) {
    const std::set<wxUint32> expected = {0x0A, 0x0B, 0x0C, 0x0D, 0x1C,
                                         0x1D, 0x1E, 0x85, 0x2028, 0x2029};
    for (wxUint32 c = 0; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        EXPECT_EQ(is_line_break(wxUniChar(c)), expected.count(c) == 1) << std::hex << c;
    }
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        wxString in;
        wxString out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"   ", ""},
        {"abc", "abc"},
        {" \t\r\n abc \t\r\n", "abc"},
        {"a b\tc", "a b\tc"},  // inner white space stays
        {w(L"\u00A0\u3000x\u2009y\u202F\u205F"), w(L"x\u2009y")},
        {w(L"\u0085\u1680\u2028\u2029\x1C\x1Fz\x0B\x0C"), "z"},
        // Not white space: zero-width space, BOM, Mongolian vowel separator.
        {w(L"\u200Bx\uFEFF"), w(L"\u200Bx\uFEFF")},
        {w(L"\u180Ex"), w(L"\u180Ex")},
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in.utf8_string();
}

TEST(SplitLines, CutsAtEveryBoundaryLikePythonSplitlines) {
    struct Case {
        wxString in;
        std::vector<wxString> out;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},            // a final boundary starts no further line
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},    // CR LF is one boundary
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two
        {"a\r", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\x0b" "b\x0c" "c", {"a", "b", "c"}},
        {w(L"a\x1C" L"b\x1D" L"c\x1E" L"d\x1F" L"e"), {"a", "b", "c", w(L"d\x1F" L"e")}},
        {w(L"a\u0085b\u2028c\u2029d"), {"a", "b", "c", "d"}},
        {" a \n b ", {" a ", " b "}},  // no trimming
        {"a\tb", {"a\tb"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_lines(c.in), c.out) << c.in.utf8_string();
}

TEST(Lower, MapsEveryScriptIndependentOfLocale) {
    struct Case {
        wxString in;
        wxString out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"APP.SPEC", "app.spec"},
        {"MiXeD 123 _-.", "mixed 123 _-."},
        {w(L"\u00C9COLE"), w(L"\u00E9cole")},
        {w(L"\u03A3\u039F\u03A6\u0399\u0391"), w(L"\u03C3\u03BF\u03C6\u03B9\u03B1")},
        {w(L"\u041F\u0420\u0418\u0412\u0415\u0422"), w(L"\u043F\u0440\u0438\u0432\u0435\u0442")},
        {w(L"\u212A"), "k"},                 // Kelvin sign
        {w(L"\u0130x"), w(L"i\u0307x")},     // capital I with dot: two characters
        {w(L"stra\u00DFe"), w(L"stra\u00DFe")},  // already lower case
        {w(L"\u1E9E"), w(L"\u00DF")},        // capital sharp s
        {cp(0x10400) + "A", cp(0x10428) + "a"},  // Deseret, beyond the BMP
        {w(L"\u65E5\u672C"), w(L"\u65E5\u672C")},  // no case
    };
    for (const auto& c : cases) EXPECT_EQ(lower(c.in), c.out) << c.in.utf8_string();
}

TEST(CodePoints, ReadAndWriteWholeCharacters) {
    struct Case {
        const char* utf8;
        std::u32string points;
    };
    const Case cases[] = {
        {"", U""},
        {"plain", U"plain"},
        {"caf\xC3\xA9 \xE6\x97\xA5", U"caf\u00E9 \u65E5"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},  // beyond the BMP: one code point
        {"a\xF0\x90\x90\x80\xF4\x8F\xBF\xBFz", U"a\U00010400\U0010FFFFz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const wxString text = wxString::FromUTF8(c.utf8);
        EXPECT_EQ(code_points(text), c.points);
        wxString written;
        for (const char32_t point : c.points) append_code_point(written, point);
        EXPECT_EQ(written, text);
    }
    EXPECT_EQ(surrogate_pair(0x1F600), std::make_pair(char16_t(0xD83D), char16_t(0xDE00)));
    EXPECT_EQ(surrogate_pair(0x10FFFF), std::make_pair(char16_t(0xDBFF), char16_t(0xDFFF)));
}

TEST(EndsWithNoCase, ComparesInAnyLetterCase) {
    struct Case {
        wxString text;
        wxString suffix;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"app.spec", ".spec", true},   {"app.SPEC", ".spec", true},
        {"APP.Spec", ".SPEC", true},   {".spec", ".spec", true},
        {"spec", ".spec", false},      {"app.specs", ".spec", false},
        {"app_spec", ".spec", false},  {"", ".spec", false},
        {"anything", "", true},        {"", "", true},
        {w(L"\u00C9.SPEC"), ".spec", true},
        {w(L"CAF\u00C9"), w(L"f\u00E9"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ends_with_no_case(c.text, c.suffix), c.expected)
            << c.text.utf8_string() << " / " << c.suffix.utf8_string();
}

TEST(Join, PutsTheSeparatorBetweenPartsOnly) {
    EXPECT_EQ(join({}, "\n"), "");
    EXPECT_EQ(join({"a"}, "\n"), "a");
    EXPECT_EQ(join({"a", "", "c"}, "\n"), "a\n\nc");
    EXPECT_EQ(join({"a", "b"}, ", "), "a, b");
}

}  // namespace
}  // namespace orvane::text
