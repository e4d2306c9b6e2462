/*
 * Tests the basic behaviour of VeDatRecord and VeDatLeveledRecord. It covers a new record's unset
 * fields, one measure per type with the latest added placed last, and failures that send records
 * and change nothing. It also covers equality that ignores measure order, deep copies of the
 * position, renaming with TranscribeMeasures, rounding and the static comparators. Helpers build
 * records of flag-1 measures and print them as TYPE=value strings so whole lists compare in one
 * check.
 */
#include "VeDatLeveledRecord.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// "TYPE=value" of every measure in order.
std::vector<std::string> Measures(const VeDatRecord& r)
{
    std::vector<std::string> out;
    for (int i = 0; i < r.GetMeasureCount(); ++i) {
        const VeDatMeasure m = r.GetMeasure(i);
        char value[32];
        // %g prints 12.5 as 12.5 and 1 as 1, so expected strings carry no trailing zeros.
        std::snprintf(value, sizeof value, "%g", m.GetValue());
        out.push_back(m.GetType() + "=" + value);
    }
    return out;
}

VeDatRecord Holding(std::initializer_list<std::pair<const char*, double>> measures)
{
    VeDatRecord r;
    for (const auto& m : measures) r.AddMeasure(VeDatMeasure(m.first, m.second, '1'));
    return r;
}

VeDatPosition At(double latitude, double longitude)
{
    return VeDatPosition(VeDatLatitude(latitude, 1), VeDatLongitude(longitude, 1));
}

using Strings = std::vector<std::string>;
}

TEST(VeDatRecordTest, NewRecord)
{
    const VeDatRecord r;
    EXPECT_EQ(r.GetMeasureCount(), 0);
    EXPECT_EQ(r.GetDateTime(), VeDat_k_undefinedDateTime);
    EXPECT_EQ(r.GetPosition(), VeDatPosition());
    EXPECT_EQ(VeDatLeveledRecord().GetLevel(), VeDat_k_undefinedInt);
}

TEST(VeDatRecordTest, AddingAnExistingTypeMovesTheMeasureToTheEnd)
{
    VeDatRecord r = Holding({{"TEMP", 1}, {"PSAL", 2}});
    // TEMP is already present, so the old value 1 is dropped and the new one placed after PSAL.
    r.AddMeasure(VeDatMeasure("TEMP", 3, '1'));
    EXPECT_EQ(Measures(r), (Strings{"PSAL=2", "TEMP=3"}));
    EXPECT_EQ(r.GetMeasureIndex("TEMP"), 1);
    EXPECT_TRUE(r.HasMeasure("PSAL"));
    // Type lookup is case sensitive.
    EXPECT_FALSE(r.HasMeasure("temp"));
    EXPECT_EQ(r.RemoveMeasure("PSAL"), VeDatMeasure("PSAL", 2, '1'));
    EXPECT_EQ(r.RemoveMeasure(0), VeDatMeasure("TEMP", 3, '1'));
    EXPECT_EQ(r.GetMeasureCount(), 0);
}

TEST(VeDatRecordTest, MeasureFailuresLeaveTheRecordUnchanged)
{
    VeDatRecord r = Holding({{"TEMP", 1}});
    EXPECT_EQ(VeTestFailure([&] { r.GetMeasure(-1); }), (VeTestRecords{"3/4500:", "3/4501:"}));
    EXPECT_EQ(VeTestFailure([&] { r.GetMeasure(1); }), (VeTestRecords{"3/4500:", "3/4501:"}));
    EXPECT_EQ(VeTestFailure([&] { r.GetMeasure("X"); }), (VeTestRecords{"3/4502:X", "3/4501:"}));
    EXPECT_EQ(VeTestFailure([&] { r.RemoveMeasure("X"); }), (VeTestRecords{"3/4502:X", "3/4515:"}));
    EXPECT_EQ(VeTestFailure([&] { r.RemoveMeasure(1); }), (VeTestRecords{"3/4500:", "3/4515:"}));
    // A measure built with no arguments is rejected.
    EXPECT_EQ(VeTestFailure([&] { r.AddMeasure(VeDatMeasure()); }), (VeTestRecords{"3/4503:", "3/4504:"}));
    EXPECT_EQ(VeTestFailure([&] { r.RoundMeasureValue("X", 0.5); }), (VeTestRecords{"3/4502:X", "3/4518:"}));
    EXPECT_EQ(Measures(r), (Strings{"TEMP=1"}));
}

TEST(VeDatRecordTest, EqualityIgnoresMeasureOrderButNotLevel)
{
    VeDatRecord a = Holding({{"TEMP", 1}, {"PSAL", 2}});
    VeDatRecord b = Holding({{"PSAL", 2}, {"TEMP", 1}});
    EXPECT_TRUE(a == b);
    // The same type and value with flag '4' replaces TEMP, so the flag counts in equality.
    b.AddMeasure(VeDatMeasure("TEMP", 1, '4'));
    EXPECT_TRUE(a != b);
    b = a;
    b.SetDateTime(VeTime(100u));
    EXPECT_TRUE(a != b);
    b = a;
    b.SetPosition(At(1, 2));
    EXPECT_TRUE(a != b);
    a.SetPosition(At(1, 2));
    EXPECT_TRUE(a == b);
    a.AddMeasure(VeDatMeasure("DEPH", 5, '1'));
    EXPECT_TRUE(a != b);

    VeDatLeveledRecord l1, l2;
    l1.SetLevel(1);
    l2.SetLevel(2);
    EXPECT_TRUE(l1 != l2);
    l2.SetLevel(1);
    EXPECT_TRUE(l1 == l2);
}

TEST(VeDatRecordTest, PositionIsOwnedAndDeepCopied)
{
    VeDatRecord source;
    source.SetPosition(At(10, 20));
    VeDatRecord copy(source);
    copy.SetPosition(At(30, 40));
    EXPECT_EQ(source.GetPosition(), At(10, 20));
    EXPECT_EQ(copy.GetPosition(), At(30, 40));

    VeDatRecord assigned;
    assigned = source;
    source.SetPosition(At(50, 60));
    EXPECT_EQ(assigned.GetPosition(), At(10, 20));

    assigned = VeDatRecord();   // no position in the source: the target loses its own
    EXPECT_EQ(assigned.GetPosition(), VeDatPosition());
    EXPECT_TRUE(assigned == VeDatRecord());
    // Copying a record without a position also gives none.
    EXPECT_TRUE(VeDatRecord(VeDatRecord()) == VeDatRecord());

    VeDatLeveledRecord leveled;
    leveled.SetLevel(3);
    leveled.SetPosition(At(1, 1));
    VeDatLeveledRecord leveledCopy(leveled);
    // Self-assignment keeps the level and the position.
    leveled = leveled;
    EXPECT_TRUE(leveledCopy == leveled);
    std::unique_ptr<VeDatRecord> owned = std::make_unique<VeDatLeveledRecord>(leveled);   // deleted through the base
    EXPECT_EQ(owned->GetPosition(), At(1, 1));
}

TEST(VeDatRecordTest, TranscribeMeasures)
{
    VeDatRecord r = Holding({{"A", 1}, {"B", 2}});
    // With 1 as the last argument, measures whose type is not in the first list are dropped. Here
    // the old B=2 goes and A becomes B=1.
    r.TranscribeMeasures({"A"}, {"B"}, 1);
    EXPECT_EQ(Measures(r), (Strings{"B=1"}));

    r = Holding({{"A", 1}, {"B", 2}});
    // With 0, both A and B become B, leaving two measures of one type. Lookup by type finds the
    // first.
    r.TranscribeMeasures({"A", "B"}, {"B", "B"}, 0);
    EXPECT_EQ(Measures(r), (Strings{"B=1", "B=2"}));
    EXPECT_EQ(r.GetMeasure("B").GetValue(), 1);

    r = Holding({{"A", 1}, {"X", 2}, {"B", 3}, {"Y", 4}});
    // Renamed measures keep the record's order, not the order of the lists: A comes first, so a=1
    // precedes b=3, and the unlisted X and Y are dropped.
    r.TranscribeMeasures({"B", "A"}, {"b", "a"}, 1);
    EXPECT_EQ(Measures(r), (Strings{"a=1", "b=3"}));
}

TEST(VeDatRecordTest, TranscribeFailuresKeepTheStepsBefore)
{
    VeDatRecord r = Holding({{"A", 1}, {"X", 2}, {"B", 3}});
    // With 0, the unlisted X fails after A was already renamed to a, and that earlier step stays.
    EXPECT_EQ(VeTestFailure([&] { r.TranscribeMeasures({"A", "B"}, {"a", "b"}, 0); }),
              (VeTestRecords{"3/4516:X", "3/4517:"}));
    EXPECT_EQ(Measures(r), (Strings{"a=1", "X=2", "B=3"}));

    // A type of `from` whose partner is missing in `to`.
    r = Holding({{"A", 1}, {"X", 2}, {"B", 3}});
    // In record order A becomes a, X is dropped under 1, then B has no partner and fails, keeping
    // its old name.
    EXPECT_EQ(VeTestFailure([&] { r.TranscribeMeasures({"A", "B"}, {"a"}, 1); }),
              (VeTestRecords{"3/4540:B", "3/4517:"}));
    EXPECT_EQ(Measures(r), (Strings{"a=1", "B=3"}));
}

TEST(VeDatRecordTest, RoundMeasureValueMovesTheMeasureLast)
{
    VeDatRecord r = Holding({{"TEMP", 12.34}, {"PSAL", 38}});
    // 12.34 rounded to steps of 0.5 gives 12.5. The rounded measure moves after PSAL and keeps
    // flag 1.
    r.RoundMeasureValue("TEMP", 0.5);
    EXPECT_EQ(Measures(r), (Strings{"PSAL=38", "TEMP=12.5"}));
    EXPECT_EQ(r.GetMeasure("TEMP").GetQuality(), '1');
}

TEST(VeDatRecordTest, CompareByMeasure)
{
    std::string type = "TEMP";
    VeDatRecord one = Holding({{"TEMP", 1}}), two = Holding({{"TEMP", 2}}), other = Holding({{"PSAL", 2}});
    VeDatRecord three = Holding({{"PSAL", 0}, {"TEMP", 3}});
    VeDatRecord unset = Holding({{"TEMP", VeDat_k_undefinedDouble}});
    // Compare takes the measure type through its third argument and orders records by that
    // measure's value.
    EXPECT_EQ(VeDatRecord::Compare(&one, &two, &type), -1);
    EXPECT_EQ(VeDatRecord::Compare(&two, &two, &type), 0);
    // Other measures are ignored: three holds TEMP 3 against 2.
    EXPECT_EQ(VeDatRecord::Compare(&three, &two, &type), 1);
    // An unset TEMP orders after the defined 3.
    EXPECT_EQ(VeDatRecord::Compare(&three, &unset, &type), -1);
    // A record lacking the type fails with a record naming that type.
    EXPECT_EQ(VeTestFailure([&] { VeDatRecord::Compare(&one, &other, &type); }),
              (VeTestRecords{"3/4502:TEMP", "3/4519:"}));
}

TEST(VeDatRecordTest, CompareByDateTime)
{
    VeDatRecord early, late, unset;
    early.SetDateTime(VeTime(100u));
    late.SetDateTime(VeTime(200u));
    EXPECT_EQ(VeDatRecord::CompareDateTime(&early, &late, nullptr), -1);
    EXPECT_EQ(VeDatRecord::CompareDateTime(&late, &late, nullptr), 0);
    EXPECT_EQ(VeDatRecord::CompareDateTime(&late, &early, nullptr), 1);
    // An unset date on either side fails with the same records.
    EXPECT_EQ(VeTestFailure([&] { VeDatRecord::CompareDateTime(&early, &unset, nullptr); }),
              (VeTestRecords{"3/4520:", "3/4521:"}));
    EXPECT_EQ(VeTestFailure([&] { VeDatRecord::CompareDateTime(&unset, &early, nullptr); }),
              (VeTestRecords{"3/4520:", "3/4521:"}));
}
