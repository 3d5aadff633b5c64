#include "build/config_file.h"

#include "base/convert.h"
#include "build/build_files.h"
#include "build/windows_path.h"
#include "text/i18n.h"
#include "text/unicode.h"
#include "text/utf8.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvane {

std::string config_file_text(const BuildConfig& config) {
    return ascii_json(config.to_map(), "\r\n");
}

namespace {

// The parser's own sentence without its "[json.exception...] " tag.
wxString parser_description(const nlohmann::ordered_json::exception& failure) {
    std::string text = failure.what();
    if (!text.empty() && text[0] == '[') {
        const size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return from_utf8(text);
}

bool holds_nul(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key.find('\0') != std::string::npos || holds_nul(member)) return true;
        }
    }
    if (value.is_array()) {
        for (const auto& element : value) {
            if (holds_nul(element)) return true;
        }
    }
    return false;
}

// The texts that go into a one-line field of the form.
bool is_single_line_field(const std::string& key) {
    static const char* const keys[] = {"python_executable", "virtual_environment", "source_script",
                                       "output_directory",  "output_name",         "icon_path",
                                       "extra_options",     "spec_file",           "working_directory"};
    for (const char* each : keys) {
        if (key == each) return true;
    }
    return false;
}

// What the form cannot hold as written: a NUL anywhere (a text control ends
// its text there, so the rest would vanish without a word) and a line break
// in a one-line field.
void check_form_can_hold(const nlohmann::ordered_json& map) {
    for (const auto& [key, value] : map.items()) {
        if (holds_nul(value))
            throw ConfigFileError(format_placeholder(
                _("The value of \"{key}\" holds a NUL character, which the form cannot hold."),
                "key", from_utf8(key)));
        if (is_single_line_field(key) && value.is_string() &&
            value.get_ref<const std::string&>().find_first_of("\r\n") != std::string::npos)
            throw ConfigFileError(format_placeholder(
                _("The value of \"{key}\" holds a line break, which its one-line field cannot "
                  "hold."),
                "key", from_utf8(key)));
    }
}

}  // namespace

BuildConfig read_config_text(std::string_view bytes) {
    // The writer never puts a signature in front, and the JSON parser would
    // skip one silently, so it is refused here, where the parser would stop.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        throw ConfigFileError(_("Unexpected byte order mark at line 1, column 1: a configuration "
                                "file is UTF-8 without a signature."));
    if (const std::optional<size_t> bad = text::first_invalid_utf8(bytes)) {
        wxString message = _("The file is not valid UTF-8: byte {byte} at offset {offset} "
                             "cannot be decoded.");
        message = format_placeholder(
            message, "byte",
            wxString::Format("0x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[*bad]))));
        throw ConfigFileError(format_placeholder(message, "offset", wxString::Format("%zu", *bad)));
    }

    nlohmann::ordered_json value;
    try {
        value = nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::ordered_json::exception& failure) {
        // A syntax error, and also a number too large for any type (which
        // the parser reports as out of range rather than as a parse error).
        throw ConfigFileError(parser_description(failure));
    }
    BuildConfig config;
    try {
        config = BuildConfig::from_map(value);
    } catch (const RecordError& failure) {
        throw ConfigFileError(failure.message());
    }
    check_form_can_hold(value);
    return config;
}

BuildConfig read_config_file(const wxString& path) {
    namespace fs = std::filesystem;
    const fs::path file = fs_path(path);
    std::error_code ec;
    // A folder opens as a stream on some systems and only fails when read.
    if (fs::is_directory(file, ec))
        throw ConfigFileError(
            system_error_text(std::make_error_code(std::errc::is_a_directory), path));
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int saved = errno ? errno : EIO;
        throw ConfigFileError(system_error_text(std::error_code(saved, std::generic_category()), path));
    }
    errno = 0;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        const int saved = errno ? errno : EIO;
        throw ConfigFileError(system_error_text(std::error_code(saved, std::generic_category()), path));
    }
    return read_config_text(bytes);
}

bool has_spec_suffix(const wxString& path) {
    return text::lower(windows_suffix(path)) == ".spec";
}

}  // namespace orvane
