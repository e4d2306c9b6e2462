// @(#) VELMORAN VeDatLongitude.cpp 1.1 08/10/24
#include "VeDatLongitude.h"

[[maybe_unused]] static const char* const VeDatLongitude_sccsId = "@(#) VELMORAN VeDatLongitude.cpp 1.1 08/10/24";

VeDatLongitude::VeDatLongitude(char hemisphere, int degrees, double minutes, int flag) : VeDatAngle(flag)
{
    Set(hemisphere, degrees, minutes);
}

VeDatLongitude::~VeDatLongitude() {}

// East gives a positive value and West a negative one; any other letter, or negative degrees,
// leaves the longitude undefined.
void VeDatLongitude::Set(char hemisphere, int degrees, double minutes)
{
    SetHemisphere(hemisphere, 'E', 'W', degrees, minutes);
}
