// Argument lists that are awkward to quote, shared by the tests of the
// command-line quoting on every platform.
#pragma once

#include <wx/string.h>

#include <random>
#include <string>
#include <vector>

namespace orvane::test {

// Awkward arguments: every string of up to four characters over blank,
// quote, backslash and a letter, alone and between neighbours, plus random
// lists drawn from a wider alphabet (tab, non-ASCII, shell characters).
inline std::vector<std::vector<wxString>> awkward_argument_lists() {
    std::vector<std::vector<wxString>> lists;
    const wchar_t small[] = {L' ', L'"', L'\\', L'a'};
    std::vector<std::wstring> strings = {L""};
    for (size_t begin = 0, len = 0; len < 4; ++len) {
        const size_t end = strings.size();
        for (size_t i = begin; i < end; ++i)
            for (wchar_t c : small) strings.push_back(strings[i] + c);
        begin = end;
    }
    for (const auto& s : strings) {
        lists.push_back({wxString(s)});
        lists.push_back({"x", wxString(s), "\\"});
    }
    const std::wstring wide = L" \t\"\\\\a\u00E9\u65E5%^&\n";
    std::mt19937 random(20240611);
    for (int n = 0; n < 3000; ++n) {
        std::vector<wxString> args(random() % 5);
        for (auto& arg : args) {
            std::wstring s;
            const size_t len = random() % 9;
            for (size_t i = 0; i < len; ++i) s += wide[random() % wide.size()];
            arg = wxString(s);
        }
        lists.push_back(args);
    }
    return lists;
}

}  // namespace orvane::test
