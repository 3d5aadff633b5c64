#include "platform/system_info.h"

#include <sys/utsname.h>

namespace orvane::platform {

wxString os_description() {
    utsname names{};
    if (::uname(&names) != 0) return "unknown";
    return wxString::FromUTF8(names.sysname) + "-" + wxString::FromUTF8(names.release) + "-" +
           wxString::FromUTF8(names.version);
}

wxString machine_name() {
    utsname names{};
    if (::uname(&names) != 0) return wxString();
    return wxString::FromUTF8(names.machine);
}

}  // namespace orvane::platform
