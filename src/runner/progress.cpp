#include "runner/progress.h"

#include "base/convert.h"
#include "text/simd.h"
#include "text/unicode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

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

// The pre-check looks for two letters of each word.
constexpr bool words_have_two_letters() {
    for (const HintRule& rule : hint_rules)
        for (const std::string_view word : rule.any_of)
            if (word.size() == 1) return false;
    return true;
}
static_assert(words_have_two_letters(), "a hint word of one letter would need a pre-check of its own");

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

wxString tagged(const wchar_t* tag, std::string_view message) {
    wxString result(tag);
    result += from_valid_utf8(message);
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

// The pre-check looks at every byte of every chunk, so it cannot afford the
// rules' lower-casing and searches: it looks for a rare letter of each word
// in builder output (one letter may serve several words), then, where one
// is, for the pair of letters it forms in its word (its anchor), and only
// there tries the words anchored at the pair's first letter.
// Anchors are taken from the rules' table and every word holds its own, so
// no line that holds a word goes unseen.
struct PreCheck {
    enum : unsigned char { kHint = 1, kAnchor = 2 };
    struct Place {
        std::string_view word;
        size_t offset;  // of the anchor in the word
    };
    std::array<unsigned char, 256> kind{};
    std::array<std::vector<Place>, 128> places;  // by the anchor's first letter
#if ORVANE_SSE2
    struct Anchor {
        __m128i first, second;  // its letters, as lower case
    };
    std::vector<Anchor> anchors;
    struct Letter {
        __m128i value;
    };
    std::vector<Letter> letters;  // the rare letter of each anchor, once
#endif

    PreCheck() {
        for (unsigned c = 0x80; c < 256; ++c) kind[c] = kHint;
        kind['%'] = kHint;
        // Letters from the rarest to the most common in English text.
        constexpr std::string_view rarest_first = "zqxjkvbpygfwmucldrhsnioate";
        // Each letter looked for costs as much as the others: a word that
        // holds one already chosen is looked for by it.
        std::string chosen;
        for (const std::string_view word : hint_words()) {
            auto better = [&](char a, char b) {
                const bool a_chosen = chosen.find(a) != std::string::npos;
                const bool b_chosen = chosen.find(b) != std::string::npos;
                if (a_chosen != b_chosen) return a_chosen;
                return rarest_first.find(a) < rarest_first.find(b);
            };
            size_t rare = 0;
            for (size_t k = 1; k < word.size(); ++k)
                if (better(word[k], word[rare])) rare = k;
            if (chosen.find(word[rare]) == std::string::npos) chosen += word[rare];
            const size_t at = rare + 1 < word.size() ? rare : rare - 1;  // where the pair starts
            const char first = word[at];
            const char second = word[at + 1];
            places[static_cast<unsigned char>(first)].push_back({word, at});
            kind[static_cast<unsigned char>(first)] |= kAnchor;
            if (first >= 'a' && first <= 'z') kind[static_cast<unsigned char>(first - 'a' + 'A')] |= kAnchor;
#if ORVANE_SSE2
            anchors.push_back({_mm_set1_epi8(static_cast<char>(first | 0x20)),
                               _mm_set1_epi8(static_cast<char>(second | 0x20))});
            const __m128i letter = _mm_set1_epi8(static_cast<char>(word[rare] | 0x20));
            bool known = false;
            for (const Letter& other : letters)
                known = known || _mm_movemask_epi8(_mm_cmpeq_epi8(other.value, letter)) == 0xFFFF;
            if (!known) letters.push_back({letter});
#endif
        }
    }

    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

    // Whether a word anchored at text[at] lies there, in any letter case.
    bool word_at(std::string_view text, size_t at) const {
        for (const Place& place : places[static_cast<unsigned char>(lower(text[at]))]) {
            if (at < place.offset || at - place.offset + place.word.size() > text.size()) continue;
            const char* begin = text.data() + (at - place.offset);
            size_t k = 0;
            while (k < place.word.size() && lower(begin[k]) == place.word[k]) ++k;
            if (k == place.word.size()) return true;
        }
        return false;
    }

    // Whether the bytes at `at` (the set bits of `found`, one per byte) hold
    // a hint byte or a word.
    bool any_at(std::string_view text, size_t at, unsigned found) const {
        for (; found; found &= found - 1) {
            const size_t k = at + static_cast<size_t>(std::countr_zero(found));
            if (kind[static_cast<unsigned char>(text[k])] & kHint) return true;
            if (word_at(text, k)) return true;
        }
        return false;
    }

    bool may_hold(std::string_view text) const {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        const size_t size = text.size();
        size_t i = 0;
#if ORVANE_SSE2
        // Sixty-four bytes a look, in four independent parts: the anchors'
        // letters in either case (a letter with 0x20 set is its lower case),
        // "%" and bytes above 0x7F.
        const __m128i case_bit = _mm_set1_epi8(0x20);
        const __m128i percent = _mm_set1_epi8('%');
        auto load = [data](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
        // First the anchors' rare letters alone, which most blocks lack;
        // where one is, the anchors' pairs of letters: the block compared
        // with their first letters and the block one byte on with their
        // second letters.
        auto pairs_in = [&](size_t at, __m128i folded) {
            const __m128i next = _mm_or_si128(load(at + 1), case_bit);
            __m128i found = _mm_setzero_si128();
            for (const Anchor& anchor : anchors)
                found = _mm_or_si128(found, _mm_and_si128(_mm_cmpeq_epi8(folded, anchor.first),
                                                          _mm_cmpeq_epi8(next, anchor.second)));
            return found;
        };
        for (; i + 65 <= size; i += 64) {
            const __m128i b0 = load(i), b1 = load(i + 16), b2 = load(i + 32), b3 = load(i + 48);
            const __m128i f0 = _mm_or_si128(b0, case_bit), f1 = _mm_or_si128(b1, case_bit),
                          f2 = _mm_or_si128(b2, case_bit), f3 = _mm_or_si128(b3, case_bit);
            __m128i h0 = _mm_or_si128(_mm_cmpeq_epi8(b0, percent), b0);
            __m128i h1 = _mm_or_si128(_mm_cmpeq_epi8(b1, percent), b1);
            __m128i h2 = _mm_or_si128(_mm_cmpeq_epi8(b2, percent), b2);
            __m128i h3 = _mm_or_si128(_mm_cmpeq_epi8(b3, percent), b3);
            __m128i l0 = _mm_setzero_si128(), l1 = l0, l2 = l0, l3 = l0;
            for (const Letter& rare_letter : letters) {
                const __m128i letter = rare_letter.value;
                l0 = _mm_or_si128(l0, _mm_cmpeq_epi8(f0, letter));
                l1 = _mm_or_si128(l1, _mm_cmpeq_epi8(f1, letter));
                l2 = _mm_or_si128(l2, _mm_cmpeq_epi8(f2, letter));
                l3 = _mm_or_si128(l3, _mm_cmpeq_epi8(f3, letter));
            }
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3)),
                                             _mm_or_si128(_mm_or_si128(l0, l1), _mm_or_si128(l2, l3)));
            if (!_mm_movemask_epi8(any)) continue;
            const __m128i hints[] = {h0, h1, h2, h3};
            const __m128i rare[] = {l0, l1, l2, l3};
            const __m128i folded[] = {f0, f1, f2, f3};
            for (size_t k = 0; k < 4; ++k) {
                const size_t at = i + 16 * k;
                __m128i hits = hints[k];
                // A rare letter may end a pair that starts in the block
                // before: the pairs are looked for from one byte back too.
                if (_mm_movemask_epi8(rare[k])) {
                    hits = _mm_or_si128(hits, pairs_in(at, folded[k]));
                    if (at > 0) {
                        const auto before = static_cast<unsigned>(
                            _mm_movemask_epi8(pairs_in(at - 1, _mm_or_si128(load(at - 1), case_bit))));
                        if ((before & 1) && any_at(text, at - 1, 1)) return true;
                    }
                }
                const auto found = static_cast<unsigned>(_mm_movemask_epi8(hits));
                if (found && any_at(text, at, found)) return true;
            }
        }
#else
        // Eight bytes a look, most of which find nothing.
        for (; i + 8 <= size; i += 8) {
            const unsigned char any = kind[data[i]] | kind[data[i + 1]] | kind[data[i + 2]] | kind[data[i + 3]] |
                                      kind[data[i + 4]] | kind[data[i + 5]] | kind[data[i + 6]] |
                                      kind[data[i + 7]];
            if (any && any_at(text, i, 0xFF)) return true;
        }
#endif
        // The byte before may start a pair whose rare letter comes next.
        if (i > 0) --i;
        for (; i < size; ++i)
            if (kind[data[i]] && any_at(text, i, 1)) return true;
        return false;
    }
};

}  // namespace

bool may_hold_hint(std::string_view text) {
    static const PreCheck check;
    return check.may_hold(text);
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
    return progress_from_line(from_utf8(line));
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
