// @(#) VELMORAN VeDfaOceanSiteTables.h 1.1 08/10/24
//
// The fixed parts of the OceanSITES time-series file: the attributes of the
// coordinate, flag and data-mode variables, the per-parameter attribute names
// read from the configuration, and the global attribute names, each in the
// order the file lists them.
#ifndef VEDFAOCEANSITETABLES_H
#define VEDFAOCEANSITETABLES_H

#include <string>
#include <vector>

// The netCDF type an attribute gets.
enum VeDfa_e_attKind
{
    VeDfa_k_attText,
    VeDfa_k_attByte,
    VeDfa_k_attChar,
    VeDfa_k_attInt,
    VeDfa_k_attFloat,
    VeDfa_k_attDouble
};

// One attribute: its name, type and value (text for text and char, number for
// the others). For the per-parameter attributes only name and type are fixed:
// the value comes from the configuration.
struct VeDfaAttributeSpec
{
    const char* name;
    VeDfa_e_attKind kind;
    const char* text;
    double number;
};

extern const std::vector<VeDfaAttributeSpec> VeDfa_k_timeAttributes;
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_depthAttributes;
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_latitudeAttributes;
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_longitudeAttributes;
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_flagAttributes;        // every "_QC" variable
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_dataModeAttributes;    // every "_DM" variable
extern const std::vector<VeDfaAttributeSpec> VeDfa_k_parameterAttributes;   // a parameter's value variable
extern const std::vector<std::string> VeDfa_k_globalAttributes;

#endif
