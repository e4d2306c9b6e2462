// @(#) VELMORAN VeDatPosition.h 1.12 08/06/26
//
// A latitude, a longitude and four flag characters, the third of which is the
// position's quality flag. Positions are values: copied on every get and set.
#ifndef VEDATPOSITION_H
#define VEDATPOSITION_H

#include "VeDatLatitude.h"
#include "VeDatLongitude.h"
#include "VeDatPositionTables.h"

class VeDatPosition
{
public:
    VeDatPosition();
    VeDatPosition(const VeDatLatitude& latitude, const VeDatLongitude& longitude,
                  char flag1 = VeDat_k_undefinedChar, char flag2 = VeDat_k_undefinedChar,
                  char quality = VeDat_k_undefinedChar, char flag4 = VeDat_k_undefinedChar);
    VeDatPosition(const VeDatPosition& other);
    VeDatPosition& operator=(const VeDatPosition& other);
    virtual ~VeDatPosition();

    // Values and flag characters; the angles' autoNormalize flags are not compared.
    bool operator==(const VeDatPosition& other) const;
    bool operator!=(const VeDatPosition& other) const { return !(*this == other); }

    VeDatLatitude GetLatitude() const { return latitude; }
    VeDatLongitude GetLongitude() const { return longitude; }
    // Assignment: the position takes the argument's value and autoNormalize flag.
    void SetLatitude(const VeDatLatitude& value) { latitude = value; }
    void SetLongitude(const VeDatLongitude& value) { longitude = value; }
    char GetQuality() const { return quality; }
    void SetQuality(char value) { quality = value; }

    // 'A', 'P', 'I' (first ocean whose boxes hold the position), else VeDat_k_undefinedChar.
    char GetOceanCode() const;
    int IsInOcean(const double table[][4]) const;

    // 1 when location class a ranks before b in VeDat_k_classOrder, 0 when the
    // same, -1 after; an undefined class counts as '3'. Error 5601.
    static int CompareClass(char a, char b);

private:
    VeDatLatitude latitude;
    VeDatLongitude longitude;
    char flag1;
    char flag2;
    char quality;
    char flag4;
};

#endif
