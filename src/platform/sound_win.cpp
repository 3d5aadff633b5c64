#include "platform/sound.h"

#include <windows.h>

namespace orvane::platform {
namespace {
class MessageBeepPlayer final : public SoundPlayer {
public:
    bool play(SystemSound sound) override {
        return ::MessageBeep(sound == SystemSound::ok ? MB_OK : MB_ICONHAND) != 0;
    }
};
}  // namespace

SoundPlayer& system_sounds() {
    static MessageBeepPlayer player;
    return player;
}

}  // namespace orvane::platform
