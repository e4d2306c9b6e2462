#include "VeDatTechDataList.h"
#include "VeDatTechFileData.h"
#include "VeDate.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> Codes(const VeDatTechDataList& list)
{
    std::vector<std::string> codes;
    for (int i = 0; i < list.GetTechDataCount(); ++i) codes.push_back(list.GetTechData(i).GetConvertedStringValue());
    return codes;
}
}

TEST(VeDatTechDataTest, ConvertedStringValueOfEachKind)
{
    VeTime::SetReferenceZoneUtc();
    const VeTime time(VeDate(2, 1, 2003), 4, 5, 6);
    const struct
    {
        VeDatTechData datum;
        const char* text;
    } cases[] = {
        {VeDatTechData("C", 7), "7"},
        {VeDatTechData("C", 0.1), "0.1"},
        {VeDatTechData("C", 1234567.0), "1.23457e+06"},
        {VeDatTechData("C", std::string("text")), "text"},
        {VeDatTechData("C", time), "02/01/2003 04:05:06"},
        {VeDatTechData("C", std::string()), ""},
        {VeDatTechData(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.datum.GetConvertedStringValue(), c.text);
}

TEST(VeDatTechDataTest, UndefinedDoubleIsUnsetButTheNextBelowIsAValue)
{
    EXPECT_EQ(VeDatTechData("C", 1.7976931348623157e+308).GetConvertedStringValue(), "");
    EXPECT_EQ(VeDatTechData("C", 1.7976931348623155e+308).GetConvertedStringValue(), "1.79769e+308");
    EXPECT_EQ(VeDatTechData("C", VeDat_k_undefinedInt).GetConvertedStringValue(), "");
}

TEST(VeDatTechDataTest, EqualityLooksAtEveryField)
{
    EXPECT_EQ(VeDatTechData("A", 1, 2), VeDatTechData("A", 1, 2));
    EXPECT_NE(VeDatTechData("A", 1, 2), VeDatTechData("A", 1, 3));
    EXPECT_NE(VeDatTechData("A", 1), VeDatTechData("A", 1.0));
    EXPECT_NE(VeDatTechData("A", std::string("x")), VeDatTechData("B", std::string("x")));
}

TEST(VeDatTechDataListTest, AddingAnExistingKeyMovesTheEntryToTheEnd)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    list.AddTechData(VeDatTechData("B", 2));
    list.AddTechData(VeDatTechData("A", 3));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(list.GetTechData("A").GetConvertedStringValue(), "3");
}

TEST(VeDatTechDataListTest, LevelIsAnExactKey)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 10, 1));
    list.AddTechData(VeDatTechData("A", 20, 2));
    EXPECT_EQ(list.GetTechDataCount(), 2);
    EXPECT_FALSE(list.HasTechData("A"));
    EXPECT_TRUE(list.HasTechData("A", 2));
    EXPECT_TRUE(list.HasTechDataNoDim("A"));
    EXPECT_EQ(list.GetTechDataIndexNoDim("A"), 0);
    EXPECT_EQ(list.GetTechDataNoDim("A").GetDimLevel(), 1);
    EXPECT_EQ(list.GetMaxDimLevel("A"), 2);
    EXPECT_EQ(list.GetMaxDimLevel("B"), -1);
}

TEST(VeDatTechDataListTest, AnUnsetLevelIsTheLargestLevel)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 10, 3));
    list.AddTechData(VeDatTechData("A", 20));
    list.AddTechData(VeDatTechData("A", 30, 5));
    EXPECT_EQ(list.GetMaxDimLevel("A"), VeDat_k_undefinedInt);
}

TEST(VeDatTechDataListTest, FailuresSendDetectionThenTrace)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    EXPECT_EQ(VeTestFailure([&] { list.GetTechData("SERIE_PARAMETERS", 3); }),
              (VeTestRecords{"3/1002:SERIE_PARAMETERS-3", "3/1001:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetTechData("B"); }), (VeTestRecords{"3/1002:B", "3/1001:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetTechDataNoDim("B"); }), (VeTestRecords{"3/1002:B", "3/1001:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetTechData(1); }), (VeTestRecords{"3/1000:", "3/1001:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetTechData(-1); }), (VeTestRecords{"3/1000:", "3/1001:"}));
    EXPECT_EQ(VeTestFailure([&] { list.RemoveTechData(1); }), (VeTestRecords{"3/1000:", "3/1005:"}));
    EXPECT_EQ(VeTestFailure([&] { list.RemoveTechData("A", 1); }), (VeTestRecords{"3/1002:A-1", "3/1005:"}));
    EXPECT_EQ(VeTestFailure([&] { list.SetTechData(1, VeDatTechData("C", 1)); }),
              (VeTestRecords{"3/1000:", "3/1006:"}));
    EXPECT_EQ(VeTestFailure([&] { list.AddTechData(VeDatTechData("", 1)); }), (VeTestRecords{"3/1003:", "3/1004:"}));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"1"}));
}

TEST(VeDatTechDataListTest, CopiesAreIndependentAndRemoveReturnsTheEntry)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    list.AddTechData(VeDatTechData("B", 2));
    VeDatTechDataList copy(list);
    EXPECT_EQ(copy.RemoveTechData("A"), VeDatTechData("A", 1));
    EXPECT_EQ(list.GetTechDataCount(), 2);
    EXPECT_EQ(copy.RemoveTechData(0), VeDatTechData("B", 2));
    EXPECT_EQ(copy.GetTechDataCount(), 0);
    copy = list;
    copy = copy;
    EXPECT_EQ(Codes(copy), (std::vector<std::string>{"1", "2"}));
}

TEST(VeDatTechDataListTest, SetOverwritesInPlaceAndMayLeaveTwoEntriesOfOneKey)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    list.AddTechData(VeDatTechData("B", 2));
    list.SetTechData(1, VeDatTechData("A", 3));
    EXPECT_EQ(list.GetTechData("A").GetConvertedStringValue(), "1");
    list.AddTechData(VeDatTechData("A", 4));
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"3", "4"}));
}

TEST(VeDatTechDataListTest, EqualityIgnoresOrder)
{
    VeDatTechDataList a, b;
    a.AddTechData(VeDatTechData("A", 1));
    a.AddTechData(VeDatTechData("B", 2));
    b.AddTechData(VeDatTechData("B", 2));
    b.AddTechData(VeDatTechData("A", 1));
    EXPECT_TRUE(a == b);
    b.AddTechData(VeDatTechData("C", 3));
    EXPECT_TRUE(a != b);
    b.RemoveTechData("C");
    b.AddTechData(VeDatTechData("A", 9));
    EXPECT_TRUE(a != b);

    VeDatTechFileData fa, fb;
    fa.AddTechData(VeDatTechData("A", 1));
    fb = fa;
    EXPECT_TRUE(fa == fb);
    EXPECT_EQ(VeDatTechFileData(fa).GetTechDataCount(), 1);
}
