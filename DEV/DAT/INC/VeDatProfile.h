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

private:
    std::vector<VeDatRecord*> records;
    VeTime dateTime = VeDat_k_undefinedDateTime;
    char dateTimeQuality = VeDat_k_undefinedChar;
    VeDatPosition position;
    VeDatAttributeList attributes;
};

#endif
