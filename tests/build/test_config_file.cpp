// The configuration file: the writer's exact text, the reader's checks, and
// that whatever one writes the other reads back unchanged.
#include "base/convert.h"
#include "build/config_file.h"

#include "build/build_config.h"
#include "build/startup_constants.h"

#include "support/checks.h"
#include "support/default_interpreter_fixture.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace orvane;
using orvane::test::fuzz_iterations;
using orvane::test::fuzz_seed;
using orvane::test::read_bytes;
using Json = nlohmann::ordered_json;

namespace {

std::string fixture(const std::string& name) {
    const fs::path path = fs::path(ORVANE_FIXTURES_DIR) / "build_files" / name;
    EXPECT_TRUE(fs::exists(path)) << path;
    return read_bytes(path);
}

wxString u8(const char* text) { return wxString::FromUTF8(text); }

// Every field away from its default, with the texts a file format gets
// wrong: non-ASCII (also above U+FFFF), control characters, quotes and
// backslashes, "=" inside environment values, both kinds of data items.
BuildConfig filled() {
    BuildConfig cfg;
    cfg.builder = "PyInstaller";
    cfg.python_executable = u8("C:\\Pyth\xC3\xB6n\\python.exe");
    cfg.virtual_environment = u8("D:\\\xE7\x92\xB0\xE5\xA2\x83\\venv");
    cfg.source_script = u8("C:\\proj\\caf\xC3\xA9 \"quoted\".py");
    cfg.output_directory = "C:\\proj\\dist";
    cfg.output_name = u8("App \xF0\x9F\x98\x80");
    cfg.icon_path = "app.ico";
    cfg.hidden_imports = "a\nb";
    cfg.excluded_modules = "tkinter";
    cfg.bundle_mode = "onedir";
    cfg.no_console = false;
    cfg.clean_build = false;
    cfg.assume_yes = false;
    cfg.show_progress = false;
    cfg.packages = {"requests", u8("\xE6\x97\xA5\xE6\x9C\xAC")};
    cfg.data_items = {DataItem{u8("C:\\d\xC3\xA4ta"), "data", "directory"}.to_map(),
                      DataItem{"C:\\a b.txt", ".", "file"}.to_map()};
    cfg.cython_enabled = true;
    cfg.cython_sources = {"fast.pyx", u8("C:\\\xC3\xBC\\slow.py")};
    cfg.extra_options = "--lto=yes \"--title=R&D app\"";
    cfg.spec_file = "C:\\proj\\app.spec";
    cfg.working_directory = u8("C:\\Users\\Zo\xC3\xAB");
    cfg.environment_variables = {{"ZED", "1"}, {"ALPHA", " x=y=z"}, {"CTRL", u8("\t\x01\x7F\xC2\x85")}};
    cfg.search_paths = {"C:\\lib", "D:\\shared"};
    cfg.package_data_patterns = {"pkg:*.txt"};
    cfg.data_file_patterns = {"x/*.txt=x/"};
    cfg.nuitka_plugins = {"anti-bloat", "pylint-warnings"};
    return cfg;
}

// The default interpreter for the test's lifetime, so defaults compare equal.
using ConfigFileTest = test::DefaultInterpreterTest;

// The reader's message for `bytes`, or a failure when it reads them.
std::string refusal(const std::string& bytes) {
    try {
        read_config_text(bytes);
    } catch (const ConfigFileError& failure) {
        return to_utf8(failure.message());
    }
    ADD_FAILURE() << "read without complaint: " << bytes;
    return {};
}

}  // namespace

TEST(ConfigFile, WholeFileMatchesByteForByte) {
    BuildConfig config;
    config.python_executable = "C:\\Python38\\python.exe";
    config.source_script = wxString::FromUTF8("C:\\Users\\Zo\xC3\xAB\\app\\main.py");
    config.output_directory = "C:\\out\\R&D";
    config.output_name = "app";
    config.hidden_imports = "a\nb";
    config.clean_build = false;
    config.show_progress = false;
    config.packages = {"requests", wxString::FromUTF8("\xE6\x97\xA5\xE6\x9C\xAC")};
    config.data_items = {DataItem{"C:\\data\\a b.txt", "assets", "file"}.to_map()};
    config.cython_enabled = true;
    config.cython_sources = {"mod.pyx"};
    config.extra_options = "--title=\"R&D app\"\t/";
    config.working_directory = "C:\\Users\\Ann Lee\\R&D\\app 100%";
    config.environment_variables = {
        {"TOOLS", "C:\\tools;%PATH%"},
        {wxString::FromUTF8("\xC3\x89MOJI"), wxString::FromUTF8("\xF0\x9F\x98\x80 \xE2\x82\xAC")},
        {"CTRL", wxString::FromUTF8("\b\f\r\x01\x7F\xC2\x85")},
    };
    config.data_file_patterns = {"x/*.txt=x/"};
    config.nuitka_plugins = {"anti-bloat"};
    EXPECT_EQ(config_file_text(config), fixture("full.builder.json"));

    BuildConfig defaults;
    defaults.python_executable = "python38.exe";
    EXPECT_EQ(config_file_text(defaults), fixture("defaults.builder.json"));
}

TEST_F(ConfigFileTest, WhatTheWriterWritesTheReaderReadsBack) {
    for (const BuildConfig& cfg : {filled(), BuildConfig{}}) {
        EXPECT_EQ(read_config_text(config_file_text(cfg)), cfg);
    }
    // Empty lists and an empty environment, and only one kind of data item.
    BuildConfig sparse = filled();
    sparse.packages.clear();
    sparse.cython_sources.clear();
    sparse.environment_variables.clear();
    sparse.search_paths.clear();
    sparse.nuitka_plugins.clear();
    sparse.data_items = {DataItem{"a", "b", "file"}.to_map()};
    EXPECT_EQ(read_config_text(config_file_text(sparse)), sparse);
}

TEST_F(ConfigFileTest, ReadsWhatOtherWritersProduce) {
    // Any subset of keys, any key order, any white space, non-ASCII as raw
    // UTF-8; absent keys keep their defaults.
    const BuildConfig cfg = read_config_text(
        "{\"nuitka_plugins\":[\"tk-inter\"],\n\t\"builder\" : \"PyInstaller\", "
        "\"source_script\": \"C:\\\\caf\xC3\xA9.py\", \"environment_variables\": "
        "{\"B\": \"x=y\", \"A\": \"1\"}}");
    BuildConfig expected;
    expected.builder = "PyInstaller";
    expected.source_script = u8("C:\\caf\xC3\xA9.py");
    expected.environment_variables = {{"B", "x=y"}, {"A", "1"}};
    expected.nuitka_plugins = {"tk-inter"};
    EXPECT_EQ(cfg, expected);
    // A key given twice keeps its last value, as JSON readers commonly do.
    EXPECT_EQ(read_config_text("{\"builder\": \"Nuitka\", \"builder\": \"PyInstaller\"}").builder,
              "PyInstaller");
}

TEST_F(ConfigFileTest, RefusalsNameTheProblem) {
    const std::string valid = config_file_text(filled());
    struct Case {
        const char* name;
        std::string bytes;
        std::string said;  // a piece of the message
    };
    const std::vector<Case> cases = {
        {"signature", "\xEF\xBB\xBF" + valid, "byte order mark at line 1, column 1"},
        {"top-level list", "[{\"builder\": \"Nuitka\"}]", "must be a JSON object"},
        {"top-level text", "\"Nuitka\"", "must be a JSON object"},
        {"unknown key", "{\"builder\": \"Nuitka\", \"biulder\": 1}", "\"biulder\""},
        {"data item without kind",
         "{\"data_items\": [{\"source\": \"a\", \"destination\": \".\"}]}", "\"kind\""},
        {"data item with another key",
         "{\"data_items\": [{\"source\": \"a\", \"destination\": \".\", \"kind\": \"file\", "
         "\"size\": 1}]}",
         "\"size\""},
        {"data item that is no object", "{\"data_items\": [\"a.txt\"]}", "must be an object"},
        {"number where text is expected", "{\"output_name\": 5}", "\"output_name\" must be a text"},
        {"null where text is expected", "{\"icon_path\": null}", "\"icon_path\" must be a text"},
        {"text where a switch is expected", "{\"no_console\": \"true\"}", "true or false"},
        {"text where a list is expected", "{\"packages\": \"requests\"}", "list of texts"},
        {"environment value not text", "{\"environment_variables\": {\"A\": 1}}",
         "object of texts"},
        {"invalid byte", "{\"builder\": \"Nu\xFFitka\"}", "byte 0xFF at offset 15"},
        {"overlong form", "{\"builder\": \"\xC0\xAF\"}", "byte 0xC0 at offset 13"},
        {"encoded surrogate", "{\"builder\": \"\xED\xA0\x80\"}", "byte 0xED at offset 13"},
        {"sequence cut by the end", "{}\xE2\x82", "byte 0xE2 at offset 2"},
        {"Latin-1 file", "{\"source_script\": \"caf\xE9.py\"}", "not valid UTF-8"},
        {"not JSON", "{\"builder\": \"Nuitka\",\n \"clean_build\": tru}", "line 2, column"},
        {"empty file", "", "line 1, column 1"},
        {"two values", "{} {}", "line 1, column"},
        {"lone surrogate escape", "{\"builder\": \"\\ud800\"}", "surrogate"},
        {"number beyond any type", "{\"output_name\": 65e672}", "number overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refusal(c.bytes);
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
}

// What the form cannot hold as written fails the load, naming the key: a
// line break in a one-line field, a NUL anywhere (a text control would end
// the text there and lose the rest without a word).
TEST_F(ConfigFileTest, TextsTheFormCannotHoldAreRefused) {
    const struct {
        const char* name;
        const char* escaped;
        bool line_break;
    } marks[] = {{"CR", "\\r", true}, {"LF", "\\n", true}, {"CR LF", "\\r\\n", true},
                 {"NUL", "\\u0000", false}};
    const char* const one_line_keys[] = {"python_executable", "virtual_environment",
                                         "source_script",     "output_directory",
                                         "output_name",       "icon_path",
                                         "extra_options",     "spec_file",
                                         "working_directory"};
    for (const char* key : one_line_keys) {
        for (const auto& mark : marks) {
            SCOPED_TRACE(std::string(key) + " with " + mark.name);
            const std::string message =
                refusal("{\"" + std::string(key) + "\": \"app" + mark.escaped + "echo.X\"}");
            const std::string expected =
                "The value of \"" + std::string(key) + "\" holds " +
                (mark.line_break ? "a line break, which its one-line field cannot hold."
                                 : "a NUL character, which the form cannot hold.");
            EXPECT_EQ(message, expected);
        }
    }
    // A NUL anywhere else: list entries, data items, names and values of
    // variables, even where the form would not show the text.
    const std::pair<std::string, std::string> nul_anywhere[] = {
        {"packages", "{\"packages\": [\"ok\", \"a\\u0000b\"]}"},
        {"data_items", "{\"data_items\": [{\"source\": \"a\", \"destination\": \"b\\u0000\", "
                       "\"kind\": \"file\"}]}"},
        {"environment_variables", "{\"environment_variables\": {\"A\\u0000\": \"1\"}}"},
        {"environment_variables", "{\"environment_variables\": {\"A\": \"\\u0000\"}}"},
        {"cython_sources", "{\"cython_sources\": [\"\\u0000\"]}"},
        {"nuitka_plugins", "{\"nuitka_plugins\": [\"x\\u0000\"]}"},
        {"builder", "{\"builder\": \"Nuitka\\u0000\"}"},
    };
    for (const auto& [key, bytes] : nul_anywhere) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(refusal(bytes),
                  "The value of \"" + key + "\" holds a NUL character, which the form cannot hold.");
    }
    // Line breaks where the form keeps them apart load as they are: lists
    // of one entry per row or line, and the module fields, split at them.
    const BuildConfig loaded = read_config_text(
        "{\"packages\": [\"a\\r\\nb\"], \"hidden_imports\": \"a\\nb\", \"search_paths\": "
        "[\"p\\nq\"]}");
    EXPECT_EQ(loaded.packages, std::vector<wxString>{"a\r\nb"});
    EXPECT_EQ(loaded.hidden_imports, "a\nb");
}

TEST_F(ConfigFileTest, ReadsAFileAndGivesTheSystemsWordsWhenItCannot) {
    const fs::path folder = fs::temp_directory_path() / ("orvane_config_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const wxString path = from_fs_path(folder) + u8("/caf\xC3\xA9.builder.json");
    {
        std::ofstream out(fs_path(path), std::ios::binary);
        out << config_file_text(filled());
    }
    EXPECT_EQ(read_config_file(path), filled());

    for (const wxString& bad : {from_fs_path(folder) + "/missing.json", from_fs_path(folder)}) {
        try {
            read_config_file(bad);
            ADD_FAILURE() << "read " << bad;
        } catch (const ConfigFileError& failure) {
            EXPECT_NE(failure.message().find(bad), wxString::npos) << failure.what();
        }
    }
    fs::remove_all(folder);
}

TEST(SpecSuffix, OnlyTheLastPartsSuffixCounts) {
    const std::vector<std::pair<wxString, bool>> cases = {
        {"C:\\proj\\app.spec", true},     {"C:\\proj\\app.SPEC", true},
        {"/home/a/app.Spec", true},       {"app..spec", true},
        {"C:\\proj\\.spec", false},       {".spec", false},
        {"C:\\proj\\app.spec.json", false}, {"C:\\app.spec\\config", false},
        {"C:\\proj\\app.spec.", false},   {"app.builder.json", false},
        {"spec", false},                  {"C:\\proj\\appspec", false},
    };
    for (const auto& [path, spec] : cases) EXPECT_EQ(has_spec_suffix(path), spec) << path;
}

namespace {

// A JSON value of random kind and shape, sometimes deep.
Json random_json(std::mt19937& random, int depth) {
    const std::vector<std::string> texts = {"", "Nuitka", "PyInstaller", "onefile", "a=b",
                                            "caf\xC3\xA9", "\xF0\x9F\x98\x80", "source",
                                            "destination", "kind", "file"};
    switch (random() % (depth > 4 ? 5 : 7)) {
        case 0: return nullptr;
        case 1: return random() % 2 == 0;
        case 2: return static_cast<int>(random() % 1000) - 500;
        case 3: return 0.5;
        case 4: return texts[random() % texts.size()];
        case 5: {
            Json array = Json::array();
            for (unsigned i = random() % 4; i > 0; --i) array.push_back(random_json(random, depth + 1));
            return array;
        }
        default: {
            Json object = Json::object();
            for (unsigned i = random() % 4; i > 0; --i)
                object[texts[random() % texts.size()]] = random_json(random, depth + 1);
            return object;
        }
    }
}

// A configuration made of random fields with values of random kinds.
std::string random_config(std::mt19937& random) {
    const auto& names = BuildConfig::field_names();
    Json map = Json::object();
    for (unsigned i = random() % 8; i > 0; --i) map[names[random() % names.size()]] = random_json(random, 0);
    if (random() % 10 == 0) map["not_a_field"] = 1;
    return map.dump();
}

// `text` with a few random bytes changed, removed or inserted.
std::string mutated(std::string text, std::mt19937& random) {
    const std::string specials = "{}[]\":,\\\xEF\xBB\xBF\xFF\xC3\x80\n 0tfn";
    for (unsigned edits = 1 + random() % 4; edits > 0; --edits) {
        if (text.empty()) text += specials[random() % specials.size()];
        const size_t at = random() % text.size();
        switch (random() % 3) {
            case 0: text[at] = specials[random() % specials.size()]; break;
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, static_cast<char>(random() % 256)); break;
        }
    }
    return text;
}

}  // namespace

TEST_F(ConfigFileTest, AnyBytesGiveARecordOrTheLoadMessageNeverACrash) {
    std::mt19937 random(fuzz_seed());
    const std::string valid = config_file_text(filled());
    const size_t iterations = fuzz_iterations(3000);
    size_t read = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < iterations; ++i) {
        std::string bytes;
        switch (i % 3) {
            case 0:
                bytes.resize(random() % 64);
                for (char& b : bytes) b = static_cast<char>(random() % 256);
                break;
            case 1: bytes = mutated(valid, random); break;
            default: bytes = random_config(random); break;
        }
        try {
            const BuildConfig cfg = read_config_text(bytes);
            ++read;
            // Whatever was accepted survives its own save and load.
            ASSERT_EQ(read_config_text(config_file_text(cfg)), cfg) << bytes;
        } catch (const ConfigFileError&) {
        }
    }
    // Nesting far deeper than any file holds.
    for (const std::string& deep : {std::string(200000, '['), "{\"data_items\": " + std::string(200000, '[') +
                                                               std::string(200000, ']') + "}"})
        EXPECT_FALSE(refusal(deep).empty());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("config reader: %zu inputs (%zu read as records) in %.2f s\n", iterations, read, seconds);
}
