/*
 * Checks VeDfaAsciiLineFile against real files in a temporary directory, looking both at the lines
 * it returns and at the numbered error records it writes to standard error. The helpers open a
 * file on a given text and read until a call throws VeStc_e_Error, capturing stderr while they do.
 * Each test can then compare the lines read with the record numbers of the read that failed. Other
 * tests cover taking fields by start and length, inserting into a line, the open modes and
 * writing.
 */
#include "VeDfaAsciiLineFile.h"
#include "VeStcError.h"
#include "VeTestFailingRead.h"
#include "VeTestRecordDetail.h"
#include "VeTestSupport.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// Compared with the output of VeTestRecordNumbers: one pair per record, in the order the records
// were written.
typedef std::vector<std::pair<int, int>> Numbers;

// A line file opened for reading on a file holding the given text.
struct OpenedFile
{
    // Declared before file on purpose: members are built in declaration order, so the directory
    // exists when file's initializer writes into it, and file is destroyed before the directory.
    VeTestTempDir dir;
    VeDfaAsciiLineFile file;
    // Open runs in the constructor, so every test starts with a file ready for ReadLine or
    // CheckEof.
    explicit OpenedFile(const std::string& text) : file(dir.Write("in.txt", text)) { file.Open(VeDfaAsciiLineFile_k_read); }
};

// Reads every line up to the failing read; returns the lines and the records of that read.
std::vector<std::string> ReadAll(VeDfaAsciiLineFile& file, std::string& records)
{
    std::vector<std::string> lines;
    // The capture starts before the loop, so the records written by the read that throws end up in
    // records.
    VeTestStderrCapture capture;
    try {
        // The loop can only end through the exception. A line is pushed only after ReadLine
        // returns, so the failing read adds nothing to lines.
        for (;;) {
            file.ReadLine();
            lines.push_back(file.GetCurrentLine());
        }
    } catch (VeStc_e_Error&) {
    }
    records = capture.Stop();
    return lines;
}

// A file whose line `number` is `line`, read up to that line.
struct FileAtLine : OpenedFile
{
    // Puts number - 1 empty lines before line. For example, "ABCDEF" with number 4 gives
    // "\n\n\nABCDEF\n", and the fourth ReadLine makes "ABCDEF" the current line.
    FileAtLine(const std::string& line, int number) : OpenedFile(std::string(number - 1, '\n') + line + "\n")
    {
        for (int i = 0; i < number; ++i) file.ReadLine();
    }
};
}

TEST(VeDfaAsciiLineFileTest, EndOfFileRules)
{
    const struct
    {
        const char* text;
        // A final line feed yields one more, empty line, while a text with no final line feed
        // yields none and an empty text yields one empty line. Carriage returns just before the
        // line feed are dropped ("abc\r\r\n" gives "abc"), one inside a line is kept, and a lone
        // one after the last line feed reads as an empty last line.
        std::vector<std::string> lines;
    } cases[] = {
        {"A\nB\n", {"A", "B", ""}},
        {"A\nB", {"A", "B"}},
        {"", {""}},
        {"abc\r\r\n", {"abc", ""}},
        {"a\rb\n", {"a\rb", ""}},
        {"  x  \n\r", {"  x  ", ""}},
    };
    for (const auto& c : cases) {
        OpenedFile f(c.text);
        std::string records;
        EXPECT_EQ(ReadAll(f.file, records), c.lines) << c.text;
        // Every case ends with the same two records, whatever the text looked like.
        EXPECT_EQ(VeTestRecordNumbers(records), (Numbers{{6, 3118}, {6, 3119}})) << c.text;
        // The line number equals the count of lines returned, so the read that throws does not
        // advance it.
        EXPECT_EQ(f.file.GetCurrentLineNumber(), static_cast<int>(c.lines.size())) << c.text;
        EXPECT_EQ(f.file.GetCurrentLine(), c.lines.back()) << c.text;
    }
}

TEST(VeDfaAsciiLineFileTest, CheckEofLooksAheadWithoutConsuming)
{
    OpenedFile f("first\nsecond\n");
    // Before any read the look-ahead finds data, and it does not consume the line it finds.
    EXPECT_EQ(f.file.CheckEof(), 0);
    f.file.ReadLine();
    EXPECT_EQ(f.file.CheckEof(), 0);
    f.file.ReadLine();
    EXPECT_EQ(f.file.GetCurrentLine(), "second");
    EXPECT_NE(f.file.CheckEof(), 0);   // its line feed was the last character
    VeTestStderrCapture capture;       // the look-ahead met the end: nothing more to read
    // The end met by the look-ahead is reported exactly as in EndOfFileRules.
    EXPECT_THROW(f.file.ReadLine(), VeStc_e_Error);
    EXPECT_EQ(VeTestRecordNumbers(capture.Stop()), (Numbers{{6, 3118}, {6, 3119}}));
}

TEST(VeDfaAsciiLineFileTest, ReadErrorIsAnErrorNeverTheEnd)
{
    // The first line fills the first piece read exactly; the file then fails
    // (the lines after it are never read) and must not look like its end.
    const std::string first(VeDfaInputBuffer::k_pieceSize - 1, 'a');
    // The first line of k_pieceSize - 1 characters plus its line feed fill one piece exactly, so
    // "second" lies wholly in the next, failing read.
    OpenedFile f(first + "\nsecond\nthird\n");
    EXPECT_EQ(f.file.CheckEof(), 0);   // reads the first piece
    // From here on, reads of the file fail. The test goes on only if the helper reports 1.
    ASSERT_EQ(VeTestFailReadsOf(f.dir.File("in.txt")), 1);
    std::string records;
    // The first line is still returned because it was already held in the piece read by CheckEof.
    EXPECT_TRUE(ReadAll(f.file, records) == std::vector<std::string>{first});
    // Only the first record differs from the end-of-file pair, which keeps a failed read apart
    // from the end.
    EXPECT_EQ(VeTestRecordNumbers(records), (Numbers{{6, 3120}, {6, 3119}}));
    // The detail names the file, the line being read (2) and the system message for EISDIR.
    EXPECT_TRUE(VeTestHasDetail(VeTestParseRecords(records).at(0),
                                f.dir.File("in.txt") + " (line : 2) : " + std::strerror(EISDIR)))
        << records;
    // The error is kept: every later look for the end meets it again.
    for (const std::function<void()>& look : std::vector<std::function<void()>>{
             [&] { f.file.ReadLine(); }, [&] { f.file.CheckEof(); }}) {
        // Both ReadLine and CheckEof throw again with the same first record, so the error is not
        // cleared by being reported.
        VeTestStderrCapture capture;
        EXPECT_THROW(look(), VeStc_e_Error);
        EXPECT_EQ(VeTestRecordNumbers(capture.Stop()).at(0), Numbers::value_type(6, 3120));
    }
}

TEST(VeDfaAsciiLineFileTest, LineOverTheLimitIsRefusedBeforeItIsHeld)
{
    // A line of exactly this length is accepted; one more character is refused.
    const std::size_t limit = VeDfaAsciiLineFile::k_maxLineLength;
    const struct
    {
        std::string text;
        std::vector<std::size_t> lengths;   // of the lines read before the refusal
        bool refused;
    } cases[] = {
        {"x\n" + std::string(limit, 'a') + "\n", {1, limit, 0}, false},
        {"x\n" + std::string(limit + 1, 'a') + "\ny\n", {1}, true},
        {std::string(3 * limit, 'a'), {}, true},   // no line feed at all
    };
    // Case 1 reads "x", the full-limit line and the empty line after the last line feed. Case 2
    // stops after "x". Case 3 is refused on its very first line.
    for (const auto& c : cases) {
        OpenedFile f(c.text);
        std::string records;
        std::vector<std::size_t> lengths;
        for (const std::string& line : ReadAll(f.file, records)) lengths.push_back(line.size());
        // The text size is streamed as context, since the texts themselves are too long to print.
        EXPECT_EQ(lengths, c.lengths) << c.text.size();
        if (!c.refused) {
            EXPECT_EQ(VeTestRecordNumbers(records), (Numbers{{6, 3118}, {6, 3119}}));   // the ordinary end
            continue;
        }
        // The refused line is the one after the lines returned, so the detail's line number is
        // lengths.size() + 1: 2 in the second case and 1 in the third.
        EXPECT_EQ(VeTestRecordNumbers(records), (Numbers{{6, 3121}, {6, 3119}})) << c.text.size();
        EXPECT_TRUE(VeTestHasDetail(VeTestParseRecords(records).at(0),
                                    f.dir.File("in.txt") + " (line : " + std::to_string(c.lengths.size() + 1) + ")"))
            << records;
    }
}

TEST(VeDfaAsciiLineFileTest, OnlyARegularFileIsOpenedForReading)
{
    VeTestTempDir dir;
    const std::string fifo = dir.File("fifo");
    // Makes a named pipe with owner read and write permission. The test stops here if mkfifo
    // fails.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A directory, a named pipe and a character device are each refused by Open, with the same two
    // records and a detail naming the path.
    for (const std::string& path : {dir.Path(), fifo, std::string("/dev/zero")}) {
        VeDfaAsciiLineFile file(path);
        VeTestStderrCapture capture;
        EXPECT_THROW(file.Open(VeDfaAsciiLineFile_k_read), VeStc_e_Error) << path;
        const std::string err = capture.Stop();
        EXPECT_EQ(VeTestRecordNumbers(err), (Numbers{{4, 223}, {6, 3101}})) << path;
        EXPECT_TRUE(VeTestHasDetail(VeTestParseRecords(err).at(0), path)) << err;
    }
}

TEST(VeDfaAsciiLineFileTest, StringFieldsWithAndWithoutCheck)
{
    FileAtLine f("ABCDEF", 4);
    // Start is counted from 0, so start 2 with length 3 takes "CDE".
    EXPECT_EQ(f.file.GetStringValue(2, 3, 1), "CDE");
    // With k_toEnd, the field runs from the start to the end of the line: "F" from 5 in "ABCDEF".
    EXPECT_EQ(f.file.GetStringValue(5, VeDfaAsciiLineFile::k_toEnd, 1), "F");
    EXPECT_EQ(f.file.GetStringValueNoCheck(4, 3, 1), "");   // not the part the line holds
    // A start equal to the line length with length 0 gives an empty string here, though the
    // checked call refuses it.
    EXPECT_EQ(f.file.GetStringValueNoCheck(6, 0, 1), "");
    // Past the end of the line, the unchecked integer read gives 0.
    EXPECT_EQ(f.file.GetIntValueNoCheck(9, 2), 0);

    const struct
    {
        unsigned int start, length;
        int number;
        std::string detail;
    } failures[] = {
        {6, 0, 3111, "6 (line : 4)"},
        {53, VeDfaAsciiLineFile::k_toEnd, 3111, "53 (line : 4)"},
        {4, 3, 3112, "3 (line : 4)"},
        {1, 0xFFFFFFF0u, 3112, "4294967280 (line : 4)"},   // start + length would wrap round in 32 bits
    };
    // Starts at or past the end of the line raise 3111 with the start in the detail. Ranges
    // running past the end raise 3112 with the length in the detail. For example, 4 + 3 = 7
    // exceeds the 6 characters.
    for (const auto& c : failures) {
        VeTestStderrCapture capture;
        EXPECT_THROW(f.file.GetStringValue(c.start, c.length, 1), VeStc_e_Error);
        const std::vector<VeTestRecord> r = VeTestParseRecords(capture.Stop());
        // Four records per failure: the range record, one ending with the current line's text,
        // then two more.
        ASSERT_EQ(r.size(), 4u) << c.detail;
        EXPECT_EQ(r[0].number, c.number);
        EXPECT_EQ(r[0].textAndDetail.substr(r[0].textAndDetail.size() - c.detail.size()), c.detail);
        EXPECT_EQ(r[1].number, 3113);
        EXPECT_EQ(r[1].textAndDetail.substr(r[1].textAndDetail.size() - 6), "ABCDEF");
        EXPECT_EQ(r[2].number, 3114);
        EXPECT_EQ(r[3].number, 3103);
        EXPECT_EQ(r[3].location.compare(0, 23, "VeDfaAsciiLineFile 1.8 "), 0);
    }
}

TEST(VeDfaAsciiLineFileTest, ExtractReportsTheCurrentLineNumberForAnyLine)
{
    FileAtLine f("x", 2);
    VeTestStderrCapture capture;
    // The string "abc" is not from the file, yet the detail still carries the file's current line,
    // 2.
    EXPECT_THROW(f.file.ExtractStringValue("abc", 1, 5, 1, 0), VeStc_e_Error);
    const std::vector<VeTestRecord> r = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].textAndDetail.substr(r[0].textAndDetail.size() - 12), "5 (line : 2)");
    EXPECT_EQ(r[1].textAndDetail.substr(r[1].textAndDetail.size() - 3), "abc");
}

TEST(VeDfaAsciiLineFileTest, NumbersAndBlanks)
{
    FileAtLine f("  12ab  1.5e2 a b", 1);
    // The field "  12ab " gives 12: leading blanks are skipped and reading stops at the first
    // non-digit. The field "  " gives 0.
    EXPECT_EQ(f.file.GetIntValue(0, 7), 12);
    EXPECT_EQ(f.file.GetIntValue(0, 2), 0);
    // Columns 7 to 12 hold " 1.5e2", read as 150.
    EXPECT_DOUBLE_EQ(f.file.GetDoubleValue(7, 6), 150.0);
    // The third argument at 0 keeps blanks, as in " a ". At 1 the blanks around the text are
    // removed, leaving "a".
    EXPECT_EQ(f.file.GetStringValue(13, 4, 0), " a b");
    EXPECT_EQ(f.file.GetStringValue(13, 3, 0), " a ");
    EXPECT_EQ(f.file.GetStringValue(13, 3, 1), "a");

    VeTestStderrCapture capture;
    // The line has 17 characters, so 16 + 2 runs past its end. This integer read writes two more
    // records than a failing string read.
    EXPECT_THROW(f.file.GetIntValue(16, 2), VeStc_e_Error);
    EXPECT_EQ(VeTestRecordNumbers(capture.Stop()),
              (Numbers{{6, 3112}, {6, 3113}, {6, 3114}, {6, 3115}, {6, 3105}}));
}

TEST(VeDfaAsciiLineFileTest, InsertPadsCutsAndGrows)
{
    // No file name is set, since InsertStringValue works only on the string it is given.
    VeDfaAsciiLineFile file;
    const struct
    {
        std::string line, value;
        unsigned int position, length;
        std::string result;
    } cases[] = {
        {"abcd", "XY", 6, 3, "abcd  XY "},
        {"abcdefgh", "1234", 2, 3, "ab123fgh"},
        {"abcdefgh", "1234", 2, VeDfaAsciiLineFile::k_toEnd, "ab1234gh"},
        {"abc", "1234", 2, VeDfaAsciiLineFile::k_toEnd, "ab1234"},
        {"", "x", 0, 0, ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        file.InsertStringValue(line, c.value, c.position, c.length);
        EXPECT_EQ(line, c.result) << c.line << " " << c.value;
    }
}

TEST(VeDfaAsciiLineFileTest, OpenModesAndWriting)
{
    VeTestTempDir dir;
    VeDfaAsciiLineFile missing(dir.File("missing.txt"));
    {
        VeTestStderrCapture capture;
        // A missing file gives 3100 with the path at the end, then 3101.
        EXPECT_THROW(missing.Open(VeDfaAsciiLineFile_k_read), VeStc_e_Error);
        const std::vector<VeTestRecord> r = VeTestParseRecords(capture.Stop());
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].number, 3100);
        EXPECT_EQ(r[0].textAndDetail.substr(r[0].textAndDetail.size() - dir.File("missing.txt").size()),
                  dir.File("missing.txt"));
        EXPECT_EQ(r[1].number, 3101);
    }

    VeDfaAsciiLineFile out;
    out.SetFileName(dir.File("out.txt"));
    out.Open(VeDfaAsciiLineFile_k_replace);
    EXPECT_EQ(out.GetCurrentLineNumber(), 1);
    // Sets a 4-character field at column 0. With the second argument 1, WriteLine drops its
    // trailing blanks and writes "ab" followed by the given "\n".
    out.SetStringValue("ab", 0, 4);
    out.WriteLine("\n", 1);
    EXPECT_EQ(out.GetCurrentLineNumber(), 2);
    // The line is empty again after WriteLine. "cd" is right-aligned in a 2-wide field at column
    // 2, so with 0 the blanks before it are written: "  cd" then "|\n".
    out.SetStringValue("cd", 2, 2);
    out.WriteLine("|\n", 0);
    out.Close();
    // Each WriteLine advanced the count by one, and Close sets it to 0.
    EXPECT_EQ(out.GetCurrentLineNumber(), 0);
    // Append mode keeps the two lines already written and adds "e\n" after them.
    out.Open(VeDfaAsciiLineFile_k_append);
    out.SetStringValue("e", 0, VeDfaAsciiLineFile::k_toEnd);
    out.WriteLine("\n", 1);
    out.Close();
    EXPECT_EQ(VeTestReadFile(dir.File("out.txt")), "ab\n  cd|\ne\n");

    // Opening in replace mode and closing again leaves the file empty.
    out.Open(VeDfaAsciiLineFile_k_replace);
    out.Close();
    EXPECT_EQ(VeTestReadFile(dir.File("out.txt")), "");
}
