// @(#) VELMORAN VeDatPositionTables.h 1.1 08/06/26
//
// Constant tables of positions: the rank order of location classes and the
// ocean box tables. Each box row is minimum latitude, minimum longitude,
// maximum latitude, maximum longitude (decimal degrees, bounds inclusive); a
// table ends with the row whose minimum latitude is 99.
#ifndef VEDATPOSITIONTABLES_H
#define VEDATPOSITIONTABLES_H

#include <string>

extern const std::string VeDat_k_classOrder;

inline constexpr double VeDat_k_oceanTableEnd = 99.0;

extern const double VeDat_k_atlantic[][4];
extern const double VeDat_k_pacific[][4];
extern const double VeDat_k_indian[][4];

#endif
