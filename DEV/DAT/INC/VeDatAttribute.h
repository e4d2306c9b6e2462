// @(#) VELMORAN VeDatAttribute.h 1.1 08/10/24
//
// A named value attached to a profile: one value of kind int, double, text or
// time, the other slots staying unset. The kind is the slot the constructor filled.
#ifndef VEDATATTRIBUTE_H
#define VEDATATTRIBUTE_H

#include "VeDatDefs.h"

#include <string>

class VeDatAttribute
{
public:
    VeDatAttribute();
    VeDatAttribute(const std::string& name, int value);
    VeDatAttribute(const std::string& name, double value);
    VeDatAttribute(const std::string& name, const std::string& value);
    VeDatAttribute(const std::string& name, const VeTime& value);
    virtual ~VeDatAttribute();

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    // The text slot; "" for an attribute of another kind.
    virtual std::string GetStringValue() const;

    bool operator==(const VeDatAttribute& other) const;
    bool operator!=(const VeDatAttribute& other) const { return !(*this == other); }

private:
    std::string name = VeDat_k_undefinedString;
    int intValue = VeDat_k_undefinedInt;
    double doubleValue = VeDat_k_undefinedDouble;
    std::string stringValue = VeDat_k_undefinedString;
    VeTime timeValue = VeDat_k_undefinedDateTime;
};

#endif
