// @(#) VELMORAN VeDatTechData.cpp 1.1 08/10/24
#include "VeDatTechData.h"

#include "VeDatToolsStandIn.h"

[[maybe_unused]] static const char* const VeDatTechData_sccsId = "@(#) VELMORAN VeDatTechData.cpp 1.1 08/10/24";

VeDatTechData::VeDatTechData() {}

// Each value constructor sets only the code, one value field and the level; the other value fields
// keep their member defaults.
VeDatTechData::VeDatTechData(const std::string& c, int value, int level)
    : code(c), intValue(value), dimLevel(level)
{
}

VeDatTechData::VeDatTechData(const std::string& c, double value, int level)
    : code(c), doubleValue(value), dimLevel(level)
{
}

VeDatTechData::VeDatTechData(const std::string& c, const std::string& value, int level)
    : code(c), stringValue(value), dimLevel(level)
{
}

VeDatTechData::VeDatTechData(const std::string& c, const VeTime& value, int level)
    : code(c), timeValue(value), dimLevel(level)
{
}

VeDatTechData::~VeDatTechData() {}

// Returns the first defined value in the order string, int, double, time, formatted with %d, %g or
// a day/month/year time pattern; for example, a datum holding only 2.5 in doubleValue gives "2.5".
// When none is defined, the undefined string comes back.
std::string VeDatTechData::GetConvertedStringValue() const
{
    if (stringValue != VeDat_k_undefinedString) return stringValue;
    if (intValue != VeDat_k_undefinedInt) return VeDatStandIn::ToString(intValue, "%d");
    if (doubleValue != VeDat_k_undefinedDouble) return VeDatStandIn::ToString(doubleValue, "%g");
    if (timeValue != VeDat_k_undefinedDateTime) return VeDatStandIn::ToString(timeValue, "%d/%m/%Y %H:%M:%S");
    return VeDat_k_undefinedString;
}

bool VeDatTechData::operator==(const VeDatTechData& other) const
{
    // Every field takes part, including spareInt and spareString, which no constructor here sets.
    return code == other.code && intValue == other.intValue && doubleValue == other.doubleValue &&
           stringValue == other.stringValue && timeValue == other.timeValue && dimLevel == other.dimLevel &&
           spareInt == other.spareInt && spareString == other.spareString;
}
