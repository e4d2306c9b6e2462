// @(#) VELMORAN VeDatTechFileData.h 1.1 08/10/24
//
// The technical-data list of the header values of one data file.
#ifndef VEDATTECHFILEDATA_H
#define VEDATTECHFILEDATA_H

#include "VeDatTechDataList.h"

class VeDatTechFileData : public VeDatTechDataList
{
public:
    VeDatTechFileData();
    VeDatTechFileData(const VeDatTechFileData& other);
    ~VeDatTechFileData() override;
    VeDatTechFileData& operator=(const VeDatTechFileData& other);

    bool operator==(const VeDatTechFileData& other) const;
    bool operator!=(const VeDatTechFileData& other) const { return !(*this == other); }

private:
    int spareInt = VeDat_k_undefinedInt;
};

#endif
