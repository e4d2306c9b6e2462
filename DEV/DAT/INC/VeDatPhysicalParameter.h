// @(#) VELMORAN VeDatPhysicalParameter.h 1.1 08/10/24
//
// Description of a physical parameter: its code (the key in a list), its GF3
// code, its label and its unit.
#ifndef VEDATPHYSICALPARAMETER_H
#define VEDATPHYSICALPARAMETER_H

#include "VeDatDefs.h"

#include <string>

class VeDatPhysicalParameter
{
public:
    VeDatPhysicalParameter();
    virtual ~VeDatPhysicalParameter();

    const std::string& GetCode() const { return code; }
    std::string GetGf3Code() const { return gf3Code; }
    std::string GetLabel() const { return label; }
    std::string GetUnit() const { return unit; }
    void SetCode(const std::string& value) { code = value; }
    void SetGf3Code(const std::string& value) { gf3Code = value; }
    void SetLabel(const std::string& value) { label = value; }
    void SetUnit(const std::string& value) { unit = value; }

    bool operator==(const VeDatPhysicalParameter& other) const;
    bool operator!=(const VeDatPhysicalParameter& other) const { return !(*this == other); }

private:
    std::string code = VeDat_k_undefinedString;
    std::string gf3Code = VeDat_k_undefinedString;
    std::string label = VeDat_k_undefinedString;
    std::string unit = VeDat_k_undefinedString;
};

#endif
