// @(#) VELMORAN VeDatMeasure.h 1.1 08/10/24
//
// One measured value of one parameter: the type code naming the parameter (the
// measure's key within a record), the value and a quality flag character.
// A measure stores whatever it is given.
//
// A conversion holds millions of measures over a handful of types, so the type
// text is kept once for the whole process and a measure holds its number.
#ifndef VEDATMEASURE_H
#define VEDATMEASURE_H

#include "VeDatDefs.h"

#include <cstdint>
#include <string>

class VeDatMeasure
{
public:
    VeDatMeasure();
    VeDatMeasure(const std::string& type, double value, char quality);
    virtual ~VeDatMeasure() {}

    const std::string& GetType() const { return *typeTexts[type]; }
    void SetType(const std::string& value);
    // A small number of the type, the same for every measure of that type, for
    // code that looks measures up by type millions of times.
    std::uint32_t GetTypeNumber() const { return type; }
    double GetValue() const { return value; }
    void SetValue(double newValue) { value = newValue; }
    char GetQuality() const { return quality; }
    void SetQuality(char value) { quality = value; }

    // Rounds the value to the nearest multiple of step (halves to even); a step
    // of 0 or an unset value leaves it unchanged.
    void RoundValue(double step);

    bool operator==(const VeDatMeasure& other) const;
    bool operator!=(const VeDatMeasure& other) const { return !(*this == other); }

    // The number of a type text, given at its first use: the GetTypeNumber of
    // every measure of that type.
    static std::uint32_t NumberOf(const std::string& text);

private:
    // Every type text by its number; number 0 is the empty text.
    static const std::string* const* typeTexts;

    double value = VeDat_k_undefinedDouble;
    std::uint32_t type = 0;   // number of the type text; 0 is the empty text
    char quality = VeDat_k_undefinedChar;
};

#endif
