#include "VeTestAllocationLimit.h"

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <new>

// Every block comes from malloc or aligned_alloc and goes back through free,
// whichever form made or releases it: with the replacement complete, no block
// reaches the C++ library's own functions, and the sanitizers see malloc and free
// only (a block of one family freed by another is what they report).

namespace
{
// Allocations left before memory runs out; negative: no limit, nothing counted.
std::atomic<long> g_allocationsLeft{-1};
std::atomic<long> g_releasedBlocks{0};

// Takes one allocation from the limit; false when none is left.
bool TakeAllocation()
{
    long left = g_allocationsLeft.load(std::memory_order_relaxed);
    while (left > 0 && !g_allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left != 0;
}

// A block of at least one byte (malloc(0) may give none), or nullptr.
void* Allocate(std::size_t size)
{
    return TakeAllocation() ? std::malloc(size != 0 ? size : 1) : nullptr;
}

// aligned_alloc takes a size that is a multiple of the alignment.
void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (size > SIZE_MAX - align) return nullptr;
    const std::size_t rounded = size != 0 ? (size + align - 1) / align * align : align;
    return TakeAllocation() ? std::aligned_alloc(align, rounded) : nullptr;
}

void* OrThrow(void* block)
{
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void Release(void* block) noexcept
{
    if (block == nullptr) return;
    g_releasedBlocks.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}
}

void VeTestLimitAllocations(long allowed) { g_allocationsLeft = allowed; }
void VeTestUnlimitAllocations() { g_allocationsLeft = -1; }
long VeTestReleasedBlocks() { return g_releasedBlocks; }

void* operator new(std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new[](std::size_t size) { return OrThrow(Allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return OrThrow(AllocateAligned(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return OrThrow(AllocateAligned(size, alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}

// The blocks come from malloc above, whatever the compiler infers from the names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Release(block); }
#pragma GCC diagnostic pop
