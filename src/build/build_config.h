// The build's records: one data file or folder (`DataItem`) and the whole
// form (`BuildConfig`). Plain values; their field names are also the keys of
// the configuration file.
#pragma once

#include "base/failure.h"

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvane {

// The stored texts of the three enumerations. Wide, as wxString holds its
// text: a comparison then converts nothing (data items are compared by kind
// for every one of them when commands are made).
namespace BuilderKind {
inline const wchar_t* const Nuitka = L"Nuitka";
inline const wchar_t* const PyInstaller = L"PyInstaller";
}  // namespace BuilderKind
namespace BundleMode {
inline const wchar_t* const onefile = L"onefile";
inline const wchar_t* const onedir = L"onedir";
}  // namespace BundleMode
namespace DataItemKind {
inline const wchar_t* const file = L"file";
inline const wchar_t* const directory = L"directory";
}  // namespace DataItemKind

// Raised when a map does not fit a record; message() names the offending
// key (translated).
class RecordError : public Error {
public:
    using Error::Error;
};

// An ordered map of text to text (insertion order = first occurrence).
using OrderedTextMap = std::vector<std::pair<wxString, wxString>>;

struct DataItem {
    wxString source;
    wxString destination;
    wxString kind;

    // Map form: exactly the keys "source", "destination", "kind", in that order.
    nlohmann::ordered_json to_map() const;
    // From a map with exactly those three keys (string values); RecordError otherwise.
    static DataItem from_map(const nlohmann::ordered_json& map);

    bool operator==(const DataItem&) const = default;
};

struct BuildConfig {
    wxString builder = BuilderKind::Nuitka;
    wxString python_executable = default_python_executable();
    wxString virtual_environment;
    wxString source_script;
    wxString output_directory;
    wxString output_name;
    wxString icon_path;
    wxString hidden_imports;
    wxString excluded_modules;
    wxString bundle_mode = BundleMode::onefile;
    bool no_console = true;
    bool clean_build = true;
    bool assume_yes = true;
    bool show_progress = true;
    std::vector<wxString> packages;
    std::vector<nlohmann::ordered_json> data_items;  // each the map form of a DataItem
    bool cython_enabled = false;
    std::vector<wxString> cython_sources;
    wxString extra_options;
    wxString spec_file;
    wxString working_directory;
    OrderedTextMap environment_variables;
    std::vector<wxString> search_paths;
    std::vector<wxString> package_data_patterns;
    std::vector<wxString> data_file_patterns;
    std::vector<wxString> nuitka_plugins;

    // The 26 field names in declaration order.
    static const std::vector<const char*>& field_names();

    // Map form, keys in declaration order; texts as UTF-8 JSON strings.
    nlohmann::ordered_json to_map() const;
    // Missing key → default; unknown key → RecordError naming it. Values are
    // taken as they are; a value of the wrong JSON type, or a data item that
    // is not a DataItem's map form, is a RecordError too.
    static BuildConfig from_map(const nlohmann::ordered_json& map);

    bool operator==(const BuildConfig&) const = default;

private:
    static wxString default_python_executable();
};

}  // namespace orvane
