// Cutting a body that arrives in pieces of any size into chunks of one
// fixed size, as a streamed download hands them on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::services {

// Gathers the pieces the HTTP client delivers into chunks of `size` bytes;
// the last chunk of a body may be shorter. An empty piece adds nothing.
class ChunkGatherer {
public:
    explicit ChunkGatherer(std::size_t size) : size_(size == 0 ? 1 : size) {}

    // Adds `piece`; calls `chunk(std::string_view)` for every chunk it fills.
    template <class F>
    void feed(std::string_view piece, F&& chunk) {
        while (!piece.empty()) {
            const std::size_t take = std::min(size_ - buffer_.size(), piece.size());
            buffer_.append(piece.data(), take);
            piece.remove_prefix(take);
            if (buffer_.size() == size_) {
                chunk(std::string_view(buffer_));
                buffer_.clear();
            }
        }
    }

    // End of the body: hands over what is left, if anything.
    template <class F>
    void finish(F&& chunk) {
        if (!buffer_.empty()) chunk(std::string_view(buffer_));
        buffer_.clear();
    }

private:
    std::size_t size_;
    std::string buffer_;
};

}  // namespace orvane::services
