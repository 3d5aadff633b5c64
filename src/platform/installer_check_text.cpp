// Reading osslsigncode's report; plain text work, so it is built (and
// tested) everywhere.
#include "platform/installer_check.h"

#include <string>
#include <vector>

namespace orvane::platform {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(trim_ascii(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::optional<wxString> common_name_of_subject(std::string_view subject) {
    struct Attribute {
        std::string key, value;
        bool in_value = false;
    };
    std::vector<Attribute> attributes;
    for (size_t i = 0; i < subject.size(); ++i) {
        const char c = subject[i];
        if (c == '/' || c == '+') {
            attributes.emplace_back();
            continue;
        }
        if (attributes.empty()) return std::nullopt;  // must start with "/"
        Attribute& attribute = attributes.back();
        std::string& part = attribute.in_value ? attribute.value : attribute.key;
        if (c == '\\') {
            if (i + 1 < subject.size() && (subject[i + 1] == '/' || subject[i + 1] == '+')) {
                part += subject[++i];
            } else if (i + 3 < subject.size() && subject[i + 1] == 'x' &&
                       hex_value(subject[i + 2]) >= 0 && hex_value(subject[i + 3]) >= 0) {
                part += static_cast<char>(hex_value(subject[i + 2]) * 16 + hex_value(subject[i + 3]));
                i += 3;
            } else {
                return std::nullopt;
            }
        } else if (c == '=' && !attribute.in_value) {
            attribute.in_value = true;
        } else {
            part += c;
        }
    }
    std::optional<wxString> name;
    for (const Attribute& attribute : attributes) {
        if (attribute.key != "CN") continue;
        if (name) return std::nullopt;
        name = wxString::FromUTF8(attribute.value);
    }
    return name;
}

wxString signer_from_osslsigncode(int exit_code, std::string_view output, std::string_view errors) {
    const std::vector<std::string_view> out = lines_of(output);
    bool verified = false;
    bool succeeded = false;
    std::optional<std::string_view> subject;
    bool in_signer = false;
    for (std::string_view line : out) {
        if (line == "Signature verification: ok") verified = true;
        if (line == "Succeeded") succeeded = true;
        if (line == "Failed") succeeded = false;
        // The first subject after the first "Signer's certificate:" is the
        // primary signature's signer; the chain printed later is not.
        if (line == "Signer's certificate:") in_signer = !subject;
        if (in_signer && line.substr(0, 8) == "Subject:") {
            subject = trim_ascii(line.substr(8));
            in_signer = false;
        }
    }
    if (exit_code != 0 || !verified || !succeeded) {
        // The tool's own words: its error lines, else the report lines that
        // name the failed step.
        std::string reason;
        auto add = [&](std::string_view line) {
            if (line.empty()) return;
            if (!reason.empty()) reason += "; ";
            reason += line;
        };
        for (std::string_view line : lines_of(errors)) {
            if (line.find("error:") != std::string_view::npos) {
                const size_t last = line.rfind(':');
                add(trim_ascii(line.substr(last + 1)));
            } else {
                add(line);
            }
        }
        for (std::string_view line : out) {
            if (line.find("MISMATCH") != std::string_view::npos ||
                line == "Signature verification: failed")
                add(line);
        }
        if (reason.empty()) reason = "osslsigncode verify failed";
        throw SignatureError("The signature is not valid: " + reason);
    }
    if (!subject) throw SignatureError("The signature names no signer.");
    std::optional<wxString> name = common_name_of_subject(*subject);
    if (!name) {
        throw SignatureError("The signer's name cannot be read: " + std::string(*subject));
    }
    return *name;
}

}  // namespace orvane::platform
