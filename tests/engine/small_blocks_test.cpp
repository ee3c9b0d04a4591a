// The small-block store that engine objects come from.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/SmallBlocks.h"

using engine::detail::allocateBlock;
using engine::detail::freeBlock;

namespace {

struct Block {
    unsigned char* p;
    size_t size;
};

// Every size up to past the pooled ones, several of each, interleaved with frees: each block is
// aligned for any object and keeps its bytes while the others are written.
TEST(SmallBlocks, BlocksOfEverySizeAreAlignedAndNeverOverlap)
{
    std::vector<Block> blocks;
    for (int round = 0; round < 3; ++round) {
        for (size_t size = 1; size <= 600; ++size) {
            auto* p = static_cast<unsigned char*>(allocateBlock(size));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            std::memset(p, int(blocks.size() & 0xff), size);
            blocks.push_back({p, size});
        }
        // Free every third block, so later rounds get reused ones between fresh ones.
        for (size_t i = round; i < blocks.size(); i += 3) {
            if (!blocks[i].p) continue;
            freeBlock(blocks[i].p, blocks[i].size);
            blocks[i].p = nullptr;
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].p) continue;
        for (size_t b = 0; b < blocks[i].size; ++b)
            ASSERT_EQ(blocks[i].p[b], static_cast<unsigned char>(i & 0xff)) << "block " << i << " of " << blocks[i].size;
        freeBlock(blocks[i].p, blocks[i].size);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Past 256 bytes a block is whole cache lines and starts on one, whatever was cut before it.
TEST(SmallBlocks, LargeBlocksStartOnACacheLine)
{
    std::vector<Block> blocks;
    for (size_t size : {16, 257, 48, 300, 432, 16, 448, 512, 32, 272}) {
        auto* p = static_cast<unsigned char*>(allocateBlock(size));
        if (size > 256) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
        }
        blocks.push_back({p, size});
    }
    for (const Block& b : blocks) freeBlock(b.p, b.size);
}

TEST(SmallBlocks, AFreedBlockIsHandedOutAgainForItsSizeClass)
{
    void* a = allocateBlock(40);
    freeBlock(a, 40);
    void* b = allocateBlock(48);
    EXPECT_EQ(b, a) << "40 and 48 bytes share a class";
    freeBlock(b, 48);
}
#endif

}  // namespace
