#include "model/startup_constants.h"

namespace orvane {
namespace {
StartupConstants& slot() {
    static StartupConstants constants;
    return constants;
}
}  // namespace

const StartupConstants& startup_constants() { return slot(); }
void set_startup_constants(const StartupConstants& constants) { slot() = constants; }

}  // namespace orvane
