/*
 * Checks the netCDF wrapper by writing through it and reading the result back. The fixture opens a
 * replacement file with three dimensions. Each test defines variables, writes, closes, and then
 * checks what reached disk with the VeTestNetCdf reader. Failures are checked in three ways: by
 * capturing standard error and parsing its records, by death tests that expect exit status 3, or
 * by running in a child process that has the catalogue and run report set up. The staged-opening
 * tests write to an unnamed temporary file that replaces the output only when Close succeeds, and
 * otherwise leaves the output as it was.
 */
#include "VeDfaNetCdfFile.h"
#include "VeStcError.h"
#include "VeStcCatManager.h"
#include "VeStcReport.h"
#include "VeStcSignal.h"
#include "VeTestChild.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// A new file with the dimensions TIME (unlimited), DEPTH 4 and STRING8 8.
struct NetCdfFixture : ::testing::Test
{
    // Members are built in declaration order, so path can use dir. They are destroyed in reverse
    // order, so file is closed before the temporary directory goes.
    VeTestTempDir dir;
    std::string path = dir.File("w.nc");
    VeDfaNetCdfFile file;

    void SetUp() override
    {
        file.Open(path, VeDfa_k_replace);
        // A length of 0 makes TIME the record dimension, the one the writes below grow.
        file.AddDim("TIME", 0);
        file.AddDim("DEPTH", 4);
        file.AddDim("STRING8", 8);
    }
};

// Exposes the staged opening that the OceanSITES writer uses.
struct StagedFile : VeDfaNetCdfFile
{
    using VeDfaNetCdfFile::OpenStaged;
};

// As the program's own signal handler: a record with the signal number, then an error.
void RaiseSignalError(int signalNumber)
{
    // Static, so the unit is built on the first call only. The first line of its record reads
    // "VeDfaNetCdfFileTest 1.1 66", which a test below looks for. The error is 15800 of system 1,
    // with the signal number as its detail.
    static const VeStcUnit unit(1, "VeDfaNetCdfFileTest 1.1");
    unit.Raise(66, 15800, std::to_string(signalNumber));
}

}

TEST_F(NetCdfFixture, IndexConventionUsesIndicesUpToTheFirstMinusOne)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    // Each case holds four indices as given to PutValue, and the row and column where the value
    // must land.
    struct Case
    {
        long i0, i1, i2, i3;
        unsigned long row, col;
    };
    // Case 2 traced: indices 2, -1, 7 give row 2. The -1 stops the list, so the column is the
    // default 0 and 7 is dropped.
    const Case cases[] = {
        {3, 2, -1, -1, 3, 2},   // both indices used
        {2, -1, 7, -1, 2, 0},   // the -1 ends the list: 7 is not used
        {-1, 3, -1, -1, 0, 0},  // a leading -1 addresses the first element
        {1, 3, 9, 9, 1, 3},     // indices beyond the variable's two are not used
    };
    float value = 1;
    // The four cases get the values 1, 2, 3 and 4 in order. The largest row written is 3, which
    // sets the record count.
    for (const Case& c : cases) file.PutValue("TEMP", value++, c.i0, c.i1, c.i2, c.i3);
    file.Close();

    VeTestNetCdf nc(path);
    // Rows 0 to 3 were written, so TIME has 4 records even though not every row is full.
    EXPECT_EQ(nc.DimLength("TIME"), 4);
    value = 1;
    for (const Case& c : cases) EXPECT_EQ(nc.Float("TEMP", {c.row, c.col}), value++) << c.row << "," << c.col;
    // Row 3 got a value only at column 2 (case 1), so column 0 keeps the library's default float
    // fill.
    EXPECT_EQ(nc.Float("TEMP", {3, 0}), NC_FILL_FLOAT);   // never written
}

TEST_F(NetCdfFixture, RecordWriteGrowsTheRecordCountAndFillsTheGap)
{
    file.AddVar("T", VeDfa_k_ncDouble, "TIME");
    // Writing record 5 of an empty record variable takes the count from 0 to 6. Records 0 to 4 are
    // created with fill values.
    file.PutValue("T", 21.5, 5, -1, -1);
    // The grown length is visible through the open file before Close.
    EXPECT_EQ(file.GetVarDimSize("T", 0), 6);
    EXPECT_EQ(file.GetDoubleValue("T", 5), 21.5);
    file.Close();

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.DimLength("TIME"), 6);
    for (unsigned long i = 0; i < 5; ++i) EXPECT_EQ(nc.Double("T", {i}), NC_FILL_DOUBLE);
    EXPECT_EQ(nc.Double("T", {5}), 21.5);
}

TEST_F(NetCdfFixture, ScalarIgnoresIndicesAndMismatchedTypesWriteNothing)
{
    file.AddDim("N", 2);
    file.AddVar("Q", VeDfa_k_ncByte, "N");
    file.AddVarAtt("Q", "_FillValue", static_cast<unsigned char>(0x80));
    file.AddVar("D", VeDfa_k_ncDouble, "N");
    // None of these three writes converts its value: a float or an int into a byte variable and a
    // float into a double variable all leave the cell alone.
    file.PutValue("Q", 2.5f, 0, -1, -1, -1);               // float into a byte variable
    file.PutValue("Q", 7, 1, -1, -1);                      // int into a byte variable
    file.PutValue("D", 1.5f, 0, -1, -1, -1);               // float into a double variable
    // Only the overload whose C++ type matches the variable's byte type writes, here with a single
    // index.
    file.PutValue("Q", static_cast<unsigned char>(200), 1);
    // Reading a byte variable through the float getter does not convert the stored 200 either.
    EXPECT_EQ(file.GetFloatValue("Q", 1), 0.0f);           // mismatched read gives 0
    EXPECT_EQ(file.GetUCharValue("Q", 1), 200);
    // D[0] still holds the fill, which shows that the float 1.5 was not widened.
    EXPECT_EQ(file.GetDoubleValue("D", 0), NC_FILL_DOUBLE);
    file.Close();

    VeTestNetCdf nc(path);
    // Q[0] was never matched by a write, so it keeps the 0x80 set as _FillValue. Read as a signed
    // byte, that is -128.
    EXPECT_EQ(nc.Byte("Q", {0}), -128);                    // the 0x80 fill value
    // 200 stored in a byte reads back as signed -56, and the cast turns it back into 200.
    EXPECT_EQ(static_cast<unsigned char>(nc.Byte("Q", {1})), 200);
    EXPECT_EQ(nc.Double("D", {0}), NC_FILL_DOUBLE);
}

TEST(VeDfaNetCdfFileTest, WriteModeReachesAScalarWhateverTheIndices)
{
    VeTestTempDir dir;
    const std::string path = dir.File("s.nc");
    int id, var;   // the wrapper defines no scalar: the library makes one
    // NC_CLOBBER overwrites any file at the path. The file is closed so the wrapper opens it
    // afresh.
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER, &id), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, "S", NC_DOUBLE, 0, nullptr, &var), NC_NOERR);
    ASSERT_EQ(nc_close(id), NC_NOERR);

    // VeDfa_k_write opens an existing file for writing, unlike the replace mode, which creates it.
    VeDfaNetCdfFile file(path, VeDfa_k_write);
    ASSERT_FALSE(file.IsBad());
    // A variable with no dimensions takes no index, so 9, 9, 9 on the put and four 9s on the get
    // all reach the single value.
    file.PutValue("S", 4.25, 9, 9, 9);
    EXPECT_EQ(file.GetDoubleValue("S", 9, 9, 9, 9), 4.25);
    file.Close();
    EXPECT_EQ(VeTestNetCdf(path).Double("S"), 4.25);
}

TEST_F(NetCdfFixture, TextGoesAlongTheLastDimensionAndReadsBackTrimmed)
{
    file.AddVar("NAME", VeDfa_k_ncChar, "TIME", "STRING8");
    // The text starts at character 0 of record 3. Characters 2 to 7 stay at the '\0' fill, as
    // checked below.
    file.PutValue("NAME", std::string("AB"), 3, -1, -1);
    // The trailing blanks are written into the file, and the getter removes them on reading.
    file.PutValue("NAME", std::string("CD  "), 1, -1, -1);
    EXPECT_EQ(file.GetStringValue("NAME", 3, -1, -1), "AB");
    EXPECT_EQ(file.GetStringValue("NAME", 1, -1, -1), "CD");
    // The output starts as "x" to show that GetValue replaces the string rather than appending to
    // it.
    std::string out = "x";
    file.GetValue("NAME", out, 3, -1, -1);
    EXPECT_EQ(out, "AB");
    file.Close();

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.Char("NAME", {3, 0}), 'A');
    EXPECT_EQ(nc.Char("NAME", {3, 1}), 'B');
    for (unsigned long k = 2; k < 8; ++k) EXPECT_EQ(nc.Char("NAME", {3, k}), '\0');
}

TEST_F(NetCdfFixture, BlocksRoundTripInBothForms)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    file.AddVar("NAME", VeDfa_k_ncChar, "TIME", "STRING8");
    const float block[6] = {1, 2, 3, 4, 5, 6};   // 2 records x 3 depths from [1][1]
    // Count 2 by 3 from start [1][1] covers rows 1 and 2, columns 1 to 3, in row order. The last
    // value, 6, lands at [2][3] and [1][0] is left unwritten.
    file.PutValues("TEMP", block, 2, 3, -1, -1, 1, 1, -1, -1);
    file.PutValues("NAME", std::vector<std::string>{"one", "two"}, 2, 1, 1, -1);

    float back[6] = {};
    // A read with the same count and start returns the block in the same row order.
    file.GetValues("TEMP", back, 2, 3, -1, -1, 1, 1, -1, -1);
    std::vector<std::string> names;
    file.GetValues("NAME", names, 2, 1, 1, -1);
    EXPECT_EQ(std::vector<float>(back, back + 6), std::vector<float>(block, block + 6));
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    file.Close();

    VeTestNetCdf nc(path);
    EXPECT_EQ(nc.Float("TEMP", {2, 3}), 6.0f);
    EXPECT_EQ(nc.Float("TEMP", {1, 0}), NC_FILL_FLOAT);
}

TEST_F(NetCdfFixture, AttributesTakeTheirTypes)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    // The overload chooses the attribute type: string and char give text, unsigned char gives
    // NC_BYTE, and int, float and double give NC_INT, NC_FLOAT and NC_DOUBLE.
    file.AddVarAtt("TEMP", "units", std::string("degree_Celsius"));
    // An empty string still creates the attribute, with empty text.
    file.AddVarAtt("TEMP", "empty", std::string());
    file.AddVarAtt("TEMP", "c", ' ');
    file.AddVarAtt("TEMP", "b", static_cast<unsigned char>(0x80));
    file.AddVarAtt("TEMP", "i", 1);
    file.AddVarAtt("TEMP", "f", 2.5f);
    file.AddVarAtt("TEMP", "d", 90000.0);
    file.AddAtt("title", "A title");
    file.PutValue("TEMP", 1.0f, 0, 0);   // definitions may follow writes
    // A global attribute added after data was written still reaches the file, as checked at the
    // end.
    file.AddAtt("late", "after data");
    file.Close();

    VeTestNetCdf nc(path);
    // Attributes read back in the order they were added.
    EXPECT_EQ(nc.AttNames("TEMP"), (std::vector<std::string>{"units", "empty", "c", "b", "i", "f", "d"}));
    EXPECT_EQ(nc.AttText("TEMP", "units"), "degree_Celsius");
    EXPECT_EQ(nc.AttText("TEMP", "empty"), "");
    EXPECT_EQ(nc.AttText("TEMP", "c"), " ");
    EXPECT_EQ(nc.AttType("TEMP", "b"), NC_BYTE);
    // The 0x80 byte reads back as the signed value -128.
    EXPECT_EQ(nc.AttNumber("TEMP", "b"), -128);
    EXPECT_EQ(nc.AttType("TEMP", "i"), NC_INT);
    EXPECT_EQ(nc.AttType("TEMP", "f"), NC_FLOAT);
    EXPECT_EQ(nc.AttNumber("TEMP", "f"), 2.5);
    EXPECT_EQ(nc.AttType("TEMP", "d"), NC_DOUBLE);
    // An empty variable name asks the reader for global attributes.
    EXPECT_EQ(nc.AttText("", "title"), "A title");
    EXPECT_EQ(nc.AttText("", "late"), "after data");
}

TEST_F(NetCdfFixture, NamesCountsAndExistence)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    file.AddVarAtt("TEMP", "units", std::string("K"));
    file.AddAtt("title", "t");
    // The three dimensions come from the fixture, in definition order, so index 1 is DEPTH.
    EXPECT_EQ(file.GetNumberOfDims(), 3);
    EXPECT_EQ(file.GetNumberOfVars(), 1);
    // Only global attributes count here, so TEMP's units attribute is not included.
    EXPECT_EQ(file.GetNumberOfAtts(), 1);
    EXPECT_EQ(file.GetDimName(1), "DEPTH");
    EXPECT_EQ(file.GetVarName(0), "TEMP");
    EXPECT_EQ(file.GetAttName(0), "title");
    EXPECT_EQ(file.GetNumberOfVarDims("TEMP"), 2);
    EXPECT_EQ(file.GetNumberOfVarAtts("TEMP"), 1);
    EXPECT_EQ(file.GetVarAttName("TEMP", 0), "units");
    EXPECT_EQ(file.GetVarDimSize("TEMP", 1), 4);
    // Looking up a dimension through a variable's position and looking it up by name give equal
    // results, as do variable lookups by name and by index.
    EXPECT_EQ(file.GetVarDim("TEMP", 1), file.GetDim("DEPTH"));
    EXPECT_EQ(file.GetVar("TEMP"), file.GetVar(0));
    // The length of a text attribute is its character count, 1 for "K".
    EXPECT_EQ(file.GetVarAtt("TEMP", 0).length, 1);
    EXPECT_EQ(file.GetAtt(0).name, "title");
    // The checks return 1 or 0. Names match exactly, so "temp" does not find TEMP.
    EXPECT_EQ(file.CheckVarNameExistence("TEMP"), 1);
    EXPECT_EQ(file.CheckVarNameExistence("temp"), 0);
    EXPECT_EQ(file.CheckDimNameExistence("DEPTH"), 1);
    EXPECT_EQ(file.CheckDimNameExistence("LATITUDE"), 0);
    EXPECT_EQ(file.CheckAttNameExistence("title"), 1);
    EXPECT_EQ(file.CheckVarAttNameExistence("TEMP", "units"), 1);
    EXPECT_EQ(file.CheckVarAttNameExistence("TEMP", "title"), 0);
    file.SetCur("TEMP", 5, 3);   // a record beyond the current count is a valid cursor
}

TEST_F(NetCdfFixture, GetValueOfAMissingVariableSends103Then104)
{
    // Capture starts before the call so that both records it sends are parsed.
    VeTestStderrCapture capture;
    float out = 7;
    // For a missing variable, GetValue sends record 103 of system 6 naming the variable, then
    // record 104, and then throws.
    EXPECT_THROW(file.GetValue("NOPE", out), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 103);
    EXPECT_EQ(records[0].systemId, 6);
    EXPECT_NE(records[0].textAndDetail.find("NOPE"), std::string::npos);
    EXPECT_EQ(records[1].number, 104);
    // The output variable is left untouched when the lookup fails.
    EXPECT_EQ(out, 7);
}

// A failing library call writes one line, then error 106 naming the routine,
// the library's message and the file (here on standard error, there being no
// log file), and ends the process with status 3.
using NetCdfDeathTest = NetCdfFixture;

TEST_F(NetCdfDeathTest, FailingCallsEndTheProcessWithStatus3)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    // The expected output is one line from the library naming the routine and ncid, then the
    // record header of the wrapper's unit, then the error line with routine, message and path,
    // ending with a blank line.
    EXPECT_EXIT(file.PutValue("NOPE", 1.0f, 0), ::testing::ExitedWithCode(3),
                "^nc_inq_varid: ncid [0-9]+: NetCDF: Variable not found\n.*\nVeDfaNetCdfFile 1.10 [0-9]+\n"
                "00600106 [^\n]*nc_inq_varid: NetCDF: Variable not found, " +
                    path + "\n\n");
    EXPECT_EXIT(file.GetDoubleValue("NOPE"), ::testing::ExitedWithCode(3),
                "^nc_inq_varid: ncid [0-9]+: [^\n]*\n.*00600106 [^\n]*nc_inq_varid: ");
    // A second length-0 dimension is refused by the library, and so is a second dimension named
    // DEPTH.
    EXPECT_EXIT(file.AddDim("T2", 0), ::testing::ExitedWithCode(3),
                "^nc_def_dim: ncid [0-9]+: [^\n]*\n.*00600106 [^\n]*nc_def_dim: ");
    EXPECT_EXIT(file.AddDim("DEPTH", 2), ::testing::ExitedWithCode(3),
                "^nc_def_dim: ncid [0-9]+: [^\n]*\n.*00600106 [^\n]*nc_def_dim: ");
}

TEST_F(NetCdfDeathTest, AnIndexBeyondAFixedDimensionIsRefused)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    file.AddVar("NAME", VeDfa_k_ncChar, "TIME", "STRING8");
    // DEPTH has indices 0 to 3, so index 4 reaches the library and is refused there.
    EXPECT_EXIT(file.PutValue("TEMP", 1.0f, 0, 4), ::testing::ExitedWithCode(3),
                "^nc_put_vara: ncid [0-9]+: [^\n]*\n.*00600106 [^\n]*nc_put_vara: ");
    // Only -1 ends the index list, so -2 is passed on as a start and refused.
    EXPECT_EXIT(file.PutValue("TEMP", 1.0f, -2, 0), ::testing::ExitedWithCode(3), "^nc_put_vara: ");
    // SetCur reports under its own name, not a library routine's, so it makes this check itself.
    EXPECT_EXIT(file.SetCur("TEMP", 0, 1, 2), ::testing::ExitedWithCode(3), "^SetCur: ");
    // Nine characters do not fit the eight of STRING8.
    EXPECT_EXIT(file.PutValue("NAME", std::string("NINECHARS"), 0), ::testing::ExitedWithCode(3),
                "^nc_put_vara_text: ");
    const float block[2] = {1, 2};
    // Two values from column 3 would reach column 4, beyond DEPTH.
    EXPECT_EXIT(file.PutValues("TEMP", block, 1, 2, -1, -1, 0, 3, -1, -1), ::testing::ExitedWithCode(3),
                "^nc_put_vara: ");
}

TEST(VeDfaNetCdfFileTest, FailedOpenSends102WithModeAndPath)
{
    VeTestTempDir dir;
    const std::string missing = dir.File("no/such/dir/x.nc");
    VeTestStderrCapture capture;
    VeDfaNetCdfFile file;
    // The missing parent directory makes the open fail: record 102, then a throw.
    EXPECT_THROW(file.Open(missing, VeDfa_k_replace), VeStc_e_Error);
    file.Close();   // releases the failed state, nothing else
    // The constructor form does not throw. It marks the file bad and adds record 101 after the
    // open's record 102.
    VeDfaNetCdfFile built(dir.Path(), VeDfa_k_replace);   // a directory
    EXPECT_TRUE(built.IsBad());
    // A string that is not the mode constant opens read-only, and a read-only open fails on a file
    // that does not exist.
    VeDfaNetCdfFile lower(dir.File("absent.nc"), "replace");   // not a mode: read-only, must exist
    EXPECT_TRUE(lower.IsBad());
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    // Five records in all: one from Open, then two from each of the failing constructors.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].number, 102);
    // The detail ends with the 8 characters "Replace " followed by the path.
    EXPECT_EQ(records[0].textAndDetail.substr(records[0].textAndDetail.size() - missing.size() - 8),
              "Replace " + missing);
    EXPECT_EQ(records[1].number, 102);
    EXPECT_EQ(records[2].number, 101);
    EXPECT_NE(records[3].textAndDetail.find("replace " + dir.File("absent.nc")), std::string::npos);
    EXPECT_EQ(records[4].number, 101);
}

TEST(VeDfaNetCdfFileTest, CloseTwiceAndDestructionWriteTheFile)
{
    VeTestTempDir dir;
    {
        VeDfaNetCdfFile file(dir.File("a.nc"), VeDfa_k_replace);
        file.AddDim("N", 1);
        file.Close();
        // A second Close finds nothing open and sends nothing.
        file.Close();
    }
    {
        VeDfaNetCdfFile file(dir.File("b.nc"), VeDfa_k_replace);
        file.AddDim("N", 1);
        file.AddVar("V", VeDfa_k_ncInt, "N");
        // The object is destroyed without Close, and the value still reaches the file, as the read
        // below shows.
        file.PutValue("V", 42, 0);
    }
    EXPECT_EQ(VeTestNetCdf(dir.File("a.nc")).DimLength("N"), 1);
    // b.nc has no global attributes.
    EXPECT_EQ(VeTestNetCdf(dir.File("b.nc")).AttNames("").size(), 0u);
    // An unknown mode string opens read-only, which is enough to read the value back.
    VeDfaNetCdfFile read(dir.File("b.nc"), "anything");
    EXPECT_EQ(read.GetIntValue("V", 0), 42);
}

TEST(VeDfaNetCdfFileTest, StagedFileReplacesTheOutputOnlyWhenClosed)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out.nc", "old content");
    // These permissions are set so the check at the end can show that the replaced file keeps
    // them.
    chmod(path.c_str(), 0640);
    StagedFile file;
    file.OpenStaged(path);
    file.AddDim("N", 3);
    // Flush writes only to the staged file, never to the output.
    file.Flush();
    EXPECT_EQ(VeTestReadFile(path), "old content");
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});   // the staged file has no name
    // Close puts the staged data in place of the output and leaves no other entry in the folder.
    file.Close();
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(VeTestNetCdf(path).DimLength("N"), 3);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);   // the replaced file's permissions
}

TEST(VeDfaNetCdfFileTest, StagedFileDroppedWhenNotClosed)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out.nc", "old content");
    {
        StagedFile file;
        file.OpenStaged(path);
        // Leaving the scope without Close drops the staged data, and the old output stays.
        file.AddDim("N", 3);
    }
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(VeTestReadFile(path), "old content");
}

TEST(VeDfaNetCdfFileTest, StagedFileFailureNamesTheOutputPath)
{
    VeTestTempDir dir;
    VeTestStderrCapture capture;
    StagedFile file;
    // Each failed staging sends one record naming "Replace" and the output path, and throws.
    EXPECT_THROW(file.OpenStaged(dir.Path()), VeStc_e_Error);   // a directory
    EXPECT_THROW(file.OpenStaged(dir.File("missing/out.nc")), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].textAndDetail.find("Replace " + dir.Path()), std::string::npos);
    EXPECT_NE(records[1].textAndDetail.find("Replace " + dir.File("missing/out.nc")), std::string::npos);
    // A failed staging leaves nothing in the folder, not even a temporary file.
    EXPECT_TRUE(VeTestFolderEntries(dir.Path()).empty());
}

TEST(VeDfaNetCdfFileDeathTest, StagedFileRemovedWhenTheLibraryEndsTheProcess)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out.nc", "old content");
    // The child ends through the library failure without running destructors. The output and
    // folder checks below show that no temporary file remains even so.
    EXPECT_EXIT(
        {
            StagedFile file;
            file.OpenStaged(path);
            file.PutValue("NOPE", 1.0f);
        },
        ::testing::ExitedWithCode(3), "^nc_inq_varid: ");
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(VeTestReadFile(path), "old content");
}

TEST_F(NetCdfFixture, CheckAndGetValueWarnsForAMissingVariable)
{
    file.AddVar("TEMP", VeDfa_k_ncFloat, "TIME", "DEPTH");
    file.AddVar("NAME", VeDfa_k_ncChar, "TIME", "STRING8");
    file.PutValue("TEMP", 12.5f, 0, 0);
    file.PutValue("TEMP", 13.5f, 0, 1);
    file.PutValue("NAME", std::string("first"), 0);
    // The child inherits the open file with its written values. It sets up the catalogue and
    // report so that warnings go to standard output.
    const VeTestRun run = VeTestRunInChild([&] {
        VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
        VeStc_g_report.Begin("f", "c", VeTime());
        float missing = 7, temp = 0;
        std::string text = "kept?", name;
        // A missing variable gives a warning instead of an error. A number keeps its old value
        // (7), while a string is emptied.
        file.CheckAndGetValue("NOPE", missing);
        file.CheckAndGetValue("GONE", text);
        file.CheckAndGetValue("TEMP", temp);   // element [0][0]
        file.CheckAndGetValue("NAME", name);
        VeStc_g_report.End();
        // Exit status 1 tells the parent that a value was wrong.
        if (missing != 7 || text != "" || temp != 12.5f || name != "first") std::_Exit(1);
    });
    EXPECT_EQ(run.status, 0) << run.out;
    // Nothing on standard error shows that no error record was sent.
    EXPECT_EQ(run.err, "");
    // The catalogue text, then the variable name.
    EXPECT_THAT(run.out, ::testing::ContainsRegex("<warning>[^<]+NOPE</warning>"));
    EXPECT_THAT(run.out, ::testing::ContainsRegex("<warning>[^<]+GONE</warning>"));
}

// The close of a staged file that is dropped (the destructor, where nothing may
// be thrown) fails beyond the file-size limit after SIGXFSZ was noted: the
// process ends as that signal ends a run, with the report closed.
TEST(VeDfaNetCdfFileTest, FailingCloseOfADroppedFileEndsTheProcessAsTheNotedSignal)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out.nc", "old content");
    const VeTestRun run = VeTestRunInChild([&] {
        VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
        // While the guard lives, RaiseSignalError handles the signals the guard sets up.
        VeStcSignal guard(RaiseSignalError);
        VeStc_g_report.Begin("f", "c", VeTime());
        StagedFile file;
        file.OpenStaged(path);
        file.AddDim("N", 200);
        file.AddVar("V", VeDfa_k_ncDouble, "N");
        // Room for the records and the report, not for the 1.6 kB that the
        // close writes to end the definitions.
        const struct rlimit limit = {1024, 1024};
        // The limit is set after the definitions, so only the close that the destructor runs goes
        // beyond it.
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // Status 255 is how the noted signal ends the run.
    EXPECT_EQ(run.status, 255) << run.err;
    // The only record is 15800 from RaiseSignalError. The failing close adds no record of its own.
    EXPECT_EQ(VeTestRecordNumbers(run.err), (std::vector<std::pair<int, int>>{{1, 15800}})) << run.err;
    // The detail 25 is the number of SIGXFSZ on Linux.
    EXPECT_NE(run.err.find("VeDfaNetCdfFileTest 1.1 66\n00115800 " + VeTestErrorText(1, 15800) + "25\n"),
              std::string::npos)
        << run.err;
    EXPECT_THAT(run.out, ::testing::EndsWith("<status>ko</status>\n</velmoran_function_report>\n"));
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(VeTestReadFile(path), "old content");
}

// A fault inside a library call, here a block write whose values lie on a page
// the process may not read, reaches the fault-signal handler, whose error
// leaves the call. The library stopped midway and is not called again: the file
// is abandoned as it is (its descriptor of the staged file closed by the run), its
// temporary file is removed and the output keeps what it held; a Close, or an
// Open of any file, raises the error instead of calling the library.
TEST(VeDfaNetCdfFileTest, FaultInsideTheLibraryAbandonsTheFile)
{
    VeTestTempDir dir;
    const std::string path = dir.Write("out.nc", "old content");
    const VeTestRun run = VeTestRunInChild([&] {
        VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
        VeStcSignal guard(RaiseSignalError);
        // A PROT_NONE page faults on any read, so the library's copy of the block raises SIGSEGV.
        const void* unreadable = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The descriptor count is taken before the staged file opens, so the check below shows
        // that its descriptor was closed.
        const std::size_t descriptors = VeTestFolderEntries("/proc/self/fd").size();
        {
            StagedFile file;
            file.OpenStaged(path);
            file.AddDim("N", 4);
            file.AddVar("V", VeDfa_k_ncDouble, "N");
            try {
                // The handler's error is thrown out of the library call. Exit status 2 would mean
                // the call returned normally.
                file.PutValues("V", static_cast<const double*>(unreadable), 4, -1, -1, -1, 0, -1, -1, -1);
                std::_Exit(2);
            } catch (VeStc_e_Error&) {
            }
            try {
                // After the fault, Close throws instead of calling the library again.
                file.Close();
                std::_Exit(3);
            } catch (VeStc_e_Error&) {
            }
        }
        // Status 4 means the staged file's descriptor is still open.
        if (VeTestFolderEntries("/proc/self/fd").size() != descriptors) std::_Exit(4);
        VeDfaNetCdfFile other;
        try {
            // Any Open after the fault is refused with record 102, even for another path.
            other.Open(dir.File("other.nc"), VeDfa_k_replace);
            std::_Exit(5);
        } catch (VeStc_e_Error&) {
        }
    });
    EXPECT_EQ(run.status, 0) << run.err;
    // Only two records: 15800 with the signal detail, then 102 from the second Open.
    EXPECT_EQ(VeTestRecordNumbers(run.err), (std::vector<std::pair<int, int>>{{1, 15800}, {6, 102}})) << run.err;
    EXPECT_NE(run.err.find("00115800 " + VeTestErrorText(1, 15800) + std::to_string(SIGSEGV) + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(VeTestFolderEntries(dir.Path()), std::vector<std::string>{"out.nc"});
    EXPECT_EQ(VeTestReadFile(path), "old content");
}
