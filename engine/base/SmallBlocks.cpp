#include "engine/base/SmallBlocks.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine::detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGranule;
// A chunk is one huge page where the system has them: a frame visits every node, and nodes cut
// from 4 KB pages cost a TLB miss every few nodes.
constexpr std::size_t kChunk = std::size_t(2) << 20;

struct FreeBlock {
    FreeBlock* next;
};

// Chunks are never given back: their blocks are reused for as long as the thread makes objects.
struct Lists {
    FreeBlock* free[kClasses] = {};
    char* cursor = nullptr;
    char* end = nullptr;
};

thread_local Lists t_lists;

char* newChunk()
{
#if defined(__linux__)
    // Twice the size, so a chunk-aligned run lies inside; the slack is given back.
    void* raw = mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kChunk - 1) & ~(kChunk - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (aligned + kChunk < start + 2 * kChunk) munmap(reinterpret_cast<void*>(aligned + kChunk), start + kChunk - aligned);
        madvise(reinterpret_cast<void*>(aligned), kChunk, MADV_HUGEPAGE);
        return reinterpret_cast<char*>(aligned);
    }
#endif
    return static_cast<char*>(::operator new(kChunk));
}

std::size_t classOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* allocateBlock(std::size_t size)
{
    if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
    Lists& lists = t_lists;
    const std::size_t c = classOf(size);
    if (FreeBlock* block = lists.free[c]) {
        lists.free[c] = block->next;
        return block;
    }
    const std::size_t bytes = (c + 1) * kGranule;
    if (static_cast<std::size_t>(lists.end - lists.cursor) < bytes) {
        // What is left of the old chunk is too small for this class; it serves smaller ones.
        while (static_cast<std::size_t>(lists.end - lists.cursor) >= kGranule) {
            const std::size_t left = static_cast<std::size_t>(lists.end - lists.cursor);
            const std::size_t piece = left / kGranule * kGranule < kLargest ? left / kGranule * kGranule : kLargest;
            freeBlock(lists.cursor, piece);
            lists.cursor += piece;
        }
        lists.cursor = newChunk();
        lists.end = lists.cursor + kChunk;
    }
    void* block = lists.cursor;
    lists.cursor += bytes;
    return block;
}

void freeBlock(void* block, std::size_t size) noexcept
{
    if (!block) return;
    if (!kPooled || size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    Lists& lists = t_lists;
    const std::size_t c = classOf(size);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = lists.free[c];
    lists.free[c] = b;
}

}  // namespace engine::detail
