// @(#) VELMORAN VeDatGF3Codes.h 1.1 08/10/24
//
// The IOC GF3 parameter codes the system names (upper case, compared
// case-sensitively wherever they are used).
#ifndef VEDATGF3CODES_H
#define VEDATGF3CODES_H

#include <string>

extern const std::string VeDat_k_GF3Pressure;
extern const std::string VeDat_k_GF3Temperature;
extern const std::string VeDat_k_GF3SurfaceTemperature;
extern const std::string VeDat_k_GF3Conductivity;
extern const std::string VeDat_k_GF3Salinity;
extern const std::string VeDat_k_GF3SeaSurfacePracticalSalinity;
extern const std::string VeDat_k_GF3Density;
extern const std::string VeDat_k_GF3Depth;
extern const std::string VeDat_k_GF3CurrentEast;
extern const std::string VeDat_k_GF3CurrentNorth;
extern const std::string VeDat_k_GF3CurrentWindEast;
extern const std::string VeDat_k_GF3CurrentWindNorth;
extern const std::string VeDat_k_GF3ModelSeaSurfaceTemperature;

#endif
