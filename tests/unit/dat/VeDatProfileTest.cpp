/*
 * Unit tests of VeDatProfile, a list of record pointers with date, quality, position and
 * attributes. Records are built and kept alive by a local owner, handed to profiles, and read back
 * in order through GetRecordCount and GetRecord. The tests check list operations, and check that
 * failing index calls send their expected records and leave the list as it was. They also check
 * that copies share record pointers while the Delete calls destroy records. Further cases cover
 * how measure types and qualities are gathered in first-seen order, equality, attribute forwarding
 * and date comparison.
 */
#include "VeDatLeveledRecord.h"
#include "VeDatProfile.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// Records owned by the test: the profiles only refer to them.
struct Records
{
    // Holds every record the helper makes. They are destroyed with this object at the end of the
    // test, so profiles that copy or assign the pointers never free them.
    std::vector<std::unique_ptr<VeDatRecord>> owned;

    // Builds a VeDatLeveledRecord with one measure per (type, quality) pair, all with the same
    // value, and returns a non-owning pointer to it. An empty list gives a record with no
    // measures.
    VeDatRecord* Make(std::initializer_list<std::pair<const char*, char>> measures, double value = 1.0)
    {
        owned.push_back(std::make_unique<VeDatLeveledRecord>());
        for (const auto& m : measures) owned.back()->AddMeasure(VeDatMeasure(m.first, value, m.second));
        return owned.back().get();
    }
};

// Reads the profile's pointers in index order so a whole list can be compared in one EXPECT_EQ.
std::vector<VeDatRecord*> RecordsOf(const VeDatProfile& p)
{
    std::vector<VeDatRecord*> out;
    for (int i = 0; i < p.GetRecordCount(); ++i) out.push_back(p.GetRecord(i));
    return out;
}

using Pointers = std::vector<VeDatRecord*>;
using Strings = std::vector<std::string>;
}

TEST(VeDatProfileTest, RecordListOperations)
{
    Records rs;
    VeDatRecord *a = rs.Make({}), *b = rs.Make({}), *c = rs.Make({});
    VeDatProfile p;
    p.AddRecord(a);
    p.InsertRecord(1, c);   // index equal to the count appends
    // Inserting at index 1 of {a, c} puts b before c, giving a, b, c.
    p.InsertRecord(1, b);
    EXPECT_EQ(RecordsOf(p), (Pointers{a, b, c}));
    // RemoveRecord hands the pointer back and only takes it out of the list, so a stays owned by
    // rs.
    EXPECT_EQ(p.RemoveRecord(0), a);
    EXPECT_EQ(RecordsOf(p), (Pointers{b, c}));
    p.RemoveAllRecords();
    EXPECT_EQ(p.GetRecordCount(), 0);
}

TEST(VeDatProfileTest, IndexFailuresChangeNothing)
{
    Records rs;
    VeDatRecord* a = rs.Make({});
    VeDatProfile p;
    p.AddRecord(a);
    // VeTestFailure runs the call and returns the records it sent. An index below zero and one
    // past the end fail with the same pair.
    EXPECT_EQ(VeTestFailure([&] { p.GetRecord(-1); }), (VeTestRecords{"3/4600:", "3/4601:"}));
    EXPECT_EQ(VeTestFailure([&] { p.GetRecord(1); }), (VeTestRecords{"3/4600:", "3/4601:"}));
    EXPECT_EQ(VeTestFailure([&] { p.RemoveRecord(1); }), (VeTestRecords{"3/4600:", "3/4602:"}));
    EXPECT_EQ(VeTestFailure([&] { p.DeleteRecord(1); }), (VeTestRecords{"3/4600:", "3/4603:"}));
    // An index equal to the count appends, so with one record 2 is the first rejected position.
    EXPECT_EQ(VeTestFailure([&] { p.InsertRecord(2, a); }), (VeTestRecords{"3/4600:", "3/4621:"}));
    EXPECT_EQ(VeTestFailure([&] { p.InsertRecord(-1, a); }), (VeTestRecords{"3/4600:", "3/4621:"}));
    // None of the failed calls above changed the single entry.
    EXPECT_EQ(RecordsOf(p), (Pointers{a}));
}

TEST(VeDatProfileTest, CopiesShareRecordsAndNeverDestroyThem)
{
    Records rs;
    VeDatRecord *a = rs.Make({{"TEMP", '1'}}), *b = rs.Make({});
    VeDatProfile source;
    source.AddRecord(a);
    source.SetDateTime(VeTime(100u));
    source.SetDateTimeQuality('1');
    source.AddAttribute(VeDatAttribute("X", 1));
    {
        VeDatProfile copy(source);
        EXPECT_EQ(copy.GetRecord(0), a);
        copy.GetRecord(0)->AddMeasure(VeDatMeasure("PSAL", 2, '1'));
        // The copy holds the same pointer, so a measure added through it shows in the source.
        EXPECT_TRUE(source.GetRecord(0)->HasMeasure("PSAL"));
        EXPECT_TRUE(copy == source);
        copy = VeDatProfile();   // assignment leaves the former records alive
        EXPECT_EQ(copy.GetRecordCount(), 0);
    }
    // The two measures are the TEMP from Make and the PSAL added through the copy.
    EXPECT_EQ(a->GetMeasureCount(), 2);   // still alive after the copy's end

    VeDatProfile target;
    target.AddRecord(b);
    target.AddAttribute(VeDatAttribute("Y", 2));
    // Copy appends the source's records after the target's own, but takes the date, quality and
    // attributes from the source, so Y is gone and X is present.
    target.Copy(source);
    EXPECT_EQ(RecordsOf(target), (Pointers{b, a}));
    EXPECT_EQ(target.GetDateTime(), VeTime(100u));
    EXPECT_EQ(target.GetDateTimeQuality(), '1');
    EXPECT_FALSE(target.HasAttribute("Y"));
    EXPECT_TRUE(target.HasAttribute("X"));

    target.Copy(target);   // appending its own records
    // The two records present at the start, b and a, are appended once, giving four entries.
    EXPECT_EQ(RecordsOf(target), (Pointers{b, a, b, a}));
    // Self-assignment keeps all four pointers.
    target = target;
    EXPECT_EQ(target.GetRecordCount(), 4);
}

TEST(VeDatProfileTest, DeleteDestroysTheRecordsTakenOut)
{
    // Records made with new and left to the profile: AddressSanitizer reports a
    // leak or a double deletion if the profile gets ownership wrong.
    VeDatProfile p;
    VeDatRecord* kept = new VeDatLeveledRecord();
    VeDatLeveledRecord* leveled = new VeDatLeveledRecord();
    leveled->SetPosition(VeDatPosition(VeDatLatitude(1.0, 1), VeDatLongitude(2.0, 1)));
    p.AddRecord(kept);
    p.AddRecord(leveled);
    // This plain VeDatRecord is held only by the profile, and DeleteAllRecords frees it.
    p.AddRecord(new VeDatRecord());
    // Deleting index 1 destroys leveled and removes it, leaving kept and the plain record.
    p.DeleteRecord(1);
    EXPECT_EQ(p.GetRecordCount(), 2);
    EXPECT_EQ(p.GetRecord(0), kept);
    p.AddRecord(kept);   // twice in the list: destroyed once
    p.DeleteRecord(0);   // still stands at the end: stays alive
    EXPECT_EQ(p.GetRecord(1), kept);
    // Frees what is left; kept now stands once in the list, so it is destroyed once.
    p.DeleteAllRecords();
    EXPECT_EQ(p.GetRecordCount(), 0);
}

TEST(VeDatProfileTest, MeasureTypesAndQualities)
{
    Records rs;
    VeDatProfile p;
    EXPECT_TRUE(p.GetAllMeasureTypes().empty());
    p.AddRecord(rs.Make({}));
    EXPECT_TRUE(p.GetAllMeasureTypes().empty());
    p.AddRecord(rs.Make({{"DEPH", '1'}, {"TEMP", '1'}}));
    p.AddRecord(rs.Make({{"PSAL", '4'}, {"TEMP", '4'}}));
    p.AddRecord(rs.Make({{"TEMP", '1'}, {"DEPH", '1'}}));
    p.AddRecord(rs.Make({{"CNDC", '0'}, {"TEMP", '0'}}));
    p.AddRecord(rs.Make({{"PSAL", VeDat_k_undefinedChar}}));
    // Types appear in the order first met across records: DEPH and TEMP from the second record,
    // PSAL from the third, CNDC from the fifth. Repeats and the empty first record add nothing.
    EXPECT_EQ(p.GetAllMeasureTypes(), (Strings{"DEPH", "TEMP", "PSAL", "CNDC"}));
    // One string per distinct quality in first-seen order: '1', '4', '1', '0' gives 1, 4, 0.
    EXPECT_EQ(p.GetAllQualityByMeasureType("TEMP"), (Strings{"1", "4", "0"}));
    // An undefined quality is still listed, as a one-character string.
    EXPECT_EQ(p.GetAllQualityByMeasureType("PSAL"), (Strings{"4", std::string(1, VeDat_k_undefinedChar)}));
    // A type no record holds gives an empty list, not a failure.
    EXPECT_TRUE(p.GetAllQualityByMeasureType("DOX1").empty());
}

TEST(VeDatProfileTest, EqualityByContentAndOrder)
{
    Records rs;
    VeDatRecord *a = rs.Make({{"TEMP", '1'}}, 1.0), *b = rs.Make({{"TEMP", '1'}}, 2.0);
    VeDatRecord *a2 = rs.Make({{"TEMP", '1'}}, 1.0), *b2 = rs.Make({{"TEMP", '1'}}, 2.0);
    VeDatProfile p, q;
    p.AddRecord(a);
    p.AddRecord(b);
    q.AddRecord(a2);
    q.AddRecord(b2);
    EXPECT_TRUE(p == q);   // distinct objects with equal contents
    q.RemoveAllRecords();
    q.AddRecord(b2);
    q.AddRecord(a2);
    EXPECT_TRUE(p != q);   // the order matters
    // A position, an extra attribute and a date quality each make r differ alone, because r is
    // reset from p before each change.
    VeDatProfile r(p);
    r.SetPosition(VeDatPosition(VeDatLatitude(1.0, 1), VeDatLongitude(2.0, 1)));
    EXPECT_TRUE(p != r);
    r = p;
    r.AddAttribute(VeDatAttribute("X", 1));
    EXPECT_TRUE(p != r);
    r = p;
    r.SetDateTimeQuality('2');
    EXPECT_TRUE(p != r);
}

TEST(VeDatProfileTest, AttributeForwardingAndTraces)
{
    VeDatProfile p;
    p.AddAttribute(VeDatAttribute("A", 1));
    p.AddAttribute(VeDatAttribute("B", 2));
    // Adding A again replaces the older A and moves it to the end, so B becomes index 0 and A
    // index 1, holding x.
    p.AddAttribute(VeDatAttribute("A", std::string("x")));
    EXPECT_EQ(p.GetAttributeCount(), 2);
    EXPECT_EQ(p.GetAttributeIndex("A"), 1);
    EXPECT_EQ(p.GetAttribute(0), VeDatAttribute("B", 2));
    EXPECT_EQ(p.GetAttribute("A").GetStringValue(), "x");
    // An attribute built with no arguments is rejected with three records.
    EXPECT_EQ(VeTestFailure([&] { p.AddAttribute(VeDatAttribute()); }),
              (VeTestRecords{"3/4704:", "3/4705:", "3/4613:"}));
    // A failed name lookup sends three records, the first carrying the missing name.
    EXPECT_EQ(VeTestFailure([&] { p.GetAttribute("X"); }), (VeTestRecords{"3/4703:X", "3/4702:", "3/4612:"}));
    EXPECT_EQ(VeTestFailure([&] { p.GetAttribute(2); }), (VeTestRecords{"3/4701:", "3/4702:", "3/4612:"}));
    EXPECT_EQ(VeTestFailure([&] { p.RemoveAttribute(2); }), (VeTestRecords{"3/4701:", "3/4706:", "3/4614:"}));
    EXPECT_EQ(VeTestFailure([&] { p.RemoveAttribute("X"); }), (VeTestRecords{"3/4703:X", "3/4706:", "3/4614:"}));
    EXPECT_EQ(p.RemoveAttribute("B"), VeDatAttribute("B", 2));
    EXPECT_EQ(p.RemoveAttribute(0).GetName(), "A");
    p.AddAttribute(VeDatAttribute("C", 3));
    p.RemoveAllAttributes();
    EXPECT_FALSE(p.HasAttribute("C"));
}

TEST(VeDatProfileTest, CompareDateTime)
{
    VeDatRecord early, late, unset;
    early.SetDateTime(VeTime(100u));
    late.SetDateTime(VeTime(200u));
    // CompareDateTime is static, takes record pointers with null as the third argument, and gives
    // -1, 0 or 1.
    EXPECT_EQ(VeDatProfile::CompareDateTime(&early, &late, nullptr), -1);
    EXPECT_EQ(VeDatProfile::CompareDateTime(&early, &early, nullptr), 0);
    EXPECT_EQ(VeDatProfile::CompareDateTime(&late, &early, nullptr), 1);
    // A record without a date makes the comparison fail instead of ordering.
    EXPECT_EQ(VeTestFailure([&] { VeDatProfile::CompareDateTime(&unset, &late, nullptr); }),
              (VeTestRecords{"3/4617:", "3/4618:"}));
}
