// Memory that runs out on purpose: this test program replaces every replaceable
// allocation function of C++ (new and new[], their nothrow and aligned forms)
// and every deallocation function, so that a test can make memory run out at any
// allocation of the code under test, whatever form that code uses.
#ifndef VETESTALLOCATIONLIMIT_H
#define VETESTALLOCATIONLIMIT_H

// From now on the process may make `allowed` more allocations; every one after
// them fails, as when the address space is exhausted: the throwing forms throw
// std::bad_alloc, the nothrow forms return a null pointer. Allocations are
// counted only between this call and VeTestUnlimitAllocations(), around the code
// under test, so that GoogleTest's own are never the ones that fail.
void VeTestLimitAllocations(long allowed);
void VeTestUnlimitAllocations();

// Blocks given back through the replaced deallocation functions so far.
long VeTestReleasedBlocks();

#endif
