// Conversions at the program's edges, in one place. Text is wxString inside
// the program and UTF-8 bytes at its byte boundaries (files, JSON, HTTP,
// argv on Linux); file names reach std::filesystem through UTF-8, so that
// non-ASCII names arrive unchanged on every host; the system's descriptions
// of its failures (errno, std::error_code, Windows error numbers) come from
// base/system_error.h, included here. Text from outside that must be
// repaired rather than refused is read by text::decode_utf8_replace.
#pragma once

#include "base/system_error.h"

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The UTF-8 bytes of `text`.
std::string to_utf8(const wxString& text);
// The text of UTF-8 `bytes`; empty when they are not valid UTF-8.
wxString from_utf8(std::string_view bytes);
// The text of bytes already known to be valid UTF-8 (ASCII, for one),
// without checking them again.
wxString from_valid_utf8(std::string_view bytes);

// The path named by `text`, and back.
std::filesystem::path fs_path(const wxString& text);
wxString from_fs_path(const std::filesystem::path& path);

#ifdef _WIN32
// The UTF-8 bytes of a wide string from a Windows call, ended by NUL;
// an unpaired surrogate becomes U+FFFD.
std::string to_utf8(const wchar_t* text);
#endif

}  // namespace orvane
