// @(#) VELMORAN VeDatKeyedList.h 1.1 08/10/24
//
// The keyed list every list of the data model is made of (technical data,
// a record's measures, physical parameters, attributes):
//  - entries held by value in insertion order, index 0 first;
//  - a lookup finds the first entry with the key, as a scan from the front would;
//  - entries are handed out as copies by the owning class;
//  - adding under a key already present removes the first such entry and
//    appends the new one, so a replaced entry moves to the end;
//  - an empty key is refused;
//  - two lists are equal when they have as many entries and every entry of the
//    right-hand list equals the first entry of the left-hand list with its key.
//
// The entries sit in a store: VeDatPlainEntries by default, VeDatIndexedEntries
// for a list that may grow long (it also needs Traits::Hash). The store holds
// and finds entries; the rules above are kept here, the same for both.
//
// What differs from list to list comes from a traits class:
//   using Key = ...;                          compared with ==
//   static Key KeyOf(const Entry&);
//   static bool Matches(const Entry&, const Key&);   KeyOf(entry) == key, without a copy
//   static bool SameKey(const Entry&, const Entry&); (optional) KeyOf(a) == KeyOf(b)
//   static bool IsEmptyKey(const Key&);
//   static std::size_t Hash(const Key&);     (indexed store only)
//   static std::string Detail(const Key&);    detail of the not-found error
//   static const VeStcUnit& Unit();           sending unit of the owning class
//   static constexpr int k_badIndex, k_notFound, k_emptyKey;   (each needed
//                                             only by the operations that send it)
// A failure is a detection of the owning class's unit (record sent,
// VeStc_e_Error thrown); the owning operation adds its own trace. Every check
// comes before any change, so a failed operation leaves the list as it was.
#ifndef VEDATKEYEDLIST_H
#define VEDATKEYEDLIST_H

#include "VeDatPlainEntries.h"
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

template <class Entry, class Traits, class Store = VeDatPlainEntries<Entry, Traits>>
class VeDatKeyedList
{
public:
    using Key = typename Traits::Key;

    int Count() const { return store.Count(); }
    // The entries in order (plain store only).
    const std::vector<Entry>& Entries() const { return store.Entries(); }

    // Index of the first entry for which pred(entry) holds, -1 when none.
    template <class Pred>
    int IndexWhere(Pred pred) const
    {
        return store.IndexWhere(pred);
    }

    // Calls visit(entry) for every entry, in order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        IndexWhere([&visit](const Entry& e) {
            visit(e);
            return false;
        });
    }

    int IndexOf(const Key& key) const { return store.IndexOf(key); }

    const Entry& At(int index) const
    {
        CheckIndex(index);
        return store.Get(index);
    }

    // The entry itself, to change in place (plain store only: an indexed store
    // would not see a key change).
    Entry& At(int index)
    {
        CheckIndex(index);
        return store.Get(index);
    }

    // First entry for which pred holds; none: the not-found error with `detail`.
    template <class Pred>
    const Entry& FindWhere(Pred pred, const std::string& detail) const
    {
        const int index = IndexWhere(pred);
        if (index == -1) Traits::Unit().Raise(__LINE__, Traits::k_notFound, detail);
        return store.Get(index);
    }

    const Entry& Find(const Key& key) const { return store.Get(IndexOrRaise(key)); }

    Entry RemoveAt(int index)
    {
        CheckIndex(index);
        return store.Erase(index);
    }

    Entry Remove(const Key& key) { return store.Erase(IndexOrRaise(key)); }

    // Replaces the first entry with the same key, moving it to the end.
    void Add(const Entry& entry)
    {
        RefuseEmpty(Traits::KeyOf(entry));
        const int index = IndexOfKeyOf(entry);
        if (index != -1) store.Erase(index);
        store.Append(entry);
    }

    // Appends even when the key is already present; lookups find the earlier one.
    void Append(const Entry& entry)
    {
        RefuseEmpty(Traits::KeyOf(entry));
        store.Append(entry);
    }

    // Overwrites in place without looking at keys.
    void Set(int index, const Entry& entry)
    {
        CheckIndex(index);
        store.Overwrite(index, entry);
    }

    void Clear() { store.Clear(); }

    bool operator==(const VeDatKeyedList& other) const
    {
        if (Count() != other.Count()) return false;
        const auto unmatched = [this](const Entry& theirs) {
            const int index = IndexOf(Traits::KeyOf(theirs));
            return index == -1 || !(store.Get(index) == theirs);
        };
        return other.IndexWhere(unmatched) == -1;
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

    void CheckIndex(int index) const { VeDatTools_CheckIndex(Traits::Unit(), Traits::k_badIndex, index, Count()); }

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

    Store store;
};

#endif
