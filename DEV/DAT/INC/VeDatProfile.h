// @(#) VELMORAN VeDatProfile.h 1.22 08/10/24
//
// One dated and positioned group of records, with named attributes. The profile
// refers to records made by its users and does not own them: its destructor,
// assignment, RemoveRecord and RemoveAllRecords leave them alive; only
// DeleteRecord and DeleteAllRecords destroy the records they take out. A copy
// of a profile holds the same record pointers.
#ifndef VEDATPROFILE_H
#define VEDATPROFILE_H

#include "VeDatAttributeList.h"
#include "VeDatPosition.h"
#include "VeDatRecord.h"

#include <string>
#include <vector>

// Quality flags from best to worst (a flag not in the text is worse than all).
extern const std::string VeApp_k_qualityOrder;

class VeDatProfile
{
public:
    VeDatProfile();
    VeDatProfile(const VeDatProfile& other);
    VeDatProfile& operator=(const VeDatProfile& other);
    virtual ~VeDatProfile();
    // Appends the other's record pointers after this profile's own, then takes
    // its date-time, flag, position and a copy of its attributes.
    void Copy(const VeDatProfile& other);

    int GetRecordCount() const { return static_cast<int>(records.size()); }
    // The record itself, not a copy.
    VeDatRecord* GetRecord(int index) const;
    void AddRecord(VeDatRecord* record);
    // index may equal the count (the record is appended).
    void InsertRecord(int index, VeDatRecord* record);
    VeDatRecord* RemoveRecord(int index);
    void DeleteRecord(int index);
    void RemoveAllRecords();
    void DeleteAllRecords();

    VeTime GetDateTime() const { return dateTime; }
    void SetDateTime(const VeTime& value) { dateTime = value; }
    char GetDateTimeQuality() const { return dateTimeQuality; }
    void SetDateTimeQuality(char value) { dateTimeQuality = value; }
    VeDatPosition GetPosition() const { return position; }
    void SetPosition(const VeDatPosition& value) { position = value; }

    int GetAttributeCount() const;
    int GetAttributeIndex(const std::string& name) const;
    int HasAttribute(const std::string& name) const;
    VeDatAttribute GetAttribute(int index) const;
    VeDatAttribute GetAttribute(const std::string& name) const;
    void AddAttribute(const VeDatAttribute& attribute);
    VeDatAttribute RemoveAttribute(int index);
    VeDatAttribute RemoveAttribute(const std::string& name);
    void RemoveAllAttributes();

    // The distinct measure types of all records, in order of first appearance.
    std::vector<std::string> GetAllMeasureTypes() const;
    // The distinct flags of the measures of one type, each as a one-character text.
    std::vector<std::string> GetAllQualityByMeasureType(const std::string& type) const;

    // By content: date-time, flag, position, attributes, then the records in order.
    bool operator==(const VeDatProfile& other) const;
    bool operator!=(const VeDatProfile& other) const { return !(*this == other); }

    // Comparator of two records (VeDatRecord*) by date-time; `user` is not read.
    static int CompareDateTime(void* a, void* b, void* user);

    // The operations that reorganise the records are declared here and defined
    // in source files of their own.

    // Stable sorts by the value of one measure type or by date-time; every record
    // must hold the type, or a defined date-time.
    void SortRecords(const std::string& type);
    void SortRecordsInv(const std::string& type);
    void SortRecordsByDateTime();
    void SortRecordsByDateTimeInv();

    // Gives the measures of type entry k of `from` the type entry k of `to` in
    // every record (others are removed when removeOthers is not 0, else an
    // error), then renames the matching "PROFILE_REFERENCE" value and the
    // per-type attributes ("<type>_PROFILE_ID", "_QUALITY", "_ACCURACY_CODE").
    void TranscribeMeasures(const std::vector<std::string>& from, const std::vector<std::string>& to,
                            int removeOthers);
    // The same for one type; the renamed measure goes to the end of its record.
    void TranscribeMeasures(const std::string& from, const std::string& to);
    // Removes the measure of the type from every record; with deleteEmpty 1 a
    // record left without measures is taken out and destroyed.
    void RemoveMeasures(const std::string& type, int deleteEmpty);
    // Replaces the records, which it destroys, by one new record per bin of the
    // type's value rounded to the step: the bin value with the worst flag, and
    // the mean and worst flag of every other type.
    void Reduce(double step, std::string type);
    // Replaces the records by one new record per interval [k*step, (k+1)*step)
    // of the type's value: its centre, and the mean of every other type. The
    // records taken out lose their measure of the type and are not destroyed.
    void Average(double step, std::string type);
    // Merges into a record every following neighbour whose value of the type
    // (or date-time) lies within the tolerance of its own; merged records are destroyed.
    void MergeRecords(const std::string& type, const double& tolerance);
    void MergeRecordsByDateTime(const std::string& type, const double& tolerance);
    // Grades the quality flags of a type (of every type) into the int attribute
    // "<type>_QUALITY": 17 ('A') to 22 ('F') counted from '0'.
    void ComputeAndAddPercentQc(const std::string& type);
    void ComputeAndAddPercentQc();
    // The sum of every measure value of every record.
    double GetChecksum() const;

private:
    std::vector<VeDatRecord*> records;
    VeTime dateTime = VeDat_k_undefinedDateTime;
    char dateTimeQuality = VeDat_k_undefinedChar;
    VeDatPosition position;
    VeDatAttributeList attributes;
};

#endif
