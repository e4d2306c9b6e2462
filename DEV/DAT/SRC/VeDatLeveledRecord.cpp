// @(#) VELMORAN VeDatLeveledRecord.cpp 1.1 08/10/24
#include "VeDatLeveledRecord.h"

[[maybe_unused]] static const char* const VeDatLeveledRecord_sccsId =
    "@(#) VELMORAN VeDatLeveledRecord.cpp 1.1 08/10/24";

VeDatLeveledRecord::VeDatLeveledRecord() {}

// Copies the base record part first, then the level.
VeDatLeveledRecord::VeDatLeveledRecord(const VeDatLeveledRecord& other) : VeDatRecord(other), level(other.level) {}

VeDatLeveledRecord::~VeDatLeveledRecord() {}

VeDatLeveledRecord& VeDatLeveledRecord::operator=(const VeDatLeveledRecord& other)
{
    // The base assignment must run as well, or only the level would be copied.
    VeDatRecord::operator=(other);
    level = other.level;
    return *this;
}

bool VeDatLeveledRecord::operator==(const VeDatLeveledRecord& other) const
{
    // Two leveled records are equal only when both the record part and the level match.
    return VeDatRecord::operator==(other) && level == other.level;
}
