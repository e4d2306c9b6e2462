// @(#) VELMORAN VeDatRecord.cpp 1.17 08/10/24
#include "VeDatRecord.h"

#include <algorithm>

[[maybe_unused]] static const char* const VeDatRecord_sccsId = "@(#) VELMORAN VeDatRecord.cpp 1.17 08/10/24";

// Unit of this file; every Trace and Raise here goes through it, and Keys::Unit hands the same
// object to the seawater computations.
static const VeStcUnit k_unit(3, "VeDatRecord 1.17");

const VeStcUnit& VeDatRecord::Keys::Unit() { return k_unit; }

// Deep copy of an optional position: a null pointer stays null, otherwise a new VeDatPosition is
// copied from the pointee, so two records never share one.
static std::unique_ptr<VeDatPosition> CopyOf(const std::unique_ptr<VeDatPosition>& position)
{
    return position ? std::make_unique<VeDatPosition>(*position) : nullptr;
}

VeDatRecord::VeDatRecord() {}

VeDatRecord::VeDatRecord(const VeDatRecord& other)
    : measures(other.measures), dateTime(other.dateTime), dateTimeFlag(other.dateTimeFlag),
      position(CopyOf(other.position))
{
}

VeDatRecord::~VeDatRecord() {}

// Self-assignment returns early; a present position is copied into our existing allocation through
// SetPosition, and an absent one clears ours.
VeDatRecord& VeDatRecord::operator=(const VeDatRecord& other)
{
    if (this == &other) return *this;
    dateTime = other.dateTime;
    dateTimeFlag = other.dateTimeFlag;
    measures = other.measures;
    if (other.position)
        SetPosition(*other.position);
    else
        position.reset();
    return *this;
}

bool VeDatRecord::operator==(const VeDatRecord& other) const
{
    if (dateTime != other.dateTime || dateTimeFlag != other.dateTimeFlag) return false;
    // The measure counts are compared before the full lists as a quick rejection.
    if (GetMeasureCount() != other.GetMeasureCount()) return false;
    // Positions match when both are absent, or when both are present with equal values.
    if (bool(position) != bool(other.position) || (position && *position != *other.position)) return false;
    return measures == other.measures;
}

// A record without a position reports a default-constructed VeDatPosition, which callers cannot
// tell apart from a stored default.
VeDatPosition VeDatRecord::GetPosition() const { return position ? *position : VeDatPosition(); }

void VeDatRecord::SetPosition(const VeDatPosition& value)
{
    // Allocates only on first use; later calls overwrite the same object.
    if (!position) position = std::make_unique<VeDatPosition>();
    *position = value;
}

int VeDatRecord::GetMeasureCount() const { return measures.Count(); }

int VeDatRecord::GetMeasureIndex(const std::string& type) const { return measures.IndexOf(type); }

int VeDatRecord::HasMeasure(const std::string& type) const { return GetMeasureIndex(type) != -1; }

VeDatMeasure VeDatRecord::GetMeasure(int index) const
{
    // A valid index has nothing to report: the common case skips the error path.
    if (index >= 0 && index < measures.Count()) return measures.Entries()[index];
    // Out-of-range indexes go through Trace with error number 4501, the same number the lookup by
    // type uses.
    return k_unit.Trace(__LINE__, 4501, [&] { return measures.At(index); });
}

VeDatMeasure VeDatRecord::GetMeasure(const std::string& type) const
{
    return k_unit.Trace(__LINE__, 4501, [&] { return measures.Find(type); });
}

void VeDatRecord::AddMeasure(const VeDatMeasure& measure)
{
    k_unit.Trace(__LINE__, 4504, [&] { measures.Add(measure); });
}

VeDatMeasure VeDatRecord::RemoveMeasure(int index)
{
    return k_unit.Trace(__LINE__, 4515, [&] { return measures.RemoveAt(index); });
}

VeDatMeasure VeDatRecord::RemoveMeasure(const std::string& type)
{
    return k_unit.Trace(__LINE__, 4515, [&] { return measures.Remove(type); });
}

void VeDatRecord::RemoveAllMeasures() { measures.Clear(); }

void VeDatRecord::TranscribeMeasures(const std::vector<std::string>& from, const std::vector<std::string>& to,
                                     int removeOthers)
{
    // Each measure's type is looked up in from and replaced by the entry of to at the same
    // position; i advances only when a measure is kept, since RemoveAt shifts the next one into
    // slot i. Example: from {A,B}, to {X,Y}, measures A,C,B, removeOthers 1: A becomes X (i=1), C
    // is removed (i stays 1), B becomes Y (i=2), leaving X,Y. With removeOthers 0, C raises 4516
    // instead.
    k_unit.Trace(__LINE__, 4517, [&] {
        int i = 0;
        while (i < measures.Count()) {
            VeDatMeasure& measure = measures.At(i);
            const auto found = std::find(from.begin(), from.end(), measure.GetType());
            if (found != from.end()) {
                // A type of `from` without its partner in `to` cannot be transcribed.
                const std::size_t k = static_cast<std::size_t>(found - from.begin());
                if (k >= to.size()) k_unit.Raise(__LINE__, 4540, measure.GetType());
                measure.SetType(to[k]);
                ++i;
            } else if (removeOthers != 0) {
                measures.RemoveAt(i);
            } else {
                k_unit.Raise(__LINE__, 4516, measure.GetType());
            }
        }
    });
}

void VeDatRecord::RoundMeasureValue(const std::string& type, double step)
{
    k_unit.Trace(__LINE__, 4518, [&] {
        // Remove returns a copy, so the rounded copy must be added back for the rounding to take
        // effect.
        VeDatMeasure measure = measures.Remove(type);
        measure.RoundValue(step);
        measures.Add(measure);
    });
}

// The untyped arguments suit a generic comparison callback: first and second point to records,
// type to the std::string measure type; the result is -1, 0 or 1 by that measure's value.
int VeDatRecord::Compare(void* first, void* second, void* type)
{
    return k_unit.Trace(__LINE__, 4519, [&] {
        const std::string& key = *static_cast<const std::string*>(type);
        const double a = static_cast<const VeDatRecord*>(first)->measures.Find(key).GetValue();
        const double b = static_cast<const VeDatRecord*>(second)->measures.Find(key).GetValue();
        if (a < b) return -1;
        return a == b ? 0 : 1;   // also 1 when either is not a number
    });
}

// The third argument is unused; the ordering comes from VeDatTools_CompareDateTimes on the two
// records' dateTime, with 4520 passed as its error number.
int VeDatRecord::CompareDateTime(void* first, void* second, void*)
{
    return k_unit.Trace(__LINE__, 4521, [&] {
        return VeDatTools_CompareDateTimes(static_cast<const VeDatRecord*>(first)->dateTime,
                                           static_cast<const VeDatRecord*>(second)->dateTime, k_unit, 4520);
    });
}
