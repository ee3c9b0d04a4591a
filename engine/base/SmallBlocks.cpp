#include "engine/base/SmallBlocks.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine::detail {

thread_local BlockLists t_blockLists;

namespace {

// A chunk is one huge page where the system has them: a frame visits every node, and nodes cut
// from 4 KB pages cost a TLB miss every few nodes.
constexpr std::size_t kChunk = std::size_t(2) << 20;

// Chunks are never given back: their blocks are reused for as long as the thread makes objects.
char* newChunk()
{
#if defined(__linux__)
    // Twice the size, so a chunk-aligned run lies inside; the slack is given back.
    void* raw = mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = roundUp(start, kChunk);
        if (aligned > start) munmap(raw, aligned - start);
        if (aligned + kChunk < start + 2 * kChunk) munmap(reinterpret_cast<void*>(aligned + kChunk), start + kChunk - aligned);
        madvise(reinterpret_cast<void*>(aligned), kChunk, MADV_HUGEPAGE);
        return reinterpret_cast<char*>(aligned);
    }
#endif
    return static_cast<char*>(::operator new(kChunk, std::align_val_t(kCacheLine)));
}

// Gives the chunk's bytes from the cursor up to `to` to the free lists of the small classes,
// whose blocks are any multiple of the granule.
void releaseUpTo(BlockLists& lists, char* to)
{
    while (static_cast<std::size_t>(to - lists.cursor) >= kBlockGranule) {
        const std::size_t left = static_cast<std::size_t>(to - lists.cursor) / kBlockGranule * kBlockGranule;
        const std::size_t piece = left < kLineBlocksFrom ? left : kLineBlocksFrom;
        freeBlock(lists.cursor, piece);
        lists.cursor += piece;
    }
}

}  // namespace

void* allocateBlockSlow(std::size_t size)
{
    if (!pooledSize(size)) return ::operator new(size);
    // The class's free list is empty: the block is cut from the chunk.
    BlockLists& lists = t_blockLists;
    const std::size_t bytes = blockBytes(size);
    if (bytes > kLineBlocksFrom && lists.cursor) {
        // Chunks start and end on a line, so the next line is inside.
        const auto at = reinterpret_cast<std::uintptr_t>(lists.cursor);
        releaseUpTo(lists, lists.cursor + (roundUp(at, kCacheLine) - at));
    }
    if (static_cast<std::size_t>(lists.end - lists.cursor) < bytes) {
        // What is left of the old chunk is too small for this class; it serves smaller ones.
        releaseUpTo(lists, lists.end);
        lists.cursor = newChunk();  // starts on a line
        lists.end = lists.cursor + kChunk;
    }
    void* block = lists.cursor;
    lists.cursor += bytes;
    return block;
}

}  // namespace engine::detail
