#include "runner/output_slice.h"

namespace orvane {

OutputSlice take_output_slice(OutputQueue& queue, size_t max_bytes, size_t max_lines) {
    OutputSlice slice;
    std::vector<OutputQueueItem> items = queue.take(max_bytes, max_lines);
    size_t length = 0;
    for (const OutputQueueItem& item : items) length += item.text.size();
    slice.text.reserve(length);
    for (OutputQueueItem& item : items) {
        slice.text += item.text;
        // Only the last hint can still be seen once the slice is shown.
        if (item.progress && !item.progress->empty() && *item.progress != "done" &&
            *item.progress != "error")
            slice.progress = std::move(item.progress);
        if (item.code) slice.code = item.code;
        queue.recycle(std::move(item.text));
    }
    slice.more = !queue.empty();
    return slice;
}

}  // namespace orvane
