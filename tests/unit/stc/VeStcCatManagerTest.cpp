/*
 * Tests how the catalogue manager builds each system's error and information catalogue paths from
 * the index catalogue when it is initialised, and how it then looks texts up in them. They also
 * check how each failure shows: a line on standard error, sent records, or a warning in a running
 * report. Tests that use the global manager or report run in a child process through
 * VeTestRunInChild, so their state does not leak into other tests. Standard error is captured
 * around the calls under test, so an empty capture proves that nothing was printed.
 */
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeTestChild.h"
#include "VeTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
// Directory of the built catalogues and the language inserted in their names, both fixed when the
// tests are built.
const std::string k_catDir = VE_TEST_CAT_DIR;
const std::string k_lang = VE_TEST_CAT_LANG;

using Numbers = std::vector<std::pair<int, int>>;

// Counts the lines that begin with start; a last line with no newline still counts, and an empty
// start matches every line.
int CountLines(const std::string& text, const std::string& start)
{
    int count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0) ++count;
    return count;
}

// A catalogue directory holding copies of the built catalogues but the one left out.
void CopyCatalogues(const VeTestTempDir& dir, const std::string& leftOut)
{
    // The eight built catalogues; a leftOut naming none of them copies all eight.
    for (const char* name : {"VeSysIndex.cat", "VeAppErr.en.cat", "VeAppInfo.en.cat", "VeStcErr.en.cat",
                             "VeStcInfo.en.cat", "VeDatErr.en.cat", "VeDfaErr.en.cat", "VeDfaInfo.en.cat"})
        if (leftOut != name) dir.Write(name, VeTestReadFile(k_catDir + "/" + name));
}
}

TEST(VeStcCatManagerTest, BuildsThePathsOfEverySystemFromTheIndex)
{
    VeStcCatManager manager;
    EXPECT_EQ(manager.IsBad(), 1);
    manager.Initialize(k_catDir, "");
    EXPECT_EQ(manager.IsBad(), 0);
    // The language sits between two dots even when it is empty, giving "..cat".
    EXPECT_EQ(manager.GetErrorFile(4), k_catDir + "/VeStcErr..cat");
    // A second Initialize replaces all the paths.
    manager.Initialize(k_catDir, k_lang);
    EXPECT_EQ(manager.GetErrorFile(1), k_catDir + "/VeAppErr.en.cat");
    // Each name comes from the index, so systems 1 to 7 all resolve once Initialize has read it.
    EXPECT_EQ(manager.GetErrorFile(7), k_catDir + "/VeSys7Err.en.cat");
    EXPECT_EQ(manager.GetInfoFile(3), k_catDir + "/VeDatInfo.en.cat");
    EXPECT_EQ(manager.GetInfoFile(6), k_catDir + "/VeDfaInfo.en.cat");
}

TEST(VeStcCatManagerTest, ErrorAndInformationTextsComeFromTheirOwnCatalogues)
{
    VeStcCatManager manager;
    manager.Initialize(k_catDir, k_lang);
    VeTestStderrCapture capture;
    const std::string error = manager.GetError(6, 10601);
    const std::string info = manager.GetInfo(6, 10601);
    EXPECT_FALSE(error.empty());
    // The information text keeps its "#LINENUMBER#" placeholder, which is a way to tell it apart
    // from the error text.
    EXPECT_NE(info.find("#LINENUMBER#"), std::string::npos);
    EXPECT_NE(error, info);
    EXPECT_FALSE(manager.GetError(4, 1111).empty());
    EXPECT_FALSE(manager.GetInfo(1, 15817).empty());
    EXPECT_EQ(capture.Stop(), "");
}

TEST(VeStcCatManagerTest, MissingMessageIsEmptyWithItsLine)
{
    VeStcCatManager manager;
    manager.Initialize(k_catDir, k_lang);
    VeTestStderrCapture capture;
    // Number 15803 has no text in system 1's information catalogue, so the lookup gives an empty
    // string.
    EXPECT_EQ(manager.GetInfo(1, 15803), "");
    // Only the line on standard error: no report warning, no record.
    EXPECT_EQ(capture.Stop(),
              "[VeStcCatManager 1.4 415] Can't get message : 15803 in " + k_catDir + "/VeAppInfo.en.cat\n");
}

TEST(VeStcCatManagerTest, BadSystemIdAndUninitialisedManager)
{
    VeStcCatManager manager;
    {
        VeTestStderrCapture capture;
        // Before Initialize, GetError only prints a line and returns an empty string.
        EXPECT_EQ(manager.GetError(1, 15801), "");
        EXPECT_EQ(capture.Stop(), "[VeStcCatManager 1.4 265] Cat manager not initialized\n");
    }
    {
        VeTestStderrCapture capture;
        // GetInfo in the same state throws, after sending records 1002 and 1003 of system 4.
        EXPECT_THROW(manager.GetInfo(1, 15801), VeStc_e_Error);
        EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), (Numbers{{4, 1002}, {4, 1003}}));
    }
    manager.Initialize(k_catDir, k_lang);
    // Ids 0 and 8 lie just outside the 1 to 7 that the first test resolves.
    for (int id : {0, 8}) {
        VeTestStderrCapture capture;
        EXPECT_EQ(manager.GetError(id, 1), "");
        EXPECT_THROW(manager.GetInfo(id, 1), VeStc_e_Error);
        const std::string err = capture.Stop();
        // Position 0 means the bad-id line comes before either record.
        EXPECT_EQ(err.find("[VeStcCatManager 1.4 255] Bad system id\n"), 0u) << id;
        EXPECT_EQ(VeTestRecordNumbers(err), (Numbers{{4, 1001}, {4, 1003}})) << id;
    }
}

TEST(VeStcCatManagerTest, IndexMissingAMessageLeavesAPathThatNamesNoCatalogue)
{
    VeTestTempDir dir;
    // The index names only system 1's two catalogues (set 1 for errors, set 2 for information).
    dir.Write("index.msg", "$set 1\n1 VeAppErr\n$set 2\n1 VeAppInfo\n");
    const std::string command = "gencat " + dir.File("VeSysIndex.cat") + " " + dir.File("index.msg");
    // Needs gencat on the path; the test stops here if the index cannot be compiled.
    ASSERT_EQ(std::system(command.c_str()), 0);
    VeStcCatManager manager;
    VeTestStderrCapture capture;
    manager.Initialize(dir.Path(), k_lang);
    const std::string err = capture.Stop();
    EXPECT_EQ(manager.GetErrorFile(1), dir.Path() + "/VeAppErr.en.cat");
    EXPECT_EQ(manager.GetErrorFile(4), dir.Path() + "/.en.cat");
    EXPECT_EQ(manager.GetInfoFile(6), dir.Path() + "/.en.cat");
    // Seven systems with two catalogues each make 14 names; two are found, so 12 are reported
    // missing.
    EXPECT_EQ(CountLines(err, "[VeStcCatManager 1.4 415] Can't get message : "), 12);
}

TEST(VeStcCatManagerTest, UnopenableCatalogueDuringARunBecomesAReportWarning)
{
    VeTestTempDir dir;
    // Every catalogue is present except system 1's information catalogue.
    CopyCatalogues(dir, "VeAppInfo.en.cat");
    VeTestTempDir reports;
    const VeTestRun run = VeTestRunInChild([&] {
        // Both globals are set up inside the child, so the test process keeps its own state.
        VeStc_g_catManager.Initialize(dir.Path(), k_lang);
        VeStc_g_report.Initialize(reports.Path(), "conv");
        VeStc_g_report.Begin("f", "c", VeTime());
        const std::string label = VeStc_g_catManager.GetInfo(1, 15817);
        VeStc_g_report.End();
        // Exit status 1 marks a label that was wrongly found.
        if (!label.empty()) std::_Exit(1);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The report goes to the child's standard output, where the unopenable catalogue appears as a
    // warning.
    const std::string warning = "    <warning>Can't open message file : " + dir.Path() + "/VeAppInfo.en.cat</warning>\n";
    EXPECT_NE(run.out.find(warning), std::string::npos) << run.out;
}

TEST(VeStcCatManagerTest, UnopenableIndexAtStartUpEndsOnStandardError)
{
    const std::string marker = "=== initialize ===\n";
    const VeTestRun run = VeTestRunInChild([&] {
        // The first record of the process is spent here so that the count below
        // does not depend on whether the report has been offered an error yet.
        VeStc_g_error.Send(4, "VeStcCatManagerTest 1.1 1", 1190, "");
        // Only output after this marker is checked, which leaves out the record sent above.
        VeStcError::Print(marker);
        VeStc_g_catManager.Initialize("/nonexistent/catalogues", k_lang);
    });
    ASSERT_EQ(run.status, 0);
    const std::size_t start = run.err.find(marker);
    ASSERT_NE(start, std::string::npos);
    const std::string err = run.err.substr(start + marker.size());
    Numbers expected;
    // Each of the 14 index fetches sends records 1111, 1112 and 1113, so 42 records are expected.
    for (int fetch = 0; fetch < 14; ++fetch)
        for (int number : {1111, 1112, 1113}) expected.emplace_back(4, number);
    EXPECT_EQ(VeTestRecordNumbers(err), expected);
    // No catalogue can be opened, so every record carries neither text nor detail.
    for (const VeTestRecord& record : VeTestParseRecords(err)) EXPECT_EQ(record.textAndDetail, "");
    // One line for the text lookup of each record; the index path itself is never shown.
    EXPECT_EQ(CountLines(err, "[VeStcCatManager 1.4 397] Can't open file : "), 42);
    // The index path itself appears in none of the diagnostics.
    EXPECT_EQ(err.find("VeSysIndex.cat"), std::string::npos);
}

// An index that could not be opened at start-up is read again at the first
// lookup of each catalogue that it could not name; once it opens, that
// catalogue gives its texts, and no diagnostic is left by the lookup.
TEST(VeStcCatManagerTest, IndexUnopenableAtStartUpIsReadAgainAtTheFirstLookup)
{
    VeTestTempDir dir;
    CopyCatalogues(dir, "VeSysIndex.cat");
    const std::string marker = "=== lookups ===\n";
    const VeTestRun run = VeTestRunInChild([&] {
        VeStc_g_catManager.Initialize(dir.Path(), k_lang);
        VeStcError::Print(marker);
        // Before the index exists, system 4's name is empty; exit statuses 1 to 4 show which check
        // failed.
        if (VeStc_g_catManager.GetErrorFile(4) != dir.Path() + "/.en.cat") std::_Exit(1);
        // The index appears only after Initialize, so only a later lookup can read it.
        dir.Write("VeSysIndex.cat", VeTestReadFile(k_catDir + "/VeSysIndex.cat"));
        if (VeStc_g_catManager.GetError(4, 1111).empty() || VeStc_g_catManager.GetInfo(1, 15817).empty())
            std::_Exit(2);
        if (VeStc_g_catManager.GetErrorFile(4) != dir.Path() + "/VeStcErr.en.cat") std::_Exit(3);
        // Named again at its own first lookup only.
        if (VeStc_g_catManager.GetErrorFile(6) != dir.Path() + "/.en.cat") std::_Exit(4);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find(marker), std::string::npos) << run.err;
    // Initialize's own diagnostics come before the marker, so only the lookups must be silent.
    EXPECT_EQ(run.err.substr(run.err.find(marker) + marker.size()), "");
}
