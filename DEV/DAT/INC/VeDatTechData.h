// @(#) VELMORAN VeDatTechData.h 1.1 08/10/24
//
// One named value: a code, an optional dimension level and one value of kind
// integer, real, text or time. The kind is the slot that is not unset; a datum
// keeps the value it was built with for its whole life.
#ifndef VEDATTECHDATA_H
#define VEDATTECHDATA_H

#include "VeDatDefs.h"

#include <string>

class VeDatTechData
{
public:
    VeDatTechData();
    VeDatTechData(const std::string& code, int value, int level = VeDat_k_undefinedInt);
    VeDatTechData(const std::string& code, double value, int level = VeDat_k_undefinedInt);
    VeDatTechData(const std::string& code, const std::string& value, int level = VeDat_k_undefinedInt);
    VeDatTechData(const std::string& code, const VeTime& value, int level = VeDat_k_undefinedInt);
    virtual ~VeDatTechData();

    const std::string& GetCode() const { return code; }
    int GetDimLevel() const { return dimLevel; }
    std::string GetStringValue() const { return stringValue; }
    double GetDoubleValue() const { return doubleValue; }

    // The first set slot of text, integer, real and time as text; "" when none is set.
    std::string GetConvertedStringValue() const;

    bool operator==(const VeDatTechData& other) const;
    bool operator!=(const VeDatTechData& other) const { return !(*this == other); }

private:
    std::string code = VeDat_k_undefinedString;
    int intValue = VeDat_k_undefinedInt;
    double doubleValue = VeDat_k_undefinedDouble;
    std::string stringValue = VeDat_k_undefinedString;
    VeTime timeValue = VeDat_k_undefinedDateTime;
    int dimLevel = VeDat_k_undefinedInt;
    int spareInt = VeDat_k_undefinedInt;
    std::string spareString = VeDat_k_undefinedString;
};

#endif
