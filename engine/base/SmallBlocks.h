#pragma once
// Storage for the engine's objects: most are small and made and freed in great numbers (a
// reply's values, a scene's actions), so blocks of a few sizes are cut from large chunks and
// kept on per-thread free lists instead of each going to the heap. Larger blocks, and every
// block in a sanitizer build (which must see each one), go to the heap as usual.
#include <cstddef>

namespace engine::detail {

void* allocateBlock(std::size_t size);
// `size` is the one the block was allocated with.
void freeBlock(void* block, std::size_t size) noexcept;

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
