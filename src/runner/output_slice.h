// What the window shows per turn of its output timer: a bounded slice of the
// output queue, so that no turn blocks the window however much a builder
// writes. The rest waits for the next turn.
#pragma once

#include "runner/build_worker.h"

#include <wx/string.h>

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

// Takes the next slice from `queue` (empty when the queue is).
OutputSlice take_output_slice(OutputQueue& queue, size_t max_bytes = kSliceBytes,
                              size_t max_lines = kSliceLines);

}  // namespace orvane
