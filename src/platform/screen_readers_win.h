// The Windows screen readers that a program can hand a text to, each through
// its own published programming interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvane::platform {

class ScreenReader {
public:
    virtual ~ScreenReader() = default;
    // Whether the reader runs now. Asked at each announcement: readers are
    // started and stopped while the program runs.
    virtual bool running() = 0;
    // Speaks `text`, first silencing speech in progress with `interrupt`, and
    // shows it in braille where the reader's interface offers that.
    virtual void output(const std::wstring& text, bool interrupt) = 0;
};

// The readers in the order in which the first running one is used: System
// Access, NVDA, JAWS, Window-Eyes, Dolphin, PC-Talker.
std::vector<std::unique_ptr<ScreenReader>> make_screen_readers();

}  // namespace orvane::platform
