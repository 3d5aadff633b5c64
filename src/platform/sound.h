// System sounds: the message beeps of the platform, where it has them.
#pragma once

namespace orvane::platform {

enum class SystemSound {
    ok,    // the default message beep (MB_OK)
    hand,  // the critical-stop sound (MB_ICONHAND)
};

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the sound; false when the platform has no such sound or the call
    // failed, so that the caller can ring the toolkit's bell instead.
    virtual bool play(SystemSound sound) = 0;
};

// The platform's player: MessageBeep on Windows; on other systems a player
// that always answers false (there is no system beep to play).
SoundPlayer& system_sounds();

}  // namespace orvane::platform
