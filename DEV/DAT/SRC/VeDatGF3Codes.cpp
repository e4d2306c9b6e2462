// @(#) VELMORAN VeDatGF3Codes.cpp 1.1 08/10/24
#include "VeDatGF3Codes.h"

[[maybe_unused]] static const char* const VeDatGF3Codes_sccsId = "@(#) VELMORAN VeDatGF3Codes.cpp 1.1 08/10/24";

// Each code is a namespace-scope std::string built during dynamic initialisation, so code running
// from another file's static initialiser cannot count on it being built yet.
const std::string VeDat_k_GF3Pressure = "PRES";
const std::string VeDat_k_GF3Temperature = "TEMP";
const std::string VeDat_k_GF3SurfaceTemperature = "SSTP";
const std::string VeDat_k_GF3Conductivity = "CNDC";
const std::string VeDat_k_GF3Salinity = "PSAL";
const std::string VeDat_k_GF3SeaSurfacePracticalSalinity = "SSPS";
const std::string VeDat_k_GF3Density = "DENS";
const std::string VeDat_k_GF3Depth = "DEPH";
const std::string VeDat_k_GF3CurrentEast = "EWCT";
const std::string VeDat_k_GF3CurrentNorth = "NSCT";
// The two wind-current codes are eight characters long; all the other codes here are four.
const std::string VeDat_k_GF3CurrentWindEast = "EWCEPMMT";
const std::string VeDat_k_GF3CurrentWindNorth = "NSCEPMMT";
const std::string VeDat_k_GF3ModelSeaSurfaceTemperature = "MSST";
