// @(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24
#include "VeDatMeasure.h"

#include "VeDatToolsStandIn.h"

[[maybe_unused]] static const char* const VeDatMeasure_sccsId = "@(#) VELMORAN VeDatMeasure.cpp 1.1 08/10/24";

VeDatMeasure::VeDatMeasure() {}

VeDatMeasure::VeDatMeasure(const std::string& t, double v, char q) : type(t), value(v), quality(q) {}

VeDatMeasure::~VeDatMeasure() {}

void VeDatMeasure::RoundValue(double step)
{
    if (step == 0.0 || value == VeDat_k_undefinedDouble) return;
    value = VeDatStandIn::Round(value, step);
}

bool VeDatMeasure::operator==(const VeDatMeasure& other) const
{
    return type == other.type && value == other.value && quality == other.quality;
}
