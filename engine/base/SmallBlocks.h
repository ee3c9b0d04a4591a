#pragma once
// Storage for the engine's objects: most are small and made and freed in great numbers (a
// reply's values, a scene's actions), so blocks of a few sizes are cut from large chunks and
// kept on per-thread free lists instead of each going to the heap. Larger blocks, and every
// block in a sanitizer build (which must see each one), go to the heap as usual.
#include <cstddef>
#include <cstdint>
#include <new>

namespace engine::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif

inline constexpr std::size_t kBlockGranule = 16;
inline constexpr std::size_t kLargestBlock = 512;
inline constexpr std::size_t kBlockClasses = kLargestBlock / kBlockGranule;
// Blocks past this size are whole cache lines and start on one: a node's per-frame fields then
// lie in as few lines as its layout puts them in, where the visit of many of them waits on memory.
inline constexpr std::size_t kCacheLine = 64;
inline constexpr std::size_t kLineBlocksFrom = 256;

struct FreeBlock {
    FreeBlock* next;
};

// The thread's free blocks by size class, and what is left of its newest chunk.
struct BlockLists {
    FreeBlock* free[kBlockClasses] = {};
    char* cursor = nullptr;
    char* end = nullptr;
};

extern thread_local BlockLists t_blockLists;

inline bool pooledSize(std::size_t size) { return kPooled && size != 0 && size <= kLargestBlock; }
// value rounded up to a multiple of unit, a power of two.
constexpr std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t unit) { return (value + unit - 1) & ~(unit - 1); }
inline std::size_t blockBytes(std::size_t size)
{
    return roundUp(size, size > kLineBlocksFrom ? kCacheLine : kBlockGranule);
}
inline std::size_t blockClass(std::size_t size) { return blockBytes(size) / kBlockGranule - 1; }

// A block from a new chunk, or from the heap.
void* allocateBlockSlow(std::size_t size);

// Inline, the common cases: a block taken off its free list, and put back on it.
inline void* allocateBlock(std::size_t size)
{
    if (pooledSize(size)) {
        FreeBlock*& head = t_blockLists.free[blockClass(size)];
        if (FreeBlock* block = head) {
            head = block->next;
            return block;
        }
    }
    return allocateBlockSlow(size);
}

// `size` is the one the block was allocated with.
inline void freeBlock(void* block, std::size_t size) noexcept
{
    if (!block) return;
    if (!pooledSize(size)) {
        ::operator delete(block);
        return;
    }
    auto* b = static_cast<FreeBlock*>(block);
    FreeBlock*& head = t_blockLists.free[blockClass(size)];
    b->next = head;
    head = b;
}

// For the storage of the engine's small containers.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
    T* allocate(std::size_t n) { return static_cast<T*>(allocateBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const BlockAllocator<U>&) const noexcept { return false; }
};

}  // namespace engine::detail
