// The shell's default action ("open") for a URL or a file.
#include "platform/shell_open.h"

#include "base/windows_headers.h"

#include <shellapi.h>

#include <system_error>

namespace orvane::platform {

void open_with_default_handler(const wxString& target) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    const std::wstring file = target.ToStdWstring();
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info)) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                target.utf8_string());
    }
}

}  // namespace orvane::platform
