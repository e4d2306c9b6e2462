// @(#) VELMORAN VeDatLatitude.h 1.1 08/10/24
//
// A latitude: an angle whose normalisation makes a value outside [-90, 90]
// undefined (latitudes are never wrapped), with the hemispheres 'N' and 'S'.
#ifndef VEDATLATITUDE_H
#define VEDATLATITUDE_H

#include "VeDatAngle.h"

class VeDatLatitude : public VeDatAngle
{
public:
    explicit VeDatLatitude(int autoNormalize);
    VeDatLatitude(double value, int autoNormalize);
    VeDatLatitude(int degrees, double minutes, int autoNormalize);
    VeDatLatitude(char hemisphere, int degrees, double minutes, int autoNormalize);
    ~VeDatLatitude() override;

    using VeDatAngle::Set;
    using VeDatAngle::operator=;
    void Set(char hemisphere, int degrees, double minutes);

    char GetDirection() const { return Get() < 0.0 ? 'S' : 'N'; }
    void Normalize() override;
};

#endif
