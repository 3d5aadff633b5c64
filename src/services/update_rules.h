// The update check's and download's rules, as plain functions of their
// inputs: the names and addresses on the update site, the reading of the
// published version file, and the download's chunks and progress texts.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::services {

// Time-outs of the two requests, for the connection and each wait for data.
inline constexpr long UPDATE_CHECK_TIMEOUT_SECONDS = 12;
inline constexpr long UPDATE_DOWNLOAD_TIMEOUT_SECONDS = 30;
// The piece of the installer written (and reported) at once; the last piece
// of the body may be shorter.
inline constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 262144;
// The version file is a version and a few notes: a larger one, as it comes
// or once decoded, is a failed check.
inline constexpr std::uint64_t VERSION_FILE_MAX_BYTES = 65536;
// A download that brings fewer than this many bytes within this many
// seconds has stalled and fails, however steadily the bytes trickle in.
inline constexpr std::uint64_t DOWNLOAD_STALL_BYTES = 65536;
inline constexpr long DOWNLOAD_STALL_SECONDS = 60;

// `text` for a URL path: its UTF-8 bytes, with A-Z, a-z, 0-9, "_.-~" and "/"
// kept and every other byte written as %XX (upper-case hex).
std::string percent_encode_path(const wxString& text);

// Whether `text` can be part of a Windows file name: none of \ / : * ? < > |
// and the double quote, and no character below U+0020. An empty text passes.
bool is_file_name_safe(const wxString& text);

// Whether `text` shows as what it holds: no control character, nothing that
// changes the direction of the text around it (the bidirectional marks,
// embeddings, overrides and isolates) and no invisible character (zero-width
// and other format characters, variation selectors, fillers), which would
// make two different names look alike.
bool shows_as_written(const wxString& text);

// `site` + "/files/update%20files/" + the encoded "<product> Version.txt".
std::string version_file_url(const std::string& site, const wxString& product_name);

// "<product> v<version> setup.exe".
wxString installer_file_name(const wxString& product_name, const wxString& new_version);

// `site` + "/download.php?file=" + the encoded installer file name.
std::string installer_url(const std::string& site, const wxString& file_name);

// A page at the root of the update site ("subscribe.php", ...).
std::string site_page_url(const std::string& site, const char* page);

// What the version file offers: the published version and the change notes,
// both trimmed.
struct UpdateOffer {
    wxString new_version;
    wxString changes;
};

// Reads the version file's body (UTF-8, bad sequences as U+FFFD, a leading
// U+FEFF kept) and decides whether it offers an update against the running
// `version`: it must be at most VERSION_FILE_MAX_BYTES long and hold a
// slash, and the text before the first slash,
// trimmed, must be non-empty, differ from `version` exactly, be safe in a
// file name and show as written.
std::optional<UpdateOffer> offer_from_version_file(std::string_view body, const wxString& version);

// The longest line the change notes are shown with: the text box lays out a
// line as a whole, and one of tens of thousands of characters holds the
// window for seconds, or minutes where it has no blank to wrap at.
inline constexpr std::size_t NOTES_MAX_LINE = 500;

// `text` with every line longer than `max_line` characters broken into lines
// of at most that many: at its last blank or tab within the limit (which
// the break replaces), else at the limit. Shorter lines stay as they are.
wxString break_long_lines(const wxString& text, std::size_t max_line = NOTES_MAX_LINE);

// 1048576 -> "1,048,576".
wxString group_thousands(std::uint64_t value);

// "Downloaded {n} bytes", the count grouped as above.
wxString downloaded_message(std::uint64_t downloaded);

// The progress value while downloading: downloaded*100/total truncated,
// 0 when the total is unknown (0), never more than 99 (only the end sets 100).
int download_percent(std::uint64_t downloaded, std::uint64_t total);

}  // namespace orvane::services
