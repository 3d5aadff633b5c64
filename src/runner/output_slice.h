// What the window shows at a time: a bounded slice of the output queue, so
// that no turn of the window's loop blocks it however much a builder writes.
#pragma once

#include "runner/build_worker.h"

#include <wx/string.h>

#include <chrono>
#include <optional>
#include <string>

namespace orvane {

struct OutputSlice {
    std::string text;                  // UTF-8, in order
    std::optional<wxString> progress;  // the last hint with something to show
    std::optional<long long> code;     // the run's end, after all of text
    bool more = false;                 // the queue still holds items
};

// About 1 MB or 5,000 lines: what a text control takes in well under a
// 100 ms tick.
constexpr size_t kSliceBytes = 1024 * 1024;
constexpr size_t kSliceLines = 5000;

// A turn of the window's output timer shows slices until this much time has
// gone (and always one): appending is cheap next to the text control's own
// layout, which follows at a lower priority than input and repaint, so a
// turn may take many slices and still leave the window responsive. Without
// it a burst would be shown at one slice per tick, seconds after the
// builder has ended.
constexpr std::chrono::milliseconds kTurnTime{30};

// Takes the next slice from `queue` (empty when the queue is).
OutputSlice take_output_slice(OutputQueue& queue, size_t max_bytes = kSliceBytes,
                              size_t max_lines = kSliceLines);

}  // namespace orvane
