// Helper programs of the Windows tests, built beside the test programs.
#pragma once

#include <windows.h>
#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

// The full path of the helper program `name` in the test program's folder.
inline wxString windows_fixture(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    return wxString(path + name);
}

// Pieces of `bytes` that each end with a NUL byte.
inline std::vector<std::string> nul_separated(std::string_view bytes) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = bytes.find('\0', start)) != std::string_view::npos; start = end + 1)
        pieces.emplace_back(bytes.substr(start, end - start));
    return pieces;
}

// Whether the process with this id has ended within `limit_ms`.
inline bool process_ends(DWORD pid, DWORD limit_ms) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;  // no such process any more
    const bool ended = ::WaitForSingleObject(process, limit_ms) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

}  // namespace orvane::test
