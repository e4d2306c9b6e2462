// @(#) VELMORAN VeDatAttribute.cpp 1.1 08/10/24
#include "VeDatAttribute.h"

[[maybe_unused]] static const char* const VeDatAttribute_sccsId = "@(#) VELMORAN VeDatAttribute.cpp 1.1 08/10/24";

VeDatAttribute::VeDatAttribute() {}

// Each valued constructor sets the name and one value; the other values keep their member
// defaults.
VeDatAttribute::VeDatAttribute(const std::string& n, int value) : name(n), intValue(value) {}

VeDatAttribute::VeDatAttribute(const std::string& n, double value) : name(n), doubleValue(value) {}

VeDatAttribute::VeDatAttribute(const std::string& n, const std::string& value) : name(n), stringValue(value) {}

VeDatAttribute::VeDatAttribute(const std::string& n, const VeTime& value) : name(n), timeValue(value) {}

VeDatAttribute::~VeDatAttribute() {}

std::string VeDatAttribute::GetStringValue() const { return stringValue; }

// Every field is compared, so two attributes with the same name but any differing value, of
// whatever kind, are unequal.
bool VeDatAttribute::operator==(const VeDatAttribute& other) const
{
    return name == other.name && intValue == other.intValue && doubleValue == other.doubleValue &&
           stringValue == other.stringValue && timeValue == other.timeValue;
}
