// @(#) VELMORAN VeDatAngle.h 1.1 08/10/24
//
// An angle in decimal degrees, negative to the south or west. With
// autoNormalize 1 every set operation normalises the angle afterwards through
// the virtual Normalize, so a latitude or longitude applies its own rule.
// An undefined angle (VeDat_k_undefinedDouble) is the largest angle.
#ifndef VEDATANGLE_H
#define VEDATANGLE_H

#include "VeDatDefs.h"

class VeDatAngle
{
public:
    explicit VeDatAngle(int autoNormalize);
    VeDatAngle(double value, int autoNormalize);
    VeDatAngle(int degrees, double minutes, int autoNormalize);
    VeDatAngle(const VeDatAngle& other);
    VeDatAngle& operator=(const VeDatAngle& other);
    virtual ~VeDatAngle();

    void Set(double value);
    VeDatAngle& operator=(double value);
    // Whole degrees (their sign gives the angle's) and minutes in [0, 60).
    void Set(int degrees, double minutes);
    // Wraps a defined angle into (-180, 180] when autoNormalize is 1.
    virtual void Normalize();

    bool IsBad() const { return value == VeDat_k_undefinedDouble; }
    operator double() const { return value; }
    double Get() const { return value; }
    int GetDegrees() const;
    int GetAbsDegrees() const;
    double GetMinutes() const;

    bool operator==(const VeDatAngle& other) const { return value == other.value; }
    bool operator!=(const VeDatAngle& other) const { return value != other.value; }
    bool operator<(const VeDatAngle& other) const { return value < other.value; }
    bool operator>(const VeDatAngle& other) const { return other < *this; }
    bool operator<=(const VeDatAngle& other) const { return !(other < *this); }
    bool operator>=(const VeDatAngle& other) const { return !(*this < other); }

protected:
    // Hemisphere form of latitudes and longitudes: `positive` or `negative` letter
    // (upper case), degrees >= 0, minutes in [0, 60); anything else is undefined.
    void SetHemisphere(char hemisphere, char positive, char negative, int degrees, double minutes);
    // Replaces the value without normalising it.
    void SetRaw(double newValue) { value = newValue; }

private:
    // Stores the value, then normalises it when autoNormalize is 1.
    void Store(double newValue);

    double value;
    int autoNormalize;
};

#endif
