#include "text/unicode.h"

#include <wx/wxcrt.h>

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

wxString lower(const wxString& text) {
    wxString result;
    result.reserve(text.length());
    for (wxUniChar c : text) result += static_cast<wxChar>(wxTolower(static_cast<wxChar>(c.GetValue())));
    return result;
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
