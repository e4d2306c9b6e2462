/*
 * Tests the profile operations that reorder, rename, drop, bin, average, merge and grade records,
 * and the checksum. Each test fills a profile with heap records made from (type, value, flag)
 * triples and a date-time in seconds, runs one operation, and compares a text rendering of every
 * record's measures in order. Most profiles delete the records they still hold when destroyed.
 * Where a test keeps records of its own, it holds them in a unique_ptr, and they must leave the
 * profile before it dies or sit in a plain profile. Failures are checked through the records they
 * log and through what the profile still holds.
 */
#include "VeDatLeveledRecord.h"
#include "VeDatProfile.h"
#include "VeTestFailure.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{
using Strings = std::vector<std::string>;

// One measure to put in a record: its type, its value and its quality flag.
struct M
{
    const char* type;
    double value;
    char flag;
};

// A record made with new, as the reader makes them; the profile (or the test)
// decides its fate.
VeDatRecord* NewRecord(std::initializer_list<M> measures, std::uint32_t seconds = 0)
{
    // Measures are added in list order. Seconds of 0 gives the date-time whose Seconds() matches
    // the unset date-time, which the date-time sort refuses and the date-time merge never joins.
    VeDatRecord* r = new VeDatLeveledRecord();
    for (const M& m : measures) r->AddMeasure(VeDatMeasure(m.type, m.value, m.flag));
    r->SetDateTime(VeTime(seconds));
    return r;
}

// A profile whose remaining records are destroyed with it, for the operations
// that destroy or create records (the sanitizer then sees every leak and every
// use after free).
struct OwningProfile : VeDatProfile
{
    // Deletes whatever records the profile still holds when the test ends. Records an operation
    // removes must therefore already be gone, or be owned elsewhere.
    ~OwningProfile() override { DeleteAllRecords(); }
};

// "TYPE=value/flag" of each measure of a record, in order, blank-separated.
std::string Describe(const VeDatRecord& r)
{
    std::string out;
    for (int i = 0; i < r.GetMeasureCount(); ++i) {
        const VeDatMeasure m = r.GetMeasure(i);
        char text[64];
        // An unset value prints as "undef" and an unset flag as '-'. %g prints 0.5, 30 or nan in
        // their shortest form.
        if (m.GetValue() == VeDat_k_undefinedDouble)
            std::snprintf(text, sizeof text, "%s=undef/", m.GetType().c_str());
        else
            std::snprintf(text, sizeof text, "%s=%g/", m.GetType().c_str(), m.GetValue());
        out += (i ? " " : "") + std::string(text) + (m.GetQuality() == VeDat_k_undefinedChar ? '-' : m.GetQuality());
    }
    return out;
}

Strings Describe(const VeDatProfile& p)
{
    Strings out;
    for (int i = 0; i < p.GetRecordCount(); ++i) out.push_back(Describe(*p.GetRecord(i)));
    return out;
}

Strings AttributeNames(const VeDatProfile& p)
{
    Strings out;
    for (int i = 0; i < p.GetAttributeCount(); ++i) out.push_back(p.GetAttribute(i).GetName());
    return out;
}

// The value of measure `type` of each record, in order.
std::vector<double> Values(const VeDatProfile& p, const std::string& type)
{
    std::vector<double> out;
    // Every record must carry the type.
    for (int i = 0; i < p.GetRecordCount(); ++i) out.push_back(p.GetRecord(i)->GetMeasure(type).GetValue());
    return out;
}
}

TEST(VeDatProfileOperationsTest, SortsByValueAreStableBothWays)
{
    OwningProfile p;
    for (const M& m : {M{"TEMP", 2, '1'}, M{"TEMP", 1, '2'}, M{"TEMP", 2, '3'}, M{"TEMP", 1, '4'}})
        p.AddRecord(NewRecord({m}));
    // The ascending sort keeps equal values in insertion order: values 2, 1, 2, 1 with flags 1 to
    // 4 give 1/2, 1/4, 2/1, 2/3.
    p.SortRecords("TEMP");
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/2", "TEMP=1/4", "TEMP=2/1", "TEMP=2/3"}));
    // The descending sort also keeps ties in insertion order rather than reversing them, so 2/1
    // still comes before 2/3.
    p.SortRecordsInv("TEMP");
    EXPECT_EQ(Describe(p), (Strings{"TEMP=2/1", "TEMP=2/3", "TEMP=1/2", "TEMP=1/4"}));
}

TEST(VeDatProfileOperationsTest, SortsByDateTimeAreStableBothWays)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"ID", 1, '1'}}, 300));
    p.AddRecord(NewRecord({{"ID", 2, '1'}}, 100));
    p.AddRecord(NewRecord({{"ID", 3, '1'}}, 300));
    // Seconds 300, 100, 300 put the ids in the order 2, 1, 3. Descending gives 1, 3, 2, with the
    // tied 1 and 3 still in insertion order.
    p.SortRecordsByDateTime();
    EXPECT_EQ(Values(p, "ID"), (std::vector<double>{2, 1, 3}));
    p.SortRecordsByDateTimeInv();
    EXPECT_EQ(Values(p, "ID"), (std::vector<double>{1, 3, 2}));
}

TEST(VeDatProfileOperationsTest, SortFailuresPassWithoutATraceOfTheProfile)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TEMP", 2, '1'}}, 100));
    // The second record lacks TEMP and has seconds 0, so both the value sorts and the date-time
    // sort fail on it.
    p.AddRecord(NewRecord({{"PSAL", 1, '1'}}));
    EXPECT_EQ(VeTestFailure([&] { p.SortRecords("TEMP"); }), (VeTestRecords{"3/4502:TEMP", "3/4519:", "4/1200:"}));
    EXPECT_EQ(VeTestFailure([&] { p.SortRecordsInv("TEMP"); }),
              (VeTestRecords{"3/4502:TEMP", "3/4519:", "4/1201:"}));
    EXPECT_EQ(VeTestFailure([&] { p.SortRecordsByDateTime(); }), (VeTestRecords{"3/4520:", "3/4521:", "4/1200:"}));
}

TEST(VeDatProfileOperationsTest, ListTranscriptionRenamesMeasuresAndAttributes)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"T", 1, '1'}, {"X", 2, '1'}, {"S", 3, '1'}}));
    p.AddAttribute(VeDatAttribute("PROFILE_REFERENCE", std::string("S")));
    p.AddAttribute(VeDatAttribute("T_QUALITY", 17));
    p.AddAttribute(VeDatAttribute("S_ACCURACY_CODE", 2.5));
    p.AddAttribute(VeDatAttribute("T_PROFILE_ID", std::string("id")));
    p.AddAttribute(VeDatAttribute("OTHER", 1));

    // Renames T to TEMP and S to PSAL. The final 1 drops X, which is in neither list.
    p.TranscribeMeasures(Strings{"T", "S"}, Strings{"TEMP", "PSAL"}, 1);

    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1 PSAL=3/1"}));
    // The reference first, then per type the suffixes in their order, each to the end.
    EXPECT_EQ(AttributeNames(p),
              (Strings{"OTHER", "PROFILE_REFERENCE", "TEMP_PROFILE_ID", "TEMP_QUALITY", "PSAL_ACCURACY_CODE"}));
    // The reference attribute's value is renamed too, from S to PSAL. OTHER stays first because
    // renamed attributes move to the end. TEMP_PROFILE_ID comes before TEMP_QUALITY although it
    // was added after, because the suffixes follow their own order, not the attribute order.
    EXPECT_EQ(p.GetAttribute("PROFILE_REFERENCE"), VeDatAttribute("PROFILE_REFERENCE", std::string("PSAL")));
    EXPECT_EQ(p.GetAttribute("TEMP_QUALITY"), VeDatAttribute("TEMP_QUALITY", 17));
    EXPECT_EQ(p.GetAttribute("PSAL_ACCURACY_CODE"), VeDatAttribute("PSAL_ACCURACY_CODE", 2.5));
    EXPECT_EQ(p.GetAttribute("TEMP_PROFILE_ID"), VeDatAttribute("TEMP_PROFILE_ID", std::string("id")));
}

TEST(VeDatProfileOperationsTest, ListTranscriptionFailures)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"T", 1, '1'}, {"X", 2, '1'}}));
    p.AddAttribute(VeDatAttribute("T_QUALITY", 17));

    // A type without a new type: refused before anything changes.
    EXPECT_EQ(VeTestFailure([&] { p.TranscribeMeasures(Strings{"T", "X"}, Strings{"TEMP"}, 0); }),
              (VeTestRecords{"3/4540:X", "3/4604:"}));
    EXPECT_EQ(Describe(p), (Strings{"T=1/1 X=2/1"}));

    // A measure outside `from` without removeOthers: the record's error, then the traces.
    EXPECT_EQ(VeTestFailure([&] { p.TranscribeMeasures(Strings{"T"}, Strings{"TEMP"}, 0); }),
              (VeTestRecords{"3/4516:X", "3/4517:", "3/4604:"}));
    // T was renamed before X failed the check, so the profile is left half transcribed. T_QUALITY
    // was not renamed, because attributes are handled after the records.
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1 X=2/1"}));
    EXPECT_EQ(AttributeNames(p), (Strings{"T_QUALITY"}));
}

TEST(VeDatProfileOperationsTest, SingleTranscriptionMovesTheMeasureLast)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TEMP", 1, '1'}, {"PRES", 3, '1'}, {"PSAL", 2, '2'}}));
    p.AddRecord(NewRecord({{"PRES", 4, '1'}}));
    p.AddAttribute(VeDatAttribute("TEMP_QUALITY", 17));
    p.AddAttribute(VeDatAttribute("PSAL_QUALITY", 22));
    p.AddAttribute(VeDatAttribute("PROFILE_REFERENCE", std::string("TEMP")));

    // Transcribing a type onto itself still moves that measure to the end of each record carrying
    // it, so PRES goes last in the first record.
    p.TranscribeMeasures("PRES", "PRES");
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1 PSAL=2/2 PRES=3/1", "PRES=4/1"}));

    p.TranscribeMeasures("TEMP", "PSAL");   // replaces the record's PSAL
    EXPECT_EQ(Describe(p), (Strings{"PRES=3/1 PSAL=1/1", "PRES=4/1"}));
    // The renamed TEMP_QUALITY replaces the old PSAL_QUALITY, so its value 17 survives, 22 is
    // gone, and the attribute now follows PROFILE_REFERENCE.
    EXPECT_EQ(AttributeNames(p), (Strings{"PROFILE_REFERENCE", "PSAL_QUALITY"}));
    EXPECT_EQ(p.GetAttribute("PSAL_QUALITY"), VeDatAttribute("PSAL_QUALITY", 17));
    EXPECT_EQ(p.GetAttribute("PROFILE_REFERENCE").GetStringValue(), "PSAL");
}

TEST(VeDatProfileOperationsTest, SingleTranscriptionToAnEmptyTypeKeepsTheMeasure)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TEMP", 1, '1'}, {"PSAL", 2, '2'}}));
    // An empty new type is refused before any record changes.
    EXPECT_EQ(VeTestFailure([&] { p.TranscribeMeasures("TEMP", ""); }),
              (VeTestRecords{"3/4503:", "3/4504:", "3/4604:"}));
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1 PSAL=2/2"}));
}

TEST(VeDatProfileOperationsTest, RemoveMeasuresDeletesEmptiedRecordsOnlyWithFlagOne)
{
    // Only flag 1 deletes records left without measures, including one that was empty from the
    // start. Flags 0 and 2 keep emptied records, which render as empty strings.
    for (int deleteEmpty : {1, 0, 2}) {
        OwningProfile p;
        p.AddRecord(NewRecord({{"TEMP", 1, '1'}, {"PSAL", 2, '1'}}));
        p.AddRecord(NewRecord({{"TEMP", 3, '1'}}));
        p.AddRecord(NewRecord({}));
        p.AddRecord(NewRecord({{"PSAL", 4, '1'}}));
        p.RemoveMeasures("TEMP", deleteEmpty);
        const Strings expected =
            deleteEmpty == 1 ? Strings{"PSAL=2/1", "PSAL=4/1"} : Strings{"PSAL=2/1", "", "", "PSAL=4/1"};
        EXPECT_EQ(Describe(p), expected) << "deleteEmpty " << deleteEmpty;
    }
}

TEST(VeDatProfileOperationsTest, ReduceBinsHalvesToEvenWithMeansAndWorstFlags)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"PRES", 0.74, '1'}, {"TEMP", 10, '1'}}));
    p.AddRecord(NewRecord({{"TEMP", 20, '1'}, {"PRES", 0.76, '4'}, {"PSAL", 35, '2'}}));
    p.AddRecord(NewRecord({{"PRES", 0.25, '1'}, {"TEMP", 30, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 0.75, '0'}, {"TEMP", 40, '5'}, {"PSAL", 37, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 0.6, '1'}, {"TEMP", 50, '9'}}));

    // PRES is rounded to multiples of 0.5 with halves to even: 0.74 and 0.6 give 0.5, 0.76 and
    // 0.75 give 1, and 0.25 gives 0. The first bin averages TEMP 10 and 50 to 30 and keeps flag 9
    // over 1.
    p.Reduce(0.5, "PRES");

    // Bins in order of first appearance; the reduction type first, then the
    // other types in the profile's order; a type no record of the bin carried
    // has no mean.
    EXPECT_EQ(Describe(p), (Strings{"PRES=0.5/1 TEMP=30/9 PSAL=undef/1", "PRES=1/0 TEMP=30/5 PSAL=36/2",
                                    "PRES=0/1 TEMP=30/1 PSAL=undef/1"}));
}

TEST(VeDatProfileOperationsTest, ReduceKeepsTheWorseFlagOfTheBin)
{
    struct Case
    {
        char first, second, worst;
    };
    // Each pair is fed in the order given. The results rank 4 worse than 1, 2 worse than 1, 0
    // worse than 4, and 9 worse than 4 and 8, whichever comes first.
    for (const Case& c : {Case{'1', '4', '4'}, Case{'4', '0', '0'}, Case{'9', '4', '9'}, Case{'4', '9', '9'},
                          Case{'9', '8', '9'}, Case{'2', '1', '2'}}) {
        OwningProfile p;
        p.AddRecord(NewRecord({{"PRES", 1.0, c.first}}));
        p.AddRecord(NewRecord({{"PRES", 1.1, c.second}}));
        p.Reduce(1.0, "PRES");
        EXPECT_EQ(Describe(p), (Strings{std::string("PRES=1/") + c.worst})) << c.first << " then " << c.second;
    }
}

TEST(VeDatProfileOperationsTest, ReduceRefusalsLeaveTheProfileUnchanged)
{
    OwningProfile p;
    // Reducing an empty profile fails the same way as a profile in which no record carries the
    // type.
    EXPECT_EQ(VeTestFailure([&] { p.Reduce(0.5, "PRES"); }), (VeTestRecords{"3/4605:PRES", "3/4607:"}));

    p.AddRecord(NewRecord({{"TEMP", 1, '1'}}));
    p.AddRecord(NewRecord({{"TEMP", 2, '1'}}));
    EXPECT_EQ(VeTestFailure([&] { p.Reduce(0.5, "PRES"); }), (VeTestRecords{"3/4605:PRES", "3/4607:"}));
    // Zero, negative zero, NaN and infinity are each refused as a step, and the first record names
    // the step.
    for (double step : {0.0, -0.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(VeTestFailure([&] { p.Reduce(step, "TEMP"); }).at(0).substr(0, 7), "3/4630:") << step;
    EXPECT_EQ(VeTestFailure([&] { p.Reduce(0.0, "TEMP"); }), (VeTestRecords{"3/4630:0", "3/4607:"}));
    // None of the refusals changed the records.
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1", "TEMP=2/1"}));
}

TEST(VeDatProfileOperationsTest, ReduceStopsAtTheFirstRecordWithoutTheType)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"PRES", 1, '1'}}));
    p.AddRecord(NewRecord({{"TEMP", 2, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 3, '1'}}));
    EXPECT_EQ(VeTestFailure([&] { p.Reduce(1.0, "PRES"); }), (VeTestRecords{"3/4606:PRES", "3/4607:"}));
    // The records before it are destroyed; the bins built so far are not added.
    EXPECT_EQ(Describe(p), (Strings{"TEMP=2/1", "PRES=3/1"}));
}

TEST(VeDatProfileOperationsTest, ReduceLeavesUnsetValuesOutOfItsMeans)
{
    const double unset = VeDat_k_undefinedDouble;
    OwningProfile p;
    p.AddRecord(NewRecord({{"PRES", 1.0, '1'}, {"TEMP", 10, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 1.1, '1'}, {"TEMP", unset, '4'}}));
    p.AddRecord(NewRecord({{"PRES", unset, '2'}, {"TEMP", 5, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 3.0, '1'}, {"TEMP", unset, '1'}}));
    p.AddRecord(NewRecord({{"PRES", unset, '1'}, {"TEMP", 7, '1'}}));
    // With step 1.0, the values 1.0 and 1.1 share bin 1. Its TEMP mean is 10 alone, while the
    // unset TEMP still brings its flag 4. The two unset PRES values form one bin, with TEMP mean
    // (5 + 7) / 2 = 6 and the worse PRES flag 2.
    p.Reduce(1.0, "PRES");
    // An unset value still gives its flag; a record without a set value of the
    // type goes into the bin of the unset value.
    EXPECT_EQ(Describe(p), (Strings{"PRES=1/1 TEMP=10/4", "PRES=undef/2 TEMP=6/1", "PRES=3/1 TEMP=undef/1"}));
}

TEST(VeDatProfileOperationsTest, AverageMakesOneRecordPerIntervalAndKeepsTheOriginalsAlive)
{
    // The originals belong to these pointers, not to p. The test depends on Average taking every
    // original out of p, so that p's destructor deletes only the records Average made.
    std::vector<std::unique_ptr<VeDatRecord>> originals;
    OwningProfile p;
    for (auto measures : {std::initializer_list<M>{{"DEPH", 25, '1'}, {"TEMP", 8, '1'}},
                          std::initializer_list<M>{{"DEPH", 3, '1'}, {"TEMP", 10, '4'}, {"PSAL", 36, '1'}},
                          std::initializer_list<M>{{"DEPH", -4, '1'}, {"TEMP", 14, '1'}},
                          std::initializer_list<M>{{"DEPH", 30, '1'}, {"TEMP", 2, '1'}}}) {
        originals.emplace_back(NewRecord(measures));
        p.AddRecord(originals.back().get());
    }

    // Outputs are centred on 5, 15, 25 and 35, with unset flags. The first averages TEMP 10 and 14
    // from DEPH 3 and -4 into 12, and keeps PSAL 36 from the one record that had it.
    p.Average(10.0, "DEPH");

    // -4 falls into the first interval, 30 (an upper bound) into the fourth;
    // the empty interval holds its centre alone.
    EXPECT_EQ(Describe(p), (Strings{"DEPH=5/- TEMP=12/- PSAL=36/-", "DEPH=15/-", "DEPH=25/- TEMP=8/-",
                                    "DEPH=35/- TEMP=2/-"}));
    // The originals are out of the profile, alive and stripped of the type.
    EXPECT_EQ(Describe(*originals.at(1)), "TEMP=10/4 PSAL=36/1");
    // No record left in the profile is one of the originals.
    for (int i = 0; i < p.GetRecordCount(); ++i)
        for (const auto& original : originals) EXPECT_NE(p.GetRecord(i), original.get());
}

TEST(VeDatProfileOperationsTest, AverageLeavesUnsetValuesOutOfItsMeans)
{
    std::vector<std::unique_ptr<VeDatRecord>> originals;
    OwningProfile p;
    for (auto measures : {std::initializer_list<M>{{"DEPH", 3, '1'}, {"TEMP", 10, '1'}},
                          std::initializer_list<M>{{"DEPH", 5, '1'}, {"TEMP", VeDat_k_undefinedDouble, '1'}},
                          std::initializer_list<M>{{"DEPH", 12, '1'}, {"TEMP", VeDat_k_undefinedDouble, '1'}}}) {
        originals.emplace_back(NewRecord(measures));
        p.AddRecord(originals.back().get());
    }
    // DEPH 3 and 5 share the interval centred on 5, whose TEMP mean is 10 from its one set value.
    // The interval centred on 15 has only an unset TEMP, so its mean stays unset.
    p.Average(10.0, "DEPH");
    EXPECT_EQ(Describe(p), (Strings{"DEPH=5/- TEMP=10/-", "DEPH=15/- TEMP=undef/-"}));
}

TEST(VeDatProfileOperationsTest, AverageOfAnEmptyProfileDoesNothing)
{
    OwningProfile p;
    // An empty profile is not an error and yields no records.
    p.Average(10.0, "DEPH");
    EXPECT_EQ(p.GetRecordCount(), 0);
}

TEST(VeDatProfileOperationsTest, AverageRefusesWhatWouldNeverEnd)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double step, value;
        const char* first;
    };
    // The refused inputs are a zero, negative or NaN step, and a value that is infinite, NaN,
    // unset, or so large that step 1 would need about 1e17 intervals. The first record names the
    // step or the type.
    for (const Case& c : {Case{0.0, 1, "3/4631:0"}, Case{-1.0, 1, "3/4631:-1"}, Case{std::nan(""), 1, "3/4631:nan"},
                          Case{1.0, inf, "3/4632:DEPH"}, Case{1.0, std::nan(""), "3/4632:DEPH"},
                          Case{1.0, VeDat_k_undefinedDouble, "3/4632:DEPH"}, Case{1.0, 1e17, "3/4632:DEPH"}}) {
        OwningProfile p;
        p.AddRecord(NewRecord({{"DEPH", 20, '1'}}));
        p.AddRecord(NewRecord({{"DEPH", c.value, '1'}}));
        EXPECT_EQ(VeTestFailure([&] { p.Average(c.step, "DEPH"); }), (VeTestRecords{c.first, "3/4620:"}));
        // The refusal comes before any change: with value 1 and a bad step, a sort would have put
        // 1 first.
        ASSERT_EQ(p.GetRecordCount(), 2);
        EXPECT_EQ(p.GetRecord(0)->GetMeasure("DEPH").GetValue(), 20);   // not even sorted
    }
}

TEST(VeDatProfileOperationsTest, AverageFailsOnARecordWithoutTheType)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TEMP", 1, '1'}}));
    // A record without DEPH makes Average fail, and the profile keeps that record unchanged.
    EXPECT_EQ(VeTestFailure([&] { p.Average(10.0, "DEPH"); }),
              (VeTestRecords{"3/4502:DEPH", "3/4501:", "3/4620:"}));
    EXPECT_EQ(Describe(p), (Strings{"TEMP=1/1"}));
}

TEST(VeDatProfileOperationsTest, MergeRecordsWithinToleranceOfTheFirst)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"PRES", 10.0, '1'}, {"TEMP", 1, '1'}}));
    p.AddRecord(NewRecord({{"PSAL", 35, '1'}, {"PRES", 10.4, '1'}, {"TEMP", 2, '4'}}, 500));
    p.AddRecord(NewRecord({{"PRES", 10.75, '1'}, {"TEMP", 3, '1'}}));
    p.AddRecord(NewRecord({{"PRES", 11.25, '1'}}));
    p.AddRecord(NewRecord({{"PRES", std::nan(""), '1'}}));
    // The first record keeps its own PRES, 10 rather than 10.4. The merged record's other measures
    // either replace the first's measures of the same type or follow them.
    p.MergeRecords("PRES", 0.5);
    // The second goes into the first (its measures last, replacing TEMP) and
    // gives it its date-time; 10.75 is 0.75 from the first and stays; 11.25 is
    // exactly the tolerance from 10.75 and merges; a value that is not a number never merges.
    EXPECT_EQ(Describe(p), (Strings{"PRES=10/1 PSAL=35/1 TEMP=2/4", "PRES=10.75/1 TEMP=3/1", "PRES=nan/1"}));
    // The first record had seconds 0 and takes 500 from the record merged into it.
    EXPECT_EQ(p.GetRecord(0)->GetDateTime(), VeTime(500u));
}

TEST(VeDatProfileOperationsTest, MergeRecordsByDateTimeWithinToleranceOfTheFirst)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TIME", 1, '1'}, {"TEMP", 1, '1'}}, 1000));
    p.AddRecord(NewRecord({{"TEMP", 2, '1'}, {"TIME", 2, '1'}}, 1060));
    p.AddRecord(NewRecord({{"PSAL", 3, '1'}}, 1060));
    p.AddRecord(NewRecord({{"TEMP", 4, '1'}}, 1061));
    p.AddRecord(NewRecord({{"TEMP", 5, '1'}}));
    p.AddRecord(NewRecord({{"TEMP", 6, '1'}}));
    // Tolerance is 60 seconds from the group's first record. Both records at 1060 merge into the
    // one at 1000, and 1061 stays separate. The two records with seconds 0 stay apart, even from
    // each other. The merged TIME keeps 1 from the first record, while TEMP 2 replaces 1.
    p.MergeRecordsByDateTime("TIME", 60.0);
    EXPECT_EQ(Describe(p), (Strings{"TIME=1/1 TEMP=2/1 PSAL=3/1", "TEMP=4/1", "TEMP=5/1", "TEMP=6/1"}));
    // Here the first record's set date-time is kept rather than taken from a merged record.
    EXPECT_EQ(p.GetRecord(0)->GetDateTime(), VeTime(1000u));
}

TEST(VeDatProfileOperationsTest, MergesNeverMergeARecordWithItself)
{
    // A record that stands twice in a row, as AddRecord twice or Copy of a profile onto itself gives.
    const std::unique_ptr<VeDatRecord> twice(NewRecord({{"PRES", 10, '1'}, {"TEMP", 1, '1'}}, 1000));
    for (const bool byDateTime : {false, true}) {
        // A plain profile, because the repeated record belongs to the unique_ptr, which deletes it
        // at the end of the test.
        VeDatProfile p;
        p.AddRecord(twice.get());
        p.AddRecord(twice.get());
        p.AddRecord(NewRecord({{"PRES", 10.2, '1'}, {"PSAL", 35, '1'}}, 1010));
        if (byDateTime)
            p.MergeRecordsByDateTime("PRES", 60.0);
        else
            p.MergeRecords("PRES", 0.5);
        // The third record went into the second place's record, which is the first's.
        ASSERT_EQ(p.GetRecordCount(), 2) << byDateTime;
        // Both slots still hold the same object, and its measures show the third record merged in
        // once.
        EXPECT_EQ(p.GetRecord(0), twice.get());
        EXPECT_EQ(p.GetRecord(1), twice.get());
        EXPECT_EQ(Describe(*twice), "PRES=10/1 TEMP=1/1 PSAL=35/1") << byDateTime;
    }
}

TEST(VeDatProfileOperationsTest, QualityGradesAsIntegerAttributes)
{
    struct Case
    {
        std::string flags;
        int value;
    };
    // Each character of the flag string gives one TEMP record, and a PSAL-only record is added to
    // every case. TEMP_QUALITY is still set when no record carries TEMP: the empty string gives
    // 22, the same as "99" and "0347".
    for (const Case& c : {Case{"1149", 19}, Case{"1258", 17}, Case{"1114", 18}, Case{"1444", 20},
                          Case{"14444", 21}, Case{"0347", 22}, Case{"99", 22}, Case{"", 22},
                          Case{std::string("1") + VeDat_k_undefinedChar, 19}}) {
        OwningProfile p;
        for (char flag : c.flags) p.AddRecord(NewRecord({{"TEMP", 1, flag}}));
        p.AddRecord(NewRecord({{"PSAL", 1, '4'}}));
        p.ComputeAndAddPercentQc("TEMP");
        EXPECT_EQ(p.GetAttribute("TEMP_QUALITY"), VeDatAttribute("TEMP_QUALITY", c.value)) << c.flags;
    }
}

TEST(VeDatProfileOperationsTest, QualityGradesOfEveryTypeReplaceOldOnes)
{
    OwningProfile p;
    p.AddRecord(NewRecord({{"TEMP", 1, '1'}, {"PSAL", 1, '4'}}));
    p.AddAttribute(VeDatAttribute("TEMP_QUALITY", 0));
    p.AddAttribute(VeDatAttribute("OTHER", 0));
    // Without a type argument, both types here are graded. The old TEMP_QUALITY is replaced (0
    // becomes 17) and moved after OTHER, and PSAL_QUALITY is appended.
    p.ComputeAndAddPercentQc();
    EXPECT_EQ(AttributeNames(p), (Strings{"OTHER", "TEMP_QUALITY", "PSAL_QUALITY"}));
    EXPECT_EQ(p.GetAttribute("TEMP_QUALITY"), VeDatAttribute("TEMP_QUALITY", 17));
    EXPECT_EQ(p.GetAttribute("PSAL_QUALITY"), VeDatAttribute("PSAL_QUALITY", 22));
}

TEST(VeDatProfileOperationsTest, ChecksumSumsEveryValue)
{
    OwningProfile p;
    // An empty profile sums to 0. Otherwise the checksum adds every measure value: 1.5 + 2 - 0.5 =
    // 3.
    EXPECT_EQ(p.GetChecksum(), 0.0);
    p.AddRecord(NewRecord({{"TEMP", 1.5, '1'}, {"PSAL", 2, '1'}}));
    p.AddRecord(NewRecord({{"TEMP", -0.5, '1'}}));
    EXPECT_EQ(p.GetChecksum(), 3.0);
}
