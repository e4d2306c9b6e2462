// @(#) VELMORAN VeDatLiveSlots.h 1.1 26/12/12
//
// Which slots of an append-only slot array still hold an entry, counted so that
// the position of an entry among the live ones (its index in its list) and the
// slot of the entry at an index are both found in logarithmic time (a Fenwick
// tree of the live counts). Slots are added live at the end and only die.
#ifndef VEDATLIVESLOTS_H
#define VEDATLIVESLOTS_H

#include <vector>

class VeDatLiveSlots
{
public:
    // Slots, live or dead.
    int Size() const { return static_cast<int>(tree.size()) - 1; }
    // Live slots.
    int Count() const { return count; }

    // Adds a live slot at the end.
    void Append();
    // The slot, live until now, is dead.
    void Kill(int slot);
    // Live slots in front of the slot.
    int Rank(int slot) const;
    // The slot of the live entry at the index (0 <= index < Count()).
    int Select(int index) const;
    // Starts again with `size` live slots.
    void Reset(int size);

private:
    // Live slots among the first n.
    int Prefix(int n) const;

    // tree[i] counts the live slots among slots i - (i & -i) .. i - 1; tree[0] is unused.
    std::vector<int> tree = std::vector<int>(1, 0);
    int count = 0;
};

#endif
