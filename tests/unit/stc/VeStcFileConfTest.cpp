/*
 * Drives VeStcFileConf, which reads the file named by VELMORAN_CONF when it is constructed,
 * through loading, include handling and the value and list lookups, and checks both the answers
 * and the numbered records written on standard error. Each test writes a main file with UseMain,
 * builds the object with Load, which keeps the parsed records in records_, and then queries it.
 * Lookups that must fail are wrapped in Failure, which expects a VeStc_e_Error and returns the
 * records printed meanwhile. Records are compared as (system id, number) pairs, and Toolkit builds
 * the expected ones for system id 4.
 */
#include "VeStcError.h"
#include "VeStcFileConf.h"
#include "VeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

// Pairs every number with system id 4, keeping the order, so that expected records read as a plain
// list: Toolkit({102, 103}) gives {{4, 102}, {4, 103}}.
Numbers Toolkit(std::initializer_list<int> numbers)
{
    Numbers result;
    for (int n : numbers) result.emplace_back(4, n);
    return result;
}

// Writes configuration files into a temporary folder and points VELMORAN_CONF
// at the main one; the variable is restored afterwards.
class VeStcFileConfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before any test body changes the variable, so TearDown can put back exactly the
        // state found here: set with this text, or not set at all.
        const char* old = std::getenv("VELMORAN_CONF");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
    }
    void TearDown() override
    {
        // Overwrite 1 replaces whatever a test left. A variable that was absent at SetUp is
        // removed rather than left set to an empty text.
        if (hadOld_) setenv("VELMORAN_CONF", old_.c_str(), 1);
        else unsetenv("VELMORAN_CONF");
    }

    // Must come before Load, because the object reads the variable when it is constructed. The
    // path set is the one Write returns for main.conf in the temporary folder.
    void UseMain(const std::string& content) { setenv("VELMORAN_CONF", dir_.Write("main.conf", content).c_str(), 1); }

    // Builds the configuration, keeping what it wrote on standard error.
    std::unique_ptr<VeStcFileConf> Load()
    {
        // The capture starts before construction so that the records parsed are those the
        // constructor writes.
        VeTestStderrCapture capture;
        auto conf = std::make_unique<VeStcFileConf>();
        records_ = VeTestParseRecords(capture.Stop());
        return conf;
    }
    Numbers LoadNumbers() const
    {
        Numbers n;
        // Gives the pairs in the order the last Load wrote them, so the tests also check the
        // order.
        for (const VeTestRecord& r : records_) n.emplace_back(r.systemId, r.number);
        return n;
    }

    template <class Call>
    std::vector<VeTestRecord> Failure(Call call)
    {
        VeTestStderrCapture capture;
        EXPECT_THROW(call(), VeStc_e_Error);
        return VeTestParseRecords(capture.Stop());
    }
    static Numbers NumbersOf(const std::vector<VeTestRecord>& records)
    {
        Numbers n;
        for (const VeTestRecord& r : records) n.emplace_back(r.systemId, r.number);
        return n;
    }

    VeTestTempDir dir_;
    std::vector<VeTestRecord> records_;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Shared LISTS block. CODES repeats ABC and has an entry with no fields (NOF) and one with an
// empty field (GHI:). MULTI splits its entries across lines. PAIRS ends with a separator. SHORT
// has an entry with one field, and GAP an empty entry between two separators.
const char* const k_lists = "LISTS {\n"
                            "CODES {ABC:x:y;DEF:z;ABC:w:v:u;NOF;GHI:}\n"
                            "MULTI {A:1;\nB:2}\n"
                            "PAIRS {a:1;b:2;}\n"
                            "SHORT {a:1;b}\n"
                            "GAP {a:1;;b:2}\n"
                            "}\n";
}

TEST_F(VeStcFileConfTest, UnsetVariableLeavesOneRecordAndABadObject)
{
    // With no variable there is nothing to open: the object is bad and exactly one record, 101, is
    // written.
    unsetenv("VELMORAN_CONF");
    EXPECT_EQ(Load()->IsBad(), 1);
    EXPECT_EQ(LoadNumbers(), Toolkit({101}));
}

TEST_F(VeStcFileConfTest, UnreadableMainFileIsBad)
{
    // A variable naming a file that does not exist gives the reading records 205, 206 and 3 before
    // the final 101.
    setenv("VELMORAN_CONF", dir_.File("missing.conf").c_str(), 1);
    EXPECT_EQ(Load()->IsBad(), 1);
    EXPECT_EQ(LoadNumbers(), Toolkit({205, 206, 3, 101}));
}

TEST_F(VeStcFileConfTest, MissingIncludeFileIsBadAndNamed)
{
    // A blank after the brace belongs to the path, which then does not exist.
    for (const std::string& path : {dir_.File("nothere.conf"), " " + dir_.Write("there.conf", "K {1}\n")}) {
        UseMain("VE_LANG {en}\nINCLUDE {" + path + "}\n");
        std::unique_ptr<VeStcFileConf> conf = Load();
        EXPECT_EQ(conf->IsBad(), 1);
        ASSERT_EQ(LoadNumbers(), Toolkit({108, 101}));
        // The first record's text must end with the path exactly as written, blank included.
        EXPECT_EQ(records_[0].textAndDetail.substr(records_[0].textAndDetail.size() - path.size()), path);
        EXPECT_EQ(conf->GetValue("VE_LANG"), "en");   // the main file stays searchable
    }
}

TEST_F(VeStcFileConfTest, IncludedFileIsAppendedOneLevelAndMainFileWins)
{
    const std::string deeper = dir_.Write("deeper.conf", "DEEP {d}\n");
    // extra.conf includes deeper.conf, but includes are followed one level only, so DEEP stays
    // unknown.
    const std::string extra =
        dir_.Write("extra.conf", "VE_REPORT {/rep}\nVE_LANG {fr}\nINCLUDE {" + deeper + "}\n");
    // VE_LANG is set in both files. The main file ends on a comment line that has no newline.
    UseMain("VE_ERROR {/cat}\nVE_LANG {en}\nINCLUDE {" + extra + "}\n# last line, no newline");
    std::unique_ptr<VeStcFileConf> conf = Load();
    ASSERT_EQ(conf->IsBad(), 0);
    EXPECT_TRUE(records_.empty());
    EXPECT_EQ(conf->GetValue("VE_ERROR"), "/cat");
    // The main file's en wins over the included fr.
    EXPECT_EQ(conf->GetValue("VE_LANG"), "en");
    // The included file's first line is not swallowed by the main file's last comment line.
    EXPECT_EQ(conf->GetValue("VE_REPORT"), "/rep");
    // An unknown top-level key gives 102 and 103, the same pair the next test expects for LOG.
    EXPECT_EQ(NumbersOf(Failure([&] { conf->GetValue("DEEP"); })), Toolkit({102, 103}));
}

TEST_F(VeStcFileConfTest, GetValueAndGetBlockValueAnswerRawValuesOrRecords)
{
    // GetValue answers the raw text between the braces, so SPACED keeps its leading blank and
    // trailing newline. The comment lines inside the block do not hide LOG or X from
    // GetBlockValue.
    UseMain("VE_ERROR {/data/cat}\nSPACED { en\n}\n"
            "MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER {\n# the log\nLOG {/data/log/conv.log}\n# more\nX {1}\n}\n");
    std::unique_ptr<VeStcFileConf> conf = Load();
    ASSERT_EQ(conf->IsBad(), 0);
    EXPECT_EQ(conf->GetValue("VE_ERROR"), "/data/cat");
    EXPECT_EQ(conf->GetValue("SPACED"), " en\n");
    EXPECT_EQ(conf->GetBlockValue("MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER", "LOG"), "/data/log/conv.log");
    EXPECT_EQ(conf->GetBlockValue("MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER", "X"), "1");

    // Each failing call comes with its expected records and with the name that must end the first
    // record's text.
    const std::vector<std::pair<std::function<void()>, std::pair<Numbers, std::string>>> failures = {
        {[&] { conf->GetValue("LOG"); }, {Toolkit({102, 103}), "LOG"}},   // only top-level blocks
        {[&] { conf->GetBlockValue("NOBLOCK", "LOG"); }, {Toolkit({102, 104}), "NOBLOCK"}},
        {[&] { conf->GetBlockValue("MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER", "NOKEY"); },
         {Toolkit({102, 104}), "NOKEY"}},
    };
    for (const auto& f : failures) {
        const std::vector<VeTestRecord> records = Failure(f.first);
        ASSERT_EQ(NumbersOf(records), f.second.first) << f.second.second;
        const std::string& detail = f.second.second;
        EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - detail.size()), detail);
    }
}

TEST_F(VeStcFileConfTest, GetBlockTranscribingAnswersTheFirstEntryOfTheName)
{
    UseMain(k_lists);
    std::unique_ptr<VeStcFileConf> conf = Load();
    ASSERT_EQ(conf->IsBad(), 0);
    struct Case
    {
        const char* key;
        const char* name;
        int index;
        const char* expected;
    };
    // ABC at index 3 is empty because only the first ABC entry, x:y, is read and the later
    // ABC:w:v:u is never reached. DEF has one field, so index 2 is empty. NOF and GHI: are empty
    // at index 1, and an absent name like XYZ also gives empty, with no error.
    const Case cases[] = {
        {"CODES", "ABC", 1, "x"}, {"CODES", "ABC", 2, "y"}, {"CODES", "ABC", 3, ""},   // first ABC only
        {"CODES", "DEF", 2, ""},  {"CODES", "GHI", 1, ""},  {"CODES", "NOF", 1, ""},
        {"CODES", "XYZ", 1, ""},  {"MULTI", "A", 1, "1"},   {"MULTI", "B", 1, ""},     // "\nB" is the name
    };
    for (const Case& c : cases)
        EXPECT_EQ(conf->GetBlockTranscribing("LISTS", c.key, c.name, c.index, ';', ':'), c.expected)
            << c.key << " " << c.name << " " << c.index;

    // An index of 0 is refused with 105 and 106, and the first record's text ends with the index,
    // 0.
    const std::vector<VeTestRecord> records =
        Failure([&] { conf->GetBlockTranscribing("LISTS", "CODES", "ABC", 0, ';', ':'); });
    ASSERT_EQ(NumbersOf(records), Toolkit({105, 106}));
    EXPECT_EQ(records[0].textAndDetail.back(), '0');
    // An unknown key inside the block adds the lookup records 102 and 104 before this method's
    // 106.
    EXPECT_EQ(NumbersOf(Failure([&] { conf->GetBlockTranscribing("LISTS", "NONE", "A", 1, ';', ':'); })),
              Toolkit({102, 104, 106}));
}

TEST_F(VeStcFileConfTest, GetBlockConversionListsAppendsTwoColumns)
{
    UseMain(k_lists);
    std::unique_ptr<VeStcFileConf> conf = Load();
    ASSERT_EQ(conf->IsBad(), 0);
    std::vector<std::string> first = {"kept"};
    std::vector<std::string> second = {"kept"};
    // Field 0 of each PAIRS entry goes to first and field 1 to second. The trailing separator adds
    // no empty entry, and existing elements stay at the front.
    conf->GetBlockConversionLists("LISTS", "PAIRS", first, second, 0, 1, ';', ':');
    EXPECT_EQ(first, (std::vector<std::string>{"kept", "a", "b"}));
    EXPECT_EQ(second, (std::vector<std::string>{"kept", "1", "2"}));
    // With the indices swapped, field 1 (1, 2) is appended to first after what it already holds.
    conf->GetBlockConversionLists("LISTS", "PAIRS", first, second, 1, 0, ';', ':');
    EXPECT_EQ(first, (std::vector<std::string>{"kept", "a", "b", "1", "2"}));

    // An entry without a field at one of the indices is refused, and nothing is appended.
    struct Case
    {
        const char* key;
        int firstIndex;
        int secondIndex;
        std::string entry;
    };
    // In SHORT, b has no field 1. In GAP, the empty entry has no field 0. Index 2 is past the
    // fields of a:1, and -1 names no field.
    const Case cases[] = {{"SHORT", 0, 1, "b"}, {"GAP", 0, 1, ""}, {"PAIRS", 0, 2, "a:1"}, {"PAIRS", -1, 0, "a:1"}};
    for (const Case& c : cases) {
        std::vector<std::string> a;
        std::vector<std::string> b;
        const std::vector<VeTestRecord> records =
            Failure([&] { conf->GetBlockConversionLists("LISTS", c.key, a, b, c.firstIndex, c.secondIndex, ';', ':'); });
        ASSERT_EQ(NumbersOf(records), Toolkit({120, 107})) << c.key;
        EXPECT_EQ(records[0].location.rfind("VeStcFileConf 1.9 ", 0), 0u);
        EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - c.entry.size()), c.entry);
        // A refusal appends nothing, not even the entries before the bad one: in SHORT, a:1 comes
        // before b but is not kept.
        EXPECT_TRUE(a.empty() && b.empty());
    }
}
