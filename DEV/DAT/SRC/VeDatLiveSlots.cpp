// @(#) VELMORAN VeDatLiveSlots.cpp 1.1 26/12/12
#include "VeDatLiveSlots.h"

[[maybe_unused]] static const char* const VeDatLiveSlots_sccsId = "@(#) VELMORAN VeDatLiveSlots.cpp 1.1 26/12/12";

// Lowest set bit of i: the number of positions tree node i covers, ending at position i.
static int LowestBit(int i) { return i & -i; }

void VeDatLiveSlots::Append()
{
    const int i = Size() + 1;
    // The new node spans LowestBit(i) positions ending at its own; for i = 4 it holds 1 +
    // Prefix(3) - Prefix(0), which is itself plus the live slots before it.
    tree.push_back(1 + Prefix(i - 1) - Prefix(i - LowestBit(i)));
    ++count;
}

void VeDatLiveSlots::Kill(int slot)
{
    // Slot s sits at tree position s + 1; every node covering that position loses one.
    for (int i = slot + 1; i <= Size(); i += LowestBit(i)) --tree[i];
    --count;
}

int VeDatLiveSlots::Prefix(int n) const
{
    int sum = 0;
    for (int i = n; i > 0; i -= LowestBit(i)) sum += tree[i];
    return sum;
}

int VeDatLiveSlots::Rank(int slot) const
{
    // Without a dead slot, every slot is its own index.
    return count == Size() ? slot : Prefix(slot);
}

int VeDatLiveSlots::Select(int index) const
{
    if (count == Size()) return index;
    // Descends the tree: `slot` slots hold fewer than index + 1 live ones.
    int step = 1;
    while (step * 2 <= Size()) step *= 2;
    // Example: with slots 0 to 3 and slot 1 dead, Select(1) moves to slot 2 with wanted 1, then
    // stops, so the second live slot is slot 2.
    int slot = 0;
    int wanted = index + 1;
    for (; step > 0; step /= 2) {
        if (slot + step <= Size() && tree[slot + step] < wanted) {
            slot += step;
            wanted -= tree[slot];
        }
    }
    return slot;
}

void VeDatLiveSlots::Reset(int size)
{
    tree.assign(static_cast<std::size_t>(size) + 1, 0);
    for (int i = 1; i <= size; ++i) tree[i] = LowestBit(i);
    count = size;
}
