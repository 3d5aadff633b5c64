#include "text/unicode.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

namespace orvane::text {

bool is_space(wxUniChar c) {
    const wxUint32 v = c.GetValue();
    return (v >= 0x09 && v <= 0x0D) || (v >= 0x1C && v <= 0x20) || v == 0x85 || v == 0xA0 ||
           v == 0x1680 || (v >= 0x2000 && v <= 0x200A) || v == 0x2028 || v == 0x2029 ||
           v == 0x202F || v == 0x205F || v == 0x3000;
}

wxString trim(const wxString& text) {
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && is_space(*begin)) ++begin;
    while (end != begin) {
        auto before = end;
        --before;
        if (!is_space(*before)) break;
        end = before;
    }
    return wxString(begin, end);
}

bool is_line_break(wxUniChar c) {
    const wxUint32 v = c.GetValue();
    return v == 0x0A || v == 0x0B || v == 0x0C || v == 0x0D || v == 0x1C || v == 0x1D ||
           v == 0x1E || v == 0x85 || v == 0x2028 || v == 0x2029;
}

std::vector<wxString> split_lines(const wxString& text) {
    std::vector<wxString> lines;
    wxString current;
    bool pending = false;  // a line has started (possibly empty)
    for (auto it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        if (is_line_break(c)) {
            if (c == '\r') {
                auto next = it;
                ++next;
                if (next != text.end() && *next == '\n') it = next;
            }
            lines.push_back(current);
            current.clear();
            pending = false;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending) lines.push_back(current);
    return lines;
}

namespace {

struct CaseMapping {
    char32_t from;
    char32_t to;
};

constexpr CaseMapping kLowerTable[] = {
#include "text/lower_table.inc"
};

char32_t lower_code_point(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    const auto it = std::lower_bound(std::begin(kLowerTable), std::end(kLowerTable), c,
                                     [](const CaseMapping& m, char32_t v) { return m.from < v; });
    return (it != std::end(kLowerTable) && it->from == c) ? it->to : c;
}

}  // namespace

std::u32string code_points(const wxString& text) {
    const std::wstring wide = text.ToStdWstring();
    std::u32string result;
    result.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
                const char32_t low = static_cast<char32_t>(wide[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        result.push_back(c);
    }
    return result;
}

size_t utf16_length(const wxString& text) {
    size_t units = text.length();
#if WCHAR_MAX > 0xFFFF
    // Where wchar_t holds whole code points, those beyond U+FFFF are pairs.
    const wchar_t* const begin = text.wc_str();
    for (const wchar_t* p = begin; p != begin + text.length(); ++p)
        if (static_cast<char32_t>(*p) > 0xFFFF) ++units;
#endif
    return units;
}

void append_code_point(wxString& out, char32_t c) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c > 0xFFFF) {
            const auto [high, low] = surrogate_pair(c);
            out += static_cast<wchar_t>(high);
            out += static_cast<wchar_t>(low);
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

// Locale-independent: the C library's towlower knows only ASCII in the "C"
// locale, and the result must not depend on the user's settings.
wxString lower(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const char32_t c : code_points(text)) {
        if (c == 0x130) {  // capital I with dot above: "i" and a combining dot
            out += L'i';
            out += static_cast<wchar_t>(0x307);
            continue;
        }
        append_code_point(out, lower_code_point(c));
    }
    return out;
}

bool ends_with_no_case(const wxString& text, const wxString& suffix) {
    const wxString a = lower(text);
    const wxString b = lower(suffix);
    return a.length() >= b.length() && a.compare(a.length() - b.length(), b.length(), b) == 0;
}

wxString join(const std::vector<wxString>& parts, const wxString& separator) {
    wxString result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) result += separator;
        result += parts[i];
    }
    return result;
}

}  // namespace orvane::text
