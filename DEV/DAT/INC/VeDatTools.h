// @(#) VELMORAN VeDatTools.h 1.1 08/10/24
//
// Checks shared by the classes of the data model. Each raises its error through
// the calling class's unit, so the record carries that class's location.
#ifndef VEDATTOOLS_H
#define VEDATTOOLS_H

#include "VeStcError.h"
#include "VeTime.h"

// Raises `number` (empty detail) when index is outside [0, limit).
void VeDatTools_CheckIndex(const VeStcUnit& unit, int number, int index, int limit);

// -1, 0 or 1 as a is earlier than, equal to or later than b; raises `number`
// (empty detail) when either is the undefined date-time.
int VeDatTools_CompareDateTimes(const VeTime& a, const VeTime& b, const VeStcUnit& unit, int number);

#endif
