// @(#) VELMORAN VeDatPosition.cpp 1.12 08/06/26
#include "VeDatPosition.h"

#include "VeStcError.h"

[[maybe_unused]] static const char* const VeDatPosition_sccsId = "@(#) VELMORAN VeDatPosition.cpp 1.12 08/06/26";

// The position's records carry the file's version date in place of a line.
static const VeStcUnit k_unit(3, "VeDatPosition 1.12 08/06/26");

// Both angles are built with flag 1, so values set into them later are normalised as they are
// stored.
VeDatPosition::VeDatPosition()
    : latitude(1), longitude(1), flag1(VeDat_k_undefinedChar), flag2(VeDat_k_undefinedChar),
      quality(VeDat_k_undefinedChar), flag4(VeDat_k_undefinedChar)
{
}

VeDatPosition::VeDatPosition(const VeDatLatitude& lat, const VeDatLongitude& lon, char f1, char f2, char q, char f4)
    : latitude(lat), longitude(lon), flag1(f1), flag2(f2), quality(q), flag4(f4)
{
}

VeDatPosition::VeDatPosition(const VeDatPosition& other) = default;
VeDatPosition& VeDatPosition::operator=(const VeDatPosition& other) = default;
VeDatPosition::~VeDatPosition() {}

bool VeDatPosition::operator==(const VeDatPosition& other) const
{
    return latitude == other.latitude && longitude == other.longitude && flag1 == other.flag1 &&
           flag2 == other.flag2 && quality == other.quality && flag4 == other.flag4;
}

char VeDatPosition::GetOceanCode() const
{
    // An undefined angle is the largest double and fails the range test.
    const double lat = latitude.Get();
    const double lon = longitude.Get();
    // The negated test also rejects NaN; a position outside these ranges has no ocean.
    if (!(lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0))
        return VeDat_k_undefinedChar;
    // Tables are tried in this order and box bounds are inclusive, so a point shared by two oceans
    // takes the first. Latitude 40, longitude 45 lies on the edge of both the Atlantic box {30,
    // -100, 66, 45} and the Indian box {30, 45, 50, 70}, and gives 'A'.
    if (IsInOcean(VeDat_k_atlantic)) return 'A';
    if (IsInOcean(VeDat_k_pacific)) return 'P';
    if (IsInOcean(VeDat_k_indian)) return 'I';
    return VeDat_k_undefinedChar;
}

int VeDatPosition::IsInOcean(const double table[][4]) const
{
    const double lat = latitude.Get();
    const double lon = longitude.Get();
    // The scan stops at the first row whose first column equals VeDat_k_oceanTableEnd, so every
    // table needs such a row last.
    for (int row = 0; table[row][0] != VeDat_k_oceanTableEnd; ++row) {
        const double* box = table[row];
        if (box[0] <= lat && lat <= box[2] && box[1] <= lon && lon <= box[3]) return 1;
    }
    return 0;
}

// Rank of a location class in VeDat_k_classOrder; error 5601 when it has none.
static int ClassRank(char locationClass)
{
    // An undefined class is ranked as '3'.
    const char mapped = locationClass == VeDat_k_undefinedChar ? '3' : locationClass;
    const std::string::size_type rank = VeDat_k_classOrder.find(mapped);
    if (rank == std::string::npos) k_unit.Raise(VeStcUnit::k_noLine, 5601, std::string(1, locationClass));
    return static_cast<int>(rank);
}

int VeDatPosition::CompareClass(char a, char b)
{
    return k_unit.Trace(VeStcUnit::k_noLine, 5602, [&] {
        const int rankA = ClassRank(a);
        const int rankB = ClassRank(b);
        // A class earlier in the order compares as greater: CompareClass('2', 'A') finds ranks 1
        // and 4 and gives 1.
        return rankA < rankB ? 1 : (rankA == rankB ? 0 : -1);
    });
}
