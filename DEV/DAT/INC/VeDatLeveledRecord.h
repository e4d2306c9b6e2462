// @(#) VELMORAN VeDatLeveledRecord.h 1.1 08/10/24
//
// A record with a level number within its series of levels.
#ifndef VEDATLEVELEDRECORD_H
#define VEDATLEVELEDRECORD_H

#include "VeDatRecord.h"

class VeDatLeveledRecord : public VeDatRecord
{
public:
    VeDatLeveledRecord();
    VeDatLeveledRecord(const VeDatLeveledRecord& other);
    ~VeDatLeveledRecord() override;
    VeDatLeveledRecord& operator=(const VeDatLeveledRecord& other);

    bool operator==(const VeDatLeveledRecord& other) const;
    // Defined as the negation of operator==, so the two always agree and only operator== needs
    // changing.
    bool operator!=(const VeDatLeveledRecord& other) const { return !(*this == other); }

    int GetLevel() const { return level; }
    void SetLevel(int value) { level = value; }

private:
    // Holds VeDat_k_undefinedInt until SetLevel is called; SetLevel stores any int as given, with
    // no range check.
    int level = VeDat_k_undefinedInt;
};

#endif
