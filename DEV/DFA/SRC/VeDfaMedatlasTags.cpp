// @(#) VELMORAN VeDfaMedatlasTags.cpp 1.4 08/10/24
#include "VeDfaMedatlasTags.h"

// Constant texts of the time-series file layout: tags the checker compares at fixed columns and
// the reader searches for, unit texts shown after some values, a missing-time mark, the flag rank
// order, and the code, label and unit of each of the four time parameters. For the star, data type
// and comment tags, only the first character is peeked, to tell which kind of header line comes
// next.
[[maybe_unused]] static const char* const VeDfaMedatlasTags_sccsId = "@(#) VELMORAN VeDfaMedatlasTags.cpp 1.4 08/10/24";

const std::string VeDfa_k_starTag = "*";
const std::string VeDfa_k_projectTag = "Project=";
const std::string VeDfa_k_regionalArchivingTag = "Regional Archiving=";
const std::string VeDfa_k_availabilityTag = "Availability=";
const std::string VeDfa_k_dataTypeTag = "Data Type=";
const std::string VeDfa_k_countTag = "n=";
const std::string VeDfa_k_qualityControlTag = "QC=";
const std::string VeDfa_k_commentTag = "COMMENT";
const std::string VeDfa_k_dateTag = "DATE=";
const std::string VeDfa_k_timeTag = "TIME=";
const std::string VeDfa_k_latitudeTag = "LAT=";
const std::string VeDfa_k_longitudeTag = "LON=";
const std::string VeDfa_k_depthTag = "DEPTH=";
const std::string VeDfa_k_nbParametersTag = "NB PARAMETERS=";
const std::string VeDfa_k_recordLinesTag = "RECORD LINES=";
const std::string VeDfa_k_defValueTag = "def.=";
const std::string VeDfa_k_globalProfileQualityFlagTag = "GLOBAL PROFILE QUALITY FLAG=";
const std::string VeDfa_k_globalParametersQcFlagsTag = "GLOBAL PARAMETERS QC FLAGS=";
const std::string VeDfa_k_dcHistoryOldTag = "DC HISTORY";
const std::string VeDfa_k_dmHistoryOldTag = "DM HISTORY";
// Thirty-six characters long, exactly the width both walkers read at column 1 when they search for
// this line.
const std::string VeDfa_k_additionalInformationTag = "ADDITIONAL INFORMATION - TIME SERIES";
const std::string VeDfa_k_edateTag = "EDATE=";
const std::string VeDfa_k_etimeTag = "ETIME=";
const std::string VeDfa_k_elatitudeTag = "ELAT=";
const std::string VeDfa_k_elongitudeTag = "ELON=";
const std::string VeDfa_k_edepthTag = "EDEPTH=";
const std::string VeDfa_k_sendorDepthTag = "SENSOR DEPTH=";
const std::string VeDfa_k_sendorDepthUnit = "(metre)";
const std::string VeDfa_k_distanceToBottonTag = "DISTANCE TO BOTTOM=";
const std::string VeDfa_k_distanceToBottonUnit = "(metre)";
const std::string VeDfa_k_durationTag = "DURATION=";
const std::string VeDfa_k_durationUnit = "(day)";
const std::string VeDfa_k_samplingRateTag = "SAMPLING RATE=";
const std::string VeDfa_k_samplingRateUnit = "(second)";
const std::string VeDfa_k_magneticDeclinationTag = "MAGNETIC DECLINATION=";
const std::string VeDfa_k_magneticDeclinationUnit = "(degree)";
// Sixteen characters long, the width read at column 1 when the walkers search for this line.
const std::string VeDfa_k_surfaceSamplesTag = "SURFACE SAMPLES=";
// A four-character time field equal to this skips the hour and minute checks.
const std::string VeDfa_k_missingTimeValue = "9999";
// A flag's rank is its position here, and the reader keeps the flag of larger rank as the worse. A
// flag absent from this text ranks after all.
const std::string VeDfa_k_qualityOrder = "152340";

// The checker registers these and compares the label and unit of a time parameter line with them,
// ignoring case. The reader finds the time columns of data lines by these codes.
const std::string VeDfa_k_ppYearGf3Code = "YEAR";
const std::string VeDfa_k_ppYearLabel = "YEAR";
const std::string VeDfa_k_ppYearUnit = "yyyy";
const std::string VeDfa_k_ppMnthGf3Code = "MNTH";
const std::string VeDfa_k_ppMnthLabel = "MONTH";
const std::string VeDfa_k_ppMnthUnit = "mm";
const std::string VeDfa_k_ppDayxGf3Code = "DAYX";
const std::string VeDfa_k_ppDayxLabel = "DAY WITHIN MONTH";
const std::string VeDfa_k_ppDayxUnit = "dd";
const std::string VeDfa_k_ppTimeGf3Code = "TIME";
const std::string VeDfa_k_ppTimeLabel = "TIME WITHIN DAY";
const std::string VeDfa_k_ppTimeUnit = "hhmmss";
