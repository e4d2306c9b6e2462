// @(#) VELMORAN VeDatIndexedEntries.h 1.1 26/12/12
//
// The entries of a keyed list with an index by key, for a list that may grow
// long (the configuration a run reads from its parameter file): looking a key
// up, adding and removing cost about the same however long the list is, and the
// list behaves as the plain store's scan from the front would.
//  - Entries sit in slots in list order. A removed entry leaves its slot empty;
//    once the empty slots outnumber the entries, the entries move up into the
//    front slots, so a removal costs constant time on average.
//  - The live slots are counted (VeDatLiveSlots): a slot gives the entry's
//    index and an index its slot in logarithmic time.
//  - Every live slot is filed under the hash of its entry's key. The first
//    entry with a key is the lowest slot filed under the key's hash whose entry
//    has that key: keys that share a hash stay apart, and of two entries with
//    one key (which Overwrite may leave) the earlier one is found.
// Traits::Hash(key) hashes a key.
#ifndef VEDATINDEXEDENTRIES_H
#define VEDATINDEXEDENTRIES_H

#include "VeDatLiveSlots.h"

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Entry, class Traits>
class VeDatIndexedEntries
{
public:
    using Key = typename Traits::Key;

    int Count() const { return live.Count(); }
    const Entry& Get(int index) const { return *slots[live.Select(index)]; }

    // Index of the first entry for which pred(entry) holds, -1 when none.
    template <class Pred>
    int IndexWhere(Pred pred) const
    {
        int index = 0;
        for (const std::optional<Entry>& slot : slots) {
            if (!slot) continue;
            if (pred(*slot)) return index;
            ++index;
        }
        return -1;
    }

    int IndexOf(const Key& key) const
    {
        const int slot = FirstSlot(key);
        return slot == -1 ? -1 : live.Rank(slot);
    }

    Entry Erase(int index)
    {
        const int slot = live.Select(index);
        Unfile(slot);
        Entry removed = std::move(*slots[slot]);
        slots[slot].reset();
        live.Kill(slot);
        if (live.Size() - Count() > Count()) Compact();
        return removed;
    }

    void Append(const Entry& entry)
    {
        slots.emplace_back(entry);
        live.Append();
        File(live.Size() - 1);
    }

    void Overwrite(int index, const Entry& entry)
    {
        const int slot = live.Select(index);
        Unfile(slot);
        *slots[slot] = entry;
        File(slot);
    }

    void Clear()
    {
        slots.clear();
        live.Reset(0);
        byHash.clear();
    }

private:
    static std::size_t HashOf(const Entry& entry) { return Traits::Hash(Traits::KeyOf(entry)); }

    int FirstSlot(const Key& key) const
    {
        int first = -1;
        const auto filed = byHash.equal_range(Traits::Hash(key));
        for (auto it = filed.first; it != filed.second; ++it) {
            const int slot = it->second;
            if ((first == -1 || slot < first) && Traits::Matches(*slots[slot], key)) first = slot;
        }
        return first;
    }

    void File(int slot) { byHash.emplace(HashOf(*slots[slot]), slot); }

    void Unfile(int slot)
    {
        const auto filed = byHash.equal_range(HashOf(*slots[slot]));
        for (auto it = filed.first; it != filed.second; ++it) {
            if (it->second == slot) {
                byHash.erase(it);
                return;
            }
        }
    }

    // Moves the entries up into the front slots, in order, and files them anew.
    void Compact()
    {
        std::vector<std::optional<Entry>> kept;
        kept.reserve(static_cast<std::size_t>(Count()));
        for (std::optional<Entry>& slot : slots)
            if (slot) kept.push_back(std::move(slot));
        slots.swap(kept);
        live.Reset(static_cast<int>(slots.size()));
        byHash.clear();
        for (int slot = 0; slot < live.Size(); ++slot) File(slot);
    }

    std::vector<std::optional<Entry>> slots;
    VeDatLiveSlots live;
    std::unordered_multimap<std::size_t, int> byHash;
};

#endif
