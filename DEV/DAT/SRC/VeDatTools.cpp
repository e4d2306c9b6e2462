// @(#) VELMORAN VeDatTools.cpp 1.1 08/10/24
#include "VeDatTools.h"

#include "VeDatDefs.h"

[[maybe_unused]] static const char* const VeDatTools_sccsId = "@(#) VELMORAN VeDatTools.cpp 1.1 08/10/24";

// Raises error `number` through `unit` when index lies outside [0, limit): with limit 3, indices
// 0, 1 and 2 pass, while -1 and 3 raise.
void VeDatTools_CheckIndex(const VeStcUnit& unit, int number, int index, int limit)
{
    if (index < 0 || index >= limit) unit.Raise(__LINE__, number);
}

// Three-way comparison giving -1, 0 or 1 as a is before, equal to or after b.
int VeDatTools_CompareDateTimes(const VeTime& a, const VeTime& b, const VeStcUnit& unit, int number)
{
    // An undefined date-time on either side is raised before any comparison is made.
    if (a == VeDat_k_undefinedDateTime || b == VeDat_k_undefinedDateTime) unit.Raise(__LINE__, number);
    if (a < b) return -1;
    return a == b ? 0 : 1;
}
