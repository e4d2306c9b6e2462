// @(#) VELMORAN VeDatRecord.h 1.17 08/10/24
//
// The measures taken at one level or one time step: measures held by value and
// keyed by type, a date-time with a flag character, and an optional position
// that the record owns (created by the first SetPosition, deep-copied with the
// record, destroyed with it).
#ifndef VEDATRECORD_H
#define VEDATRECORD_H

#include "VeDatKeyedList.h"
#include "VeDatLatitude.h"
#include "VeDatMeasure.h"
#include "VeDatPosition.h"

#include <memory>
#include <string>
#include <vector>

class VeDatRecord
{
public:
    VeDatRecord();
    VeDatRecord(const VeDatRecord& other);
    virtual ~VeDatRecord();
    VeDatRecord& operator=(const VeDatRecord& other);

    // Date-time, flag, count, positions, then every measure of `other` by type;
    // the order of the measures does not matter.
    bool operator==(const VeDatRecord& other) const;
    bool operator!=(const VeDatRecord& other) const { return !(*this == other); }

    VeTime GetDateTime() const { return dateTime; }
    void SetDateTime(const VeTime& value) { dateTime = value; }
    // A copy of the owned position, or of an undefined one when there is none.
    VeDatPosition GetPosition() const;
    void SetPosition(const VeDatPosition& value);

    int GetMeasureCount() const;
    int GetMeasureIndex(const std::string& type) const;
    int HasMeasure(const std::string& type) const;
    VeDatMeasure GetMeasure(int index) const;
    VeDatMeasure GetMeasure(const std::string& type) const;
    // Replaces the first measure of the same type, moving it to the end.
    void AddMeasure(const VeDatMeasure& measure);
    VeDatMeasure RemoveMeasure(int index);
    VeDatMeasure RemoveMeasure(const std::string& type);
    void RemoveAllMeasures();

    // Gives each measure whose type is entry k of `from` the type entry k of `to`,
    // in place; other measures are removed when removeOthers is not 0, else they
    // are an error. Types are not made unique afterwards.
    void TranscribeMeasures(const std::vector<std::string>& from, const std::vector<std::string>& to,
                            int removeOthers);
    // Rounds the measure of this type to a multiple of step; it ends up last.
    void RoundMeasureValue(const std::string& type, double step);

    // Comparators for the toolkit's record sorts: `first` and `second` point to
    // records; for Compare the third pointer points to the measure type (a
    // std::string) whose values are compared, for CompareDateTime it is not read.
    static int Compare(void* first, void* second, void* type);
    static int CompareDateTime(void* first, void* second, void* userData);

    // Seawater computations from plain values (pressure in decibars, temperature
    // in degrees Celsius, conductivity in mS/cm, latitude in decimal degrees).
    static double ComputePsalValue(double pressure, double temperature, double conductivity);
    // Density in kg/m3 divided by 1000.
    static double ComputeDensValue(double pressure, double temperature, double salinity);
    // Depth in metres.
    static double ComputeDephValueByFofonoff(double pressure, double latitude);
    // Pressure in decibars, 0.0 when none is found strictly between 0 and 3000.
    static double ComputePresValueByFofonoffInv(double depth, double latitude);
    // Direction in degrees clockwise from north and speed of the vector (east, north).
    static void ComputeCurrentDvFromCurrentUv(double east, double north, double& direction, double& speed);

    // Derived measures: the inputs are found among the record's measures by the
    // physical-parameter codes, the result is added with AddMeasure (it ends up
    // last). A missing input is an error and leaves the record unchanged.
    void ComputeAndAddPsalMeasure(int keepQuality);
    void ComputeAndAddDensMeasure();
    void ComputeAndAddDephMeasureByFofonoff(const VeDatLatitude& latitude, char quality);
    void ComputeAndAddPresMeasureByFofonoffInv(const VeDatLatitude& latitude, char quality);
    void ComputeAndAddCurrentDvFromCurrentUv(char quality);

    struct Keys : VeDatTextKeys
    {
        static const Key& KeyOf(const VeDatMeasure& m) { return m.GetType(); }
        static bool Matches(const VeDatMeasure& m, const Key& key) { return m.GetType() == key; }
        static bool SameKey(const VeDatMeasure& a, const VeDatMeasure& b)
        {
            return a.GetTypeNumber() == b.GetTypeNumber();
        }
        static const VeStcUnit& Unit();
        static constexpr int k_badIndex = 4500;
        static constexpr int k_notFound = 4502;
        static constexpr int k_emptyKey = 4503;
    };

private:
    VeDatKeyedList<VeDatMeasure, Keys> measures;
    VeTime dateTime = VeDat_k_undefinedDateTime;
    char dateTimeFlag = VeDat_k_undefinedChar;
    std::unique_ptr<VeDatPosition> position;
};

#endif
