#include "build/build_config.h"

#include "base/convert.h"
#include "build/startup_constants.h"
#include "text/i18n.h"

#include <algorithm>

namespace orvane {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void fail(const wxString& message_template, const std::string& key) {
    throw RecordError(format_placeholder(message_template, "key", from_utf8(key)));
}

wxString text_value(const Json& value, const std::string& key) {
    if (!value.is_string()) fail(_("The value of \"{key}\" must be a text."), key);
    return from_utf8(value.get_ref<const std::string&>());
}

bool bool_value(const Json& value, const std::string& key) {
    if (!value.is_boolean()) fail(_("The value of \"{key}\" must be true or false."), key);
    return value.get<bool>();
}

std::vector<wxString> text_list(const Json& value, const std::string& key) {
    const auto bad = [&] { fail(_("The value of \"{key}\" must be a list of texts."), key); };
    if (!value.is_array()) bad();
    std::vector<wxString> result;
    result.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_string()) bad();
        result.push_back(from_utf8(item.get_ref<const std::string&>()));
    }
    return result;
}

Json text_list_json(const std::vector<wxString>& list) {
    Json array = Json::array();
    for (const wxString& item : list) array.push_back(to_utf8(item));
    return array;
}

}  // namespace

Json DataItem::to_map() const {
    Json map = Json::object();
    map["source"] = to_utf8(source);
    map["destination"] = to_utf8(destination);
    map["kind"] = to_utf8(kind);
    return map;
}

DataItem DataItem::from_map(const Json& map) {
    if (!map.is_object()) throw RecordError(_("A data item must be an object."));
    static const char* const kKeys[] = {"source", "destination", "kind"};
    for (const auto& [key, value] : map.items()) {
        if (std::none_of(std::begin(kKeys), std::end(kKeys),
                         [&](const char* k) { return key == k; }))
            fail(_("A data item has the unexpected key \"{key}\"."), key);
    }
    wxString values[3];
    for (size_t i = 0; i < 3; ++i) {
        const auto found = map.find(kKeys[i]);
        if (found == map.end()) fail(_("A data item lacks the key \"{key}\"."), kKeys[i]);
        if (!found->is_string())
            fail(_("The \"{key}\" of a data item must be a text."), kKeys[i]);
        values[i] = from_utf8(found->get_ref<const std::string&>());
    }
    return DataItem{values[0], values[1], values[2]};
}

wxString BuildConfig::default_python_executable() {
    return startup_constants().DEFAULT_PYTHON_EXECUTABLE;
}

const std::vector<const char*>& BuildConfig::field_names() {
    static const std::vector<const char*> names = {
        "builder",          "python_executable",     "virtual_environment",
        "source_script",    "output_directory",      "output_name",
        "icon_path",        "hidden_imports",        "excluded_modules",
        "bundle_mode",      "no_console",            "clean_build",
        "assume_yes",       "show_progress",         "packages",
        "data_items",       "cython_enabled",        "cython_sources",
        "extra_options",    "spec_file",             "working_directory",
        "environment_variables", "search_paths",     "package_data_patterns",
        "data_file_patterns", "nuitka_plugins",
    };
    return names;
}

Json BuildConfig::to_map() const {
    Json map = Json::object();
    map["builder"] = to_utf8(builder);
    map["python_executable"] = to_utf8(python_executable);
    map["virtual_environment"] = to_utf8(virtual_environment);
    map["source_script"] = to_utf8(source_script);
    map["output_directory"] = to_utf8(output_directory);
    map["output_name"] = to_utf8(output_name);
    map["icon_path"] = to_utf8(icon_path);
    map["hidden_imports"] = to_utf8(hidden_imports);
    map["excluded_modules"] = to_utf8(excluded_modules);
    map["bundle_mode"] = to_utf8(bundle_mode);
    map["no_console"] = no_console;
    map["clean_build"] = clean_build;
    map["assume_yes"] = assume_yes;
    map["show_progress"] = show_progress;
    map["packages"] = text_list_json(packages);
    Json items = Json::array();
    for (const Json& item : data_items) items.push_back(item);
    map["data_items"] = std::move(items);
    map["cython_enabled"] = cython_enabled;
    map["cython_sources"] = text_list_json(cython_sources);
    map["extra_options"] = to_utf8(extra_options);
    map["spec_file"] = to_utf8(spec_file);
    map["working_directory"] = to_utf8(working_directory);
    Json environment = Json::object();
    for (const auto& [key, value] : environment_variables) environment[to_utf8(key)] = to_utf8(value);
    map["environment_variables"] = std::move(environment);
    map["search_paths"] = text_list_json(search_paths);
    map["package_data_patterns"] = text_list_json(package_data_patterns);
    map["data_file_patterns"] = text_list_json(data_file_patterns);
    map["nuitka_plugins"] = text_list_json(nuitka_plugins);
    return map;
}

BuildConfig BuildConfig::from_map(const Json& map) {
    if (!map.is_object())
        throw RecordError(_("The configuration must be a JSON object."));
    const auto& names = field_names();
    for (const auto& [key, value] : map.items()) {
        if (std::none_of(names.begin(), names.end(),
                         [&](const char* name) { return key == name; }))
            fail(_("Unexpected key \"{key}\": it names no setting."), key);
    }

    BuildConfig cfg;
    const auto take = [&](const char* key, auto&& apply) {
        const auto found = map.find(key);
        if (found != map.end()) apply(*found, std::string(key));
    };
    const auto text = [&](const char* key, wxString& field) {
        take(key, [&](const Json& v, const std::string& k) { field = text_value(v, k); });
    };
    const auto flag = [&](const char* key, bool& field) {
        take(key, [&](const Json& v, const std::string& k) { field = bool_value(v, k); });
    };
    const auto list = [&](const char* key, std::vector<wxString>& field) {
        take(key, [&](const Json& v, const std::string& k) { field = text_list(v, k); });
    };

    text("builder", cfg.builder);
    text("python_executable", cfg.python_executable);
    text("virtual_environment", cfg.virtual_environment);
    text("source_script", cfg.source_script);
    text("output_directory", cfg.output_directory);
    text("output_name", cfg.output_name);
    text("icon_path", cfg.icon_path);
    text("hidden_imports", cfg.hidden_imports);
    text("excluded_modules", cfg.excluded_modules);
    text("bundle_mode", cfg.bundle_mode);
    flag("no_console", cfg.no_console);
    flag("clean_build", cfg.clean_build);
    flag("assume_yes", cfg.assume_yes);
    flag("show_progress", cfg.show_progress);
    list("packages", cfg.packages);
    // Every element is made into a DataItem now, so that a faulty one fails
    // the whole record rather than a form already half written.
    take("data_items", [&](const Json& v, const std::string& k) {
        if (!v.is_array()) fail(_("The value of \"{key}\" must be a list of data items."), k);
        for (const Json& element : v) cfg.data_items.push_back(DataItem::from_map(element).to_map());
    });
    flag("cython_enabled", cfg.cython_enabled);
    list("cython_sources", cfg.cython_sources);
    text("extra_options", cfg.extra_options);
    text("spec_file", cfg.spec_file);
    text("working_directory", cfg.working_directory);
    take("environment_variables", [&](const Json& v, const std::string& k) {
        const wxString message = _("The value of \"{key}\" must be an object of texts.");
        if (!v.is_object()) fail(message, k);
        for (const auto& [name, value] : v.items()) {
            if (!value.is_string()) fail(message, k);
            cfg.environment_variables.emplace_back(from_utf8(name),
                                                   from_utf8(value.get_ref<const std::string&>()));
        }
    });
    list("search_paths", cfg.search_paths);
    list("package_data_patterns", cfg.package_data_patterns);
    list("data_file_patterns", cfg.data_file_patterns);
    list("nuitka_plugins", cfg.nuitka_plugins);
    return cfg;
}

}  // namespace orvane
