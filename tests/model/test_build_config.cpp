#include "model/build_config.h"
#include "model/startup_constants.h"
#include "support/default_interpreter_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

using Json = nlohmann::ordered_json;

const std::vector<std::string> kFieldOrder = {
    "builder",          "python_executable",  "virtual_environment",   "source_script",
    "output_directory", "output_name",        "icon_path",             "hidden_imports",
    "excluded_modules", "bundle_mode",        "no_console",            "clean_build",
    "assume_yes",       "show_progress",      "packages",              "data_items",
    "cython_enabled",   "cython_sources",     "extra_options",         "spec_file",
    "working_directory", "environment_variables", "search_paths",     "package_data_patterns",
    "data_file_patterns", "nuitka_plugins",
};

std::vector<std::string> keys_of(const Json& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map.items()) keys.push_back(key);
    return keys;
}

// The fixed default interpreter, and a record with every field set.
class BuildConfigTest : public test::DefaultInterpreterTest {
protected:
    static BuildConfig filled() {
        BuildConfig cfg;
        cfg.builder = "PyInstaller";
        cfg.python_executable = "C:\\Python\\python.exe";
        cfg.virtual_environment = "C:\\envs\\app";
        cfg.source_script = wxString::FromUTF8("C:\\proj\\caf\xC3\xA9.py");
        cfg.output_directory = "C:\\proj\\dist";
        cfg.output_name = "App";
        cfg.icon_path = "app.ico";
        cfg.hidden_imports = "a\nb";
        cfg.excluded_modules = "tkinter";
        cfg.bundle_mode = "onedir";
        cfg.no_console = false;
        cfg.clean_build = false;
        cfg.assume_yes = false;
        cfg.show_progress = false;
        cfg.packages = {"requests", "numpy"};
        cfg.data_items = {DataItem{"C:\\data", "data", "directory"}.to_map(),
                          DataItem{"C:\\a.txt", ".", "file"}.to_map()};
        cfg.cython_enabled = true;
        cfg.cython_sources = {"fast.pyx"};
        cfg.extra_options = "--debug \"x y\"";
        cfg.spec_file = "";
        cfg.working_directory = "C:\\proj";
        cfg.environment_variables = {{"ZED", "1"}, {"ALPHA", " x=y"}};
        cfg.search_paths = {"lib"};
        cfg.package_data_patterns = {"pkg:*.dat"};
        cfg.data_file_patterns = {"*.cfg"};
        cfg.nuitka_plugins = {"tk-inter", "anti-bloat"};
        return cfg;
    }
};

TEST_F(BuildConfigTest, DefaultsAreTheDocumentedOnes) {
    const BuildConfig cfg;
    EXPECT_EQ(cfg.builder, "Nuitka");
    EXPECT_EQ(cfg.python_executable, "C:\\Orvane\\python38.exe");
    EXPECT_EQ(cfg.bundle_mode, "onefile");
    EXPECT_TRUE(cfg.no_console && cfg.clean_build && cfg.assume_yes && cfg.show_progress);
    EXPECT_FALSE(cfg.cython_enabled);
    EXPECT_TRUE(cfg.source_script.empty() && cfg.extra_options.empty() &&
                cfg.working_directory.empty() && cfg.spec_file.empty());
    EXPECT_TRUE(cfg.packages.empty() && cfg.data_items.empty() &&
                cfg.environment_variables.empty() && cfg.nuitka_plugins.empty());
}

TEST_F(BuildConfigTest, DefaultRecordsShareNoListOrMap) {
    BuildConfig a;
    BuildConfig b;
    a.packages.push_back("requests");
    a.data_items.push_back(DataItem{"s", "d", "file"}.to_map());
    a.environment_variables.emplace_back("A", "1");
    a.search_paths.push_back("lib");
    EXPECT_TRUE(b.packages.empty());
    EXPECT_TRUE(b.data_items.empty());
    EXPECT_TRUE(b.environment_variables.empty());
    EXPECT_TRUE(b.search_paths.empty());
    EXPECT_EQ(b, BuildConfig{});
}

TEST_F(BuildConfigTest, MapFormHasTheTwentySixKeysInOrder) {
    ASSERT_EQ(BuildConfig::field_names().size(), 26u);
    for (size_t i = 0; i < kFieldOrder.size(); ++i)
        EXPECT_EQ(BuildConfig::field_names()[i], kFieldOrder[i]);
    EXPECT_EQ(keys_of(BuildConfig{}.to_map()), kFieldOrder);
    EXPECT_EQ(keys_of(filled().to_map()), kFieldOrder);
}

TEST_F(BuildConfigTest, MapFormValues) {
    const Json map = filled().to_map();
    EXPECT_EQ(map["builder"], "PyInstaller");
    EXPECT_EQ(map["source_script"], "C:\\proj\\caf\xC3\xA9.py");
    EXPECT_EQ(map["no_console"], false);
    EXPECT_EQ(map["cython_enabled"], true);
    EXPECT_EQ(map["packages"], Json::array({"requests", "numpy"}));
    ASSERT_EQ(map["data_items"].size(), 2u);
    for (const Json& item : map["data_items"])
        EXPECT_EQ(keys_of(item), (std::vector<std::string>{"source", "destination", "kind"}));
    EXPECT_EQ(map["data_items"][0]["kind"], "directory");
    // The environment keeps the order of its entries, not sorted.
    EXPECT_EQ(keys_of(map["environment_variables"]), (std::vector<std::string>{"ZED", "ALPHA"}));
    EXPECT_EQ(map["environment_variables"]["ALPHA"], " x=y");
    EXPECT_EQ(map.dump(), BuildConfig::from_map(Json::parse(map.dump())).to_map().dump());
}

TEST_F(BuildConfigTest, RoundTripsThroughTheMapForm) {
    const BuildConfig cfg = filled();
    EXPECT_EQ(BuildConfig::from_map(cfg.to_map()), cfg);
    EXPECT_EQ(BuildConfig::from_map(Json::parse(cfg.to_map().dump())), cfg);
}

TEST_F(BuildConfigTest, MissingKeysTakeTheirDefaults) {
    EXPECT_EQ(BuildConfig::from_map(Json::object()), BuildConfig{});

    Json map = filled().to_map();
    map.erase("nuitka_plugins");
    map.erase("search_paths");
    map.erase("working_directory");
    map.erase("no_console");
    const BuildConfig cfg = BuildConfig::from_map(map);
    EXPECT_TRUE(cfg.nuitka_plugins.empty());
    EXPECT_TRUE(cfg.search_paths.empty());
    EXPECT_EQ(cfg.working_directory, "");
    EXPECT_TRUE(cfg.no_console);
    EXPECT_EQ(cfg.builder, "PyInstaller");
    EXPECT_EQ(cfg.packages, (std::vector<wxString>{"requests", "numpy"}));

    const BuildConfig only = BuildConfig::from_map(Json{{"builder", "PyInstaller"}});
    BuildConfig expected;
    expected.builder = "PyInstaller";
    EXPECT_EQ(only, expected);
    EXPECT_EQ(only.python_executable, "C:\\Orvane\\python38.exe");
}

TEST_F(BuildConfigTest, TextsAreTakenOverUnchecked) {
    const BuildConfig cfg = BuildConfig::from_map(
        Json{{"builder", "nuitka"}, {"bundle_mode", "standalone"}, {"nuitka_plugins", {"x", "x"}}});
    EXPECT_EQ(cfg.builder, "nuitka");  // letter case is kept: not "Nuitka"
    EXPECT_EQ(cfg.bundle_mode, "standalone");
    EXPECT_EQ(cfg.nuitka_plugins, (std::vector<wxString>{"x", "x"}));
}

void expect_record_error(const Json& map, const std::string& named) {
    try {
        BuildConfig::from_map(map);
        ADD_FAILURE() << "no error for " << map.dump();
    } catch (const RecordError& e) {
        EXPECT_NE(std::string(e.what()).find(named), std::string::npos)
            << e.what() << " should name " << named;
    }
}

TEST_F(BuildConfigTest, UnknownKeyFailsNamingIt) {
    expect_record_error(Json{{"builder", "Nuitka"}, {"biulder", "Nuitka"}}, "\"biulder\"");
    expect_record_error(Json{{"Builder", "Nuitka"}}, "\"Builder\"");
    expect_record_error(Json{{"", 1}}, "\"\"");
    expect_record_error(Json{{"caf\xC3\xA9", 1}}, "caf\xC3\xA9");
}

TEST_F(BuildConfigTest, WrongValueTypeFailsNamingTheKey) {
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json{{"builder", 1}}, "builder"},
        {Json{{"python_executable", nullptr}}, "python_executable"},
        {Json{{"no_console", "yes"}}, "no_console"},
        {Json{{"cython_enabled", 1}}, "cython_enabled"},
        {Json{{"packages", "requests"}}, "packages"},
        {Json{{"nuitka_plugins", {"tk-inter", 3}}}, "nuitka_plugins"},
        {Json{{"data_items", Json::object()}}, "data_items"},
        {Json{{"environment_variables", Json::array()}}, "environment_variables"},
        {Json{{"environment_variables", {{"A", 1}}}}, "environment_variables"},
    };
    for (const auto& [map, key] : cases) expect_record_error(map, "\"" + key + "\"");
}

TEST_F(BuildConfigTest, NonObjectFails) {
    EXPECT_THROW(BuildConfig::from_map(Json::array()), RecordError);
    EXPECT_THROW(BuildConfig::from_map(Json("text")), RecordError);
}

TEST_F(BuildConfigTest, DataItemElementsAreCheckedWithTheRecord) {
    // A faulty element fails the whole record, so nothing is half applied.
    expect_record_error(Json{{"data_items", {{{"source", "a"}, {"destination", "."}}}}}, "\"kind\"");
    expect_record_error(Json{{"data_items", {{{"source", "a"}, {"destination", "."}, {"kind", "file"},
                                              {"mode", "x"}}}}},
                        "\"mode\"");
    expect_record_error(Json{{"data_items", {"a.txt"}}}, "object");
    expect_record_error(Json{{"data_items", {{{"source", 1}, {"destination", "."}, {"kind", "file"}}}}},
                        "\"source\"");
    // Elements in another key order are kept in the map form's order.
    const BuildConfig cfg = BuildConfig::from_map(
        Json{{"data_items", {{{"kind", "file"}, {"destination", "."}, {"source", "a"}}}}});
    ASSERT_EQ(cfg.data_items.size(), 1u);
    EXPECT_EQ(cfg.data_items[0], (DataItem{"a", ".", "file"}.to_map()));
}

TEST(DataItem, MapFormHasItsThreeKeysInOrder) {
    const DataItem item{"C:\\data\\a.txt", "assets/a.txt", "file"};
    const Json map = item.to_map();
    EXPECT_EQ(keys_of(map), (std::vector<std::string>{"source", "destination", "kind"}));
    EXPECT_EQ(map["destination"], "assets/a.txt");
    EXPECT_EQ(DataItem::from_map(map), item);
    // Key order in the map does not matter when reading.
    EXPECT_EQ(DataItem::from_map(Json{{"kind", "directory"}, {"source", "s"}, {"destination", "d"}}),
              (DataItem{"s", "d", "directory"}));
}

TEST(DataItem, FromMapNeedsExactlyTheThreeTextKeys) {
    const std::vector<std::pair<Json, std::string>> cases = {
        {Json{{"source", "s"}, {"destination", "d"}}, "\"kind\""},
        {Json{{"destination", "d"}, {"kind", "file"}}, "\"source\""},
        {Json{{"source", "s"}, {"destination", "d"}, {"kind", "file"}, {"extra", "x"}}, "\"extra\""},
        {Json{{"source", "s"}, {"destination", nullptr}, {"kind", "file"}}, "\"destination\""},
        {Json::array({"s", "d", "file"}), ""},
        {Json("s"), ""},
    };
    for (const auto& [map, named] : cases) {
        try {
            DataItem::from_map(map);
            ADD_FAILURE() << "no error for " << map.dump();
        } catch (const RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace orvane
