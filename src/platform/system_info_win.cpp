#include "platform/system_info.h"

#include "base/windows_headers.h"

#include <wx/utils.h>

namespace orvane::platform {

namespace {

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);

// The true version: GetVersionEx answers what the program's manifest claims.
OSVERSIONINFOEXW true_version() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        auto get = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
        if (get && get(&info) == 0) return info;
    }
    return info;
}

wxString release_name(DWORD major, DWORD minor) {
    if (major == 10) return "10";
    if (major == 6 && minor == 3) return "8.1";
    if (major == 6 && minor == 2) return "8";
    if (major == 6 && minor == 1) return "7";
    if (major == 6 && minor == 0) return "Vista";
    return wxString::Format("%lu.%lu", static_cast<unsigned long>(major),
                            static_cast<unsigned long>(minor));
}

}  // namespace

wxString os_description() {
    const OSVERSIONINFOEXW info = true_version();
    return "Windows-" + release_name(info.dwMajorVersion, info.dwMinorVersion) + "-" +
           wxString::Format("%lu.%lu.%lu", static_cast<unsigned long>(info.dwMajorVersion),
                            static_cast<unsigned long>(info.dwMinorVersion),
                            static_cast<unsigned long>(info.dwBuildNumber)) +
           wxString::Format("-SP%u", static_cast<unsigned>(info.wServicePackMajor));
}

wxString machine_name() {
    // A 32-bit process on a 64-bit system finds the system's in the first.
    wxString value;
    if (wxGetEnv("PROCESSOR_ARCHITEW6432", &value)) return value;
    if (wxGetEnv("PROCESSOR_ARCHITECTURE", &value)) return value;
    return wxString();
}

}  // namespace orvane::platform
