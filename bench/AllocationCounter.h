#pragma once
// Counts operator new calls while counting is on, by replacing the global allocator of the
// program. Include it in one source file of a benchmark program only.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<bool> g_countingAllocations{false};
inline std::atomic<long> g_allocations{0};

// Allocations made between construction and count().
class AllocationCount {
public:
    AllocationCount()
    {
        m_start = g_allocations.load();
        g_countingAllocations = true;
    }
    ~AllocationCount() { g_countingAllocations = false; }
    long count() const { return g_allocations.load() - m_start; }

private:
    long m_start = 0;
};

}  // namespace bench

// The replaced global allocator hands out malloc memory, so free is the matching release; GCC
// cannot tell once it inlines a new/delete pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (bench::g_countingAllocations.load(std::memory_order_relaxed))
        bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
