#include "runner/progress.h"

#include "text/unicode.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <iterator>
#include <string>

namespace orvane {

namespace {

// The zero of every run of decimal digits (general category Nd); each run
// holds the ten digits 0..9 in order.
constexpr char32_t digit_zeros[] = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,
    0xC66,   0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,
    0x1810,  0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,
    0xA8D0,  0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066,
    0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0,
    0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8,
    0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

// The decimal value of a digit of any script, or -1.
int digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c < 0x660) return -1;
    auto it = std::upper_bound(std::begin(digit_zeros), std::end(digit_zeros), c);
    if (it == std::begin(digit_zeros)) return -1;
    const char32_t zero = *std::prev(it);
    return c - zero < 10 ? static_cast<int>(c - zero) : -1;
}

bool is_digit(char32_t c) { return digit_value(c) >= 0; }

bool is_space(char32_t c) { return text::is_space(wxUniChar(static_cast<wxUint32>(c))); }

char32_t at(const std::u32string& s, size_t i) { return s[i]; }
char32_t at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The first percentage in `s` (code points, or ASCII bytes): one to three
// digits that do not follow another digit, optional white space, then "%".
// A number with a decimal fraction ("12.5%") counts by its integer part, and
// the fraction's digits never count as a number of their own.
template <class Text>
std::optional<int> find_percentage(const Text& text) {
    auto s = [&text](size_t i) { return at(text, i); };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (!is_digit(s(i))) continue;
        if (i > 0 && is_digit(s(i - 1))) continue;
        if (i > 1 && s(i - 1) == U'.' && is_digit(s(i - 2))) continue;  // a fraction
        size_t end = i;
        int value = 0;
        while (end < n && is_digit(s(end))) {
            value = value * 10 + digit_value(s(end));
            ++end;
            if (end - i > 3) break;
        }
        if (end - i > 3) continue;  // four digits or more: no percentage here
        size_t k = end;
        if (k + 1 < n && s(k) == U'.' && is_digit(s(k + 1))) {
            ++k;
            while (k < n && is_digit(s(k))) ++k;
        }
        while (k < n && is_space(s(k))) ++k;
        if (k < n && s(k) == U'%') return value;
    }
    return std::nullopt;
}

// The rules after the percentage, in order: the first whose words the
// lower-cased line holds gives the hint. The pre-check of whole chunks
// looks for the same words, so a word added here cannot be missed there.
struct HintRule {
    std::array<std::string_view, 2> any_of;  // one of these (lower case ASCII)
    std::string_view also;                   // and this one, when given
    bool with_line;                          // the hint is `hint` + the line
    const wchar_t* hint;
};

constexpr HintRule hint_rules[] = {
    {{"nuitka-progress", "optimizing module"}, {}, true, L"pulse:"},
    {{"generating source code", {}}, {}, false, L"percent:55:Generating C source code"},
    {{"running c compilation", "scons"}, {}, false, L"percent:70:Compiling generated C code"},
    {{"onefile", {}}, "compression", false, L"percent:90:Compressing one-file payload"},
    {{"building exe", "building pyz"}, {}, true, L"pulse:"},
    {{"completed", "successfully"}, {}, false, L"percent:100:Build step completed"},
};

// The first rule whose words `holds` finds in the line, or none.
template <class Holds>
const HintRule* matching_rule(const Holds& holds) {
    for (const HintRule& rule : hint_rules) {
        bool found = false;
        for (const std::string_view word : rule.any_of) found = found || (!word.empty() && holds(word));
        if (found && (rule.also.empty() || holds(rule.also))) return &rule;
    }
    return nullptr;
}

// Runs on the worker thread for every line: built without formatting or
// narrow-text conversions, which cost more than the rest of the rules.
wxString tagged(const wchar_t* tag, const wxString& message) {
    wxString result;
    result.reserve(std::wcslen(tag) + message.length());
    result += tag;
    result += message;
    return result;
}

// Bytes that are white space in the sense of the full rules, below 0x80.
const std::array<bool, 128>& ascii_spaces() {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> spaces{};
        for (unsigned c = 0; c < 128; ++c) spaces[c] = text::is_space(wxUniChar(c));
        return spaces;
    }();
    return table;
}

bool is_ascii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

wxString from_ascii(std::string_view bytes) { return wxString::FromUTF8Unchecked(bytes.data(), bytes.size()); }

wxString tagged(const wchar_t* tag, std::string_view message) {
    wxString result(tag);
    result += from_ascii(message);
    return result;
}

// The rules for a line of ASCII bytes, with no wide text made unless there
// is a hint: the same results as the rules for any line.
std::optional<wxString> progress_from_ascii(std::string_view line) {
    const auto& spaces = ascii_spaces();
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && spaces[static_cast<unsigned char>(line[begin])]) ++begin;
    while (end > begin && spaces[static_cast<unsigned char>(line[end - 1])]) --end;
    const std::string_view text = line.substr(begin, end - begin);
    if (text.empty()) return std::nullopt;

    if (text.find('%') != std::string_view::npos) {
        if (auto percent = find_percentage(text)) {
            return tagged((L"percent:" + std::to_wstring(std::min(100, *percent)) + L":").c_str(), text);
        }
    }

    thread_local std::string lower;
    lower.assign(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view low = lower;
    const HintRule* rule = matching_rule([low](std::string_view word) {
        return low.find(word) != std::string_view::npos;
    });
    if (!rule) return std::nullopt;
    if (rule->with_line) return tagged(rule->hint, text);
    return wxString(rule->hint);
}

}  // namespace

bool may_hold_hint(std::string_view text) {
    thread_local std::string lower;
    lower.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '%') return true;
        lower[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    const std::string_view low = lower;
    for (const HintRule& rule : hint_rules)
        for (const std::string_view word : rule.any_of)
            if (!word.empty() && low.find(word) != std::string_view::npos) return true;
    return false;
}

std::vector<std::string_view> hint_words() {
    std::vector<std::string_view> words;
    for (const HintRule& rule : hint_rules)
        for (const std::string_view word : rule.any_of)
            if (!word.empty()) words.push_back(word);
    return words;
}

std::optional<wxString> progress_from_utf8_line(std::string_view line) {
    if (is_ascii(line)) return progress_from_ascii(line);
    return progress_from_line(wxString::FromUTF8(line.data(), line.size()));
}

std::optional<wxString> last_progress_of_lines(std::string_view text) {
    // Lines end with "\n" (the last one may not); the hint that can still be
    // seen is the last one, so the lines are tried from the end.
    if (!may_hold_hint(text)) return std::nullopt;
    size_t end = text.size();
    while (end > 0) {
        size_t begin = end - 1;  // the last byte of the line, maybe its "\n"
        while (begin > 0 && text[begin - 1] != '\n') --begin;
        if (auto hint = progress_from_utf8_line(text.substr(begin, end - begin))) return hint;
        end = begin;
    }
    return std::nullopt;
}

std::optional<wxString> progress_from_line(const wxString& line) {
    const wxString text = text::trim(line);
    if (text.empty()) return std::nullopt;

    if (text.find(L'%') == wxString::npos) {
        // No percent sign: no percentage (the common case, kept cheap).
    } else if (auto percent = find_percentage(text::code_points(text))) {
        return tagged((L"percent:" + std::to_wstring(std::min(100, *percent)) + L":").c_str(), text);
    }

    const wxString lower = text::lower(text);
    const HintRule* rule = matching_rule([&lower](std::string_view word) {
        // The words are ASCII: compared character by character, unconverted.
        return std::search(lower.begin(), lower.end(), word.begin(), word.end(), [](wxUniChar a, char b) {
                   return a.GetValue() == static_cast<unsigned char>(b);
               }) != lower.end();
    });
    if (!rule) return std::nullopt;
    if (rule->with_line) return tagged(rule->hint, text);
    return wxString(rule->hint);
}

wxString first_code_points(const wxString& text, size_t count) {
    // Counts in the string's own units so that nothing is re-encoded.
    const std::wstring wide = text.ToStdWstring();
    size_t units = 0;
    for (size_t points = 0; points < count && units < wide.size(); ++points) {
        const wchar_t c = wide[units++];
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && units < wide.size() && wide[units] >= 0xDC00 &&
                wide[units] <= 0xDFFF) {
                ++units;
            }
        }
    }
    if (units >= wide.size()) return text;
    return wxString(wide.substr(0, units));
}

}  // namespace orvane
