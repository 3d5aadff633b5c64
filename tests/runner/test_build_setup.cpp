// The temporary Cython setup script and the environment of a build's steps.
#include "runner/build_setup.h"

#include "base/convert.h"
#include "support/checks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <csignal>
#include <set>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvane;
using orvane::test::read_bytes;
using orvane::test::is_setup_script_name;
using orvane::test::TempDir;

// The temporary script's tests lean on POSIX file-system behaviour
// (permissions, a link to /dev/null, a file-size limit).
#ifndef _WIN32
namespace {

// A default-constructed directory_iterator is the end, so the distance counts the folder's direct
// entries. A folder that cannot be opened throws rather than counting as 0.
size_t file_count(const std::filesystem::path& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

// Draws 200 names without creating any file: each must have the setup script's form, and nearly
// all must differ.
TEST(TempSetupScript, RandomNames) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string name = random_setup_script_name().utf8_string();
        EXPECT_TRUE(is_setup_script_name(name)) << name;
        seen.insert(name);
    }
    // Random names may repeat now and then, so up to 9 repeats in 200 draws pass. A generator
    // stuck on a few names would not.
    EXPECT_GT(seen.size(), 190u);
}

// The comparison is byte for byte, so it also rules out a byte order mark, a lost blank line or a
// letter written in another encoding. The two bytes C3 A9 must come through unchanged, and each LF
// must become CR LF.
TEST(TempSetupScript, WritesUtf8WithCrLf) {
    TempDir dir;
    const wxString text = wxString::FromUTF8("from setuptools import setup\n# caf\xC3\xA9\n\nsetup()\n");
    const wxString path = write_temp_setup_script(dir.str(), text);
    const std::filesystem::path written = path.utf8_string();
    EXPECT_TRUE(written.is_absolute());
    EXPECT_EQ(written.parent_path(), dir.path);
    EXPECT_EQ(read_bytes(written), "from setuptools import setup\r\n# caf\xC3\xA9\r\n\r\nsetup()\r\n");
}

TEST(TempSetupScript, TakenNamesAreNeverOverwritten) {
    TempDir dir;
    // The unnamed stream closes at the end of this statement, so "keep" is on disk before the
    // script is written.
    std::ofstream(dir.path / "tmpaaaaaaaa_cython_setup.py") << "keep";
    int calls = 0;
    // Gives the taken name on calls 1 and 2 and a free one on call 3. The count of 3 below shows
    // that a clash asks for another name, and that asking stops at the first free one.
    auto names = [&]() -> wxString {
        return ++calls < 3 ? "tmpaaaaaaaa_cython_setup.py" : "tmpbbbbbbbb_cython_setup.py";
    };
    const wxString path = write_temp_setup_script(dir.str(), "x\n", names);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(std::filesystem::path(path.utf8_string()).filename(), "tmpbbbbbbbb_cython_setup.py");
    EXPECT_EQ(read_bytes(dir.path / "tmpaaaaaaaa_cython_setup.py"), "keep");
    EXPECT_EQ(read_bytes(path.utf8_string()), "x\r\n");
}

TEST(TempSetupScript, FailuresCarryTheSystemsDescription) {
    TempDir dir;
    try {
        write_temp_setup_script(dir.str() + "/missing", "x\n");
        FAIL() << "expected a failure";
    } catch (const TempSetupError& failure) {
        // The text is the C library's description of ENOENT, so the error has to carry the
        // system's reason and not just say that writing failed.
        EXPECT_NE(std::string(failure.what()).find("No such file or directory"), std::string::npos)
            << failure.what();
    }

    if (::geteuid() != 0) {  // root may write anywhere
        // Without write permission on the folder no entry can be created in it, though it can
        // still be listed.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
        EXPECT_THROW(write_temp_setup_script(dir.str(), "x\n"), TempSetupError);
        // EXPECT_THROW does not leave the test when it fails, so the permissions are given back
        // either way.
        std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all);
        EXPECT_EQ(file_count(dir.path), 0u);
    }
}

TEST(TempSetupScript, LinkedNamesCountAsTaken) {
    TempDir dir;
    // Exclusive creation never follows a link: a name that is a link (here to
    // /dev/null) is taken, and the next name is tried.
    std::filesystem::create_symlink("/dev/null", dir.path / "tmplinklink_cython_setup.py");
    int calls = 0;
    // The link's name comes first and a free one on every later call, so the test passes only if
    // the first is refused.
    auto names = [&]() -> wxString {
        return ++calls == 1 ? "tmplinklink_cython_setup.py" : "tmpgoodgood_cython_setup.py";
    };
    const wxString path = write_temp_setup_script(dir.str(), "x\n", names);
    EXPECT_EQ(std::filesystem::path(path.utf8_string()).filename(), "tmpgoodgood_cython_setup.py");
    // is_symlink looks at the link itself, not its target, so this shows the link was neither
    // replaced nor removed.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "tmplinklink_cython_setup.py"));
}

TEST(TempSetupScript, WriteFailureLeavesNoFile) {
    TempDir dir;
    // A file-size limit makes the write itself fail (EFBIG) after the file
    // has been created.
    struct sigaction ignore {}, old {};
    // By default SIGXFSZ ends the process. Only while it is ignored does the oversized write
    // return EFBIG to the caller.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    tiny.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // Kept outside the try block so that the checks run after the limit is restored; test output
    // sent to a file would otherwise meet the same 4-byte limit.
    std::string message;
    try {
        write_temp_setup_script(dir.str(), wxString('x', 10000));
    } catch (const TempSetupError& failure) {
        message = failure.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_NE(message.find(dir.path.string()), std::string::npos) << message;
    EXPECT_EQ(file_count(dir.path), 0u) << "the partial script must be removed";
}
#endif  // _WIN32

// The folder a build runs in never depends on where a batch file is started:
// a relative source or working folder is fixed against the program's folder.
TEST(BuildWorkingFolder, TheFieldElseTheSourcesFolderAlwaysAbsolute) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directories(dir.path / "proj" / "sub");
    fs::create_directories(dir.path / "wd");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is changed for the relative cases and
    // put back at the end for the tests that follow.
    fs::current_path(dir.path / "proj");
    // u8string may hold char8_t, which FromUTF8 does not take, so the bytes are copied into a
    // plain string first.
    const auto at = [](const fs::path& path) {
        const std::u8string bytes = path.u8string();
        return wxString::FromUTF8(std::string(bytes.begin(), bytes.end()));
    };
    const fs::path here = fs::current_path();
    struct Case {
        wxString working_dir;
        wxString source;
        fs::path expected;
    };
    // A blank field counts as empty, and spaces around either text are dropped. In the last case
    // the field "sub" is read from the current folder, giving proj/sub, and not from the source's
    // folder, wd.
    const Case cases[] = {
        {"", "app.py", here},
        {"  ", at(fs::path("sub") / "app.py"), here / "sub"},
        {"", " " + at(dir.path / "proj" / "sub" / "app.py") + " ", dir.path / "proj" / "sub"},
        {" " + at(dir.path / "wd") + " ", "app.py", dir.path / "wd"},
        {"sub", at(dir.path / "wd" / "app.py"), here / "sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.working_dir.utf8_string() + " | " + c.source.utf8_string());
        const wxString folder = build_working_folder(c.working_dir, c.source);
        EXPECT_FALSE(folder.empty());
        EXPECT_TRUE(fs::path(fs_path(folder)).is_absolute()) << folder.utf8_string();
        std::error_code ec;
        // Compares the folders themselves, not their spelling, since the temporary folder may be
        // reached through a link. A missing folder sets ec and gives false instead of throwing.
        EXPECT_TRUE(fs::equivalent(fs_path(folder), c.expected, ec)) << folder.utf8_string();
    }
    // An absolute field is kept exactly as written.
    EXPECT_EQ(build_working_folder(at(dir.path / "wd"), "app.py"), at(dir.path / "wd"));
    fs::current_path(before);
}

// The same rule read from a Windows current folder, as the Windows program
// reads it: the working folder and the source are both taken from there.
TEST(BuildWorkingFolder, ReadFromAWindowsCurrentFolder) {
    // A fixed base lets these cases run on any host. A path with a leading backslash but no drive
    // takes the base's: \abs\app.py gives C:\abs.
    const PathBase base{"C:\\W", true};
    struct Case {
        const char* working_dir;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"", "app.py", "C:\\W"},
        {"", " sub\\app.py ", "C:\\W\\sub"},
        // On Windows itself the source's folder is resolved, ".." with it.
        {"", "../x/app.py", host_windows_paths ? "C:\\x" : "C:\\W\\..\\x"},
        {"", "D:\\abs\\app.py", "D:\\abs"},
        {"", "\\abs\\app.py", "C:\\abs"},
        {"", "\\\\srv\\share\\app.py", "\\\\srv\\share\\"},
        {" wd ", "sub\\app.py", "C:\\W\\wd"},
        {"..\\wd", "app.py", "C:\\W\\..\\wd"},
        {"D:\\wd", "app.py", "D:\\wd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.working_dir) + " | " + c.source);
        // These folders need not exist, so the text itself is compared. That also pins down that
        // ".." in the field is kept, as in C:\W\..\wd, and that a share's root keeps its last
        // backslash.
        EXPECT_EQ(build_working_folder(c.working_dir, c.source, base), c.expected);
    }
}

// The separator and the case rule are arguments, so the Windows and POSIX behaviour are both
// tested on one host.
TEST(BuildEnvironment, UserVariablesAndSearchPaths) {
    const EnvironmentBlock inherited = {{"PATH", "/usr/bin"}, {"PYTHONPATH", "P"}, {"Home", "/h"}};
    struct Case {
        const char* name;
        EnvironmentBlock inherited;
        OrderedTextMap user;
        bool nuitka;
        std::vector<wxString> paths;
        wxChar separator;
        bool ignore_case;
        EnvironmentBlock expected;
    };
    // User variables are merged before the search paths are put in front. In the last case
    // pythonpath=Q replaces the inherited P, then A goes ahead of it, giving A;Q. The inherited
    // spelling of a name survives: HOME=/x ends up as Home=/x.
    const Case cases[] = {
        {"user variables replace and add", inherited, {{"PATH", "/opt"}, {"NEW", "1"}}, true, {}, ':',
         false, {{"PATH", "/opt"}, {"PYTHONPATH", "P"}, {"Home", "/h"}, {"NEW", "1"}}},
        {"nuitka: paths before the inherited PYTHONPATH", inherited, {}, true, {"A", "B"}, ':', false,
         {{"PATH", "/usr/bin"}, {"PYTHONPATH", "A:B:P"}, {"Home", "/h"}}},
        {"windows separator", inherited, {}, true, {"A", "B"}, ';', true,
         {{"PATH", "/usr/bin"}, {"PYTHONPATH", "A;B;P"}, {"Home", "/h"}}},
        {"no inherited PYTHONPATH", {{"PATH", "/usr/bin"}}, {}, true, {"A", "B"}, ':', false,
         {{"PATH", "/usr/bin"}, {"PYTHONPATH", "A:B"}}},
        {"user PYTHONPATH comes after the paths", {}, {{"PYTHONPATH", "U"}}, true, {"A"}, ':', false,
         {{"PYTHONPATH", "A:U"}}},
        {"pyinstaller leaves PYTHONPATH", inherited, {}, false, {"A", "B"}, ':', false, inherited},
        {"nuitka without paths leaves PYTHONPATH", inherited, {}, true, {}, ':', false, inherited},
        {"names differing in case: separate here", inherited, {{"HOME", "/x"}}, false, {}, ':', false,
         {{"PATH", "/usr/bin"}, {"PYTHONPATH", "P"}, {"Home", "/h"}, {"HOME", "/x"}}},
        {"names differing in case: one on Windows", inherited, {{"HOME", "/x"}, {"pythonpath", "Q"}},
         true, {"A"}, ';', true, {{"PATH", "/usr/bin"}, {"PYTHONPATH", "A;Q"}, {"Home", "/x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make_build_environment(c.inherited, c.user, c.nuitka, c.paths, c.separator,
                                         c.ignore_case),
                  c.expected);
    }
}
