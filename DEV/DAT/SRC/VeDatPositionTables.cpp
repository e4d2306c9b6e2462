// @(#) VELMORAN VeDatPositionTables.cpp 1.1 08/06/26
#include "VeDatPositionTables.h"

[[maybe_unused]] static const char* const VeDatPositionTables_sccsId =
    "@(#) VELMORAN VeDatPositionTables.cpp 1.1 08/06/26";

// ClassRank takes a class's position in this string as its rank.
const std::string VeDat_k_classOrder = "3210ABZ";

// IsInOcean reads each row as a box: lowest latitude, lowest longitude, highest latitude, highest
// longitude, with bounds included. Latitude 40, longitude -30 lies in the second row.
const double VeDat_k_atlantic[][4] = {
    {66, -180, 90, 180}, {30, -100, 66, 45}, {18, -100, 30, 20}, {15, -90, 18, 20},
    {8, -85, 15, 20},    {-90, -70, 8, 20},  {99, 0, 99, 0},
};

const double VeDat_k_pacific[][4] = {
    {18, -180, 66, -100}, {15, -180, 18, -90}, {8, -180, 15, -85},  {-90, -180, 8, -70}, {0, 100, 66, 180},
    {-5, 104, 0, 180},    {-7, 107, -5, 180},  {-90, 145, -7, 180}, {99, 0, 99, 0},
};

const double VeDat_k_indian[][4] = {
    {30, 45, 50, 70}, {0, 20, 30, 100}, {-5, 20, 0, 104}, {-7, 20, -5, 107}, {-90, 20, -7, 145}, {99, 0, 99, 0},
};
