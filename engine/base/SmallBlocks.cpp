#include "engine/base/SmallBlocks.h"

#include <new>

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
constexpr std::size_t kChunk = 64 * 1024;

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
        lists.cursor = static_cast<char*>(::operator new(kChunk));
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
