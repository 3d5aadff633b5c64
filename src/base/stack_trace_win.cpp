#include "base/stack_trace.h"

#include "base/convert.h"
#include "base/windows_headers.h"

#include <dbghelp.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace orvane::platform {

namespace {

// dbghelp is loaded on first use and only if present: without it (or
// without symbols for a module) a frame still names its module and offset.
using SymInitializeFn = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
using SymFromAddrFn = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, SYMBOL_INFO*);

struct DbgHelp {
    SymFromAddrFn from_address = nullptr;
    bool ready = false;
};

// dbghelp is not thread-safe: every call goes through this mutex.
std::mutex dbghelp_mutex;

DbgHelp& dbghelp() {
    static DbgHelp help = [] {
        DbgHelp loaded;
        HMODULE module = ::LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) return loaded;
        auto initialize =
            reinterpret_cast<SymInitializeFn>(reinterpret_cast<void*>(::GetProcAddress(module, "SymInitialize")));
        loaded.from_address =
            reinterpret_cast<SymFromAddrFn>(reinterpret_cast<void*>(::GetProcAddress(module, "SymFromAddr")));
        loaded.ready = initialize && loaded.from_address && initialize(::GetCurrentProcess(), nullptr, TRUE);
        return loaded;
    }();
    return help;
}

std::string module_of(const void* address, std::uintptr_t& base) {
    HMODULE module = nullptr;
    base = 0;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                  GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCWSTR>(address), &module))
        return {};
    base = reinterpret_cast<std::uintptr_t>(module);
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return to_utf8(name);
}

}  // namespace

StackTrace capture_stack(std::size_t skip) noexcept {
    StackTrace trace;
    const USHORT got = ::CaptureStackBackTrace(static_cast<DWORD>(skip + 1),
                                               static_cast<DWORD>(StackTrace::capacity),
                                               trace.frames.data(), nullptr);
    trace.count = got;
    return trace;
}

std::vector<std::string> describe_frames(const StackTrace& trace) {
    std::vector<std::string> lines;
    lines.reserve(trace.count);
    std::lock_guard lock(dbghelp_mutex);
    const DbgHelp& help = dbghelp();
    for (std::size_t i = 0; i < trace.count; ++i) {
        // A return address points just after its call: name the call.
        const auto here = reinterpret_cast<std::uintptr_t>(trace.frames[i]) - 1;
        std::string line = "??";
        if (help.ready) {
            alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 512];
            auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
            symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
            symbol->MaxNameLen = 511;
            DWORD64 displacement = 0;
            if (help.from_address(::GetCurrentProcess(), here, &displacement, symbol))
                line = demangle(std::string(symbol->Name, symbol->NameLen < 511 ? symbol->NameLen : 511).c_str());
        }
        std::uintptr_t base = 0;
        const std::string module = module_of(trace.frames[i], base);
        char where[64];
        if (!module.empty()) {
            std::snprintf(where, sizeof where, "+0x%llx",
                          static_cast<unsigned long long>(here - base));
            line += " (" + module + where + ")";
        } else {
            std::snprintf(where, sizeof where, "0x%llx", static_cast<unsigned long long>(here));
            line += std::string(" (") + where + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace orvane::platform
