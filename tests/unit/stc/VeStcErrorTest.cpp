/*
 * Tests the error channel: how a record's lines are composed, how Send writes a record to standard
 * error, and the unit helpers. Raise throws a detection, Trace adds a record as an exception
 * passes through it, and Guard stops the exception and returns false. The failed-call variants
 * decide when a record gets an "Errno" line, and an exception that escapes a noexcept function
 * reaches the terminate handler.
 */
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeTestChild.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

TEST(VeStcErrorTest, ComposesTheRecordLines)
{
    // The arguments are the date, location, system id, number, text, detail and errno. System 4
    // and number 301 become "004" followed by "00301"; the text and detail are joined as they are.
    const std::string r = VeStcError::ComposeRecord("05/03/2010 14:07:59", "VeStcLogFile 1.3 72", 4, 301,
                                                    "Can't open ", "run.log", 0);
    EXPECT_EQ(r, "--- 05/03/2010 14:07:59 --------------------------------------------------------\n"
                 "VeStcLogFile 1.3 72\n"
                 "00400301 Can't open run.log\n"
                 "\n");
    // The dashed header line is padded to 80 columns.
    EXPECT_EQ(r.find('\n'), 80u);
}

TEST(VeStcErrorTest, EmptyTextAndErrnoLine)
{
    const std::string r = VeStcError::ComposeRecord("x", "L 1", 1, 15801, "", "detail", 2);
    // With empty text, the detail follows the number after one space; a non-zero errno adds its
    // own line.
    EXPECT_NE(r.find("\n00115801 detail\nErrno : 2\n\n"), std::string::npos);
    EXPECT_EQ(r.find('\n'), 80u);   // a short date is right-aligned in 19 columns
}

TEST(VeStcErrorTest, SendWritesOnStandardErrorAndClearsErrno)
{
    VeTestStderrCapture capture;
    errno = 2;
    // The record keeps the errno found at the time of sending (2), and errno is 0 afterwards.
    VeStc_g_error.Send(4, "VeStcTest 1.1 10", 301, "name");
    EXPECT_EQ(errno, 0);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].location, "VeStcTest 1.1 10");
    EXPECT_EQ(records[0].systemId, 4);
    EXPECT_EQ(records[0].number, 301);
    EXPECT_EQ(records[0].errnoValue, 2);
}

TEST(VeStcErrorTest, DateHasNineteenCharacters)
{
    EXPECT_EQ(VeStcError::GetDate().size(), 19u);
}

namespace
{
// Records from this unit belong to system 3, and their location is this prefix followed by the
// line argument.
const VeStcUnit k_unit(3, "VeStcTest 1.1");

// Raise throws, so Inner always leaves with detection 1002 and detail "CODE-3".
int Inner() { k_unit.Raise(100, 1002, "CODE-3"); }
void ThrowForeign() { throw std::runtime_error("x"); }
// Trace sends its record 1003 only when the call throws, and lets the exception go on.
int Outer() { return k_unit.Trace(200, 1003, [] { return Inner(); }); }
}

TEST(VeStcErrorTest, TraceConventionSendsDetectionThenTraces)
{
    VeTestStderrCapture capture;
    EXPECT_THROW(k_unit.Trace(300, 1004, [] { return Outer(); }), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].number, 1002);
    EXPECT_EQ(records[0].textAndDetail, "CODE-3");
    EXPECT_EQ(records[0].location, "VeStcTest 1.1 100");
    EXPECT_EQ(records[1].number, 1003);
    EXPECT_EQ(records[1].textAndDetail, "");
    EXPECT_EQ(records[2].location, "VeStcTest 1.1 300");
}

// A failure the program finds itself, and every trace, gets no "Errno" line from
// a system error number an earlier call left set; a failure a call has just
// caused keeps that call's number.
TEST(VeStcErrorTest, OnlyAFailedCallGivesTheRecordItsErrnoLine)
{
    const struct
    {
        const char* what;
        void (*send)();
        std::vector<int> errnoValues;   // of the records, in order
    } cases[] = {
        {"a check of the program's own", [] { k_unit.Send(10, 1002); }, {0}},
        {"a failed call", [] { k_unit.SendFailedCall(10, 1002); }, {EACCES}},
        {"a raised check and its trace", [] { (void)Outer(); }, {0, 0}},
        {"a raised failed call and its trace",
         [] { k_unit.Trace(20, 1003, [] { k_unit.RaiseFailedCall(10, 1002); }); }, {EACCES, 0}},
    };
    for (const auto& c : cases) {
        VeTestStderrCapture capture;
        // This EACCES stands for an errno that an earlier call left set.
        errno = EACCES;
        try {
            c.send();
        } catch (VeStc_e_Error&) {
        }
        std::vector<int> values;
        for (const VeTestRecord& record : VeTestParseRecords(capture.Stop())) values.push_back(record.errnoValue);
        EXPECT_EQ(values, c.errnoValues) << c.what;
        // Errno is cleared after every case, whether it was recorded or not.
        EXPECT_EQ(errno, 0) << c.what;
    }
}

// A catalogue lookup that fails (a message the catalogue does not hold) leaves
// the system error number as it found it.
TEST(VeStcErrorTest, CatalogueLookupKeepsTheSystemErrorNumber)
{
    // Runs in a child because it initialises the global manager.
    const VeTestRun run = VeTestRunInChild([] {
        VeStc_g_catManager.Initialize(VE_TEST_CAT_DIR, VE_TEST_CAT_LANG);
        errno = EACCES;
        // 99999 has no text; the next number is also looked up, and errno must still be EACCES
        // after both.
        VeStc_g_catManager.GetError(4, 99999);
        VeStc_g_catManager.GetError(4, 301);
        _exit(errno == EACCES ? 0 : 1);
    });
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(VeStcErrorTest, GuardKeepsTheObjectBadWithoutRethrow)
{
    VeTestStderrCapture capture;
    // Guard catches the raise, sends the detection and its own record 1005, and returns false; an
    // empty body sends nothing and returns true.
    EXPECT_FALSE(k_unit.Guard(10, 1005, [] { Inner(); }));
    EXPECT_TRUE(k_unit.Guard(10, 1005, [] {}));
    EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), (std::vector<std::pair<int, int>>{{3, 1002}, {3, 1005}}));
}

TEST(VeStcErrorTest, ForeignExceptionEndsThroughTheTerminateHandler)
{
    // An exception that leaves a function that may not throw reaches the terminate handler.
    const auto escape = []() noexcept { ThrowForeign(); };
    // The death test expects exit code 255 and exactly this one line on standard error.
    EXPECT_EXIT(escape(), ::testing::ExitedWithCode(255),
                "^\\[VeStcError 1.6 407\\] Fatal error : no catch for an exeption\n$");
}
