// @(#) VELMORAN VeDatTechDataList.h 1.3 08/10/24
//
// Technical data held by value, keyed by (code, dimension level). The level is
// an exact-match key: the default VeDat_k_undefinedInt finds only entries
// without a level; the NoDim operations find a code whatever its level.
// Keyed operations go through an index by key (a run's parameter file may give
// a great many keys); the NoDim operations scan.
#ifndef VEDATTECHDATALIST_H
#define VEDATTECHDATALIST_H

#include "VeDatIndexedEntries.h"
#include "VeDatKeyedList.h"
#include "VeDatTechData.h"

#include <cstddef>
#include <string>
#include <utility>

class VeDatTechDataList
{
public:
    VeDatTechDataList();
    VeDatTechDataList(const VeDatTechDataList& other);
    virtual ~VeDatTechDataList();
    VeDatTechDataList& operator=(const VeDatTechDataList& other);

    int GetTechDataCount() const;
    int GetTechDataIndex(const std::string& code, int level = VeDat_k_undefinedInt) const;
    int GetTechDataIndexNoDim(const std::string& code) const;
    int HasTechData(const std::string& code, int level = VeDat_k_undefinedInt) const;
    int HasTechDataNoDim(const std::string& code) const;

    VeDatTechData GetTechData(int index) const;
    VeDatTechData GetTechData(const std::string& code, int level = VeDat_k_undefinedInt) const;
    VeDatTechData GetTechDataNoDim(const std::string& code) const;

    void AddTechData(const VeDatTechData& datum);
    VeDatTechData RemoveTechData(int index);
    VeDatTechData RemoveTechData(const std::string& code, int level = VeDat_k_undefinedInt);
    void RemoveAllTechDatas();
    void SetTechData(int index, const VeDatTechData& datum);

    // Largest level among the entries of the code (an unset level is the largest); -1 when none.
    int GetMaxDimLevel(const std::string& code) const;

    bool operator==(const VeDatTechDataList& other) const;
    bool operator!=(const VeDatTechDataList& other) const { return !(*this == other); }

    struct Keys
    {
        using Key = std::pair<std::string, int>;
        static Key KeyOf(const VeDatTechData& d) { return Key(d.GetCode(), d.GetDimLevel()); }
        static bool Matches(const VeDatTechData& d, const Key& key)
        {
            return d.GetDimLevel() == key.second && d.GetCode() == key.first;
        }
        static bool IsEmptyKey(const Key& key) { return key.first == VeDat_k_undefinedString; }
        static std::size_t Hash(const Key& key);
        static std::string Detail(const Key& key);
        static const VeStcUnit& Unit();
        static constexpr int k_badIndex = 1000;
        static constexpr int k_notFound = 1002;
        static constexpr int k_emptyKey = 1003;
    };

private:
    VeDatKeyedList<VeDatTechData, Keys, VeDatIndexedEntries<VeDatTechData, Keys>> entries;
};

#endif
