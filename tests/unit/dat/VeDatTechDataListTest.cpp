/*
 * Tests VeDatTechData, a coded value with an optional level, and VeDatTechDataList, which finds
 * entries by (code, level) key through an index that must follow every change. Small cases cover
 * text conversion, equality, moves on re-adding, exact level lookup, failure records and copies.
 * Two larger tests replay scripted and random changes and compare every index and lookup with a
 * scan from the front; the second test uses VeDatKeyedList as the plain store. VeDatLiveSlots is
 * tested for rank and select over live and dead slots.
 */
#include "VeDatKeyedList.h"
#include "VeDatLiveSlots.h"
#include "VeDatTechDataList.h"
#include "VeDatTechFileData.h"
#include "VeDate.h"
#include "VeTestFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace
{
// Converted values in list order, used where codes alone would not show which entry of a key was
// kept.
std::vector<std::string> Codes(const VeDatTechDataList& list)
{
    std::vector<std::string> codes;
    for (int i = 0; i < list.GetTechDataCount(); ++i) codes.push_back(list.GetTechData(i).GetConvertedStringValue());
    return codes;
}

// The entries' codes in list order, and every code's index and presence as a
// scan of that order from the front gives them.
void ExpectOrder(const VeDatTechDataList& list, const std::vector<std::string>& codes, const std::string& what)
{
    std::vector<std::string> actual;
    // GetCode gives each entry's code, unlike Codes above, which gives values.
    for (int i = 0; i < list.GetTechDataCount(); ++i) actual.push_back(list.GetTechData(i).GetCode());
    EXPECT_EQ(actual, codes) << what;
    // E is checked too, because some changes bring it in and its absence must read as -1.
    for (const std::string code : {"A", "B", "C", "D", "E"}) {
        const auto first = std::find(codes.begin(), codes.end(), code);
        // The first occurrence is the expected one: when SetTechData leaves two entries of a key,
        // lookup returns the earlier.
        const int index = first == codes.end() ? -1 : static_cast<int>(first - codes.begin());
        EXPECT_EQ(list.GetTechDataIndex(code), index) << what << ": " << code;
        EXPECT_EQ(list.HasTechData(code), index != -1) << what << ": " << code;
        if (index != -1) {
            // Lookup by code must return the same entry as lookup at the found index.
            EXPECT_EQ(list.GetTechData(code), list.GetTechData(index)) << what << ": " << code;
        }
    }
}

// The same list kept in the plain store, where every lookup is a scan from the front.
using ScannedTechDataList = VeDatKeyedList<VeDatTechData, VeDatTechDataList::Keys>;

// Everything a caller can see of the two lists agrees.
void ExpectSameAsScanned(const VeDatTechDataList& list, const ScannedTechDataList& scanned,
                         const std::vector<VeDatTechDataList::Keys::Key>& keys, int step)
{
    // ASSERT leaves this helper at the first mismatch of a step.
    ASSERT_EQ(list.GetTechDataCount(), scanned.Count()) << "step " << step;
    for (int i = 0; i < scanned.Count(); ++i) ASSERT_EQ(list.GetTechData(i), scanned.At(i)) << "step " << step;
    for (const auto& key : keys)
        ASSERT_EQ(list.GetTechDataIndex(key.first, key.second), scanned.IndexOf(key)) << "step " << step;
}
}

TEST(VeDatTechDataTest, ConvertedStringValueOfEachKind)
{
    // The time's text depends on the reference zone, so it is fixed to UTC first.
    VeTime::SetReferenceZoneUtc();
    const VeTime time(VeDate(2, 1, 2003), 4, 5, 6);
    // Each kind of value with its expected text. Doubles keep six significant digits, so 1234567
    // prints as 1.23457e+06. An empty string and a default datum both give empty text.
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
    // The largest double is the unset value and prints empty, while the one below it prints as a
    // number. The undefined int also prints empty.
    EXPECT_EQ(VeDatTechData("C", 1.7976931348623157e+308).GetConvertedStringValue(), "");
    EXPECT_EQ(VeDatTechData("C", 1.7976931348623155e+308).GetConvertedStringValue(), "1.79769e+308");
    EXPECT_EQ(VeDatTechData("C", VeDat_k_undefinedInt).GetConvertedStringValue(), "");
}

TEST(VeDatTechDataTest, EqualityLooksAtEveryField)
{
    // The third argument is the level. A different level makes data unequal, as does an int value
    // 1 against a double 1.0.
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
    // Re-adding A drops the first A and appends the new one, leaving B then A.
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(list.GetTechData("A").GetConvertedStringValue(), "3");
}

TEST(VeDatTechDataListTest, LevelIsAnExactKey)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 10, 1));
    list.AddTechData(VeDatTechData("A", 20, 2));
    EXPECT_EQ(list.GetTechDataCount(), 2);
    // Without a level the lookup wants the unset level, so A at levels 1 and 2 is not found. The
    // NoDim calls ignore the level and find the first entry, at level 1.
    EXPECT_FALSE(list.HasTechData("A"));
    EXPECT_TRUE(list.HasTechData("A", 2));
    EXPECT_TRUE(list.HasTechDataNoDim("A"));
    EXPECT_EQ(list.GetTechDataIndexNoDim("A"), 0);
    EXPECT_EQ(list.GetTechDataNoDim("A").GetDimLevel(), 1);
    // The largest level of a code, or -1 when the code is absent.
    EXPECT_EQ(list.GetMaxDimLevel("A"), 2);
    EXPECT_EQ(list.GetMaxDimLevel("B"), -1);
}

TEST(VeDatTechDataListTest, AnUnsetLevelIsTheLargestLevel)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 10, 3));
    list.AddTechData(VeDatTechData("A", 20));
    list.AddTechData(VeDatTechData("A", 30, 5));
    // An entry with no level outranks levels 3 and 5, giving the unset int.
    EXPECT_EQ(list.GetMaxDimLevel("A"), VeDat_k_undefinedInt);
}

TEST(VeDatTechDataListTest, FailuresSendDetectionThenTrace)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    // A failed lookup sends a record with the code and level joined by a dash, or the code alone
    // without a level, then a second record.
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
    // An empty code is rejected.
    EXPECT_EQ(VeTestFailure([&] { list.AddTechData(VeDatTechData("", 1)); }), (VeTestRecords{"3/1003:", "3/1004:"}));
    // None of the failures changed the list.
    EXPECT_EQ(Codes(list), (std::vector<std::string>{"1"}));
}

TEST(VeDatTechDataListTest, CopiesAreIndependentAndRemoveReturnsTheEntry)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    list.AddTechData(VeDatTechData("B", 2));
    // The copy is independent: removing from it leaves the original at two entries.
    VeDatTechDataList copy(list);
    EXPECT_EQ(copy.RemoveTechData("A"), VeDatTechData("A", 1));
    EXPECT_EQ(list.GetTechDataCount(), 2);
    EXPECT_EQ(copy.RemoveTechData(0), VeDatTechData("B", 2));
    EXPECT_EQ(copy.GetTechDataCount(), 0);
    copy = list;
    // Self-assignment keeps both entries.
    copy = copy;
    EXPECT_EQ(Codes(copy), (std::vector<std::string>{"1", "2"}));
}

TEST(VeDatTechDataListTest, SetOverwritesInPlaceAndMayLeaveTwoEntriesOfOneKey)
{
    VeDatTechDataList list;
    list.AddTechData(VeDatTechData("A", 1));
    list.AddTechData(VeDatTechData("B", 2));
    // SetTechData writes at index 1 without removing the A at index 0. Two entries now share key
    // A, and lookup finds the first, with value 1.
    list.SetTechData(1, VeDatTechData("A", 3));
    EXPECT_EQ(list.GetTechData("A").GetConvertedStringValue(), "1");
    // Adding A then removes only the earlier A, leaving the set value 3 and the new 4.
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
    // Equality matches entries by key, not by position.
    EXPECT_TRUE(a == b);
    b.AddTechData(VeDatTechData("C", 3));
    EXPECT_TRUE(a != b);
    b.RemoveTechData("C");
    // Re-adding A with value 9 replaces it, so the values now differ.
    b.AddTechData(VeDatTechData("A", 9));
    EXPECT_TRUE(a != b);

    VeDatTechFileData fa, fb;
    fa.AddTechData(VeDatTechData("A", 1));
    // VeDatTechFileData offers the same list calls and can be assigned and copied.
    fb = fa;
    EXPECT_TRUE(fa == fb);
    EXPECT_EQ(VeDatTechFileData(fa).GetTechDataCount(), 1);
}

// Each change made to the list A B C D (values 1 to 4), and the order it leaves.
TEST(VeDatTechDataListTest, IndexByKeyFollowsEveryChange)
{
    const auto datum = [](const char* code, int value) { return VeDatTechData(code, value); };
    VeDatTechDataList other;
    other.AddTechData(datum("E", 5));
    other.AddTechData(datum("B", 6));
    // Each case starts from a fresh A B C D and states the codes it leaves. ExpectOrder then
    // checks every lookup against a scan from the front.
    const struct
    {
        const char* what;
        std::function<void(VeDatTechDataList&)> change;
        std::vector<std::string> codes;
    } cases[] = {
        {"nothing", [](VeDatTechDataList&) {}, {"A", "B", "C", "D"}},
        {"remove by index in the middle", [](VeDatTechDataList& l) { l.RemoveTechData(1); }, {"A", "C", "D"}},
        {"remove the first, then the last",
         [](VeDatTechDataList& l) {
             l.RemoveTechData(0);
             // After removing A, the last entry D sits at index 2.
             l.RemoveTechData(2);
         },
         {"B", "C"}},
        {"remove by key", [](VeDatTechDataList& l) { l.RemoveTechData("C"); }, {"A", "B", "D"}},
        {"remove all but one by key, then add back",
         [&](VeDatTechDataList& l) {
             for (const char* code : {"A", "C", "D"}) l.RemoveTechData(code);
             l.AddTechData(datum("A", 7));
         },
         {"B", "A"}},
        {"add an existing key", [&](VeDatTechDataList& l) { l.AddTechData(datum("B", 7)); }, {"A", "C", "D", "B"}},
        {"set a new key in place", [&](VeDatTechDataList& l) { l.SetTechData(1, datum("E", 5)); },
         {"A", "E", "C", "D"}},
        {"set a key held earlier: the earlier entry is found",
         [&](VeDatTechDataList& l) { l.SetTechData(3, datum("A", 8)); }, {"A", "B", "C", "A"}},
        {"then add that key: only the earlier entry goes",
         [&](VeDatTechDataList& l) {
             // After the set, A sits at indices 0 and 3. The add removes index 0 and appends,
             // giving B C A A.
             l.SetTechData(3, datum("A", 8));
             l.AddTechData(datum("A", 9));
         },
         {"B", "C", "A", "A"}},
        {"set a key held later", [&](VeDatTechDataList& l) { l.SetTechData(0, datum("D", 8)); }, {"D", "B", "C", "D"}},
        {"then remove the earlier by key: the later is found",
         [&](VeDatTechDataList& l) {
             l.SetTechData(0, datum("D", 8));
             // D sits at indices 0 and 3. Removing by key takes the first D, so the later one
             // remains and must be found.
             l.RemoveTechData("D");
         },
         {"B", "C", "D"}},
        {"remove all, then add", [&](VeDatTechDataList& l) {
             l.RemoveAllTechDatas();
             l.AddTechData(datum("C", 7));
         },
         {"C"}},
        {"assign another list", [&](VeDatTechDataList& l) { l = other; }, {"E", "B"}},
        {"assign a list with removed entries",
         [&](VeDatTechDataList& l) {
             // The list with entries taken out is built from a copy, so assignment must carry such
             // a list over correctly.
             VeDatTechDataList removed(l);
             removed.RemoveTechData(0);
             removed.RemoveTechData("C");
             l = removed;
         },
         {"B", "D"}},
        {"copy a list with removed entries, then change the copy",
         [&](VeDatTechDataList& l) {
             l.RemoveTechData(1);
             VeDatTechDataList copy(l);
             copy.AddTechData(datum("A", 7));
             l = copy;
         },
         {"C", "D", "A"}},
    };
    for (const auto& c : cases) {
        VeDatTechDataList list;
        // Values come from the letter: 'A' - 'A' + 1 is 1, up to 4 for D.
        for (const char* code : {"A", "B", "C", "D"}) list.AddTechData(datum(code, code[0] - 'A' + 1));
        c.change(list);
        ExpectOrder(list, c.codes, c.what);
    }
    // Assigning from other must not have changed it.
    ExpectOrder(other, {"E", "B"}, "the assigned list");
}

// A long run of random changes over a few keys, so that adds replace, keys
// repeat after SetTechData and the removed entries' room is taken back many
// times: the list always agrees with one whose every lookup scans from the front.
TEST(VeDatTechDataListTest, IndexByKeyAgreesWithAScanThroughRandomChanges)
{
    std::vector<VeDatTechDataList::Keys::Key> keys;
    // Forty codes K0 to K39 with no level, plus K0 to K19 again with levels 40 to 59: 60 keys,
    // some sharing a code.
    for (int k = 0; k < 60; ++k) keys.emplace_back("K" + std::to_string(k % 40), k < 40 ? VeDat_k_undefinedInt : k);
    // A fixed seed, so each run replays the same steps.
    std::mt19937 random(20261212);
    // Picks in [0, n) by modulo, so n must be positive.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    VeDatTechDataList list;
    ScannedTechDataList scanned;
    for (int step = 0; step < 20000; ++step) {
        const auto& key = keys[pick(static_cast<int>(keys.size()))];
        const VeDatTechData datum(key.first, step, key.second);
        const int count = scanned.Count();
        // Out of ten: add 3, remove by index 2, remove by key 1, set 2, copy-assign 1, and the
        // last choice clears the list with a chance of 1 in 50.
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            list.AddTechData(datum);
            scanned.Add(datum);
            break;
        case 3:
        case 4:
            // Removing by index needs at least one entry.
            if (count == 0) break;
            {
                const int index = pick(count);
                ASSERT_EQ(list.RemoveTechData(index), scanned.RemoveAt(index)) << "step " << step;
            }
            break;
        case 5:
            // Removing by key is only tried when the key is present, since a missing key fails.
            if (scanned.IndexOf(key) == -1) break;
            ASSERT_EQ(list.RemoveTechData(key.first, key.second), scanned.Remove(key)) << "step " << step;
            break;
        case 6:
        case 7:
            if (count == 0) break;
            {
                const int index = pick(count);
                list.SetTechData(index, datum);
                scanned.Set(index, datum);
            }
            break;
        case 8:
            // Assigning a copy of the list to itself must leave every lookup as before.
            list = VeDatTechDataList(list);
            break;
        default:
            if (pick(50) != 0) break;
            list.RemoveAllTechDatas();
            scanned.Clear();
            break;
        }
        // Each step compares the count, the entries and every key's index against the scan.
        ExpectSameAsScanned(list, scanned, keys, step);
    }
}

TEST(VeDatLiveSlotsTest, RankAndSelectSkipDeadSlots)
{
    VeDatLiveSlots slots;
    // With ten live slots, rank and select are the identity.
    for (int i = 0; i < 10; ++i) slots.Append();
    EXPECT_EQ(slots.Rank(7), 7);
    EXPECT_EQ(slots.Select(7), 7);
    // After killing 0, 3, 4 and 9 and appending slot 10, Size counts all 11 slots and Count the 7
    // live ones.
    for (int dead : {0, 3, 4, 9}) slots.Kill(dead);
    slots.Append();   // slot 10
    EXPECT_EQ(slots.Size(), 11);
    EXPECT_EQ(slots.Count(), 7);
    const std::vector<int> live = {1, 2, 5, 6, 7, 8, 10};
    // Select maps a live index to its slot and Rank does the reverse; for example, live index 3 is
    // slot 6.
    for (int index = 0; index < static_cast<int>(live.size()); ++index) {
        EXPECT_EQ(slots.Select(index), live[index]) << index;
        EXPECT_EQ(slots.Rank(live[index]), index) << index;
    }
    // Reset(3) leaves three live slots, numbered 0 to 2.
    slots.Reset(3);
    EXPECT_EQ(slots.Count(), 3);
    EXPECT_EQ(slots.Select(2), 2);
}
