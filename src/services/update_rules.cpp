#include "services/update_rules.h"

#include "text/unicode.h"
#include "text/utf8.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <cstdint>

namespace orvane::services {

std::string percent_encode_path(const wxString& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::string out;
    for (size_t i = 0; i < utf8.length(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8.data()[i]);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '_' || byte == '.' ||
                          byte == '-' || byte == '~' || byte == '/';
        if (kept) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

bool is_file_name_safe(const wxString& text) {
    for (wxUniChar c : text) {
        const auto value = c.GetValue();
        if (value < 0x20) return false;
        switch (value) {
            case '\\': case '/': case ':': case '*': case '?':
            case '<': case '>': case '|': case '"':
                return false;
            default:
                break;
        }
    }
    return true;
}

bool shows_as_written(const wxString& text) {
    // Closed ranges, ascending: the controls, the format characters (Unicode
    // category Cf, bidirectional controls among them), the line and
    // paragraph separators, and the invisible marks and fillers of other
    // categories.
    static constexpr std::pair<char32_t, char32_t> hidden[] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x034F, 0x034F},
        {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
        {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
        {0x3164, 0x3164}, {0xD800, 0xDFFF}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
        {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const char32_t c : text::code_points(text)) {
        const auto it = std::upper_bound(std::begin(hidden), std::end(hidden), c,
                                         [](char32_t v, const auto& range) { return v < range.first; });
        if (it != std::begin(hidden) && c <= std::prev(it)->second) return false;
    }
    return true;
}

std::string version_file_url(const std::string& site, const wxString& product_name) {
    return site + "/files/update%20files/" + percent_encode_path(product_name + " Version.txt");
}

wxString installer_file_name(const wxString& product_name, const wxString& new_version) {
    return product_name + " v" + new_version + " setup.exe";
}

std::string installer_url(const std::string& site, const wxString& file_name) {
    return site + "/download.php?file=" + percent_encode_path(file_name);
}

std::string site_page_url(const std::string& site, const char* page) {
    return site + "/" + page;
}

std::optional<UpdateOffer> offer_from_version_file(std::string_view body,
                                                   const wxString& version) {
    if (body.size() > VERSION_FILE_MAX_BYTES) return std::nullopt;
    // Nothing but bad bytes is replaced: a leading U+FEFF stays in the text,
    // so such a file never equals the running version.
    const wxString text = text::decode_utf8_replace(body);
    const size_t slash = text.find('/');
    if (slash == wxString::npos) return std::nullopt;
    UpdateOffer offer{text::trim(text.substr(0, slash)), text::trim(text.substr(slash + 1))};
    if (offer.new_version.empty() || offer.new_version == version) return std::nullopt;
    // The version becomes part of the installer's file name, which must not
    // pass for another.
    if (!is_file_name_safe(offer.new_version) || !shows_as_written(offer.new_version))
        return std::nullopt;
    return offer;
}

wxString break_long_lines(const wxString& text, std::size_t max_line) {
    if (max_line == 0) return text;
    wxString out;
    out.reserve(text.length() + text.length() / max_line + 1);
    size_t line_start = 0;
    size_t last_blank = wxString::npos;
    for (const wxUniChar c : text) {
        if (text::is_line_break(c)) {
            out += c;
            line_start = out.length();
            last_blank = wxString::npos;
            continue;
        }
        // Never between the halves of a surrogate pair (UTF-16 strings).
        const bool after_high_surrogate =
            !out.empty() && out.Last().GetValue() >= 0xD800 && out.Last().GetValue() <= 0xDBFF;
        if (out.length() - line_start >= max_line && !after_high_surrogate) {
            if (c == ' ' || c == '\t') {
                // The blank that would start the next line becomes the break.
                out += '\n';
                line_start = out.length();
                last_blank = wxString::npos;
                continue;
            }
            if (last_blank != wxString::npos) {
                out[last_blank] = '\n';
                line_start = last_blank + 1;
            } else {
                out += '\n';
                line_start = out.length();
            }
            last_blank = wxString::npos;
        }
        if (c == ' ' || c == '\t') last_blank = out.length();
        out += c;
    }
    return out;
}

wxString group_thousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return wxString::FromAscii(out.c_str());
}

wxString downloaded_message(std::uint64_t downloaded) {
    return "Downloaded " + group_thousands(downloaded) + " bytes";
}

int download_percent(std::uint64_t downloaded, std::uint64_t total) {
    if (total == 0) return 0;
    if (downloaded >= total) return 99;
    // Below the total; only sizes beyond any real file would overflow *100.
    const std::uint64_t percent =
        downloaded <= UINT64_MAX / 100 ? downloaded * 100 / total : downloaded / (total / 100);
    return static_cast<int>(std::min<std::uint64_t>(percent, 99));
}

}  // namespace orvane::services
