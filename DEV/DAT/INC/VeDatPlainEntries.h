// @(#) VELMORAN VeDatPlainEntries.h 1.1 26/12/12
//
// The entries of a keyed list in one array, in list order: a lookup by key
// scans from the front. The store of the short lists of the data model (a
// record's measures, attributes, physical parameters); VeDatKeyedList keeps the
// rules, a store only holds the entries and finds them.
#ifndef VEDATPLAINENTRIES_H
#define VEDATPLAINENTRIES_H

#include <vector>

template <class Entry, class Traits>
class VeDatPlainEntries
{
public:
    using Key = typename Traits::Key;

    int Count() const { return static_cast<int>(entries.size()); }
    const std::vector<Entry>& Entries() const { return entries; }
    const Entry& Get(int index) const { return entries[index]; }
    Entry& Get(int index) { return entries[index]; }

    // Index of the first entry for which pred(entry) holds, -1 when none.
    template <class Pred>
    int IndexWhere(Pred pred) const
    {
        for (int i = 0; i < Count(); ++i)
            if (pred(entries[i])) return i;
        return -1;
    }

    int IndexOf(const Key& key) const
    {
        return IndexWhere([&key](const Entry& e) { return Traits::Matches(e, key); });
    }

    Entry Erase(int index)
    {
        Entry removed = entries[index];
        entries.erase(entries.begin() + index);
        return removed;
    }

    void Append(const Entry& entry) { entries.push_back(entry); }
    void Overwrite(int index, const Entry& entry) { entries[index] = entry; }
    void Clear() { entries.clear(); }

private:
    std::vector<Entry> entries;
};

#endif
