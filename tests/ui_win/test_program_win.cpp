// What orvane.exe carries for Windows itself: a manifest that Windows accepts
// (common controls 6, per-monitor DPI awareness), the program's icon first
// among its icons, and version information from the project's version; and
// the main window showing that icon.
#include "app/program_icon.h"
#include "model/startup_constants.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The built program, one folder above the test programs.
std::wstring program_path() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L"\\/"));
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + L"orvane.exe";
}

// The program's resources, without running any of its code.
class ProgramResources : public ::testing::Test {
protected:
    HMODULE program = nullptr;

    void SetUp() override {
        program = ::LoadLibraryExW(program_path().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr) << "cannot open orvane.exe: error " << ::GetLastError();
    }
    void TearDown() override {
        if (program) ::FreeLibrary(program);
    }

    std::string resource(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = ::FindResourceW(program, name, type);
        if (!found) return {};
        HGLOBAL loaded = ::LoadResource(program, found);
        const void* data = loaded ? ::LockResource(loaded) : nullptr;
        if (!data) return {};
        return std::string(static_cast<const char*>(data), ::SizeofResource(program, found));
    }
};

BOOL CALLBACK first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    auto* out = reinterpret_cast<std::wstring*>(found);
    *out = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name))
                                : std::wstring(name);
    return FALSE;
}

TEST_F(ProgramResources, IconComesFirstAtEverySizeWindowsAsksFor) {
    // Explorer shows the first icon group of the program.
    std::wstring first;
    ::EnumResourceNamesW(program, RT_GROUP_ICON, first_name, reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(first, L"ORVANE_ICON");

    // A group: a 6-byte header, then 14 bytes per image (width, height, ...).
    const std::string group = resource(RT_GROUP_ICON, L"ORVANE_ICON");
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group.data() + 4, sizeof count);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const auto width = static_cast<unsigned char>(group[6 + 14 * i]);
        sizes.insert(width == 0 ? 256 : width);
    }
    for (const int wanted : {16, 32, 48, 256}) EXPECT_TRUE(sizes.count(wanted)) << wanted;

    // Loaded as the window loads it.
    HICON icon = static_cast<HICON>(
        ::LoadImageW(program, L"ORVANE_ICON", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    if (icon) ::DestroyIcon(icon);
}

TEST_F(ProgramResources, VersionInformationIsTheProjectsVersion) {
    const std::wstring path = program_path();
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // "1.0" is 1.0.0.0.
    wxString expected_quad;
    {
        wxArrayString parts = wxSplit(ORVANE_PROJECT_VERSION, '.', '\0');
        while (parts.size() < 4) parts.push_back("0");
        expected_quad = wxJoin(parts, '.', '\0');
    }
    const wxString quad = wxString::Format("%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                                           LOWORD(fixed->dwFileVersionMS),
                                           HIWORD(fixed->dwFileVersionLS),
                                           LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(quad, expected_quad);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The texts Explorer's properties and Task Manager show (U.S. English,
    // UTF-16, as the translation table says).
    const struct {
        const wchar_t* key;
        wxString value;
    } texts[] = {
        {L"ProductName", "Orvane"},
        {L"FileDescription", "Orvane"},
        {L"OriginalFilename", "orvane.exe"},
        {L"FileVersion", ORVANE_PROJECT_VERSION},
        {L"ProductVersion", ORVANE_PROJECT_VERSION},
    };
    for (const auto& text : texts) {
        wchar_t* value = nullptr;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + text.key;
        ASSERT_TRUE(::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value),
                                     &length))
            << wxString(text.key);
        EXPECT_EQ(wxString(value), text.value) << wxString(text.key);
    }
    // The version the program reports (crash reports, the update check).
    EXPECT_EQ(orvane::StartupConstants{}.APP_VERSION, ORVANE_PROJECT_VERSION);
}

// The manifest as Windows reads it when the program starts: an activation
// context made from the resource, with its settings read back.
TEST_F(ProgramResources, ManifestAsksForCommonControls6AndPerMonitorScaling) {
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(manifest.empty()) << "no manifest where Windows looks for it";

    const std::wstring path = program_path();
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = ::CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE)
        << "Windows would refuse to start the program: error " << ::GetLastError();

    auto setting = [context](const wchar_t* schema, const wchar_t* name) {
        wchar_t value[256] = {};
        SIZE_T written = 0;
        if (!::QueryActCtxSettingsW(0, context, schema, name, value, 256, &written))
            return std::string();
        return wxString(value).utf8_string();
    };
    // Per-monitor v2 first; the fallback for Windows without it.
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              "PerMonitorV2, system");
    EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), "true");

    // Among the context's assemblies, the common controls of version 6.
    // (Each answer is a record followed by its texts: asked for its size first.)
    auto query = [context](ULONG kind, DWORD* index) {
        SIZE_T needed = 0;
        ::QueryActCtxW(0, context, index, kind, nullptr, 0, &needed);
        std::vector<char> answer(needed);
        if (needed == 0 ||
            !::QueryActCtxW(0, context, index, kind, answer.data(), answer.size(), nullptr))
            answer.clear();
        return answer;
    };
    const std::vector<char> detail = query(ActivationContextDetailedInformation, nullptr);
    ASSERT_FALSE(detail.empty());
    const DWORD count =
        reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(detail.data())->ulAssemblyCount;
    std::vector<wxString> identities;
    for (DWORD index = 1; index <= count; ++index) {
        const std::vector<char> answer = query(AssemblyDetailedInformationInActivationContext, &index);
        if (answer.empty()) continue;
        const auto* assembly =
            reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(answer.data());
        if (assembly->lpAssemblyEncodedAssemblyIdentity)
            identities.emplace_back(assembly->lpAssemblyEncodedAssemblyIdentity);
    }
    ::ReleaseActCtx(context);
    const bool controls_6 = std::any_of(identities.begin(), identities.end(), [](const wxString& id) {
        return id.Lower().Contains("microsoft.windows.common-controls") &&
               id.Contains("version=\"6.");
    });
    EXPECT_TRUE(controls_6) << "assemblies: " << wxJoin(wxArrayString(identities.size(), identities.data()), ';', '\0');
}

// The window's own icons, as the title bar (small) and the taskbar and
// Alt+Tab (big) ask for them; this test program carries the program's
// resources.
TEST(ProgramIcon, MainWindowShowsTheProgramsIcon) {
    orvane::test::FrameHarness h;
    auto* window = static_cast<HWND>(h.frame->GetHWND());
    ASSERT_EQ(::SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0) << "an icon before it was set";
    orvane::app::set_program_icon(*h.frame);
    const struct {
        WPARAM kind;
        int width_metric;
    } icons[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
    for (const auto& icon : icons) {
        auto* handle = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, icon.kind, 0));
        ASSERT_NE(handle, nullptr) << "icon kind " << icon.kind;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(handle, &info));
        BITMAP bitmap{};
        ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
        // Drawn at the size Windows asks for, not scaled from another.
        EXPECT_EQ(bitmap.bmWidth, ::GetSystemMetrics(icon.width_metric)) << "icon kind " << icon.kind;
    }
}

}  // namespace
