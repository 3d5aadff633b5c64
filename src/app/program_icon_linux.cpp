#include "app/program_icon.h"

namespace orvane::app {

void set_program_icon(wxTopLevelWindow&) {}

}  // namespace orvane::app
