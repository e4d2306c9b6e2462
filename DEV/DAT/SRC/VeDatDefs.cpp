// @(#) VELMORAN VeDatDefs.cpp 1.1 08/10/24
#include "VeDatDefs.h"

[[maybe_unused]] static const char* const VeDatDefs_sccsId = "@(#) VELMORAN VeDatDefs.cpp 1.1 08/10/24";

const std::string VeDat_k_undefinedString;
// Records and profiles compare date-times against this value to recognise an unset one.
const VeTime VeDat_k_undefinedDateTime(0u);
