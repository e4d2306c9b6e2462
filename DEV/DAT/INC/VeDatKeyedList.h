// @(#) VELMORAN VeDatKeyedList.h 1.1 08/10/24
//
// The keyed list every list of the data model is made of (technical data,
// a record's measures, physical parameters, attributes):
//  - entries held by value in insertion order, index 0 first;
//  - lookups scan linearly from the front, the first entry with the key wins;
//  - entries are handed out as copies by the owning class;
//  - adding under a key already present removes the first such entry and
//    appends the new one, so a replaced entry moves to the end;
//  - an empty key is refused;
//  - two lists are equal when they have as many entries and every entry of the
//    right-hand list equals the first entry of the left-hand list with its key.
//
// What differs from list to list comes from a traits class:
//   using Key = ...;                          compared with ==
//   static Key KeyOf(const Entry&);
//   static bool Matches(const Entry&, const Key&);   KeyOf(entry) == key, without a copy
//   static bool SameKey(const Entry&, const Entry&); (optional) KeyOf(a) == KeyOf(b)
//   static bool IsEmptyKey(const Key&);
//   static std::string Detail(const Key&);    detail of the not-found error
//   static const VeStcUnit& Unit();           sending unit of the owning class
//   static constexpr int k_badIndex, k_notFound, k_emptyKey;   (each needed
//                                             only by the operations that send it)
// A failure is a detection of the owning class's unit (record sent,
// VeStc_e_Error thrown); the owning operation adds its own trace. Every check
// comes before any change, so a failed operation leaves the list as it was.
#ifndef VEDATKEYEDLIST_H
#define VEDATKEYEDLIST_H

#include "VeDatTools.h"
#include "VeStcError.h"

#include <string>
#include <type_traits>
#include <vector>

// The common part of the traits of a list keyed by a text: the empty text
// (VeDat_k_undefinedString) is refused, and the text is the not-found detail.
struct VeDatTextKeys
{
    using Key = std::string;
    static bool IsEmptyKey(const Key& key) { return key.empty(); }
    static std::string Detail(const Key& key) { return key; }
};

template <class Entry, class Traits>
class VeDatKeyedList
{
public:
    using Key = typename Traits::Key;

    int Count() const { return static_cast<int>(entries.size()); }
    const std::vector<Entry>& Entries() const { return entries; }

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

    const Entry& At(int index) const
    {
        VeDatTools_CheckIndex(Traits::Unit(), Traits::k_badIndex, index, Count());
        return entries[index];
    }

    Entry& At(int index)
    {
        VeDatTools_CheckIndex(Traits::Unit(), Traits::k_badIndex, index, Count());
        return entries[index];
    }

    // First entry for which pred holds; none: the not-found error with `detail`.
    template <class Pred>
    const Entry& FindWhere(Pred pred, const std::string& detail) const
    {
        const int index = IndexWhere(pred);
        if (index == -1) Traits::Unit().Raise(__LINE__, Traits::k_notFound, detail);
        return entries[index];
    }

    const Entry& Find(const Key& key) const { return entries[IndexOrRaise(key)]; }

    Entry RemoveAt(int index)
    {
        At(index);
        return Erase(index);
    }

    Entry Remove(const Key& key) { return Erase(IndexOrRaise(key)); }

    // Replaces the first entry with the same key, moving it to the end.
    void Add(const Entry& entry)
    {
        RefuseEmpty(Traits::KeyOf(entry));
        const int index = IndexOfKeyOf(entry);
        if (index != -1) Erase(index);
        entries.push_back(entry);
    }

    // Appends even when the key is already present; lookups find the earlier one.
    void Append(const Entry& entry)
    {
        RefuseEmpty(Traits::KeyOf(entry));
        entries.push_back(entry);
    }

    // Overwrites in place without looking at keys.
    void Set(int index, const Entry& entry) { At(index) = entry; }

    void Clear() { entries.clear(); }

    bool operator==(const VeDatKeyedList& other) const
    {
        if (Count() != other.Count()) return false;
        for (const Entry& theirs : other.entries) {
            const int index = IndexOf(Traits::KeyOf(theirs));
            if (index == -1 || !(entries[index] == theirs)) return false;
        }
        return true;
    }

    bool operator!=(const VeDatKeyedList& other) const { return !(*this == other); }

private:
    template <class T, class = void> struct HasSameKey : std::false_type
    {
    };
    template <class T>
    struct HasSameKey<T, std::void_t<decltype(&T::SameKey)>> : std::true_type
    {
    };

    // Index of the first entry with the key of `entry`, -1 when none.
    int IndexOfKeyOf(const Entry& entry) const
    {
        if constexpr (HasSameKey<Traits>::value)
            return IndexWhere([&entry](const Entry& e) { return Traits::SameKey(e, entry); });
        else
            return IndexOf(Traits::KeyOf(entry));
    }

    int IndexOrRaise(const Key& key) const
    {
        const int index = IndexOf(key);
        if (index == -1) Traits::Unit().Raise(__LINE__, Traits::k_notFound, Traits::Detail(key));
        return index;
    }

    void RefuseEmpty(const Key& key) const
    {
        if (Traits::IsEmptyKey(key)) Traits::Unit().Raise(__LINE__, Traits::k_emptyKey);
    }

    Entry Erase(int index)
    {
        Entry removed = entries[index];
        entries.erase(entries.begin() + index);
        return removed;
    }

    std::vector<Entry> entries;
};

#endif
