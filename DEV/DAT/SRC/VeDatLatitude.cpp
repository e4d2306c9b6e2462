// @(#) VELMORAN VeDatLatitude.cpp 1.1 08/10/24
#include "VeDatLatitude.h"

[[maybe_unused]] static const char* const VeDatLatitude_sccsId = "@(#) VELMORAN VeDatLatitude.cpp 1.1 08/10/24";

// The values are set here rather than by the angle's constructors, so that the
// latitude's own rule applies to them (an angle would wrap 350 into -10).
VeDatLatitude::VeDatLatitude(int flag) : VeDatAngle(flag) {}

VeDatLatitude::VeDatLatitude(double value, int flag) : VeDatAngle(flag) { Set(value); }

VeDatLatitude::VeDatLatitude(int degrees, double minutes, int flag) : VeDatAngle(flag) { Set(degrees, minutes); }

VeDatLatitude::VeDatLatitude(char hemisphere, int degrees, double minutes, int flag) : VeDatAngle(flag)
{
    Set(hemisphere, degrees, minutes);
}

VeDatLatitude::~VeDatLatitude() {}

void VeDatLatitude::Set(char hemisphere, int degrees, double minutes)
{
    SetHemisphere(hemisphere, 'N', 'S', degrees, minutes);
}

void VeDatLatitude::Normalize()
{
    if (!IsBad() && (Get() < -90.0 || Get() > 90.0)) SetRaw(VeDat_k_undefinedDouble);
}
