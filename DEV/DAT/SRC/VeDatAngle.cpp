// @(#) VELMORAN VeDatAngle.cpp 1.1 08/10/24
#include "VeDatAngle.h"

#include <climits>
#include <cmath>

[[maybe_unused]] static const char* const VeDatAngle_sccsId = "@(#) VELMORAN VeDatAngle.cpp 1.1 08/10/24";

// Minutes are accepted only in [0, 60); a value outside that range, such as 60.0 or -1.0, makes
// Set and SetHemisphere store the undefined angle instead.
static bool IsValidMinutes(double minutes)
{
    return minutes != VeDat_k_undefinedDouble && minutes >= 0.0 && minutes < 60.0;
}

// Truncation toward zero; a value beyond the range of int has no whole degrees.
static int TruncatedDegrees(double value)
{
    const double whole = std::trunc(value);
    // The negated range test also turns a NaN away, because every comparison with NaN is false.
    if (value == VeDat_k_undefinedDouble || !(whole >= INT_MIN && whole <= INT_MAX)) return VeDat_k_undefinedInt;
    return static_cast<int>(whole);
}

// Each constructor starts from the undefined value and only then sets the given one.
VeDatAngle::VeDatAngle(int flag) : value(VeDat_k_undefinedDouble), autoNormalize(flag) {}

VeDatAngle::VeDatAngle(double v, int flag) : VeDatAngle(flag) { Set(v); }

VeDatAngle::VeDatAngle(int degrees, double minutes, int flag) : VeDatAngle(flag) { Set(degrees, minutes); }

VeDatAngle::VeDatAngle(const VeDatAngle& other) : value(other.value), autoNormalize(other.autoNormalize) {}

VeDatAngle& VeDatAngle::operator=(const VeDatAngle& other)
{
    value = other.value;
    autoNormalize = other.autoNormalize;
    return *this;
}

VeDatAngle::~VeDatAngle() {}

// All setters end here, so a stored value is normalised at once when autoNormalize is 1.
void VeDatAngle::Store(double newValue)
{
    value = newValue;
    if (autoNormalize == 1) Normalize();
}

void VeDatAngle::Set(double v) { Store(v); }

VeDatAngle& VeDatAngle::operator=(double v)
{
    Set(v);
    return *this;
}

void VeDatAngle::Set(int degrees, double minutes)
{
    if (degrees == VeDat_k_undefinedInt || !IsValidMinutes(minutes)) {
        Store(VeDat_k_undefinedDouble);
        return;
    }
    // The sign comes from degrees: Set(-12, 30.0) gives magnitude 12.5 and stores -12.5.
    const double magnitude = std::fabs(static_cast<double>(degrees)) + minutes / 60.0;
    Store(degrees < 0 ? -magnitude : magnitude);
}

void VeDatAngle::SetHemisphere(char hemisphere, char positive, char negative, int degrees, double minutes)
{
    // The hemisphere letter carries the sign, so negative degrees are refused just like an unknown
    // letter.
    if ((hemisphere != positive && hemisphere != negative) || degrees == VeDat_k_undefinedInt || degrees < 0 ||
        !IsValidMinutes(minutes)) {
        Store(VeDat_k_undefinedDouble);
        return;
    }
    const double magnitude = degrees + minutes / 60.0;
    Store(hemisphere == negative ? -magnitude : magnitude);
}

void VeDatAngle::Normalize()
{
    if (IsBad() || autoNormalize != 1) return;
    // fmod keeps the sign of the value, and the two corrections bring it into (-180, 180]: 350
    // becomes -10, and -540 gives -180 from fmod, then 180.
    value = std::fmod(value, 360.0);
    if (value <= -180.0)
        value += 360.0;
    else if (value > 180.0)
        value -= 360.0;
}

int VeDatAngle::GetDegrees() const { return TruncatedDegrees(value); }

int VeDatAngle::GetAbsDegrees() const { return IsBad() ? VeDat_k_undefinedInt : TruncatedDegrees(std::fabs(value)); }

// Taken from the magnitude, so -12.5 gives 30 minutes; the sign stays with the degrees.
double VeDatAngle::GetMinutes() const
{
    if (IsBad()) return VeDat_k_undefinedDouble;
    const double magnitude = std::fabs(value);
    return (magnitude - std::trunc(magnitude)) * 60.0;
}
