// @(#) VELMORAN VeDatPhysicalParameter.cpp 1.1 08/10/24
#include "VeDatPhysicalParameter.h"

[[maybe_unused]] static const char* const VeDatPhysicalParameter_sccsId =
    "@(#) VELMORAN VeDatPhysicalParameter.cpp 1.1 08/10/24";

VeDatPhysicalParameter::VeDatPhysicalParameter() {}
VeDatPhysicalParameter::~VeDatPhysicalParameter() {}

bool VeDatPhysicalParameter::operator==(const VeDatPhysicalParameter& other) const
{
    // Equal when code, GF3 code, label and unit all match; the list's two lookups each look at
    // only one of these.
    return code == other.code && gf3Code == other.gf3Code && label == other.label && unit == other.unit;
}
