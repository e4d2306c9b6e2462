/*
 * Checks VeDatMeasure defaults, rounding and equality, then how VeDatPhysicalParameterList adds,
 * replaces, looks up, compares and clears parameters. The list tests build parameters with a local
 * helper that varies only code, GF3 code and label, so entries can be told apart by their label.
 * Lookup and add failures are checked through the records they log.
 */
#include "VeDatMeasure.h"
#include "VeDatPhysicalParameterList.h"
#include "VeTestFailure.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// The unit is fixed. The label defaults to empty, so tests that never read labels can leave it
// out.
VeDatPhysicalParameter Parameter(const std::string& code, const std::string& gf3, const std::string& label = "")
{
    VeDatPhysicalParameter p;
    p.SetCode(code);
    p.SetGf3Code(gf3);
    p.SetLabel(label);
    p.SetUnit("mm");
    return p;
}
}

TEST(VeDatMeasureTest, DefaultsRoundingAndEquality)
{
    const VeDatMeasure unset;
    EXPECT_EQ(unset.GetType(), "");
    EXPECT_EQ(unset.GetValue(), VeDat_k_undefinedDouble);
    EXPECT_EQ(unset.GetQuality(), VeDat_k_undefinedChar);

    const struct
    {
        double value;
        double step;
        double rounded;
    } cases[] = {{1.25, 0.5, 1.0}, {1.75, 0.5, 2.0}, {1.3, 0.0, 1.3}, {VeDat_k_undefinedDouble, 0.5,
                                                                          VeDat_k_undefinedDouble}};
    // Rounding goes to the nearest multiple of step, with halves going to the even multiple: 1.25
    // / 0.5 = 2.5 gives 2, so 1.0, and 1.75 / 0.5 = 3.5 gives 4, so 2.0. A zero step and the unset
    // value leave the value unchanged.
    for (const auto& c : cases) {
        VeDatMeasure m("TEMP", c.value, '1');
        m.RoundValue(c.step);
        EXPECT_EQ(m, VeDatMeasure("TEMP", c.rounded, '1'));
    }
    // Equality compares the quality and compares the type case-sensitively.
    EXPECT_NE(VeDatMeasure("TEMP", 1.0, '1'), VeDatMeasure("TEMP", 1.0, '2'));
    EXPECT_NE(VeDatMeasure("TEMP", 1.0, '1'), VeDatMeasure("temp", 1.0, '1'));
    // A NaN value makes a measure unequal to itself, which shows equality compares the raw
    // doubles.
    const VeDatMeasure nan("TEMP", std::nan(""), '1');
    EXPECT_FALSE(nan == nan);
}

TEST(VeDatPhysicalParameterListTest, AddReplacesAndMovesToTheEnd)
{
    VeDatPhysicalParameterList list;
    list.AddPhysicalParameter(Parameter("A", "X", "first"));
    list.AddPhysicalParameter(Parameter("B", "Y"));
    // Adding an existing code removes the old entry and appends the new one. So "A" moves from
    // index 0 to 1, and its old GF3 code "X" is no longer found.
    list.AddPhysicalParameter(Parameter("A", "Z", "second"));
    EXPECT_EQ(list.GetPhysicalParameterIndexByCode("B"), 0);
    EXPECT_EQ(list.GetPhysicalParameterIndexByCode("A"), 1);
    EXPECT_EQ(list.GetPhysicalParameterByCode("A").GetLabel(), "second");
    EXPECT_FALSE(list.HasPhysicalParameterByGf3Code("X"));
    EXPECT_EQ(list.GetPhysicalParameterIndexByGf3Code("Z"), 1);
}

TEST(VeDatPhysicalParameterListTest, NonUniqueAddAndLookupsFindTheEarliest)
{
    VeDatPhysicalParameterList list;
    // The non-unique add keeps duplicate codes and GF3 codes, and every lookup returns the
    // earliest match.
    list.AddNoUniquePhysicalParameter(Parameter("A", "G", "first"));
    list.AddNoUniquePhysicalParameter(Parameter("A", "H", "second"));
    list.AddNoUniquePhysicalParameter(Parameter("B", "G", "third"));
    EXPECT_EQ(list.GetPhysicalParameterByCode("A").GetLabel(), "first");
    EXPECT_EQ(list.GetPhysicalParameterByGf3Code("G").GetLabel(), "first");
    EXPECT_EQ(list.GetPhysicalParameterByGf3Code("H").GetLabel(), "second");
    EXPECT_TRUE(list.HasPhysicalParameterByCode("B"));
}

TEST(VeDatPhysicalParameterListTest, Failures)
{
    VeDatPhysicalParameterList list;
    EXPECT_EQ(list.HasPhysicalParameterByGf3Code("TEMP"), 0);
    EXPECT_EQ(VeTestFailure([&] { list.GetPhysicalParameterByGf3Code("TEMP"); }),
              (VeTestRecords{"3/1100:TEMP", "3/1102:"}));
    EXPECT_EQ(VeTestFailure([&] { list.GetPhysicalParameterByCode("35"); }),
              (VeTestRecords{"3/1100:35", "3/1101:"}));
    list.AddPhysicalParameter(Parameter("A", "G"));
    // Adding a parameter with an empty code fails and leaves the list as it was, as the comparison
    // with a one-entry list at the end confirms.
    EXPECT_EQ(VeTestFailure([&] { list.AddPhysicalParameter(Parameter("", "G")); }),
              (VeTestRecords{"3/1103:", "3/1104:"}));
    EXPECT_EQ(VeTestFailure([&] { list.AddNoUniquePhysicalParameter(Parameter("", "G")); }),
              (VeTestRecords{"3/1103:", "3/1105:"}));
    VeDatPhysicalParameterList one;
    one.AddPhysicalParameter(Parameter("A", "G"));
    EXPECT_TRUE(list == one);
}

TEST(VeDatPhysicalParameterListTest, EqualityCopyAndClear)
{
    VeDatPhysicalParameterList a, b;
    a.AddPhysicalParameter(Parameter("A", "G"));
    a.AddPhysicalParameter(Parameter("B", "H"));
    b.AddPhysicalParameter(Parameter("B", "H"));
    b.AddPhysicalParameter(Parameter("A", "G"));
    // Equality ignores order: a holds A then B, while b holds B then A.
    EXPECT_TRUE(a == b);
    b.AddPhysicalParameter(Parameter("C", "I"));
    EXPECT_TRUE(a != b);
    VeDatPhysicalParameterList c(b);
    // Self-assignment must keep the contents. The clear afterwards shows c has its own entries,
    // because b still has "A".
    c = c;
    EXPECT_TRUE(c == b);
    c.RemoveAllPhysicalParameters();
    EXPECT_FALSE(c.HasPhysicalParameterByCode("A"));
    EXPECT_TRUE(b.HasPhysicalParameterByCode("A"));
}
