#include "platform/sound.h"

namespace orvane::platform {
namespace {
class NoSystemBeep final : public SoundPlayer {
public:
    bool play(SystemSound) override { return false; }
};
}  // namespace

SoundPlayer& system_sounds() {
    static NoSystemBeep player;
    return player;
}

}  // namespace orvane::platform
