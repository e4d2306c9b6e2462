// @(#) VELMORAN VeDatRecord.h 1.17 08/10/24
//
// The measures taken at one level or one time step: measures held by value and
// keyed by type, a date-time with a flag character, and an optional position
// that the record owns (created by the first SetPosition, deep-copied with the
// record, destroyed with it).
#ifndef VEDATRECORD_H
#define VEDATRECORD_H

#include "VeDatKeyedList.h"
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

    // Derived measures (the seawater computations) are declared here and
    // defined in source files of their own.

    struct Keys : VeDatTextKeys
    {
        static Key KeyOf(const VeDatMeasure& m) { return m.GetType(); }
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
