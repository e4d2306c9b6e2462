/*
 * Tests VeDatAttribute and VeDatAttributeList: values of each kind and equality, replacement by
 * name on add, the error records of failed calls, and equality that ignores order. Names lists the
 * names by index so a test can compare the order.
 */
#include "VeDatAttributeList.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> Names(const VeDatAttributeList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetAttributeCount(); ++i) names.push_back(list.GetAttribute(i).GetName());
    return names;
}
}

TEST(VeDatAttributeTest, KindsAndEquality)
{
    EXPECT_EQ(VeDatAttribute().GetName(), "");
    EXPECT_EQ(VeDatAttribute().GetStringValue(), "");
    // Only a string attribute reports a string value; an int or a time gives "".
    EXPECT_EQ(VeDatAttribute("N", 5).GetStringValue(), "");
    EXPECT_EQ(VeDatAttribute("N", VeTime(10u)).GetStringValue(), "");
    EXPECT_EQ(VeDatAttribute("N", std::string("TEMP")).GetStringValue(), "TEMP");
    // An int and a double of the same number differ, so the kind is part of equality.
    EXPECT_NE(VeDatAttribute("N", 1), VeDatAttribute("N", 1.0));
    EXPECT_EQ(VeDatAttribute("N", 1.0), VeDatAttribute("N", 1.0));
    EXPECT_NE(VeDatAttribute("N", VeTime(10u)), VeDatAttribute("N", VeTime(11u)));
    VeDatAttribute renamed("N", 1);
    renamed.SetName("M");
    EXPECT_EQ(renamed, VeDatAttribute("M", 1));
}

TEST(VeDatAttributeListTest, AddReplacesAndMovesToTheEnd)
{
    VeDatAttributeList list;
    list.AddAttribute(VeDatAttribute("A", 1));
    list.AddAttribute(VeDatAttribute("B", 2));
    // Adding a name that exists replaces it and moves it to the end: A, B, then A gives B, A with
    // A's value 3.
    list.AddAttribute(VeDatAttribute("A", 3));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(list.GetAttribute("A"), VeDatAttribute("A", 3));
    EXPECT_EQ(list.RemoveAttribute("A"), VeDatAttribute("A", 3));
    // With A removed, B is at index 0.
    EXPECT_EQ(list.RemoveAttribute(0), VeDatAttribute("B", 2));
    EXPECT_EQ(list.GetAttributeCount(), 0);
}

TEST(VeDatAttributeListTest, FailuresLeaveTheListUnchanged)
{
    VeDatAttributeList list;
    list.AddAttribute(VeDatAttribute("A", 1));
    // Each failure is expected to leave two records, in the order given as "system/number:detail";
    // the last check shows the list still holds only A.
    EXPECT_EQ(VeTestFailure([&] { list.AddAttribute(VeDatAttribute("", 1)); }), (VeTestRecords{"3/4704:", "3/4705:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetAttribute("X"); }), (VeTestRecords{"3/4703:X", "3/4702:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetAttribute(1); }), (VeTestRecords{"3/4701:", "3/4702:"}));
    EXPECT_EQ(VeTestFailure([&] { list.RemoveAttribute(1); }), (VeTestRecords{"3/4701:", "3/4706:"}));
    EXPECT_EQ(VeTestFailure([&] { list.RemoveAttribute("X"); }), (VeTestRecords{"3/4703:X", "3/4706:"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A"}));
}

TEST(VeDatAttributeListTest, EqualityIgnoresOrder)
{
    VeDatAttributeList a, b;
    EXPECT_TRUE(a == b);
    a.AddAttribute(VeDatAttribute("A", 1));
    a.AddAttribute(VeDatAttribute("B", std::string("x")));
    b.AddAttribute(VeDatAttribute("B", std::string("x")));
    b.AddAttribute(VeDatAttribute("A", 1));
    EXPECT_TRUE(a == b);
    // A as a double replaces A as 1, so b differs from a by kind alone.
    b.AddAttribute(VeDatAttribute("A", 1.0));
    EXPECT_TRUE(a != b);
    VeDatAttributeList c(a);
    // Self-assignment must leave c equal to a.
    c = c;
    EXPECT_TRUE(c == a);
    c.RemoveAllAttributes();
    EXPECT_FALSE(c.HasAttribute("A"));
    // A missing name gives index -1.
    EXPECT_EQ(c.GetAttributeIndex("A"), -1);
}
