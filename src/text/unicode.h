// Unicode text helpers used everywhere a rule speaks of "white space",
// "trimmed", "lines" or "any letter case". wxString::Trim knows only ASCII
// blanks and must not be used for these rules.
#pragma once

#include <wx/string.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane::text {

// The white-space set of the form readers: tab, LF, VT, FF, CR, U+001C-U+001F,
// blank, U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool is_space(wxUniChar c);

// `text` without white space at either end.
wxString trim(const wxString& text);

// Line boundaries: LF, CR LF, CR, VT, FF, U+001C-U+001E, U+0085, U+2028, U+2029.
bool is_line_break(wxUniChar c);

// The lines of `text` (boundaries removed). A boundary at the very end starts
// no further line; an empty text has no lines.
std::vector<wxString> split_lines(const wxString& text);

// Unicode lower-casing as Python's str.lower() does it (without the
// final-sigma rule), whatever the locale. For "in any letter case" rules.
wxString lower(const wxString& text);

// True when `text` ends with `suffix`, compared without regard to letter case.
bool ends_with_no_case(const wxString& text, const wxString& suffix);

// The code points of `text`. wchar_t is UTF-16 on Windows: a surrogate pair
// is read as one code point there, so that every platform sees whole
// characters.
std::u32string code_points(const wxString& text);

// The length of `text` in UTF-16 code units, as Windows counts it: a code
// point above U+FFFF counts twice.
size_t utf16_length(const wxString& text);

// Appends code point `c` to `out` (as a surrogate pair where wxString holds
// UTF-16).
void append_code_point(wxString& out, char32_t c);

// The UTF-16 surrogate pair (high, low) of a code point above U+FFFF.
constexpr std::pair<char16_t, char16_t> surrogate_pair(char32_t c) {
    const char32_t v = c - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

// Joins `parts` with `separator`.
wxString join(const std::vector<wxString>& parts, const wxString& separator);

}  // namespace orvane::text
