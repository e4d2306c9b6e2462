// @(#) VELMORAN VeDatMeasure.h 1.1 08/10/24
//
// One measured value of one parameter: the type code naming the parameter (the
// measure's key within a record), the value and a quality flag character.
// A measure stores whatever it is given.
#ifndef VEDATMEASURE_H
#define VEDATMEASURE_H

#include "VeDatDefs.h"

#include <string>

class VeDatMeasure
{
public:
    VeDatMeasure();
    VeDatMeasure(const std::string& type, double value, char quality);
    virtual ~VeDatMeasure();

    std::string GetType() const { return type; }
    void SetType(const std::string& value) { type = value; }
    double GetValue() const { return value; }
    void SetValue(double newValue) { value = newValue; }
    char GetQuality() const { return quality; }
    void SetQuality(char value) { quality = value; }

    // Rounds the value to the nearest multiple of step (halves to even); a step
    // of 0 or an unset value leaves it unchanged.
    void RoundValue(double step);

    bool operator==(const VeDatMeasure& other) const;
    bool operator!=(const VeDatMeasure& other) const { return !(*this == other); }

private:
    std::string type = VeDat_k_undefinedString;
    double value = VeDat_k_undefinedDouble;
    char quality = VeDat_k_undefinedChar;
};

#endif
