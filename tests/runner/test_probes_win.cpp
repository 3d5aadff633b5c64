// The interpreter probes on Windows against a stand-in python.exe (run under
// Wine on the build host): console output is read in the ANSI code page.
#include "runner/probes.h"
#include "support/windows_fixtures.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::windows_fixture;

struct ScopedVariable {
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
    const wchar_t* name_;
};

TEST(ProbesWin, OutputIsDecodedInTheAnsiCodePage) {
    const wxString python = windows_fixture(L"python.exe");
    // Letters of the ANSI code page that are not ASCII: their bytes in that
    // page are not UTF-8, so a UTF-8 reading would show U+FFFD instead.
    const wchar_t* version = L"Nuitka 2.1 caf\u00E9 \u00FCber";
    ASSERT_NE(::GetACP(), static_cast<UINT>(CP_UTF8));
    const ScopedVariable variable(L"ORVANE_STANDIN_VERSION", version);
    const BuilderCheckResult result = builder_available(python, "Nuitka");
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.detail, wxString(version));
    EXPECT_EQ(module_installed(python, "requests"), (ModuleCheckResult{true, "Installed"}));
}

}  // namespace
}  // namespace orvane
