// @(#) VELMORAN VeDatPhysicalParameterCodes.h 1.1 08/10/24
//
// The system's own physical-parameter codes: short decimal numbers written as
// text, and the RAFOS height and time codes (a prefix, then one digit 1 to 6).
// Codes are compared as text. The seawater computations of records find their
// inputs and type the measures they add with these codes.
#ifndef VEDATPHYSICALPARAMETERCODES_H
#define VEDATPHYSICALPARAMETERCODES_H

#include <string>

// Each constant below is a measure type as well as a physical-parameter key: every measure typed
// with it shares one type number from VeDatMeasure::NumberOf, and records and parameter lists
// match it by plain string equality, so a text that differs only by a leading zero or a trailing
// space names a different parameter.
extern const std::string VeDat_k_ppDensity;
// These are namespace-scope std::string objects defined in another translation unit, so reading
// one from a static initialiser in a further unit depends on the unspecified order of
// initialisation between units.
extern const std::string VeDat_k_ppDepth;
extern const std::string VeDat_k_ppDissolvedOxygen;
extern const std::string VeDat_k_ppCurrentEast;
extern const std::string VeDat_k_ppCurrentNorth;
extern const std::string VeDat_k_ppPressure;
extern const std::string VeDat_k_ppSalinity;
extern const std::string VeDat_k_ppSeaSurfaceSalinity;
extern const std::string VeDat_k_ppSeaSurfaceTemperature;
// Any of these codes can be the type for a profile's sorts, merges and binning; SortRecords
// requires a measure of that type in every record, so a profile whose records hold different
// parameter sets must be checked before sorting.
extern const std::string VeDat_k_ppTemperature;
extern const std::string VeDat_k_ppWindCurrentEast;
extern const std::string VeDat_k_ppWindCurrentNorth;
extern const std::string VeDat_k_ppConductivity;
extern const std::string VeDat_k_ppCorrectedPressure;
extern const std::string VeDat_k_ppSeaSurfaceTemperatureModel;
extern const std::string VeDat_k_ppLagrangianBuoyCurrentFlag;
extern const std::string VeDat_k_ppLagrangianSpeedX;
extern const std::string VeDat_k_ppLagrangianSpeedY;
extern const std::string VeDat_k_ppLagrangianSpeedDuration;
extern const std::string VeDat_k_ppWindStressEast;
extern const std::string VeDat_k_ppWindStressNorth;
extern const std::string VeDat_k_ppTemperatureAccuracy;
extern const std::string VeDat_k_ppSalinityAccuracy;
extern const std::string VeDat_k_ppJacketTemperature;
extern const std::string VeDat_k_ppCurrentSpeed;
extern const std::string VeDat_k_ppCurrentDirection;
extern const std::string VeDat_k_ppFluorescence;
extern const std::string VeDat_k_ppAdjustedSalinity;
extern const std::string VeDat_k_ppAdjustedSalinityError;
extern const std::string VeDat_k_ppAtmPressure;
extern const std::string VeDat_k_ppAtmPressureTendency;
extern const std::string VeDat_k_ppAtmPressureUnreduced;
extern const std::string VeDat_k_ppWindSpeed;
extern const std::string VeDat_k_ppWindDirection;
extern const std::string VeDat_k_ppAirTemperature;
extern const std::string VeDat_k_ppHumidity;
extern const std::string VeDat_k_ppWavePeriod;
extern const std::string VeDat_k_ppWaveHeight;
extern const std::string VeDat_k_ppOxygenTemperature;
extern const std::string VeDat_k_ppDewPointTemperature;
extern const std::string VeDat_k_ppWaveDirection;
extern const std::string VeDat_k_ppPrecipitationRate;
extern const std::string VeDat_k_ppChlorophyll;
extern const std::string VeDat_k_ppLightAttenuation;
extern const std::string VeDat_k_ppLightTransmission;
extern const std::string VeDat_k_ppTurbidity;
extern const std::string VeDat_k_ppPluviometry;
extern const std::string VeDat_k_ppRiverFlow;
extern const std::string VeDat_k_ppSeaLevel;
extern const std::string VeDat_k_ppPrecipitation;
extern const std::string VeDat_k_ppEvapotranspiration;
extern const std::string VeDat_k_ppGriddedEvapotranspiration;
extern const std::string VeDat_k_ppIrradianceW1;
extern const std::string VeDat_k_ppIrradianceW2;
extern const std::string VeDat_k_ppIrradianceW3;
extern const std::string VeDat_k_ppBackscattering;
extern const std::string VeDat_k_ppCDOM;
extern const std::string VeDat_k_ppStandartTemperature;
extern const std::string VeDat_k_ppStandartSalinity;
extern const std::string VeDat_k_ppStandartOxygen;
extern const std::string VeDat_k_ppStandartLightAttenuation;
extern const std::string VeDat_k_ppStandartIrradianceW1;
extern const std::string VeDat_k_ppStandartIrradianceW2;
extern const std::string VeDat_k_ppStandartIrradianceW3;
extern const std::string VeDat_k_ppBphase;
extern const std::string VeDat_k_ppSoundVelocity;
// The unnumbered RAFOS height and time codes; each numbered code that follows is a prefix and then
// a single digit from 1 to 6, with one height and one time code for each digit.
extern const std::string VeDat_k_ppRafosHeight;
extern const std::string VeDat_k_ppRafosTime;
extern const std::string VeDat_k_ppRafosHeight1;
extern const std::string VeDat_k_ppRafosTime1;
extern const std::string VeDat_k_ppRafosHeight2;
extern const std::string VeDat_k_ppRafosTime2;
extern const std::string VeDat_k_ppRafosHeight3;
extern const std::string VeDat_k_ppRafosTime3;
extern const std::string VeDat_k_ppRafosHeight4;
extern const std::string VeDat_k_ppRafosTime4;
extern const std::string VeDat_k_ppRafosHeight5;
extern const std::string VeDat_k_ppRafosTime5;
extern const std::string VeDat_k_ppRafosHeight6;
// Digit 6 closes the numbered RAFOS codes: no constant exists for digit 0 or 7, so a digit outside
// 1 to 6 matches none of them.
extern const std::string VeDat_k_ppRafosTime6;

#endif
