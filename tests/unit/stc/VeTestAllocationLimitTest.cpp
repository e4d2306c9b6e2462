#include "VeTestAllocationLimit.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t k_size = 24;
constexpr std::align_val_t k_alignment{64};

using Release = void (*)(void*);

// One allocation function with the deallocation functions that may release
// its blocks.
struct Form
{
    const char* name;
    bool throws;   // tells of a failure with std::bad_alloc, not with a null pointer
    bool aligned;
    void* (*allocate)();
    std::vector<Release> releases;
};

const Form k_forms[] = {
    {"new", true, false, [] { return ::operator new(k_size); },
     {[](void* b) { ::operator delete(b); }, [](void* b) { ::operator delete(b, k_size); },
      [](void* b) { ::operator delete(b, std::nothrow); }}},
    {"new[]", true, false, [] { return ::operator new[](k_size); },
     {[](void* b) { ::operator delete[](b); }, [](void* b) { ::operator delete[](b, k_size); },
      [](void* b) { ::operator delete[](b, std::nothrow); }}},
    {"new nothrow", false, false, [] { return ::operator new(k_size, std::nothrow); },
     {[](void* b) { ::operator delete(b); }, [](void* b) { ::operator delete(b, std::nothrow); }}},
    {"new[] nothrow", false, false, [] { return ::operator new[](k_size, std::nothrow); },
     {[](void* b) { ::operator delete[](b); }, [](void* b) { ::operator delete[](b, std::nothrow); }}},
    {"new aligned", true, true, [] { return ::operator new(k_size, k_alignment); },
     {[](void* b) { ::operator delete(b, k_alignment); }, [](void* b) { ::operator delete(b, k_size, k_alignment); },
      [](void* b) { ::operator delete(b, k_alignment, std::nothrow); }}},
    {"new[] aligned", true, true, [] { return ::operator new[](k_size, k_alignment); },
     {[](void* b) { ::operator delete[](b, k_alignment); },
      [](void* b) { ::operator delete[](b, k_size, k_alignment); },
      [](void* b) { ::operator delete[](b, k_alignment, std::nothrow); }}},
    {"new aligned nothrow", false, true, [] { return ::operator new(k_size, k_alignment, std::nothrow); },
     {[](void* b) { ::operator delete(b, k_alignment); },
      [](void* b) { ::operator delete(b, k_alignment, std::nothrow); }}},
    {"new[] aligned nothrow", false, true, [] { return ::operator new[](k_size, k_alignment, std::nothrow); },
     {[](void* b) { ::operator delete[](b, k_alignment); },
      [](void* b) { ::operator delete[](b, k_alignment, std::nothrow); }}},
};

// What one call of an allocation function gave: "block", "null" or "bad_alloc"
// (nothing here allocates); the block, if any, in `block`.
const char* Attempt(const Form& form, void*& block)
{
    block = nullptr;
    try {
        block = form.allocate();
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
    return block != nullptr ? "block" : "null";
}
}

// Each allocation function takes its block from the limit, and fails in its own
// way once the limit is used up; each matching deallocation function releases
// the block through the replacement. The sanitizers report a block that one of
// the C++ library's own functions made or releases (malloc's against new's).
TEST(VeTestAllocationLimitTest, EveryFormIsCountedAndReleasedThroughTheReplacement)
{
    for (const Form& form : k_forms) {
        for (std::size_t r = 0; r < form.releases.size(); ++r) {
            const std::string what = std::string(form.name) + ", release " + std::to_string(r);
            void* block = nullptr;
            void* after = nullptr;
            VeTestLimitAllocations(1);
            const char* const first = Attempt(form, block);
            const char* const second = Attempt(form, after);
            VeTestUnlimitAllocations();
            EXPECT_STREQ(first, "block") << what;
            EXPECT_STREQ(second, form.throws ? "bad_alloc" : "null") << what;
            if (form.aligned) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % static_cast<std::size_t>(k_alignment), 0u)
                    << what;
            }
            const long released = VeTestReleasedBlocks();
            form.releases[r](block);
            EXPECT_EQ(VeTestReleasedBlocks(), released + 1) << what;
        }
    }
}
