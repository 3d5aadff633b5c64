#include "model/windows_path.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// One table through every function of the module, so the answers for each
// kind of path are seen side by side.
TEST(WindowsPath, KindsOfPathThroughEveryRule) {
    struct Case {
        const char* path;
        const char* drive;
        const char* root;
        const char* normal;
        const char* dirname;
        const char* basename;
        const char* joined;  // with "dist"
    };
    const Case cases[] = {
        // drive-relative: the current folder of drive C
        {"C:foo", "C:", "", "C:foo", "C:", "foo", "C:foo\\dist"},
        {"C:", "C:", "", "C:", "C:", "", "C:dist"},
        // rooted: the current drive's root
        {"\\foo", "", "\\", "\\foo", "\\", "foo", "\\foo\\dist"},
        {"C:\\", "C:", "\\", "C:\\", "C:\\", "", "C:\\dist"},
        // network paths: the share is part of the drive
        {"\\\\server\\share\\x", "\\\\server\\share", "\\", "\\\\server\\share\\x",
         "\\\\server\\share\\", "x", "\\\\server\\share\\x\\dist"},
        {"\\\\server\\share", "\\\\server\\share", "", "\\\\server\\share", "\\\\server\\share", "",
         "\\\\server\\share\\dist"},
        {"//server/share/a//b/", "//server/share", "/", "\\\\server\\share\\a\\b",
         "//server/share/a//b", "", "//server/share/a//b/dist"},
        {"\\\\server", "\\\\server", "", "\\\\server", "\\\\server", "", "\\\\server\\dist"},
        // three separators are a root, not a network path
        {"///x", "", "/", "\\x", "/", "x", "///x/dist"},
        // verbatim: handed on as written, only "\" separates
        {"\\\\?\\C:\\x", "\\\\?\\C:", "\\", "\\\\?\\C:\\x", "\\\\?\\C:\\", "x", "\\\\?\\C:\\x\\dist"},
        {"\\\\?\\C:\\a\\.\\b/c\\", "\\\\?\\C:", "\\", "\\\\?\\C:\\a\\.\\b/c\\",
         "\\\\?\\C:\\a\\.\\b/c", "", "\\\\?\\C:\\a\\.\\b/c\\dist"},
        {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share", "\\",
         "\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\", "x",
         "\\\\?\\UNC\\server\\share\\x\\dist"},
        {"\\\\?\\unc\\server\\share\\x", "\\\\?\\unc\\server\\share", "\\",
         "\\\\?\\unc\\server\\share\\x", "\\\\?\\unc\\server\\share\\", "x",
         "\\\\?\\unc\\server\\share\\x\\dist"},
        // "//?/" is not verbatim: an ordinary network path with server "?"
        {"//?/C:/x", "//?/C:", "/", "\\\\?\\C:\\x", "//?/C:/", "x", "//?/C:/x/dist"},
        // forward slashes and trailing separators
        {"C:/src/app.py", "C:", "/", "C:\\src\\app.py", "C:/src", "app.py", "C:/src/app.py\\dist"},
        {"C:\\src\\\\lib\\\\", "C:", "\\", "C:\\src\\lib", "C:\\src\\\\lib", "", "C:\\src\\\\lib\\\\dist"},
        // ".." parts stay: a link on the way decides where they lead
        {"C:\\a\\..\\b\\.\\c", "C:", "\\", "C:\\a\\..\\b\\c", "C:\\a\\..\\b\\.", "c",
         "C:\\a\\..\\b\\.\\c\\dist"},
        {"..\\x", "", "", "..\\x", "..", "x", "..\\x\\dist"},
        // relative and empty
        {"app.py", "", "", "app.py", "", "app.py", "app.py\\dist"},
        {"", "", "", ".", "", "", "dist"},
        // a host path as this platform's choosers give it
        {"/home/u/app.py", "", "/", "\\home\\u\\app.py", "/home/u", "app.py", "/home/u/app.py/dist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const WindowsPathSplit split = windows_split_root(c.path);
        EXPECT_EQ(split.drive, c.drive);
        EXPECT_EQ(split.root, c.root);
        EXPECT_EQ(split.drive + split.root + split.rest, c.path);
        EXPECT_EQ(windows_normpath(c.path), c.normal);
        EXPECT_EQ(windows_dirname(c.path), c.dirname);
        EXPECT_EQ(windows_basename(c.path), c.basename);
        EXPECT_EQ(windows_join(c.path, "dist"), c.joined);
    }
    // Letters beyond ASCII pass through the rules untouched.
    const wxString accented = L"C:/Donn\u00e9es//./\u00fc.txt";
    EXPECT_EQ(windows_normpath(accented), wxString(L"C:\\Donn\u00e9es\\\u00fc.txt"));
    EXPECT_EQ(windows_basename(accented), wxString(L"\u00fc.txt"));
}

// Where a path given to a step leads once the step runs in another folder:
// each path read from a Windows current folder and from a POSIX one.
TEST(WindowsPath, AbsoluteFromTheCurrentFolder) {
    struct Case {
        const char* path;
        const char* windows;  // from "C:\\W" on Windows
        const char* posix;    // from "/W" elsewhere
    };
    const Case cases[] = {
        {"app.py", "C:\\W\\app.py", "/W/app.py"},
        {"sub/app.py", "C:\\W\\sub\\app.py", "/W/sub/app.py"},
        {"sub\\app.py", "C:\\W\\sub\\app.py", "/W/sub\\app.py"},
        // ".." is left to the system, which reads it where the path is opened
        {"../x/app.py", "C:\\W\\..\\x\\app.py", "/W/../x/app.py"},
        {".//a/./b/", "C:\\W\\a\\b", "/W/.//a/./b/"},
        // full paths stay exactly as written
        {"C:\\abs\\app.py", "C:\\abs\\app.py", "C:\\abs\\app.py"},
        {"D:/abs/app.py", "D:/abs/app.py", "D:/abs/app.py"},
        {"\\\\server\\share\\app.py", "\\\\server\\share\\app.py", "\\\\server\\share\\app.py"},
        {"\\\\?\\C:\\x\\app.py", "\\\\?\\C:\\x\\app.py", "\\\\?\\C:\\x\\app.py"},
        {"/abs/app.py", "C:\\abs\\app.py", "/abs/app.py"},
        // the current drive's root, and a drive's own folder
        {"\\abs\\app.py", "C:\\abs\\app.py", "\\abs\\app.py"},
        {"C:sub/rel.py", "C:\\W\\sub\\rel.py", "C:sub/rel.py"},
        {"c:rel.py", "C:\\W\\rel.py", "c:rel.py"},
        {"D:rel.py", "D:rel.py", "D:rel.py"},
        // not given stays not given
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(windows_absolute_from(c.path, "C:\\W", true), c.windows);
        EXPECT_EQ(windows_absolute_from(c.path, "/W", false), c.posix);
        // Once absolute, a path stays as it is.
        EXPECT_EQ(windows_absolute_from(c.windows, "C:\\W", true), c.windows);
        EXPECT_EQ(windows_absolute_from(c.posix, "/W", false), c.posix);
        // With no folder to read it from, nothing changes.
        EXPECT_EQ(windows_absolute_from(c.path, "", true), c.path);
    }
    // A folder on a network share, and a drive's root.
    EXPECT_EQ(windows_absolute_from("\\x", "\\\\srv\\share\\W", true), "\\\\srv\\share\\x");
    EXPECT_EQ(windows_absolute_from("app.py", "\\\\srv\\share\\W", true),
              "\\\\srv\\share\\W\\app.py");
    EXPECT_EQ(windows_absolute_from("C:rel.py", "\\\\srv\\share\\W", true), "C:rel.py");
    EXPECT_EQ(windows_absolute_from("app.py", "C:\\", true), "C:\\app.py");
    EXPECT_EQ(windows_absolute_from("app.py", "/", false), "/app.py");
}

TEST(WindowsPath, StemAndSuffix) {
    struct Case {
        const char* path;
        const char* stem;
        const char* suffix;
    };
    const Case cases[] = {
        {"C:\\src\\app.tar.py", "app.tar", ".py"}, {"C:\\x.y\\build", "build", ""},
        {"/home/u/.profile", ".profile", ""},      {"name.", "name", ""},
        {"\\\\server\\share", "", ""},             {"C:main.SPEC", "main", ".SPEC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(windows_stem(c.path), c.stem);
        EXPECT_EQ(windows_suffix(c.path), c.suffix);
    }
}

}  // namespace
