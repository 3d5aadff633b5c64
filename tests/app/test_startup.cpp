// Start-up: settings from the environment, language candidates, the
// catalogue lookup and the translation functions over real MO files.
#include "app/startup.h"
#include "platform/default_interpreter.h"
#include "platform/environment.h"
#include "text/i18n.h"
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

using Env = std::map<wxString, wxString>;

EnvLookup lookup(Env env) {
    return [env = std::move(env)](const wxString& name) -> std::optional<wxString> {
        const auto found = env.find(name);
        if (found == env.end()) return std::nullopt;
        return found->second;
    };
}

std::vector<wxString> names(std::initializer_list<const char*> list) {
    std::vector<wxString> result;
    for (const char* name : list) result.emplace_back(name);
    return result;
}

// Sets (or unsets) a process environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const wxString& name, const std::optional<wxString>& value) : name_(name) {
        wxString old;
        if (wxGetEnv(name, &old)) old_ = old;
        if (value) {
            wxSetEnv(name, *value);
        } else {
            wxUnsetEnv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            wxSetEnv(name_, *old_);
        } else {
            wxUnsetEnv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    wxString name_;
    std::optional<wxString> old_;
};

// ---------------------------------------------------------------- settings

TEST(StartupSettings, EnvironmentTable) {
    struct Case {
        const char* variable;
        std::optional<const char*> value;
        wxString StartupConstants::*field;
        const char* expected;
    };
    const Case cases[] = {
        {"ORVANE_VERSION", std::nullopt, &StartupConstants::APP_VERSION, "1.0"},
        {"ORVANE_VERSION", "", &StartupConstants::APP_VERSION, ""},
        {"ORVANE_VERSION", " 2.1 ", &StartupConstants::APP_VERSION, " 2.1 "},
        {"ORVANE_UPDATE_NAME", std::nullopt, &StartupConstants::UPDATE_PRODUCT_NAME, "Titel"},
        {"ORVANE_UPDATE_NAME", " Other Name ", &StartupConstants::UPDATE_PRODUCT_NAME, " Other Name "},
        {"ORVANE_CRASH_URL", std::nullopt, &StartupConstants::CRASH_REPORT_URL, ""},
        {"ORVANE_CRASH_URL", "  http://x \t", &StartupConstants::CRASH_REPORT_URL, "http://x"},
        {"ORVANE_CRASH_URL", " \t\u00a0 ", &StartupConstants::CRASH_REPORT_URL, ""},
    };
    for (const Case& c : cases) {
        Env env;
        if (c.value) env[c.variable] = wxString::FromUTF8(*c.value);
        const StartupConstants constants = read_settings(lookup(env), "Titel", "/opt/orvane");
        EXPECT_EQ(constants.*c.field, wxString::FromUTF8(c.expected))
            << c.variable << " = " << (c.value ? *c.value : "(unset)");
        EXPECT_EQ(constants.APP_TITLE, "Titel");
        EXPECT_EQ(constants.CONFIG_SUFFIX, ".builder.json");
    }
}

TEST(StartupSettings, PortableOnlyForExactlyOne) {
    EXPECT_FALSE(read_settings(lookup({}), "T", "/opt").PORTABLE_BUILD);
    EXPECT_TRUE(read_settings(lookup({{"ORVANE_PORTABLE", "1"}}), "T", "/opt").PORTABLE_BUILD);
    for (const char* value : {" 1", "1 ", "01", "true", "yes", "0", ""}) {
        EXPECT_FALSE(read_settings(lookup({{"ORVANE_PORTABLE", value}}), "T", "/opt").PORTABLE_BUILD)
            << "'" << value << "'";
    }
}

TEST(StartupSettings, DefaultInterpreterByHostRule) {
    // Windows: beside the program, whether or not it exists.
    EXPECT_EQ(platform::default_python_executable(platform::InterpreterHost::windows,
                                                  "/opt/orvane", wxString("/usr/bin"),
                                                  [](const wxString&) { return true; }),
              "/opt/orvane/python38.exe");

    // Elsewhere: the first python3 on PATH, absolute folders only.
    struct Case {
        std::optional<wxString> path;
        std::vector<wxString> executables;
        wxString expected;
    };
    const Case cases[] = {
        {wxString("/usr/local/bin:/usr/bin"), {"/usr/bin/python3", "/usr/local/bin/python3"},
         "/usr/local/bin/python3"},
        {wxString("/nothing::bin:/usr/bin"), {"/usr/bin/python3", "bin/python3", "python3"},
         "/usr/bin/python3"},
        {wxString("/usr/bin/"), {"/usr/bin/python3"}, "/usr/bin/python3"},
        {wxString("/usr/bin"), {}, "/opt/orvane/python3"},
        {std::nullopt, {"/usr/bin/python3"}, "/opt/orvane/python3"},
        {wxString(""), {}, "/opt/orvane/python3"},
    };
    for (const Case& c : cases) {
        const auto executable = [&](const wxString& path) {
            return std::find(c.executables.begin(), c.executables.end(), path) !=
                   c.executables.end();
        };
        EXPECT_EQ(platform::default_python_executable(platform::InterpreterHost::posix,
                                                      "/opt/orvane", c.path, executable),
                  c.expected)
            << c.path.value_or("(unset)");
    }

    // The settings take this host's rule with the environment's PATH.
    const StartupConstants constants =
        read_settings(lookup({{"PATH", "/usr/bin"}}), "T", "/opt/orvane");
#ifdef _WIN32
    EXPECT_EQ(constants.DEFAULT_PYTHON_EXECUTABLE, "/opt/orvane/python38.exe");
#else
    EXPECT_EQ(constants.DEFAULT_PYTHON_EXECUTABLE,
              wxFileName::IsFileExecutable("/usr/bin/python3") ? "/usr/bin/python3"
                                                               : "/opt/orvane/python3");
    EXPECT_EQ(read_settings(lookup({}), "T", "/opt/orvane").DEFAULT_PYTHON_EXECUTABLE,
              "/opt/orvane/python3");
#endif
}

// ------------------------------------------------------ language candidates

TEST(LanguageCandidates, Table) {
    struct Case {
        std::optional<const char*> language;
        std::optional<const char*> locale;
        std::vector<wxString> expected;
    };
    const Case cases[] = {
        {"fr;;de", "de_AT", names({"fr", "de", "de_AT"})},
        {"fr;;de", "it_IT", names({"fr", "de", "it_IT", "it"})},
        {"fr:de", std::nullopt, names({"fr:de"})},
        {" fr", std::nullopt, names({" fr"})},
        {";fr;", std::nullopt, names({"fr"})},
        {std::nullopt, "de_AT", names({"de_AT", "de"})},
        {"", "de_AT", names({"de_AT", "de"})},
        {"de", "de_DE", names({"de", "de_DE"})},
        {"de_DE;de", "de_DE", names({"de_DE", "de"})},
        {std::nullopt, "fr", names({"fr"})},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        Env env;
        if (c.language) env["LANGUAGE"] = *c.language;
        std::optional<wxString> locale;
        if (c.locale) locale = *c.locale;
        EXPECT_EQ(language_candidates(lookup(env), locale), c.expected)
            << "LANGUAGE=" << (c.language ? *c.language : "(unset)")
            << " locale=" << (c.locale ? *c.locale : "(none)");
    }
}

TEST(LanguageVariants, MostSpecificFirstInGettextOrder) {
    EXPECT_EQ(language_variants("de_AT.UTF-8@euro"),
              names({"de_AT.UTF-8@euro", "de_AT@euro", "de.UTF-8@euro", "de@euro", "de_AT.UTF-8",
                     "de_AT", "de.UTF-8", "de"}));
    EXPECT_EQ(language_variants("sr_RS@latin"), names({"sr_RS@latin", "sr@latin", "sr_RS", "sr"}));
    EXPECT_EQ(language_variants("de_AT"), names({"de_AT", "de"}));
    EXPECT_EQ(language_variants("C.UTF-8"), names({"C.UTF-8", "C"}));
    EXPECT_EQ(language_variants("fr"), names({"fr"}));
    EXPECT_EQ(language_variants(" fr"), names({" fr"}));
    EXPECT_TRUE(language_variants("").empty());
    EXPECT_TRUE(language_variants(".UTF-8").empty());
}

TEST(UserLocale, CodeFromLocaleName) {
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"de_AT.UTF-8", "de_AT"}, {"de_AT.UTF-8@euro", "de_AT"}, {"sr_RS@latin", "sr_RS"},
        {"fr", "fr"},             {"pt_BR", "pt_BR"},            {"C", std::nullopt},
        {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt},      {"", std::nullopt},
        {"*", std::nullopt},      {"/x/y", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const auto code = locale_code_from_name(name);
        if (expected) {
            EXPECT_EQ(code, std::optional<wxString>(*expected)) << name;
        } else {
            EXPECT_FALSE(code.has_value()) << name;
        }
    }
}

#ifndef _WIN32
TEST(UserLocale, FollowsTheCLibraryOrderAndLeavesTheProcessLocale) {
    const std::string before = std::setlocale(LC_MESSAGES, nullptr);
    {
        ScopedEnv all("LC_ALL", wxString("de_AT.UTF-8"));
        ScopedEnv messages("LC_MESSAGES", wxString("fr_FR.UTF-8"));
        EXPECT_EQ(user_locale_code(), std::optional<wxString>("de_AT"));
    }
    {
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv messages("LC_MESSAGES", wxString("fr_FR.UTF-8"));
        ScopedEnv lang("LANG", wxString("de_AT.UTF-8"));
        EXPECT_EQ(user_locale_code(), std::optional<wxString>("fr_FR"));
    }
    {
        ScopedEnv all("LC_ALL", std::nullopt);
        ScopedEnv messages("LC_MESSAGES", std::nullopt);
        ScopedEnv lang("LANG", wxString("C.UTF-8"));
        EXPECT_FALSE(user_locale_code().has_value());
    }
    EXPECT_EQ(std::setlocale(LC_MESSAGES, nullptr), before);
}
#endif

// ------------------------------------------------------------- catalogues

const char* const kFrench = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n > 1);\n"

msgid "Orvane"
msgstr "Orvane en français"

msgid "Save"
msgstr "Enregistrer"

msgid "Only in French"
msgstr "Seulement en français"

msgid "{n} file"
msgid_plural "{n} files"
msgstr[0] "{n} fichier"
msgstr[1] "{n} fichiers"
)";

const char* const kGerman = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "Orvane"
msgstr "Orvane auf Deutsch"

msgid "Save"
msgstr "Speichern"
)";

// Three forms, so that the catalogue's rule is really evaluated.
const char* const kPolish = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "{n} file"
msgid_plural "{n} files"
msgstr[0] "{n} plik"
msgstr[1] "{n} pliki"
msgstr[2] "{n} plików"
)";

bool have_msgfmt() {
#ifdef _WIN32
    static const bool found = std::system("msgfmt --version >NUL 2>&1") == 0;
#else
    static const bool found = std::system("msgfmt --version >/dev/null 2>&1") == 0;
#endif
    return found;
}

class Catalogues : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!have_msgfmt()) return;
        std::random_device random;
        root_ = fs::temp_directory_path() / ("orvane-locale-" + std::to_string(random()));
        fs::create_directories(root_);
        ready_ = compile("fr", kFrench) && compile("de", kGerman) && compile("pl", kPolish);
        // A file in the right place that is no catalogue at all.
        fs::create_directories(root_ / "xx" / "LC_MESSAGES");
        std::ofstream(root_ / "xx" / "LC_MESSAGES" / "orvane.mo", std::ios::binary)
            << "this is not a catalogue";
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    void SetUp() override {
        if (!have_msgfmt()) GTEST_SKIP() << "msgfmt is not installed";
        ASSERT_TRUE(ready_) << "msgfmt failed";
    }
    void TearDown() override { install_translation(Translation()); }

    static bool compile(const std::string& language, const char* po_text) {
        const fs::path folder = root_ / language / "LC_MESSAGES";
        fs::create_directories(folder);
        const fs::path po = root_ / (language + ".po");
        std::ofstream(po, std::ios::binary) << po_text;
        const std::string command =
            "msgfmt -o \"" + (folder / "orvane.mo").string() + "\" \"" + po.string() + "\"";
        return std::system(command.c_str()) == 0;
    }

    static wxString dir() { return wxString::FromUTF8(root_.string()); }

    static Translation load(std::initializer_list<const char*> candidates, Env env = {}) {
        return load_catalogues(dir(), names(candidates), lookup(std::move(env)));
    }

    static inline fs::path root_;
    static inline bool ready_ = false;
};

TEST_F(Catalogues, FirstCandidateTranslatesLaterOnesFillGaps) {
    const Env env{{"LANGUAGE", "fr;;de"}};
    const Translation french_first = load_catalogues(dir(), language_candidates(lookup(env), std::nullopt),
                                                     lookup(env));
    EXPECT_EQ(french_first.size(), 2u);
    EXPECT_EQ(french_first.gettext("Save"), "Enregistrer");

    const Translation german_first = load({"de", "fr"});
    EXPECT_EQ(german_first.gettext("Save"), "Speichern");
    EXPECT_EQ(german_first.gettext("Only in French"), wxString::FromUTF8("Seulement en français"));
    EXPECT_EQ(german_first.gettext("In no catalogue"), "In no catalogue");
}

TEST_F(Catalogues, LocaleTerritoryFallsBackToTheLanguageFolder) {
    const Translation translation =
        load_catalogues(dir(), language_candidates(lookup({}), wxString("de_AT")), lookup({}));
    EXPECT_EQ(translation.size(), 1u);
    EXPECT_EQ(translation.gettext("Save"), "Speichern");
    // A code set or modifier in a name also falls back to the bare language.
    EXPECT_EQ(load({"fr_CA.UTF-8@x"}).gettext("Save"), "Enregistrer");
}

TEST_F(Catalogues, NamesThatMatchNoFolderFindNothing) {
    for (const char* name : {" fr", "fr:de", "FR", "../fr", "zz"}) {
        const Translation translation = load({name});
        EXPECT_EQ(translation.size(), 0u) << "'" << name << "'";
        EXPECT_EQ(translation.gettext("Save"), "Save");
    }
}

TEST_F(Catalogues, CEndsTheSearch) {
    EXPECT_EQ(load({"C", "fr"}).size(), 0u);
    EXPECT_EQ(load({"de", "C", "fr"}).size(), 1u);
    EXPECT_EQ(load({"C.UTF-8", "fr"}).size(), 0u);
}

TEST_F(Catalogues, DamagedCatalogueIsSkipped) {
    const Translation translation = load({"xx", "fr"});
    EXPECT_EQ(translation.size(), 1u);
    EXPECT_EQ(translation.gettext("Save"), "Enregistrer");
}

TEST_F(Catalogues, WithoutCandidatesTheGettextVariablesDecide) {
    struct Case {
        Env env;
        const char* expected_save;
    };
    const Case cases[] = {
        {{{"LANGUAGE", "fr:de"}}, "Enregistrer"},
        {{{"LANGUAGE", "zz:de"}, {"LANG", "fr"}}, "Speichern"},
        {{{"LANGUAGE", ""}, {"LC_ALL", "de_AT.UTF-8"}, {"LANG", "fr"}}, "Speichern"},
        {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de"}}, "Enregistrer"},
        {{{"LANG", "de_DE"}}, "Speichern"},
        {{{"LANGUAGE", "C:fr"}}, "Save"},
        {{{"LANG", "C.UTF-8"}}, "Save"},
        {{}, "Save"},
    };
    for (const Case& c : cases) {
        wxString description;
        for (const auto& [name, value] : c.env) description += name + "=" + value + " ";
        EXPECT_EQ(load({}, c.env).gettext("Save"), c.expected_save) << description;
    }
}

TEST_F(Catalogues, PluralFormsFollowTheCataloguesRule) {
    const Translation polish = load({"pl"});
    const std::pair<unsigned long, const char*> polish_cases[] = {
        {1, "{n} plik"}, {2, "{n} pliki"}, {4, "{n} pliki"}, {5, "{n} plików"},
        {12, "{n} plików"}, {22, "{n} pliki"}, {0, "{n} plików"},
    };
    for (const auto& [n, expected] : polish_cases) {
        EXPECT_EQ(polish.ngettext("{n} file", "{n} files", n), wxString::FromUTF8(expected)) << n;
    }
    // French counts 0 as singular, unlike the English default.
    const Translation french = load({"fr"});
    EXPECT_EQ(french.ngettext("{n} file", "{n} files", 0), "{n} fichier");
    EXPECT_EQ(french.ngettext("{n} file", "{n} files", 2), "{n} fichiers");
    // A text the catalogue lacks chooses by the count alone.
    EXPECT_EQ(french.ngettext("{n} item", "{n} items", 0), "{n} items");
    EXPECT_EQ(french.ngettext("{n} item", "{n} items", 1), "{n} item");
}

TEST_F(Catalogues, InstalledTranslationAnswersUnderscoreAndNamesTheProduct) {
    install_translation(load({"de"}));
    EXPECT_EQ(_("Save"), "Speichern");
    EXPECT_EQ(read_settings(lookup({}), _("Orvane"), "/opt").UPDATE_PRODUCT_NAME,
              "Orvane auf Deutsch");
    EXPECT_EQ(read_settings(lookup({{"ORVANE_UPDATE_NAME", "Orvane"}}), _("Orvane"), "/opt")
                  .UPDATE_PRODUCT_NAME,
              "Orvane");

    install_translation(load({"fr"}));
    EXPECT_EQ(read_settings(lookup({}), _("Orvane"), "/opt").UPDATE_PRODUCT_NAME,
              wxString::FromUTF8("Orvane en français"));
}

TEST(Translation, WithoutCataloguesEverythingStaysEnglish) {
    const Translation none;
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.gettext("Save"), "Save");
    EXPECT_EQ(none.ngettext("{n} file", "{n} files", 1), "{n} file");
    EXPECT_EQ(none.ngettext("{n} file", "{n} files", 0), "{n} files");
    EXPECT_EQ(none.ngettext("{n} file", "{n} files", 2), "{n} files");
    EXPECT_EQ(format_placeholder(none.ngettext("{n} file", "{n} files", 3), "n", "3"), "3 files");
    EXPECT_EQ(load_catalogues("/nonexistent/locale", names({"fr"}), lookup({})).size(), 0u);
}

// ------------------------------------------------------------- run_startup

#ifndef _WIN32
TEST(StartupSettings, EnvironmentValuesAreReadAsUtf8WhateverTheLocale) {
    // The program never sets the C library's locale: it reads "C" here.
    const std::string locale = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    struct Variable {
        const char* name;
        const char* bytes;
        const char* read;  // UTF-8
    } variables[] = {
        {"ORVANE_UPDATE_NAME", "Orvan\xC3\xA9 Pro", "Orvan\xC3\xA9 Pro"},
        {"ORVANE_VERSION", "1.0\xC3\xA9", "1.0\xC3\xA9"},
        {"ORVANE_TEST_NOT_UTF8", "caf\xE9", "caf\xEF\xBF\xBD"},
    };
    for (const Variable& v : variables) ASSERT_EQ(::setenv(v.name, v.bytes, 1), 0);

    const StartupConstants constants = read_settings(process_environment(), "Orvane", "/opt/orvane");
    EXPECT_EQ(constants.UPDATE_PRODUCT_NAME.utf8_string(), "Orvan\xC3\xA9 Pro");
    EXPECT_EQ(constants.APP_VERSION.utf8_string(), "1.0\xC3\xA9");
    // The children of a build receive them as they are, byte for byte.
    const auto all = platform::program_environment();
    for (const Variable& v : variables) {
        EXPECT_EQ(process_environment()(v.name).value_or("(unset)").utf8_string(), v.read) << v.name;
        const auto found = std::find_if(all.begin(), all.end(),
                                         [&](const auto& entry) { return entry.first == v.name; });
        ASSERT_NE(found, all.end()) << v.name;
        EXPECT_EQ(text::encode_utf8_escaped(found->second), v.bytes) << v.name;
        ::unsetenv(v.name);
    }
    EXPECT_FALSE(process_environment()("ORVANE_VERSION"));
    std::setlocale(LC_ALL, locale.c_str());
}
#endif

TEST(RunStartup, FixesConstantsAndFacilities) {
    // The program's folder is asked of the toolkit, which needs an app object.
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    const StartupConstants saved = startup_constants();
    ScopedEnv version("ORVANE_VERSION", wxString("7.5"));
    ScopedEnv portable("ORVANE_PORTABLE", wxString("1"));
    ScopedEnv url("ORVANE_CRASH_URL", wxString(" "));
    ScopedEnv name("ORVANE_UPDATE_NAME", std::nullopt);
    ScopedEnv language("LANGUAGE", wxString("zz"));

    const StartupConstants constants = run_startup();
    EXPECT_EQ(startup_constants().APP_VERSION, "7.5");
    EXPECT_TRUE(startup_constants().PORTABLE_BUILD);
    EXPECT_EQ(startup_constants().CRASH_REPORT_URL, "");
    EXPECT_EQ(startup_constants().UPDATE_PRODUCT_NAME, startup_constants().APP_TITLE);
    EXPECT_EQ(constants.DEFAULT_PYTHON_EXECUTABLE,
              platform::default_python_executable(
                  platform::this_interpreter_host, program_folder(),
                  process_environment()("PATH"),
                  [](const wxString& path) { return wxFileName::IsFileExecutable(path); }));
    // libcurl is part of every build here; the sounds depend on the platform.
    EXPECT_TRUE(facilities().http_client);
    EXPECT_TRUE(facilities().screen_reader_output);
#ifdef _WIN32
    EXPECT_TRUE(facilities().system_sounds);
#else
    EXPECT_FALSE(facilities().system_sounds);
#endif

    set_startup_constants(saved);
    install_translation(Translation());
}

}  // namespace
}  // namespace orvane::app
