// @(#) VELMORAN VeDatToolsStandIn.h 1.1 08/10/24
//
// Private stand-ins for the toolkit's number, time and rounding helpers, used by
// the data model until those helpers are available to it.
#ifndef VEDATTOOLSSTANDIN_H
#define VEDATTOOLSSTANDIN_H

#include "VeTime.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace VeDatStandIn
{
inline std::string ToString(int value, const char* format)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::string ToString(double value, const char* format)
{
    char text[256];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline std::string ToString(const VeTime& value, const char* format) { return value.Format(format); }

inline double Round(double value, double step) { return step == 0.0 ? value : std::rint(value / step) * step; }
}

#endif
