// Cutting a body into the chunks a streamed download hands on.
#include "services/chunk_gatherer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::services {
namespace {

TEST(ChunkGatherer, GathersPiecesIntoFullChunks) {
    struct Case {
        const char* name;
        std::vector<size_t> pieces;
        std::vector<size_t> chunks;
    };
    const size_t K = 262144;
    const std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"empty pieces add nothing", {0, 0}, {}},
        {"exactly one chunk in small pieces", {16384, 0, K - 16384}, {K}},
        {"one byte past four chunks", {K * 4 + 1}, {K, K, K, K, 1}},
        {"pieces across chunk borders", {K - 1, 2, K}, {K, K, 1}},
    };
    for (const Case& c : cases) {
        ChunkGatherer gatherer(K);
        std::vector<size_t> chunks;
        std::string all_in, all_out;
        char next = 'a';
        auto take = [&](std::string_view chunk) {
            chunks.push_back(chunk.size());
            all_out.append(chunk);
        };
        for (size_t size : c.pieces) {
            std::string piece(size, next);
            next = next == 'z' ? 'a' : static_cast<char>(next + 1);
            all_in += piece;
            gatherer.feed(piece, take);
        }
        gatherer.finish(take);
        EXPECT_EQ(chunks, c.chunks) << c.name;
        EXPECT_EQ(all_out, all_in) << c.name;
    }
}

}  // namespace
}  // namespace orvane::services
