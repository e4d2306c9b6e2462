// @(#) VELMORAN VeDatLongitude.h 1.1 08/10/24
//
// A longitude: an angle (normalised into (-180, 180]) with the hemispheres 'E' and 'W'.
#ifndef VEDATLONGITUDE_H
#define VEDATLONGITUDE_H

#include "VeDatAngle.h"

class VeDatLongitude : public VeDatAngle
{
public:
    // The angle's constructors: a longitude normalises as an angle does.
    using VeDatAngle::VeDatAngle;
    VeDatLongitude(char hemisphere, int degrees, double minutes, int autoNormalize);
    ~VeDatLongitude() override;

    using VeDatAngle::Set;
    using VeDatAngle::operator=;
    void Set(char hemisphere, int degrees, double minutes);

    char GetDirection() const { return Get() < 0.0 ? 'W' : 'E'; }
};

#endif
