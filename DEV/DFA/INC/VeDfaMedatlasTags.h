// @(#) VELMORAN VeDfaMedatlasTags.h 1.4 08/10/24
//
// Fixed texts of the MEDATLAS time-series format: the tags and units found at
// fixed columns, the missing-time mark, the order of the quality flags, and the
// four time pseudo-parameters (GF3 code, label, unit).
#ifndef VEDFAMEDATLASTAGS_H
#define VEDFAMEDATLASTAGS_H

#include <string>

// Declared extern, so every translation unit shares one definition of each text. As
// namespace-scope std::string objects, they may not yet be constructed when another file's static
// initializers read them, since that order is unspecified.
extern const std::string VeDfa_k_starTag;
extern const std::string VeDfa_k_projectTag;
extern const std::string VeDfa_k_regionalArchivingTag;
extern const std::string VeDfa_k_availabilityTag;
extern const std::string VeDfa_k_dataTypeTag;
extern const std::string VeDfa_k_countTag;
extern const std::string VeDfa_k_qualityControlTag;
extern const std::string VeDfa_k_commentTag;
// A PositionLineLayout points at one set of date, time, latitude, longitude and depth tags. These
// five form one such set, and VeDfa_k_edateTag through VeDfa_k_edepthTag form another.
extern const std::string VeDfa_k_dateTag;
extern const std::string VeDfa_k_timeTag;
extern const std::string VeDfa_k_latitudeTag;
extern const std::string VeDfa_k_longitudeTag;
extern const std::string VeDfa_k_depthTag;
extern const std::string VeDfa_k_nbParametersTag;
extern const std::string VeDfa_k_recordLinesTag;
extern const std::string VeDfa_k_defValueTag;
extern const std::string VeDfa_k_globalProfileQualityFlagTag;
extern const std::string VeDfa_k_globalParametersQcFlagsTag;
extern const std::string VeDfa_k_dcHistoryOldTag;
extern const std::string VeDfa_k_dmHistoryOldTag;
extern const std::string VeDfa_k_additionalInformationTag;
extern const std::string VeDfa_k_edateTag;
extern const std::string VeDfa_k_etimeTag;
extern const std::string VeDfa_k_elatitudeTag;
extern const std::string VeDfa_k_elongitudeTag;
extern const std::string VeDfa_k_edepthTag;
// Tags whose value carries a unit each have their unit text declared right after them.
// VeDfa_k_surfaceSamplesTag stands without one.
extern const std::string VeDfa_k_sendorDepthTag;
extern const std::string VeDfa_k_sendorDepthUnit;
extern const std::string VeDfa_k_distanceToBottonTag;
extern const std::string VeDfa_k_distanceToBottonUnit;
extern const std::string VeDfa_k_durationTag;
extern const std::string VeDfa_k_durationUnit;
extern const std::string VeDfa_k_samplingRateTag;
extern const std::string VeDfa_k_samplingRateUnit;
extern const std::string VeDfa_k_magneticDeclinationTag;
extern const std::string VeDfa_k_magneticDeclinationUnit;
extern const std::string VeDfa_k_surfaceSamplesTag;
extern const std::string VeDfa_k_missingTimeValue;
extern const std::string VeDfa_k_qualityOrder;

// Each pseudo-parameter is a triple in the same order (GF3 code, label, unit), for the Year, Mnth,
// Dayx and Time groups in turn.
extern const std::string VeDfa_k_ppYearGf3Code;
extern const std::string VeDfa_k_ppYearLabel;
extern const std::string VeDfa_k_ppYearUnit;
extern const std::string VeDfa_k_ppMnthGf3Code;
extern const std::string VeDfa_k_ppMnthLabel;
extern const std::string VeDfa_k_ppMnthUnit;
extern const std::string VeDfa_k_ppDayxGf3Code;
extern const std::string VeDfa_k_ppDayxLabel;
extern const std::string VeDfa_k_ppDayxUnit;
extern const std::string VeDfa_k_ppTimeGf3Code;
extern const std::string VeDfa_k_ppTimeLabel;
extern const std::string VeDfa_k_ppTimeUnit;

#endif
