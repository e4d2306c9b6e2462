/*
 * Tests VeStcFile::FileToString and StringToFile on raw bytes, empty files and large contents, and
 * on paths that cannot be read or written. In those cases each raises VeStc_e_Error after exactly
 * two records and leaves the caller's string as it was.
 */
#include "VeStcFile.h"
#include "VeTestRecordDetail.h"
#include "VeTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using Numbers = std::vector<std::pair<int, int>>;

TEST(VeStcFileTextTest, ReadsEveryByteOfTheFile)
{
    VeTestTempDir dir;
    // The length 8 is given so that the NUL byte does not end the string. The CR, LF and 0xff
    // bytes must also come back unchanged.
    const std::string bytes("a\0b\r\nc\n\xff", 8);
    // Starts non-empty to show that the text is replaced, not appended to.
    std::string text = "old";
    VeStcFile::FileToString(dir.Write("bytes", bytes), text);
    EXPECT_EQ(text, bytes);

    VeStcFile::FileToString(dir.Write("empty", ""), text);
    EXPECT_EQ(text, "");

    const std::string big(100000, 'z');   // more than one read chunk
    VeStcFile::FileToString(dir.Write("big", big), text);
    EXPECT_EQ(text, big);
}

TEST(VeStcFileTextTest, UnreadableFileLeavesTheTextAndRaises)
{
    VeTestTempDir dir;
    struct Case
    {
        std::string path;
        // Opening failures are 205, a path that is not a regular file is 223, and a read error is
        // 222. All of them are followed by 206.
        int detection;
    } cases[] = {
        {dir.File("missing"), 205},
        {dir.Path(), 223},       // not a regular file: refused before any read
        {"/dev/zero", 223},      // an endless source
        {"/proc/self/mem", 222}, // a regular file whose read fails (EIO)
    };
    for (const Case& c : cases) {
        std::string text = "kept";
        VeTestStderrCapture capture;
        EXPECT_THROW(VeStcFile::FileToString(c.path, text), VeStc_e_Error);
        const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
        ASSERT_EQ(records.size(), 2u) << c.path;
        EXPECT_EQ(records[0].number, c.detection);
        EXPECT_EQ(records[0].systemId, 4);
        EXPECT_TRUE(VeTestHasDetail(records[0], c.path));
        EXPECT_EQ(records[0].location.rfind("VeStcFile 1.6 ", 0), 0u);
        EXPECT_EQ(records[1].number, 206);
        // The second record carries no text, and the string keeps its old value.
        EXPECT_EQ(records[1].textAndDetail, "");
        EXPECT_EQ(text, "kept");
    }
}

TEST(VeStcFileTextTest, WritesEveryByteOverTheFile)
{
    VeTestTempDir dir;
    // The previous content is longer, so a leftover tail would show if the file were not
    // truncated.
    const std::string path = dir.Write("out", "a much longer previous content");
    const std::string bytes("x\0y\r\n", 5);
    VeStcFile::StringToFile(path, bytes);
    EXPECT_EQ(VeTestReadFile(path), bytes);

    VeStcFile::StringToFile(path, "");
    EXPECT_EQ(VeTestReadFile(path), "");

    VeStcFile::StringToFile(dir.File("new"), "n");
    EXPECT_EQ(VeTestReadFile(dir.File("new")), "n");
}

TEST(VeStcFileTextTest, UnwritableFileRaises)
{
    VeTestTempDir dir;
    const std::string inMissingDir = dir.File("nodir/out");
    {
        VeTestStderrCapture capture;
        EXPECT_THROW(VeStcFile::StringToFile(inMissingDir, "x"), VeStc_e_Error);
        EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), (Numbers{{4, 205}, {4, 207}}));
        // No folder is created on the way: the missing one is still absent.
        EXPECT_NE(access(dir.File("nodir").c_str(), F_OK), 0);
    }
    {
        // The open succeeds but the bytes never reach the device: the loss is reported.
        VeTestStderrCapture capture;
        EXPECT_THROW(VeStcFile::StringToFile("/dev/full", std::string(100000, 'x')), VeStc_e_Error);
        const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
        ASSERT_EQ(records.size(), 2u);
        // 221 carries the path of the file whose bytes were lost, and 207 follows, as for the
        // failed opening above.
        EXPECT_EQ(records[0].number, 221);
        EXPECT_TRUE(VeTestHasDetail(records[0], "/dev/full"));
        EXPECT_EQ(records[1].number, 207);
    }
}
