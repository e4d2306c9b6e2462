/*
 * Unit tests that run VeDfaMedatlasTimeSeriesLevelFile over whole Medatlas texts and check what it
 * leaves behind. Each test starts from VeTestMedatlasFileDefault, edits header lines, series lines
 * or data rows, and reads the result through ReadWith. ReadWith writes the text to a temporary
 * file, opens it, calls ReadContent while stderr is captured, closes it, and copies the header
 * tech data and profiles into a Reading. Tests then check the header values, how records are
 * grouped into profiles by date-time, levels, measures and quality flags. Failure tests check the
 * record numbers written to stderr and that a failed read hands out no profile.
 */
#include "VeDatDefs.h"
#include "VeDatLeveledRecord.h"
#include "VeDatMeasure.h"
#include "VeDatProfile.h"
#include "VeDatTechFileData.h"
#include "VeDate.h"
#include "VeDfaMedatlasTimeSeriesLevelFile.h"
#include "VeStcError.h"
#include "VeTestFailingRead.h"
#include "VeTestMedatlas.h"
#include "VeTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>

namespace
{
// Each pair is one error record as VeTestRecordNumbers extracts it from the captured text; tests
// compare whole sequences, so both order and count matter.
typedef std::vector<std::pair<int, int>> Numbers;

// What ReadContent left: header values, profiles (freed at the end) and records.
struct Reading
{
    // Filled by GetTechFileData after Close, whether or not the read failed.
    VeDatTechFileData header;
    // Filled by GetProfiles and owned by this struct from then on; the tests expect it to be empty
    // after a failed read.
    std::vector<VeDatProfile*> profiles;
    // Everything written to stderr during ReadContent; a clean read leaves it as "".
    std::string records;
    // Set only when ReadContent throws VeStc_e_Error; other exception types are not caught and end
    // the test.
    bool failed = false;

    // Frees each profile's records before the profile itself. After a failed read the vector is
    // empty, so nothing is freed.
    ~Reading()
    {
        for (VeDatProfile* p : profiles) {
            p->DeleteAllRecords();
            delete p;
        }
    }
    std::string Header(const std::string& code) const { return header.GetTechData(code).GetStringValue(); }
    // profiles.at throws on a bad profile index. The dynamic_cast result is dereferenced without a
    // check, so the record at that index must be a VeDatLeveledRecord.
    const VeDatLeveledRecord& Record(int profile, int record) const
    {
        return *dynamic_cast<VeDatLeveledRecord*>(profiles.at(profile)->GetRecord(record));
    }
};

// Reads the text with the given reader; with failAfterFirstPiece, every read of
// the file after its first piece (the first VeDfaInputBuffer::k_pieceSize
// characters) fails.
std::unique_ptr<Reading> ReadWith(VeDfaMedatlasTimeSeriesLevelFile& file, const std::string& text,
                                  bool failAfterFirstPiece = false)
{
    std::unique_ptr<Reading> r(new Reading);
    // The directory lives until ReadWith returns, and the file has been closed by then.
    VeTestTempDir dir;
    const std::string path = dir.Write("m.txt", text);
    file.SetFileName(path);
    file.Open(VeDfaAsciiLineFile_k_read);
    // CheckEof makes the reader load its first piece. Only after that are later reads of the path
    // made to fail, so the header in that piece still parses. The test expects one file to be set
    // up for failing.
    if (failAfterFirstPiece) {
        file.CheckEof();   // reads the first piece
        EXPECT_EQ(VeTestFailReadsOf(path), 1);
    }
    // Capture starts just before ReadContent, so only the messages of the read itself end up in
    // records.
    VeTestStderrCapture capture;
    try {
        // Any VeStc_e_Error is caught so the captured text and the collected data can still be
        // checked after a failure.
        file.ReadContent();
    } catch (VeStc_e_Error&) {
        r->failed = true;
    }
    r->records = capture.Stop();
    // Close comes before the tech data and profiles are fetched, in both the success and the
    // failure case.
    file.Close();
    file.GetTechFileData(r->header);
    file.GetProfiles(r->profiles);
    return r;
}

// Builds a new reader for each call. Only ASecondReadStartsFromNoProfile reuses one reader,
// through ReadWith.
std::unique_ptr<Reading> Read(const std::string& text, bool failAfterFirstPiece = false)
{
    VeDfaMedatlasTimeSeriesLevelFile file;
    return ReadWith(file, text, failAfterFirstPiece);
}

std::unique_ptr<Reading> Read(const VeTestMedatlasFile& f) { return Read(f.Text()); }

// 2002-03-01 at the given hour, as a time value.
VeTime March1(int hour, int minute = 0, int second = 0) { return VeTime(VeDate(1, 3, 2002), hour, minute, second); }

// A series of the four time columns and the given parameters whose data lines are the given rows.
VeTestMedatlasSeries SeriesWith(double depth, const std::vector<std::string>& codes,
                                const std::vector<std::string>& rows)
{
    // Starts from the default parameter list and keeps its first four entries, the time columns
    // that the flag comments below name YEAR MNTH DAYX TIME. The given codes follow in order, so
    // in a data line the flag for codes[k] is the fifth flag plus k.
    std::vector<VeTestMedatlasParameter> parameters = VeTestMedatlasParameters();
    parameters.resize(4);   // the four time columns
    for (const std::string& c : codes) parameters.push_back(VeTestMedatlasParameterOf(c));
    VeTestMedatlasSeries s = VeTestMedatlasSeriesAt(depth, parameters);
    // The rows replace the series' data lines as they are, so a row may have any field count,
    // including an unreadable one.
    s.SetData(rows);
    return s;
}
}

// The default header gives exactly four tech data in file order. Each has no dimension level. The
// comment lines are joined with "\n". Nothing is written to stderr.
TEST(VeDfaMedatlasReaderTest, HeaderValuesInOrder)
{
    const std::unique_ptr<Reading> r = Read(VeTestMedatlasFileDefault());
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->header.GetTechDataCount(), 4);
    const char* const codes[] = {"SHIP_CODE", "INSTITUTION", "INVESTIGATOR", "COMMENT"};
    const char* const values[] = {"99XX", "EXAMPLE OCEAN DATA CENTRE", "DUPONT Jean",
                                  "Current meter mooring in the Ligurian Sea\nSampling every hour"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->header.GetTechData(i).GetCode(), codes[i]);
        EXPECT_EQ(r->header.GetTechData(i).GetStringValue(), values[i]);
        EXPECT_EQ(r->header.GetTechData(i).GetDimLevel(), VeDat_k_undefinedInt);
    }
    EXPECT_EQ(r->records, "");
}

TEST(VeDfaMedatlasReaderTest, CommentSectionAndShortInstitution)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.header3 = "XX ";
    // The first entry is the section's own line. The blank and all-space lines before "First" are
    // dropped, the empty line between the texts is kept, and the trailing blanks of "Second  " are
    // trimmed, giving "First\n\nSecond".
    f.comment = {"COMMENT", "", "  ", "First", "", "Second  "};
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    EXPECT_FALSE(r->header.HasTechData("INSTITUTION"));
    EXPECT_EQ(r->Header("COMMENT"), "First\n\nSecond");
    EXPECT_EQ(r->profiles.size(), 2u);   // the '*' line after the comment was series line 1

    f.comment.clear();
    // With no comment lines at all, COMMENT is still present, with an empty value.
    EXPECT_EQ(Read(f)->Header("COMMENT"), "");
}

TEST(VeDfaMedatlasReaderTest, FileEndingAfterItsHeader)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.clear();
    // Each cut ends the file at a different point of the header. cut 0 drops both sections, cut 1
    // keeps only the data types, and cut 2 keeps both. Each must read cleanly with four header
    // values and no profile.
    for (int cut : {0, 1, 2}) {   // after header line 5, after a data type line, after a comment text line
        VeTestMedatlasFile g = f;
        if (cut < 2) g.comment.clear();
        if (cut < 1) g.dataTypes.clear();
        const std::unique_ptr<Reading> r = Read(g);
        EXPECT_FALSE(r->failed) << cut << r->records;
        EXPECT_EQ(r->header.GetTechDataCount(), 4) << cut;
        EXPECT_TRUE(r->profiles.empty()) << cut;
    }
}

TEST(VeDfaMedatlasReaderTest, LevelsFollowTheSensorDepths)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.clear();
    // Four series of the default data give one record per series in each of the default's two time
    // profiles, so each profile holds four records.
    for (double depth : {10.0, 20.0, 0.0, 30.0}) f.series.push_back(VeTestMedatlasSeriesAt(depth));
    // Blanking the six depth characters makes the third series read as depth 0.0, which the test
    // expects to get level 0.
    VeTestPut(f.series[2].sensorDepth, 14, "      ");   // a blank depth reads as 0.0
    // A blank line and a line holding one blank between series are skipped without error.
    f.between = "\n \n";
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->profiles.size(), 2u);
    ASSERT_EQ(r->profiles[0]->GetRecordCount(), 4);
    const int levels[] = {1, 2, 0, 1};
    const double depths[] = {10.0, 20.0, 0.0, 30.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->Record(0, i).GetLevel(), levels[i]);
        EXPECT_EQ(r->Record(1, i).GetLevel(), levels[i]);
        EXPECT_EQ(r->Record(0, i).GetMeasure("DEPH").GetValue(), depths[i]);
    }
}

TEST(VeDfaMedatlasReaderTest, MeasuresDefaultsAndDepth)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    // The eight flags of the first row are the four time flags 1111, then TEMP 4, PRES 2, DEPH 3,
    // PSAL 1. The third row has only seven flags, one short of its eight columns, and still makes
    // its 02:00 profile.
    f.series[0] = SeriesWith(15.5, {"TEMP", "PRES", "DEPH", "PSAL"},
                             {VeTestMedatlasDataLine({"2002", "3", "1", "000000", "13.2", "-999.90", "7.0", "38.1"},
                                                     "11114231"),
                              VeTestMedatlasDataLine({"2002", "3", "1", "010000", "99.999", "-999.9", "7.0", "99.999"},
                                                     "11111111"),
                              VeTestMedatlasDataLine({"2002", "3", "1", "020000", "99.999", "-999.9", "7.0", "99.999"},
                                                     "1111111")});
    // Parameter index 6 is DEPH, the seventh of four time columns plus TEMP, PRES, DEPH, PSAL. Its
    // default is set to 7.0, so every DEPH value in the rows equals the default.
    f.series[0].parameterLines[6].replace(72, std::string::npos, "7.0");     // the DEPH column's values are all defaults
    // Column 75 of the sensor depth line is the flag the DEPH measure gets, '2' below.
    VeTestPut(f.series[0].sensorDepth, 75, "2");
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->profiles.size(), 3u);
    ASSERT_EQ(r->profiles[0]->GetRecordCount(), 1);
    const VeDatLeveledRecord& rec = r->Record(0, 0);
    ASSERT_EQ(rec.GetMeasureCount(), 4);
    // The file's DEPH column is dropped. DEPH comes last, with the series' sensor depth 15.5 and
    // the column 75 flag, so the order is TEMP, PRES, PSAL, DEPH. PRES is kept with value -999.9
    // and its own flag '2'.
    const char* const types[] = {"TEMP", "PRES", "PSAL", "DEPH"};
    const double values[] = {13.2, -999.9, 38.1, 15.5};
    const char flags[] = {'4', '2', '1', '2'};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rec.GetMeasure(i).GetType(), types[i]);
        EXPECT_DOUBLE_EQ(rec.GetMeasure(i).GetValue(), values[i]);
        EXPECT_EQ(rec.GetMeasure(i).GetQuality(), flags[i]);
    }
    // The record carries no date-time of its own; its profile holds it.
    EXPECT_EQ(rec.GetDateTime(), VeDat_k_undefinedDateTime);
    // A line of defaults only still makes its profile, without a record.
    EXPECT_EQ(r->profiles[1]->GetRecordCount(), 0);
    // The profile of the third row shows that its row was read even though the second row made no
    // record.
    EXPECT_EQ(r->profiles[2]->GetDateTime(), March1(2));
}

TEST(VeDfaMedatlasReaderTest, ProfilesPerDateTimeInFirstAppearanceOrder)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    auto row = [](const char* time, const char* temp, const char* flags = "11111") {
        return VeTestMedatlasDataLine({"2002", "03", "01", time, temp}, flags);
    };
    // The later series brings 01:00 again, with other time flags and another position.
    f.series = {SeriesWith(10, {"TEMP"}, {row("000000", "1.0"), row("010000", "2.0")}),
                SeriesWith(20, {"TEMP"},
                           {row("010000", "3.0", "44441"), row("020000", "4.0", "33331"), row("020000", "5.0")})};
    // The second series' position is S10 30.00 and W020 15.00, that is -10.5 and -20.25, with
    // position QC "34". Only the 02:00 profile, which this series opens, takes it.
    VeTestPut(f.series[1].endPosition, 32, "S10 30.00");
    VeTestPut(f.series[1].endPosition, 47, "W020 15.00");
    VeTestPut(f.series[1].endPosition, 76, "34");
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->profiles.size(), 3u);
    // The 01:00 profile keeps the first series' position and its time flag '1', even though the
    // second series brings flags 4444 for 01:00. The 02:00 profile takes '3' from the time flags
    // of the first row that opened it.
    const VeTime times[] = {March1(0), March1(1), March1(2)};
    const int counts[] = {1, 2, 2};
    const double latitudes[] = {42.5, 42.5, -10.5};
    const double longitudes[] = {5.2, 5.2, -20.25};
    const char qualities[] = {'1', '1', '4'};   // '4' ranks after '3'
    const char dateTimeQualities[] = {'1', '1', '3'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->profiles[i]->GetDateTimeQuality(), dateTimeQualities[i]) << i;
        EXPECT_EQ(r->profiles[i]->GetDateTime(), times[i]);
        EXPECT_EQ(r->profiles[i]->GetRecordCount(), counts[i]);
        EXPECT_DOUBLE_EQ(r->profiles[i]->GetPosition().GetLatitude().Get(), latitudes[i]);
        EXPECT_DOUBLE_EQ(r->profiles[i]->GetPosition().GetLongitude().Get(), longitudes[i]);
        EXPECT_EQ(r->profiles[i]->GetPosition().GetQuality(), qualities[i]);
    }
    // Records join a profile in reading order: 01:00 gets 2.0 from the first series, then 3.0 from
    // the second.
    EXPECT_EQ(r->Record(1, 0).GetMeasure("TEMP").GetValue(), 2.0);
    EXPECT_EQ(r->Record(1, 1).GetMeasure("TEMP").GetValue(), 3.0);
    EXPECT_EQ(r->Record(2, 1).GetMeasure("TEMP").GetValue(), 5.0);
}

TEST(VeDfaMedatlasReaderTest, ASecondReadStartsFromNoProfile)
{
    // The first read indexes 00:00 and 01:00 as its profiles 0 and 1. The second
    // makes 02:00 and 03:00 its profiles 0 and 1, then meets 00:00 and 01:00,
    // which must make profiles of their own.
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    // One reader object is used for both reads, so nothing indexed by the first read may carry
    // into the second.
    VeDfaMedatlasTimeSeriesLevelFile file;
    const std::unique_ptr<Reading> first = ReadWith(file, f.Text());
    ASSERT_FALSE(first->failed) << first->records;
    ASSERT_EQ(first->profiles.size(), 2u);
    std::vector<std::string> rows;
    for (const char* time : {"020000", "030000", "000000", "010000"})
        rows.push_back(VeTestMedatlasDataLine({"2002", "03", "01", time, "1.0"}, "11111"));
    f.series[0] = SeriesWith(10, {"TEMP"}, rows);
    const std::unique_ptr<Reading> second = ReadWith(file, f.Text());
    ASSERT_FALSE(second->failed) << second->records;
    ASSERT_EQ(second->profiles.size(), 4u);
    const VeTime times[] = {March1(2), March1(3), March1(0), March1(1)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(second->profiles[i]->GetDateTime(), times[i]) << i;
        EXPECT_EQ(second->profiles[i]->GetRecordCount(), 1) << i;
        // No profile pointer of the second read may be one that the first read already handed out.
        EXPECT_EQ(std::count(first->profiles.begin(), first->profiles.end(), second->profiles[i]), 0) << i;
    }
}

TEST(VeDfaMedatlasReaderTest, DateTimeFlagAndPositionFlagRanks)
{
    // Each case gives the data line flags and the two position QC characters, with the profile
    // qualities they must produce.
    const struct
    {
        const char* flags;        // YEAR MNTH DAYX TIME TEMP
        const char* positionQc;   // columns 76 and 77
        char dateTimeQuality;
        char positionQuality;
    } cases[] = {
        {"24131", "22", '3', '2'},   // day 1, month 4, year 2, time 3: each flag against the one before
        {"11111", "04", '1', '0'},   // '0' ranks after '4'
        {"111", "40", VeDat_k_undefinedChar, '0'},   // no flag for TIME: unset, ranks after all
        {"9111", "19", '9', '9'},    // a flag outside the order ranks after all
    };
    for (const auto& c : cases) {
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        // The data line has one TEMP column, so a flags text of three characters leaves TIME and
        // TEMP without a flag.
        f.series[0] = SeriesWith(10, {"TEMP"}, {VeTestMedatlasDataLine({"2002", "03", "01", "000000", "1.0"}, c.flags)});
        // Columns 76 and 77 of the end-position line give the two QC characters. The profile takes
        // the one that ranks later: "22" gives '2', "04" and "40" give '0', and "19" gives '9'.
        VeTestPut(f.series[0].endPosition, 76, c.positionQc);
        const std::unique_ptr<Reading> r = Read(f);
        ASSERT_EQ(r->profiles.size(), 1u) << c.flags << r->records;
        EXPECT_EQ(r->profiles[0]->GetDateTimeQuality(), c.dateTimeQuality) << c.flags;
        EXPECT_EQ(r->profiles[0]->GetPosition().GetQuality(), c.positionQuality) << c.flags;
    }
}

TEST(VeDfaMedatlasReaderTest, FlagTextIsTheLastField)
{
    const struct
    {
        const char* what;
        const char* line;
        double temp;
        char tempFlag;
        char dateTimeQuality;
    } cases[] = {
        {"n + 1 fields", " 2002 03 01 000000 1.5 11124", 1.5, '4', '2'},
        {"fields between the values and the flags", " 2002 03 01 000000 1.5 7.7 x 8 11124", 1.5, '4', '2'},
        // The last value is also the flag text: "1.5" flags the year '1', the month '.', the day '5'.
        {"n fields", " 2002 03 01 000000 1.5", 1.5, VeDat_k_undefinedChar, VeDat_k_undefinedChar},
    };
    for (const auto& c : cases) {
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        // The line is used as given, so its field count varies from case to case.
        f.series[0] = SeriesWith(10, {"TEMP"}, {c.line});
        const std::unique_ptr<Reading> r = Read(f);
        ASSERT_FALSE(r->failed) << c.what << r->records;
        ASSERT_EQ(r->profiles.size(), 1u) << c.what;
        EXPECT_EQ(r->profiles[0]->GetDateTime(), March1(0)) << c.what;
        EXPECT_EQ(r->profiles[0]->GetDateTimeQuality(), c.dateTimeQuality) << c.what;
        // The extra fields between the value and the flags are ignored, and TEMP keeps 1.5 in
        // every case.
        EXPECT_EQ(r->Record(0, 0).GetMeasure("TEMP").GetValue(), c.temp) << c.what;
        EXPECT_EQ(r->Record(0, 0).GetMeasure("TEMP").GetQuality(), c.tempFlag) << c.what;
    }
}

TEST(VeDfaMedatlasReaderTest, UndatedProfileAfterTheDatedOnes)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    auto row = [](const char* day, const char* time, const char* temp, const char* flags) {
        return VeTestMedatlasDataLine({"2002", "03", day, time, temp}, flags);
    };
    // Day 32 and day 00 are both impossible, so these two rows of the second series are undated.
    f.series = {SeriesWith(10, {"TEMP"}, {row("01", "000000", "1.0", "11111"), row("01", "010000", "2.0", "11111")}),
                SeriesWith(20, {"TEMP"}, {row("32", "000000", "3.0", "22221"), row("00", "010000", "4.0", "11111")})};
    // Latitude S10 30.00 is -10.5, which the undated profile takes from the second series.
    VeTestPut(f.series[1].endPosition, 32, "S10 30.00");
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->profiles.size(), 3u);
    EXPECT_EQ(r->profiles[0]->GetDateTime(), March1(0));
    EXPECT_EQ(r->profiles[1]->GetDateTime(), March1(1));
    // Both impossible dates share the last profile, flagged and placed by the first of them.
    EXPECT_EQ(r->profiles[2]->GetDateTime(), VeDat_k_undefinedDateTime);
    // The flags 22221 of the first undated row give the quality '2'. The second undated row's '1'
    // does not replace it.
    EXPECT_EQ(r->profiles[2]->GetDateTimeQuality(), '2');
    EXPECT_DOUBLE_EQ(r->profiles[2]->GetPosition().GetLatitude().Get(), -10.5);
    ASSERT_EQ(r->profiles[2]->GetRecordCount(), 2);
    EXPECT_EQ(r->Record(2, 1).GetMeasure("TEMP").GetValue(), 4.0);
}

TEST(VeDfaMedatlasReaderTest, CarriageReturnsBeforeLineFeedsAreDropped)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    // A second series gives each profile two records, so the comparison covers more than one
    // series.
    f.series.push_back(VeTestMedatlasSeriesAt(30.0));
    const std::unique_ptr<Reading> lf = Read(f);
    // The same file is read with "\r\n" line ends, and header values, profiles, records and
    // measures must match the "\n" read one for one.
    const std::unique_ptr<Reading> crlf = Read(f.Text("\r\n"));
    ASSERT_FALSE(crlf->failed) << crlf->records;
    ASSERT_EQ(crlf->header.GetTechDataCount(), lf->header.GetTechDataCount());
    for (int i = 0; i < lf->header.GetTechDataCount(); ++i)
        EXPECT_EQ(crlf->header.GetTechData(i).GetStringValue(), lf->header.GetTechData(i).GetStringValue()) << i;
    ASSERT_EQ(crlf->profiles.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(crlf->profiles[i]->GetDateTime(), lf->profiles[i]->GetDateTime());
        ASSERT_EQ(crlf->profiles[i]->GetRecordCount(), 2);
        for (int j = 0; j < 2; ++j) {
            const VeDatLeveledRecord& got = crlf->Record(i, j);
            const VeDatLeveledRecord& expected = lf->Record(i, j);
            ASSERT_EQ(got.GetMeasureCount(), expected.GetMeasureCount());
            for (int m = 0; m < got.GetMeasureCount(); ++m) {
                EXPECT_EQ(got.GetMeasure(m).GetType(), expected.GetMeasure(m).GetType());
                EXPECT_EQ(got.GetMeasure(m).GetValue(), expected.GetMeasure(m).GetValue());
                EXPECT_EQ(got.GetMeasure(m).GetQuality(), expected.GetMeasure(m).GetQuality());
            }
        }
    }
}

TEST(VeDfaMedatlasReaderTest, ALineOfACarriageReturnBetweenSeriesIsReadAsSeriesLineOne)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(30.0));
    // A line holding only "\r" is not skipped like a blank line, so it shifts the second series by
    // one line.
    f.between = "\r\n";
    const std::unique_ptr<Reading> r = Read(f);
    // Every line of the second series is read one place late: its data lines
    // fall where its parameter lines are expected.
    EXPECT_TRUE(r->failed);
    // The read fails on the second series: the first error record is 10632, then the data step
    // trace 10604, then 10600.
    EXPECT_EQ(VeTestRecordNumbers(r->records), (Numbers{{6, 10632}, {6, 10604}, {6, 10600}}));
    EXPECT_TRUE(r->profiles.empty());   // a failed read hands out no profile
}

TEST(VeDfaMedatlasReaderTest, TimeFieldsAndImpossibleDates)
{
    const struct
    {
        const char* day;
        const char* time;
        VeTime expected;
    } cases[] = {
        {"01", "240000", VeTime(VeDate(2, 3, 2002))},
        {"01", "1230", March1(12, 30)},
        {"01", "12305", March1(12, 30, 5)},
        {"01", "0175", March1(1, 75)},
        {"31", "000000", VeTime(VeDate(31, 3, 2002))},
        {"32", "000000", VeDat_k_undefinedDateTime},
        {"00", "010000", VeDat_k_undefinedDateTime},
    };
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    std::vector<std::string> rows;
    for (const auto& c : cases) rows.push_back(VeTestMedatlasDataLine({"2002", "03", c.day, c.time, "1.0"}, "11111"));
    f.series[0] = SeriesWith(10, {"TEMP"}, rows);
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    // Seven rows give six profiles: five dated ones in row order, then one undated profile holding
    // both the day 32 row and the day 00 row.
    ASSERT_EQ(r->profiles.size(), 6u);   // both impossible dates share one profile
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r->profiles[i]->GetDateTime(), cases[i].expected) << i;
    EXPECT_EQ(r->profiles[5]->GetRecordCount(), 2);
}

TEST(VeDfaMedatlasReaderTest, FieldsAreReadAsAtoiAndAtofReadThem)
{
    // Plain numbers and every other form a field may take: each value and each
    // date field is what atof and atoi give for its text.
    const struct
    {
        const char* year;
        const char* value;
    } cases[] = {
        {"2002", "12.345"}, {"02002", "-0.5"}, {"+2002", "+1.5"}, {"2002x", "1e3"}, {"2002", "1.5e"},
        {"2002", "0x1A"},   {"2002", "12abc"}, {"2002", "1e400"}, {"2002", "-1e-400"}, {"2002", "inf"},
        {"2002", "-0"},     {"2002", ".5"},    {"2002", "5."},    {"2002", "0.1000000000000000055511151231257827"},
        // Digit runs longer than their usual width.
        {"0000002002", "00000000000012.5"}, {"000000000000002002", "-000000000000000000001"},
    };
    // There are sixteen cases, one data row each, dated at hours 0 to 15 of the first of March.
    // Each row is therefore its own profile, in case order.
    const std::size_t n = sizeof cases / sizeof cases[0];
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < n; ++i) {
        // Two-digit hour: case 3 gives "030000" and case 12 gives "120000".
        const std::string hour = (i < 10 ? "0" : "") + std::to_string(i) + "0000";
        // A blank before the value keeps a text wider than its column apart from the time.
        rows.push_back(VeTestMedatlasDataLine({cases[i].year, "03", "01", hour, std::string(" ") + cases[i].value},
                                              "11111"));
    }
    f.series[0] = SeriesWith(10, {"TEMP"}, rows);
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    ASSERT_EQ(r->profiles.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        // The stored value must match atof bit for bit. memcmp tells -0 apart from 0, and compares
        // the infinities and the 1e400 and -1e-400 results exactly.
        const double expected = std::atof(cases[i].value);
        const double read = r->profiles[i]->GetRecord(0)->GetMeasure("TEMP").GetValue();
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << cases[i].value;
        // The year is whatever atoi gives for the text. "+2002", "02002", "2002x" and the long
        // zero-padded runs all give 2002.
        EXPECT_EQ(r->profiles[i]->GetDateTime(), VeTime(VeDate(1, 3, std::atoi(cases[i].year)), static_cast<int>(i)))
            << cases[i].year;
    }
}

TEST(VeDfaMedatlasReaderTest, BlankHemispheresAndFlagsAreUnset)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    // Blanking the hemisphere letters at columns 32 and 47 leaves latitude and longitude
    // undefined, not zero.
    VeTestPut(f.series[0].endPosition, 32, " ");
    VeTestPut(f.series[0].endPosition, 47, " ");
    // Two blank QC characters give an unset position quality.
    VeTestPut(f.series[0].endPosition, 76, "  ");
    // A blank sensor depth flag leaves the DEPH measure's quality unset.
    VeTestPut(f.series[0].sensorDepth, 75, " ");
    const std::unique_ptr<Reading> r = Read(f);
    ASSERT_FALSE(r->failed) << r->records;
    const VeDatPosition p = r->profiles.at(0)->GetPosition();
    EXPECT_EQ(p.GetLatitude().Get(), VeDat_k_undefinedDouble);
    EXPECT_EQ(p.GetLongitude().Get(), VeDat_k_undefinedDouble);
    EXPECT_EQ(p.GetQuality(), VeDat_k_undefinedChar);
    EXPECT_EQ(r->Record(0, 0).GetMeasure("DEPH").GetQuality(), VeDat_k_undefinedChar);
}

TEST(VeDfaMedatlasReaderTest, UnreadableLinesEndTheReadWithAnError)
{
    const struct
    {
        const char* what;
        std::function<void(VeTestMedatlasFile&)> change;
        int number;
        // Every failure writes three records: the error, with its detail ending in the field text
        // and its line number; a trace record for the reading step; and 10600.
        std::string detail;   // ends the record's text
        int trace;            // the reading step's trace
    } cases[] = {
        {"empty data line", [](VeTestMedatlasFile& f) { f.series[0].data[1] = "   "; }, 10633, "(line : 35)", 10604},
        {"fewer fields", [](VeTestMedatlasFile& f) { f.series[0].data[0] = " 2002 03 01 000000 11"; }, 10634,
         "5 (line : 34)", 10604},
        {"no time column",
         [](VeTestMedatlasFile& f) {
             // Without a TIME column the series cannot be read; the detail names the missing code.
             VeTestPut(f.series[0].parameterLines[3], 1, "TIMX");
         },
         10632, "TIME (line : 34)", 10604},
        {"short TIME field", [](VeTestMedatlasFile& f) { f.series[0].data[0].replace(30, 6, "   123"); }, 10635,
         "123 (line : 34)", 10604},
        {"negative parameter count", [](VeTestMedatlasFile& f) { VeTestPut(f.series[0].line3, 15, "-1"); }, 10630,
         "-1 (line : 12)", 10603},
        {"negative record count", [](VeTestMedatlasFile& f) { VeTestPut(f.series[0].line3, 31, "-0002"); }, 10631,
         "-2 (line : 12)", 10603},
    };
    for (const auto& c : cases) {
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        c.change(f);
        const std::unique_ptr<Reading> r = Read(f);
        EXPECT_TRUE(r->failed) << c.what;
        const std::vector<VeTestRecord> records = VeTestParseRecords(r->records);
        ASSERT_EQ(records.size(), 3u) << c.what << r->records;
        EXPECT_EQ(records[0].number, c.number) << c.what;
        const std::string& text = records[0].textAndDetail;
        // The suffix length is capped at the text's size, so a short text fails the check instead
        // of throwing from substr.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.detail.size())), c.detail) << c.what;
        EXPECT_EQ(records[1].number, c.trace) << c.what;
        EXPECT_EQ(records[2].number, 10600) << c.what;
        // The 10600 record's location begins with the class name and "1.4 ".
        EXPECT_EQ(records[2].location.compare(0, 37, "VeDfaMedatlasTimeSeriesLevelFile 1.4 "), 0);
    }
}

TEST(VeDfaMedatlasReaderTest, SeriesOfNoParametersWithADataLine)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    VeTestMedatlasSeries& s = f.series[0];
    // With no parameter lines and a count of 00, a data line is given anyway. The read fails with
    // the same three records as a series missing its TIME column.
    s.parameterLines.clear();
    VeTestPut(s.line3, 15, "00");
    s.SetData({" 2002 03 01 000000 1"});
    const std::unique_ptr<Reading> r = Read(f);
    EXPECT_TRUE(r->failed);
    EXPECT_EQ(VeTestRecordNumbers(r->records), (Numbers{{6, 10632}, {6, 10604}, {6, 10600}}));
}

TEST(VeDfaMedatlasReaderTest, ShortHeaderLineOneAndMissingAdditionalInformation)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.header1.resize(53);
    EXPECT_EQ(VeTestRecordNumbers(Read(f)->records),
              (Numbers{{6, 3111}, {6, 3113}, {6, 3114}, {6, 3103}, {6, 10602}, {6, 10600}}));
    f.header1 += "X";
    EXPECT_EQ(Read(f)->records, "");

    // An additional information line that differs from what the reader takes as valid ends the
    // read in the series' header step (10603).
    f.series[0].additional = "*ADDITIONAL INFO";
    EXPECT_EQ(VeTestRecordNumbers(Read(f)->records), (Numbers{{6, 3118}, {6, 3119}, {6, 10603}, {6, 10600}}));
}

TEST(VeDfaMedatlasReaderTest, AShortEndPositionLineFailsAtItsFirstMissingField)
{
    // Fields are taken in the order of the line: the first one missing names its column.
    const struct
    {
        std::size_t length;
        const char* first;   // detail of the first record
    } cases[] = {
        {34, "2 (line : "},    // latitude degrees 33-34 cut; minutes at 36 missing too
        {50, "3 (line : "},    // longitude degrees 48-50 cut; minutes at 52 missing too
    };
    for (const auto& c : cases) {
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        f.series[0].endPosition.resize(c.length);
        const std::unique_ptr<Reading> r = Read(f);
        EXPECT_TRUE(r->failed);
        const std::vector<VeTestRecord> records = VeTestParseRecords(r->records);
        ASSERT_FALSE(records.empty()) << c.length;
        EXPECT_EQ(records[0].number, 3112) << c.length;
        // The expected detail ends with the file's own line number for the end-position line.
        const std::string detail = c.first + std::to_string(f.LineNumberOf(f.series[0].endPosition)) + ")";
        EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - detail.size()), detail)
            << c.length;
    }
}

TEST(VeDfaMedatlasReaderTest, ReadErrorIsNeverTheEndWhereverTheReaderLooksForIt)
{
    // The file is padded so that exactly the first piece holds the part before the failing read.
    const std::size_t piece = VeDfaInputBuffer::k_pieceSize;
    // The first piece ends after the header's fifth line (the reader then looks
    // at the next character), or after the first series (the reader then skips
    // blanks and line feeds up to the next series).
    const struct
    {
        const char* what;
        std::size_t seriesBefore;   // series in the first piece
        Numbers records;
    } cases[] = {
        {"look-ahead after a header line", 0, {{6, 3120}, {6, 10602}, {6, 10600}}},
        {"blanks between two series", 1, {{6, 3120}, {6, 10600}}},
    };
    for (const auto& c : cases) {
        VeTestMedatlasFile f = VeTestMedatlasFileDefault();
        f.series.push_back(VeTestMedatlasSeriesAt(20));
        f.between = "\n";
        VeTestMedatlasFile firstPiece = f;
        if (c.seriesBefore == 0) {
            firstPiece.dataTypes.clear();
            firstPiece.comment.clear();
        }
        firstPiece.series.resize(c.seriesBefore);
        const std::size_t used = firstPiece.Text().size();
        ASSERT_LT(used, piece);
        f.header5.append(piece - used, ' ');
        const std::unique_ptr<Reading> r = Read(f.Text(), true);
        EXPECT_TRUE(r->failed) << c.what;
        // Both cases report 3120. Only the header case adds the header trace 10602 before 10600. A
        // failed read must never be taken for the end of the file.
        EXPECT_EQ(VeTestRecordNumbers(r->records), c.records) << c.what << r->records;
        EXPECT_TRUE(r->profiles.empty()) << c.what;
    }
}

TEST(VeDfaMedatlasReaderTest, ReadThatFailsPartWayKeepsNoProfile)
{
    // The first series gives two profiles; the second one fails.
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.push_back(VeTestMedatlasSeriesAt(20));
    // Blanking a data line of the second series fails the read after the first series has built
    // its two profiles. GetProfiles must still hand out none.
    f.series[1].data[1] = "   ";
    const std::unique_ptr<Reading> r = Read(f);
    EXPECT_TRUE(r->failed);
    EXPECT_EQ(VeTestRecordNumbers(r->records), (Numbers{{6, 10633}, {6, 10604}, {6, 10600}}));
    EXPECT_TRUE(r->profiles.empty());
}
