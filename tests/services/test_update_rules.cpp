// The update check's and download's rules as plain functions.
#include "services/update_rules.h"

#include <gtest/gtest.h>

#include <wx/arrstr.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::services {
namespace {

TEST(UpdateRules, EncodesNamesForThePathByteByByte) {
    EXPECT_EQ(percent_encode_path(wxString::FromUTF8("Orvane Caf\xC3\xA9 Version.txt")),
              "Orvane%20Caf%C3%A9%20Version.txt");
    EXPECT_EQ(percent_encode_path("AZaz09_.-~/"), "AZaz09_.-~/");
    EXPECT_EQ(percent_encode_path("a+b&c=d?e#f%g"), "a%2Bb%26c%3Dd%3Fe%23f%25g");
    EXPECT_EQ(version_file_url("http://127.0.0.1:8080", wxString::FromUTF8("Orvane \xC3\xA9")),
              "http://127.0.0.1:8080/files/update%20files/Orvane%20%C3%A9%20Version.txt");
    EXPECT_EQ(installer_url("https://u.example", installer_file_name("Orvane", "2.0")),
              "https://u.example/download.php?file=Orvane%20v2.0%20setup.exe");
    EXPECT_EQ(site_page_url("https://u.example", "subscribe.php"),
              "https://u.example/subscribe.php");
}

TEST(UpdateRules, RefusesCharactersAWindowsFileNameCannotHold) {
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a<b", "a>b", "a|b", "a\"b",
                            "a\tb", "a\x1f" "b"}) {
        EXPECT_FALSE(is_file_name_safe(bad)) << bad;
    }
    EXPECT_TRUE(is_file_name_safe(wxString::FromUTF8("Orvane 2.0 b\xC3\xA9ta (x64)")));
    EXPECT_FALSE(is_file_name_safe(wxString("a") + wxUniChar(0) + "b"));
}

TEST(UpdateRules, ReadsTheVersionFile) {
    const std::string FFFD = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string body;
        const char* running;
        std::optional<std::pair<std::string, std::string>> offer;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"blanks and line breaks trimmed", " \r\n 2.0 \n/\n Fixes.\r\n", "1.0",
         std::pair{"2.0", "Fixes."}},
        {"only the first slash splits", "2.0/a/b\n/c", "1.0", std::pair{"2.0", "a/b\n/c"}},
        {"empty notes", "2.0/", "1.0", std::pair{"2.0", ""}},
        {"no slash", "2.0 Fixes.", "1.0", std::nullopt},
        {"leading slash", "/2.0", "1.0", std::nullopt},
        {"blank version", " \n/2.0", "1.0", std::nullopt},
        {"equal version", "1.0/x", "1.0", std::nullopt},
        {"equal once trimmed", "  1.0\n/x", "1.0", std::nullopt},
        {"lower version is offered", "0.9/x", "1.0", std::pair{"0.9", "x"}},
        {"case differs", "1.0-RC/x", "1.0-rc", std::pair{"1.0-RC", "x"}},
        {"1.0.0 against 1.0", "1.0.0/x", "1.0", std::pair{"1.0.0", "x"}},
        // The BOM stays part of the version, where it is an invisible character.
        {"BOM stays part of the version", "\xEF\xBB\xBF" "1.0/x", "1.0", std::nullopt},
        {"invalid UTF-8 becomes U+FFFD", "2.0/caf\xE9 \xFF", "1.0",
         std::pair{"2.0", "caf" + FFFD + " " + FFFD}},
        {"backslash in the version", "2.0\\x/notes", "1.0", std::nullopt},
        {"colon in the version", "C:2/notes", "1.0", std::nullopt},
        {"control character in the version", "2.0\x01/notes", "1.0", std::nullopt},
        {"running version is not trimmed", "1.0/x", " 1.0", std::pair{"1.0", "x"}},
        {"ampersand and letters of any script", "2.0&b\xCE\xB2 \xF0\x9F\x9A\x80/x", "1.0",
         std::pair{"2.0&b\xCE\xB2 \xF0\x9F\x9A\x80", "x"}},
        {"notes may hold anything", "2.0/\xE2\x80\xAEx\xE2\x80\x8B", "1.0",
         std::pair{"2.0", "\xE2\x80\xAEx\xE2\x80\x8B"}},
        {"at the size limit", "2.0/" + std::string(65536 - 4, 'n'), "1.0",
         std::pair{"2.0", std::string(65536 - 4, 'n')}},
        {"past the size limit", "2.0/" + std::string(65536 - 3, 'n'), "1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto offer = offer_from_version_file(c.body, wxString::FromUTF8(c.running));
        ASSERT_EQ(offer.has_value(), c.offer.has_value()) << c.name;
        if (!offer) continue;
        EXPECT_EQ(offer->new_version.utf8_string(), c.offer->first) << c.name;
        EXPECT_EQ(offer->changes.utf8_string(), c.offer->second) << c.name;
    }
}

TEST(UpdateRules, AVersionThatWouldNameTheFileAsAnotherIsRefused) {
    // Each hides in "2<c>.0": as the installer's file name it would pass for
    // another, or turn the text around it.
    const struct {
        const char* name;
        const char* utf8;
    } hidden[] = {
        {"right-to-left override", "\xE2\x80\xAE"},   {"left-to-right embedding", "\xE2\x80\xAA"},
        {"right-to-left isolate", "\xE2\x81\xA7"},    {"pop directional isolate", "\xE2\x81\xA9"},
        {"right-to-left mark", "\xE2\x80\x8F"},       {"Arabic letter mark", "\xD8\x9C"},
        {"zero-width space", "\xE2\x80\x8B"},         {"zero-width joiner", "\xE2\x80\x8D"},
        {"word joiner", "\xE2\x81\xA0"},              {"byte-order mark inside", "\xEF\xBB\xBF"},
        {"soft hyphen", "\xC2\xAD"},                   {"combining grapheme joiner", "\xCD\x8F"},
        {"variation selector", "\xEF\xB8\x8F"},       {"Hangul filler", "\xE3\x85\xA4"},
        {"tag character", "\xF3\xA0\x80\x81"},       {"delete", "\x7F"},
        {"C1 control", "\xC2\x85"},                    {"line separator", "\xE2\x80\xA8"},
    };
    for (const auto& c : hidden) {
        const std::string version = std::string("2") + c.utf8 + ".0";
        EXPECT_FALSE(shows_as_written(wxString::FromUTF8(version))) << c.name;
        EXPECT_FALSE(offer_from_version_file(version + "/notes", "1.0")) << c.name;
    }
    for (const char* shown : {"2.0", "2.0 beta", "2.0&beta", "v\xC3\xA9 \xCE\xB2 \xE4\xB8\xAD",
                              "\xF0\x9F\x9A\x80", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"}) {
        EXPECT_TRUE(shows_as_written(wxString::FromUTF8(shown))) << shown;
    }
}

TEST(UpdateRules, LongLinesOfTheNotesAreBrokenForShowing) {
    const struct {
        const char* name;
        std::string text;
        size_t max_line;
        std::string shown;
    } cases[] = {
        {"short lines stay", "ab cd\nef", 5, "ab cd\nef"},
        {"at a blank", "ab cd ef gh", 5, "ab cd\nef gh"},
        {"at the last blank within the limit", "a b cdefgh", 5, "a b\ncdefg\nh"},
        {"no blank: at the limit", "abcdefghijk", 5, "abcde\nfghij\nk"},
        {"each line alone", "abcdefg\r\nxy\rabcdefg", 5, "abcde\nfg\r\nxy\rabcde\nfg"},
        {"a tab is a blank", "abc\tdefg", 5, "abc\ndefg"},
        {"other line breaks end a line", "abcd\xE2\x80\xA8" "efgh", 5, "abcd\xE2\x80\xA8" "efgh"},
        {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(break_long_lines(wxString::FromUTF8(c.text), c.max_line).utf8_string(), c.shown) << c.name;

    // The largest notes a version file holds, as one line: every line of
    // the result within the limit, and nothing lost but the blanks the
    // breaks replaced.
    std::string words;
    while (words.size() < 65000) words += "lorem ipsum ";
    for (const std::string& notes : {words, std::string(65000, 'x')}) {
        const wxString shown = break_long_lines(wxString::FromUTF8(notes));
        size_t longest = 0;
        for (const wxString& line : wxSplit(shown, '\n', '\0')) longest = std::max(longest, line.length());
        EXPECT_LE(longest, NOTES_MAX_LINE);
        wxString joined = shown;
        joined.Replace("\n", notes[0] == 'x' ? "" : " ");
        EXPECT_EQ(joined.utf8_string(), notes);
    }
}

TEST(UpdateRules, CountsAndPercentages) {
    EXPECT_EQ(group_thousands(0), "0");
    EXPECT_EQ(group_thousands(999), "999");
    EXPECT_EQ(group_thousands(1000), "1,000");
    EXPECT_EQ(group_thousands(262144), "262,144");
    EXPECT_EQ(group_thousands(1048576), "1,048,576");
    EXPECT_EQ(group_thousands(12345678901), "12,345,678,901");
    EXPECT_EQ(downloaded_message(1048576), "Downloaded 1,048,576 bytes");

    EXPECT_EQ(download_percent(262144, 0), 0);  // no size given
    EXPECT_EQ(download_percent(262144, 1048577), 24);
    EXPECT_EQ(download_percent(524288, 1048577), 49);
    EXPECT_EQ(download_percent(1048576, 1048577), 99);
    EXPECT_EQ(download_percent(1048577, 1048577), 99);  // only the end sets 100
    EXPECT_EQ(download_percent(2000, 1000), 99);        // more than announced
    EXPECT_EQ(download_percent(UINT64_MAX - 1, UINT64_MAX), 99);
}

}  // namespace
}  // namespace orvane::services
