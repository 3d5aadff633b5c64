// Progress hints read from builder output lines.
#include "runner/progress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

using orvane::first_code_points;
using orvane::progress_from_line;

namespace {

wxString u8(const char* text) { return wxString::FromUTF8(text); }

struct Case {
    const char* name;
    wxString line;
    std::optional<wxString> expected;
};

}  // namespace

TEST(ProgressFromLine, RulesAndTheirOrder) {
    const Case cases[] = {
        // Nothing to read.
        {"empty", "", std::nullopt},
        {"blank", " \t\r\n", std::nullopt},
        {"unicode blanks only", u8("\u3000\u00a0\u2028"), std::nullopt},
        {"plain text", "Copying files", std::nullopt},

        // Percentages: the trimmed line is the message.
        {"percent", "  Downloading 45% done\n", wxString("percent:45:Downloading 45% done")},
        {"blank before the sign", "at 7 % now", wxString("percent:7:at 7 % now")},
        {"unicode blank before the sign", u8("at 7\u2003%"), u8("percent:7:at 7\u2003%")},
        {"above 100 is capped", "250 %", wxString("percent:100:250 %")},
        {"four digits are no percentage", "1234%", std::nullopt},
        {"four digits, then a later one", "1234% then 12%", wxString("percent:12:1234% then 12%")},
        {"first match counts", "10% of 20%", wxString("percent:10:10% of 20%")},
        {"zero", "0%", wxString("percent:0:0%")},
        {"a digit after letters", "v2%", wxString("percent:2:v2%")},
        {"Arabic-Indic digits", u8("\u0664\u0665%"), u8("percent:45:\u0664\u0665%")},
        {"Devanagari digits", u8("\u0669\u0669%"), u8("percent:99:\u0669\u0669%")},
        {"mathematical digits", u8("\U0001D7D7\U0001D7CE%"), u8("percent:90:\U0001D7D7\U0001D7CE%")},
        {"digits of two scripts form one number", u8("1\u0662\u0663\u0664%"), std::nullopt},
        {"no sign", "Step 45 of 90", std::nullopt},

        // Decimals count by their integer part.
        {"decimal", "12.5%", wxString("percent:12:12.5%")},
        {"decimal with blank", "99.95 %", wxString("percent:99:99.95 %")},
        {"decimal of four digits", "1234.5%", std::nullopt},
        {"decimal, then a percentage", "1.5 and 3%", wxString("percent:3:1.5 and 3%")},
        {"number, then a percentage", "3. 4%", wxString("percent:4:3. 4%")},

        // Rule 3 comes first.
        {"percent beats scons", "scons 30%", wxString("percent:30:scons 30%")},
        {"percent beats nuitka-progress", "Nuitka-Progress: 5%",
         wxString("percent:5:Nuitka-Progress: 5%")},

        // Rule 4.
        {"nuitka-progress", " Nuitka-Progress: Optimizing module 'x' \n",
         wxString("pulse:Nuitka-Progress: Optimizing module 'x'")},
        {"optimizing module", "OPTIMIZING MODULE foo", wxString("pulse:OPTIMIZING MODULE foo")},
        {"pulse beats generating", "Nuitka-Progress: Generating source code",
         wxString("pulse:Nuitka-Progress: Generating source code")},

        // Rules 5 to 9, with fixed messages.
        {"generating source code", "Nuitka: Generating source code for C backend compiler.",
         wxString("percent:55:Generating C source code")},
        {"running c compilation", "Nuitka: Running C compilation via Scons.",
         wxString("percent:70:Compiling generated C code")},
        {"scons alone", "Nuitka-Scons: Backend C compiler: gcc",
         wxString("percent:70:Compiling generated C code")},
        {"completed and scons", "Scons compilation completed",
         wxString("percent:70:Compiling generated C code")},
        {"onefile and compression",
         "Nuitka-Onefile: Using compression for onefile payload.",
         wxString("percent:90:Compressing one-file payload")},
        {"onefile without compression", "Nuitka-Onefile: Creating onefile executable.", std::nullopt},
        {"building exe", "12345 INFO: Building EXE from EXE-00.toc",
         wxString("pulse:12345 INFO: Building EXE from EXE-00.toc")},
        {"building pyz", "INFO: Building PYZ (ZlibArchive) out.pyz",
         wxString("pulse:INFO: Building PYZ (ZlibArchive) out.pyz")},
        {"completed", "INFO: Build complete! Build completed.",
         wxString("percent:100:Build step completed")},
        {"successfully", "Nuitka: Successfully created 'app.bin'.",
         wxString("percent:100:Build step completed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<wxString> got = progress_from_line(c.line);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << (got ? got->utf8_string() : "none");
        if (got) {
            EXPECT_EQ(got->utf8_string(), c.expected->utf8_string());
        }
    }
}

TEST(ProgressFromLine, MessageKeepsColonsAndLength) {
    const wxString long_line = "x: " + wxString('a', 300) + " 50%";
    EXPECT_EQ(progress_from_line(long_line), "percent:50:" + long_line);
}

TEST(FirstCodePoints, CountsCodePoints) {
    EXPECT_EQ(first_code_points("abc", 160), "abc");
    EXPECT_EQ(first_code_points(wxString('a', 300), 160), wxString('a', 160));
    const wxString astral = u8("\U0001F600\U0001F600\U0001F600");
    EXPECT_EQ(first_code_points(astral, 2), u8("\U0001F600\U0001F600"));
    EXPECT_EQ(first_code_points("", 160), "");
}

// Lines given as UTF-8 bytes (the worker's way, with an ASCII path of its
// own) get exactly the hint of the rules above.
TEST(ProgressFromUtf8Line, SameAsTheRules) {
    std::vector<std::string> lines = {
        "", "\n", " \t\r\n", "Copying files\n", "  Downloading 45% done\r\n", "at 7 % now", "250 %",
        "1234%", "1234% then 12%", "10% of 20%", "v2%", "12.5%", "99.95 %", "1234.5%", "1.5 and 3%",
        "3. 4%", "scons 30%", "Nuitka-Progress: 5%", " Nuitka-Progress: Optimizing module 'x' \n",
        "OPTIMIZING MODULE foo", "Nuitka-Progress: Generating source code",
        "Nuitka: Generating source code for C backend compiler.",
        "NUITKA: RUNNING C COMPILATION VIA SCONS.", "Nuitka-Scons: Backend C compiler: gcc",
        "Scons compilation completed", "Nuitka-Onefile: Using COMPRESSION for onefile payload.",
        "Nuitka-Onefile: Creating onefile executable.", "12345 INFO: Building EXE from EXE-00.toc",
        "INFO: Building PYZ (ZlibArchive) out.pyz", "INFO: Build complete! Build COMPLETED.",
        "Nuitka: SuccessFully created 'app.bin'.", "\x1c\x1d 45%\x1e\x1f", "45\x1f%", "45\x0b%",
        "\x7f 45% \x7f", "a\x01b 9%",
        // Other scripts go through the full rules.
        "caf\xC3\xA9 45%\n", "\xC3\x89 SCONS", "\xC2\xA0" "50%\xC2\xA0", "\xD9\xA4\xD9\xA5%",
        "\xE2\x80\x83" "Building pyz\xE2\x80\x83", "NUIT\xE2\x84\xAA" "A-PROGRESS: x",
        "7\xE3\x80\x80%", "\xE2\x80\xA8", "\xF0\x9F\x98\x80 completed",
    };
    // Every ASCII byte alone, and around a percentage and a keyword.
    for (int c = 0; c < 128; ++c) {
        const std::string b(1, static_cast<char>(c));
        lines.push_back(b);
        lines.push_back(b + "5" + b + "%" + b);
        lines.push_back(b + "SCONS" + b);
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        const std::optional<wxString> fast = orvane::progress_from_utf8_line(line);
        const std::optional<wxString> full = progress_from_line(wxString::FromUTF8(line));
        ASSERT_EQ(fast.has_value(), full.has_value());
        if (fast) {
            EXPECT_EQ(fast->utf8_string(), full->utf8_string());
        }
    }
}

TEST(ProgressFromUtf8Line, LastHintOfLines) {
    using orvane::last_progress_of_lines;
    struct Case {
        const char* name;
        std::string text;
        std::optional<wxString> expected;
    };
    const Case cases[] = {
        {"nothing", "", std::nullopt},
        {"no hint", "a\nb\n", std::nullopt},
        {"the last hint wins", "a 10%\nplain\nb 20%\nplain\n", wxString("percent:20:b 20%")},
        {"last line without end", "a 10%\nscons", wxString("percent:70:Compiling generated C code")},
        {"blank lines after it", "x 5%\n\n \n", wxString("percent:5:x 5%")},
        {"first line only", "x 5%\n", wxString("percent:5:x 5%")},
        {"other scripts", "\xC3\xA9 7%\nplain\n", wxString::FromUTF8("percent:7:\xC3\xA9 7%")},
        {"other scripts, no hint", "\xC3\xA9\nplain\n", std::nullopt},
        // Each word in capitals between plain lines: a chunk is passed over
        // only when none of them is there in any letter case.
        {"progress word", "a\nNUITKA-PROGRESS x\nb\n", wxString("pulse:NUITKA-PROGRESS x")},
        {"optimizing", "a\nOptimizing Module m\nb\n", wxString("pulse:Optimizing Module m")},
        {"generating", "a\nGENERATING SOURCE CODE\nb\n", wxString("percent:55:Generating C source code")},
        {"compiling", "a\nRunning C Compilation\nb\n", wxString("percent:70:Compiling generated C code")},
        {"scons", "a\nSCons: x\nb\n", wxString("percent:70:Compiling generated C code")},
        {"compressing", "a\nOneFile Compression\nb\n", wxString("percent:90:Compressing one-file payload")},
        {"onefile alone", "a\nONEFILE\nb\n", std::nullopt},
        {"exe", "a\nBuilding EXE\nb\n", wxString("pulse:Building EXE")},
        {"pyz", "a\nBUILDING PYZ\nb\n", wxString("pulse:BUILDING PYZ")},
        {"completed", "a\nCOMPLETED\nb\n", wxString("percent:100:Build step completed")},
        {"successfully", "a\nSuccessfully\nb\n", wxString("percent:100:Build step completed")},
        {"percent without number", "a\n%\nb\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<wxString> got = last_progress_of_lines(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->utf8_string(), c.expected->utf8_string());
        }
    }
}

// The chunk pre-check looks for the rules' own words: each of them, in any
// letter case and anywhere in a chunk, makes it say the chunk may hold a
// hint; a chunk without them, nor "%", nor other scripts, may not.
TEST(ProgressFromUtf8Line, PreCheckSeesEveryWordOfTheRules) {
    using orvane::may_hold_hint;
    auto upper = [](std::string word) {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    };
    auto mixed = [](std::string word) {
        for (size_t i = 0; i < word.size(); i += 2)
            word[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
        return word;
    };
    const std::vector<std::string_view> words = orvane::hint_words();
    ASSERT_FALSE(words.empty());
    for (const std::string_view word : words) {
        for (const std::string& spelled : {std::string(word), upper(std::string(word)), mixed(std::string(word))}) {
            SCOPED_TRACE(spelled);
            EXPECT_TRUE(may_hold_hint(spelled));
            EXPECT_TRUE(may_hold_hint("plain\nline with " + spelled + " in it\nplain\n"));
            EXPECT_TRUE(may_hold_hint(std::string(70000, 'x') + "\n" + spelled));
        }
    }
    // Found at every place of a chunk, whichever part of it is looked at
    // together, and up to its last byte.
    for (const std::string_view word : words) {
        for (size_t at = 0; at + word.size() <= 150; ++at) {
            std::string chunk(150, '.');
            chunk.replace(at, word.size(), upper(std::string(word)));
            ASSERT_TRUE(may_hold_hint(chunk)) << word << " at " << at;
            // Cut just before the word's last letter: not there any more.
            ASSERT_FALSE(may_hold_hint(std::string_view(chunk).substr(0, at + word.size() - 1))) << word << " at " << at;
        }
    }
    for (size_t at = 0; at < 150; ++at) {
        for (const char c : {'%', '\xC3', '\x80', '\xFF'}) {
            std::string chunk(150, '.');
            chunk[at] = c;
            ASSERT_TRUE(may_hold_hint(chunk)) << int(static_cast<unsigned char>(c)) << " at " << at;
        }
    }
    // Every letter in both cases, next to parts of the words, but no word.
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c) letters += std::string{c, static_cast<char>(c - 'a' + 'A'), ' '};
    for (const std::string_view word : words) letters += std::string(word.substr(0, word.size() - 1)) + "\n";
    EXPECT_FALSE(may_hold_hint(letters));
    EXPECT_FALSE(may_hold_hint(""));
    EXPECT_FALSE(may_hold_hint("plain\nCopying files\nline 12\n"));
    EXPECT_TRUE(may_hold_hint("plain\n5%\n"));
    EXPECT_TRUE(may_hold_hint("caf\xC3\xA9\n"));
}
