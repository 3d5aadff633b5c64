// Screen-reader output: one operation, output a text, optionally interrupting
// speech in progress. Absent (nullptr) where no back-end can be reached.
#pragma once

#include "base/failure.h"

#include <wx/string.h>

#include <memory>
#include <stdexcept>

namespace orvane::platform {

// Thrown by a back-end that cannot honour the interrupt flag; the caller then
// speaks the text once more without it.
class InterruptNotSupported : public Error {
public:
    InterruptNotSupported() : Error("interrupt flag not supported") {}
};

class ScreenReaderOutput {
public:
    virtual ~ScreenReaderOutput() = default;
    // Speaks `text` (and shows it in braille where the reader drives one).
    // With `interrupt`, speech in progress is silenced first.
    virtual void output(const wxString& text, bool interrupt) = 0;
    // The same without the interrupt flag, for back-ends that refuse it.
    virtual void output(const wxString& text) { output(text, false); }
};

// Makes the platform's screen-reader output; nullptr when there is none to
// reach. May throw; callers treat a failure as absence.
std::unique_ptr<ScreenReaderOutput> make_screen_reader_output();

}  // namespace orvane::platform
