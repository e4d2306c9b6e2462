// @(#) VELMORAN VeDatProfileOperations.cpp 1.22 08/10/24
//
// The operations of VeDatProfile that reorganise its records as a whole:
// sorts, renaming and removal of measure types, reduction into bins, averaging
// over intervals, merging of neighbours, quality grades and the checksum.
// Reduce and the merges destroy the records they take out; Average leaves them
// alive, since callers may still hold them.
#include "VeDatProfile.h"

#include "VeStcTools.h"

#include <algorithm>
#include <cmath>
#include <memory>

[[maybe_unused]] static const char* const VeDatProfileOperations_sccsId =
    "@(#) VELMORAN VeDatProfileOperations.cpp 1.22 08/10/24";

static const VeStcUnit k_unit(3, "VeDatProfile 1.22");

namespace
{
// Attribute whose value is a measure type; it follows that type when renamed.
const char* const k_referenceAttribute = "PROFILE_REFERENCE";
// Suffixes that make, after a measure type, the names of that type's attributes.
const char* const k_typeAttributeSuffixes[] = {"_PROFILE_ID", "_QUALITY", "_ACCURACY_CODE"};
const char* const k_qualitySuffix = "_QUALITY";
// Prefix of the per-type contribution counts kept in a bin while reducing.
const char* const k_countPrefix = "NBVAL_TEMP_";

// Beyond this many steps from 0 the interval bound of Average stops growing
// (adding the step no longer changes a double of that size).
const double k_maxAverageSteps = 4503599627370496.0;   // 2^52

using Types = std::vector<std::string>;
using OwnedRecords = std::vector<std::unique_ptr<VeDatRecord>>;

bool Contains(const Types& types, const std::string& type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The worse of two flags by their rank in the quality order; a flag outside
// it is worse than all. On a tie the flag held stays.
char WorseFlag(char held, char other)
{
    const std::string& order = VeApp_k_qualityOrder;
    const auto rank = [&](char flag) { return std::min(order.find(flag), order.size()); };
    return rank(other) > rank(held) ? other : held;
}

// Takes the record's measure of the type out, lets `change` alter it and adds
// it again, so it ends up last.
template <class Change>
void UpdateMeasure(VeDatRecord& record, const std::string& type, Change change)
{
    VeDatMeasure measure = record.RemoveMeasure(type);
    change(measure);
    record.AddMeasure(measure);
}

// Moves every measure of `from`, first to last, into `into`; a type `into`
// already holds is replaced and goes to the end.
void MoveMeasures(VeDatRecord& from, VeDatRecord& into)
{
    while (from.GetMeasureCount() > 0) into.AddMeasure(from.RemoveMeasure(0));
}

// Renames the attributes "<oldType><suffix>" into "<newType><suffix>", keeping
// value and kind; each renamed attribute goes to the end of the list.
void RenameTypeAttributes(VeDatProfile& profile, const std::string& oldType, const std::string& newType)
{
    for (const char* suffix : k_typeAttributeSuffixes) {
        if (!profile.HasAttribute(oldType + suffix)) continue;
        VeDatAttribute attribute = profile.RemoveAttribute(oldType + suffix);
        attribute.SetName(newType + suffix);
        profile.AddAttribute(attribute);
    }
}

// The attributes' part of a transcription: the reference attribute follows its
// type (first matching entry), then each type's own attributes are renamed.
// `to` holds at least as many entries as `from`.
void TranscribeAttributes(VeDatProfile& profile, const Types& from, const Types& to)
{
    if (profile.HasAttribute(k_referenceAttribute)) {
        const std::string reference = profile.GetAttribute(k_referenceAttribute).GetStringValue();
        const auto found = std::find(from.begin(), from.end(), reference);
        if (found != from.end())
            profile.AddAttribute(VeDatAttribute(k_referenceAttribute, to.at(found - from.begin())));
    }
    for (std::size_t k = 0; k < from.size(); ++k) RenameTypeAttributes(profile, from[k], to.at(k));
}

// Walks neighbouring pairs (a, b): when mergeable(a, b), absorb(a, b) empties b
// into a and b is destroyed, a then meeting its new neighbour; otherwise the
// walk moves on. A record that stands twice in a row is never merged with
// itself: its measures would move into itself without end.
template <class Mergeable, class Absorb>
void MergeNeighbours(VeDatProfile& profile, Mergeable mergeable, Absorb absorb)
{
    int i = 0;
    while (i < profile.GetRecordCount() - 1) {
        VeDatRecord& a = *profile.GetRecord(i);
        VeDatRecord& b = *profile.GetRecord(i + 1);
        if (&a != &b && mergeable(a, b)) {
            absorb(a, b);
            profile.DeleteRecord(i + 1);
        } else {
            ++i;
        }
    }
}

// Tallies one flag of a quality grade: '9' is not counted, '1', '2', '5' and
// '8' are counted and good, every other flag is counted only.
void TallyFlag(char flag, int& good, int& counted)
{
    if (flag == '9') return;
    ++counted;
    if (flag == '1' || flag == '2' || flag == '5' || flag == '8') ++good;
}

// The grade letter of the share of good flags among the counted ones.
char QualityGrade(int good, int counted)
{
    if (counted == 0) return 'F';
    const double percent = 100.0 * good / counted;
    if (percent == 100.0) return 'A';
    if (percent >= 75.0) return 'B';
    if (percent >= 50.0) return 'C';
    if (percent >= 25.0) return 'D';
    if (percent > 0.0) return 'E';
    return 'F';
}

// The bins of a reduction, known by their exact bin values, in order of creation.
struct Bins
{
    std::vector<double> values;
    OwnedRecords records;
};

// The bin record of value b: the known one, whose flag of the type gets the
// worse of its flag and q; or a new one holding (type, b, q), then for every
// other type a zero sum with flag '1' and a zero count.
VeDatRecord& BinFor(Bins& bins, double b, char q, const std::string& type, const Types& types)
{
    const auto known = std::find(bins.values.begin(), bins.values.end(), b);
    if (known != bins.values.end()) {
        VeDatRecord& bin = *bins.records.at(known - bins.values.begin());
        UpdateMeasure(bin, type, [q](VeDatMeasure& m) { m.SetQuality(WorseFlag(m.GetQuality(), q)); });
        return bin;
    }
    auto bin = std::make_unique<VeDatRecord>();
    bin->AddMeasure(VeDatMeasure(type, b, q));
    for (const std::string& t : types) {
        if (t == type) continue;
        bin->AddMeasure(VeDatMeasure(t, 0.0, '1'));
        bin->AddMeasure(VeDatMeasure(k_countPrefix + t, 0.0, VeDat_k_undefinedChar));
    }
    bins.values.push_back(b);
    bins.records.push_back(std::move(bin));
    return *bins.records.back();
}

// Adds every measure of the record but the one of the reduction type to the
// bin's worst flags and, when its value is set, to the bin's sums and counts.
void AddToBin(VeDatRecord& bin, const VeDatRecord& record, const std::string& type)
{
    for (int i = 0; i < record.GetMeasureCount(); ++i) {
        const VeDatMeasure m = record.GetMeasure(i);
        if (m.GetType() == type) continue;
        const bool set = m.GetValue() != VeDat_k_undefinedDouble;
        UpdateMeasure(bin, m.GetType(), [&m, set](VeDatMeasure& sum) {
            if (set) sum.SetValue(sum.GetValue() + m.GetValue());
            sum.SetQuality(WorseFlag(sum.GetQuality(), m.GetQuality()));
        });
        if (set)
            UpdateMeasure(bin, k_countPrefix + m.GetType(), [](VeDatMeasure& n) { n.SetValue(n.GetValue() + 1.0); });
    }
}

// Turns each sum of the bin into the mean over its count and drops the counts.
// A type of which no record of the bin carried a set value has no mean: its
// value is unset.
void CloseBin(VeDatRecord& bin, const std::string& type, const Types& types)
{
    for (const std::string& t : types) {
        if (t == type) continue;
        const int count = static_cast<int>(bin.RemoveMeasure(k_countPrefix + t).GetValue());
        UpdateMeasure(bin, t, [count](VeDatMeasure& m) {
            m.SetValue(count == 0 ? VeDat_k_undefinedDouble : m.GetValue() / count);
        });
    }
}

// Takes the records at the front whose value of the type is below `high` out
// of the list and strips them of that measure; they are not destroyed.
std::vector<VeDatRecord*> TakeBelow(std::vector<VeDatRecord*>& records, double high, const std::string& type)
{
    std::vector<VeDatRecord*> taken;
    while (!records.empty() && records.front()->GetMeasure(type).GetValue() < high) {
        VeDatRecord* const record = records.front();
        records.erase(records.begin());
        record->RemoveMeasure(type);
        taken.push_back(record);
    }
    return taken;
}

// Adds to the interval record, for every type some of the interval's records
// hold, the mean of their set values with an unset flag; the unset value when
// none of them is set.
void AddMeans(VeDatRecord& interval, const std::vector<VeDatRecord*>& taken, const Types& types)
{
    for (const std::string& t : types) {
        bool held = false;
        int n = 0;
        double sum = 0.0;
        for (const VeDatRecord* record : taken) {
            if (!record->HasMeasure(t)) continue;
            held = true;
            const double value = record->GetMeasure(t).GetValue();
            if (value == VeDat_k_undefinedDouble) continue;
            ++n;
            sum += value;
        }
        const double mean = n != 0 ? sum / n : VeDat_k_undefinedDouble;
        if (held) interval.AddMeasure(VeDatMeasure(t, mean, VeDat_k_undefinedChar));
    }
}

// The interval walk of Average ends only when its upper bound passes every
// value: it needs a positive step and finite values close enough to 0 for the
// bound to keep growing (the unset value is far beyond).
void RefuseEndlessAverage(const std::vector<VeDatRecord*>& records, double step, const std::string& type)
{
    if (!(step > 0.0)) k_unit.Raise(__LINE__, 4631, VeStcTools_ToString(step, "%g"));
    for (const VeDatRecord* record : records) {
        if (!record->HasMeasure(type)) continue;
        const double value = record->GetMeasure(type).GetValue();
        if (!std::isfinite(value) || value / step >= k_maxAverageSteps) k_unit.Raise(__LINE__, 4632, type);
    }
}
}

void VeDatProfile::SortRecords(const std::string& type)
{
    std::string key = type;
    VeStcTools_Sort(records, VeDatRecord::Compare, &key);
}

void VeDatProfile::SortRecordsInv(const std::string& type)
{
    std::string key = type;
    VeStcTools_SortInv(records, VeDatRecord::Compare, &key);
}

void VeDatProfile::SortRecordsByDateTime()
{
    VeStcTools_Sort(records, VeDatRecord::CompareDateTime, nullptr);
}

void VeDatProfile::SortRecordsByDateTimeInv()
{
    VeStcTools_SortInv(records, VeDatRecord::CompareDateTime, nullptr);
}

void VeDatProfile::TranscribeMeasures(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                      int removeOthers)
{
    k_unit.Trace(__LINE__, 4604, [&] {
        // A type without a new type is refused before anything changes.
        if (to.size() < from.size()) k_unit.Raise(__LINE__, 4540, from.at(to.size()));
        for (VeDatRecord* record : records) record->TranscribeMeasures(from, to, removeOthers);
        TranscribeAttributes(*this, from, to);
    });
}

void VeDatProfile::TranscribeMeasures(const std::string& from, const std::string& to)
{
    k_unit.Trace(__LINE__, 4604, [&] {
        for (VeDatRecord* record : records) {
            if (!record->HasMeasure(from)) continue;
            VeDatMeasure renamed = record->GetMeasure(from);
            renamed.SetType(to);
            // The renamed measure is added before the old one goes, so that a
            // refused new type leaves the record as it was.
            if (to == from) {
                record->RemoveMeasure(from);
                record->AddMeasure(renamed);
            } else {
                record->AddMeasure(renamed);
                record->RemoveMeasure(from);
            }
        }
        TranscribeAttributes(*this, Types{from}, Types{to});
    });
}

void VeDatProfile::RemoveMeasures(const std::string& type, int deleteEmpty)
{
    k_unit.Trace(__LINE__, 4619, [&] {
        int i = 0;
        while (i < GetRecordCount()) {
            VeDatRecord& record = *records.at(i);
            if (record.HasMeasure(type)) record.RemoveMeasure(type);
            if (deleteEmpty == 1 && record.GetMeasureCount() == 0)
                DeleteRecord(i);
            else
                ++i;
        }
    });
}

void VeDatProfile::Reduce(double step, std::string type)
{
    k_unit.Trace(__LINE__, 4607, [&] {
        // A bin value needs a finite step other than zero.
        if (step == 0.0 || !std::isfinite(step)) k_unit.Raise(__LINE__, 4630, VeStcTools_ToString(step, "%g"));
        const Types types = GetAllMeasureTypes();
        if (!Contains(types, type)) k_unit.Raise(__LINE__, 4605, type);
        // Bins not yet handed to the profile are destroyed if the reduction fails.
        Bins bins;
        while (!records.empty()) {
            const VeDatRecord& record = *records.front();
            if (!record.HasMeasure(type)) k_unit.Raise(__LINE__, 4606, type);
            const VeDatMeasure measure = record.GetMeasure(type);
            // An unset value of the type has no bin value: its bin is the unset one.
            const double value = measure.GetValue();
            const double binValue = value == VeDat_k_undefinedDouble ? value : VeStcTools_Round(value, step);
            VeDatRecord& bin = BinFor(bins, binValue, measure.GetQuality(), type, types);
            AddToBin(bin, record, type);
            DeleteRecord(0);
        }
        for (std::unique_ptr<VeDatRecord>& bin : bins.records) {
            CloseBin(*bin, type, types);
            records.push_back(bin.release());
        }
    });
}

void VeDatProfile::Average(double step, std::string type)
{
    k_unit.Trace(__LINE__, 4620, [&] {
        RefuseEndlessAverage(records, step, type);
        const Types types = GetAllMeasureTypes();
        SortRecords(type);
        // Interval records not yet handed to the profile are destroyed if averaging fails.
        OwnedRecords made;
        double low = 0.0;
        double high = step;
        while (!records.empty()) {
            made.push_back(std::make_unique<VeDatRecord>());
            made.back()->AddMeasure(VeDatMeasure(type, (low + high) / 2.0, VeDat_k_undefinedChar));
            AddMeans(*made.back(), TakeBelow(records, high, type), types);
            low += step;
            high += step;
        }
        for (std::unique_ptr<VeDatRecord>& interval : made) records.push_back(interval.release());
    });
}

void VeDatProfile::MergeRecords(const std::string& type, const double& tolerance)
{
    k_unit.Trace(__LINE__, 4622, [&] {
        const auto close = [&](const VeDatRecord& a, const VeDatRecord& b) {
            return a.HasMeasure(type) && b.HasMeasure(type) &&
                   std::fabs(a.GetMeasure(type).GetValue() - b.GetMeasure(type).GetValue()) <= tolerance;
        };
        MergeNeighbours(*this, close, [&](VeDatRecord& a, VeDatRecord& b) {
            b.RemoveMeasure(type);
            MoveMeasures(b, a);
            if (b.GetDateTime() != VeDat_k_undefinedDateTime && a.GetDateTime() == VeDat_k_undefinedDateTime)
                a.SetDateTime(b.GetDateTime());
        });
    });
}

void VeDatProfile::MergeRecordsByDateTime(const std::string& type, const double& tolerance)
{
    k_unit.Trace(__LINE__, 4623, [&] {
        const auto close = [&](const VeDatRecord& a, const VeDatRecord& b) {
            const VeTime ta = a.GetDateTime();
            const VeTime tb = b.GetDateTime();
            return ta != VeDat_k_undefinedDateTime && tb != VeDat_k_undefinedDateTime &&
                   std::fabs(double(ta.Seconds()) - double(tb.Seconds())) <= tolerance;
        };
        MergeNeighbours(*this, close, [&](VeDatRecord& a, VeDatRecord& b) {
            if (b.HasMeasure(type)) b.RemoveMeasure(type);
            MoveMeasures(b, a);
        });
    });
}

void VeDatProfile::ComputeAndAddPercentQc(const std::string& type)
{
    try {
        int good = 0;
        int counted = 0;
        for (const VeDatRecord* record : records)
            if (record->HasMeasure(type)) TallyFlag(record->GetMeasure(type).GetQuality(), good, counted);
        AddAttribute(VeDatAttribute(type + k_qualitySuffix, QualityGrade(good, counted) - '0'));
    } catch (VeStc_e_Error&) {
        k_unit.Send(__LINE__, 4620, type);   // this trace names the type
        throw;
    }
}

void VeDatProfile::ComputeAndAddPercentQc()
{
    k_unit.Trace(__LINE__, 4620, [&] {
        for (const std::string& type : GetAllMeasureTypes()) ComputeAndAddPercentQc(type);
    });
}

double VeDatProfile::GetChecksum() const
{
    return k_unit.Trace(__LINE__, 4608, [&] {
        double sum = 0.0;
        for (const VeDatRecord* record : records)
            for (int i = 0; i < record->GetMeasureCount(); ++i) sum += record->GetMeasure(i).GetValue();
        return sum;
    });
}
