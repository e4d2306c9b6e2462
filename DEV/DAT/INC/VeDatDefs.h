// @(#) VELMORAN VeDatDefs.h 1.1 08/10/24
//
// Undefined values of the data model. A field that holds the undefined value of
// its type is unset; there is no other marker. The test is always exact
// equality with the constant. The numeric values are the largest of their types,
// so an unset number ranks above every defined one in any ordering.
#ifndef VEDATDEFS_H
#define VEDATDEFS_H

#include "VeTime.h"

#include <cstdint>
#include <limits>
#include <string>

inline constexpr char VeDat_k_undefinedChar = 0x7F;
inline constexpr std::int16_t VeDat_k_undefinedShort = 0x7FFF;
inline constexpr std::int32_t VeDat_k_undefinedInt = 0x7FFFFFFF;
inline constexpr double VeDat_k_undefinedDouble = std::numeric_limits<double>::max();

extern const std::string VeDat_k_undefinedString;   // the empty string
extern const VeTime VeDat_k_undefinedDateTime;      // the invalid time (0)

#endif
