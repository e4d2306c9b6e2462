#include "VeStcError.h"
#include "VeStcTools.h"
#include "VeTestSupport.h"

#include <cfloat>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>

TEST(VeStcToolsTest, FormatsNumbers)
{
    EXPECT_EQ(VeStcTools_ToString(42), "42");
    EXPECT_EQ(VeStcTools_ToString(-7, "%05d"), "-0007");
    EXPECT_EQ(VeStcTools_ToString(1.5), "1.500000");
    EXPECT_EQ(VeStcTools_ToString(0.000123, "%g"), "0.000123");
}

TEST(VeStcToolsTest, LongNumberTextIsGivenWhole)
{
    // The largest finite double in fixed notation takes 316 characters.
    const std::string text = VeStcTools_ToString(DBL_MAX);
    EXPECT_EQ(text.size(), 316u);
    EXPECT_EQ(text.substr(0, 6), "179769");
    EXPECT_EQ(text.substr(text.size() - 7), ".000000");
    EXPECT_EQ(VeStcTools_ToString(7, "%300d"), std::string(299, ' ') + "7");
}

TEST(VeStcToolsTest, FormatsTimesInTheReferenceZone)
{
    VeTime::SetReferenceZoneUtc();
    const VeTime t = VeTime::FromUnix(1246960756);   // 2009-07-07 09:59:16 UTC
    EXPECT_EQ(VeStcTools_ToString(t, "%Y%m%d%H%M%S"), "20090707095916");
    EXPECT_EQ(VeStcTools_ToString(t, "%Y-%m-%dT%H:%M:%SZ"), "2009-07-07T09:59:16Z");
    EXPECT_EQ(VeStcTools_ToString(t, std::string(300, 'x') + "%Y"), std::string(300, 'x') + "2009");
    EXPECT_EQ(VeStcTools_ToString(VeTime(0u), "%Y"), "");
}

TEST(VeStcToolsTest, DaysBetweenTimesAndBack)
{
    const VeTime ref(1000000000u);
    EXPECT_DOUBLE_EQ(VeStcTools_ToJuld(VeTime(1000000000u + 43200), ref), 0.5);
    EXPECT_DOUBLE_EQ(VeStcTools_ToJuld(VeTime(1000000000u - 86400), ref), -1.0);
    EXPECT_EQ(VeStcTools_ToJuld(ref, ref), 0.0);
    // The invalid time counts as 0 seconds.
    EXPECT_DOUBLE_EQ(VeStcTools_ToJuld(VeTime(0u), VeTime(86400u)), -1.0);

    EXPECT_EQ(VeStcTools_ToDate(0, ref).Seconds(), ref.Seconds());
    EXPECT_EQ(VeStcTools_ToDate(0.5, ref).Seconds(), ref.Seconds() + 43200);
    EXPECT_EQ(VeStcTools_ToDate(-1.5, ref).Seconds(), ref.Seconds() - 129600);
    EXPECT_EQ(VeStcTools_ToDate(0.5 / 86400, ref).Seconds(), ref.Seconds());   // half a second to even
    EXPECT_EQ(VeStcTools_ToDate(1.5 / 86400, ref).Seconds(), ref.Seconds() + 2);
    const double d = 1.2345678;
    EXPECT_DOUBLE_EQ(VeStcTools_ToJuld(VeStcTools_ToDate(d, ref), ref), std::rint(d * 86400) / 86400);
}

TEST(VeStcToolsTest, DaysBeyondTheTimeRangeGiveTheInvalidTime)
{
    const VeTime ref(1000000000u);
    for (double days : {-20000.0, 50000.0, 1e300, HUGE_VAL, std::nan("")})
        EXPECT_FALSE(VeStcTools_ToDate(days, ref).IsValid()) << days;
}

TEST(VeStcToolsTest, MatchCoversTheWholeText)
{
    struct Case { const char* text; const char* pattern; int caseSensitive; int expected; };
    const Case cases[] = {
        {"-no_check", "-no_check", 1, 1}, {"-no_check2", "-no_check", 1, 0}, {"xabcx", "abc", 1, 0},
        {"ABC", "abc", 0, 1},           {"ABC", "abc", 1, 0},             {"a\nb", "a.b", 1, 1},
        {"ab", "a|ab", 1, 1},           {"", "", 1, 1},                   {"abc", "^a.*c$", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeStcTools_Match(c.text, c.pattern, c.caseSensitive), c.expected) << c.text << " ~ " << c.pattern;
}

TEST(VeStcToolsTest, PatternThatDoesNotCompileRaises)
{
    VeTestStderrCapture capture;
    EXPECT_THROW(VeStcTools_Match("abc", "(abc", 1), VeStc_e_Error);
    const std::vector<VeTestRecord> records = VeTestParseRecords(capture.Stop());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].number, 1202);
    EXPECT_EQ(records[0].location, "VeStcTools 1.17 08/10/24");
    EXPECT_EQ(records[1].number, 1203);
    EXPECT_EQ(records[1].systemId, 4);
}

TEST(VeStcToolsTest, ReplaceAllSearchesFromTheStartEachTime)
{
    struct Case { const char* text; const char* searched; const char* replacement; const char* expected; };
    const Case cases[] = {
        {"aaa", "a", "b", "bbb"},
        {"aab", "ab", "b", "b"},                 // occurrences formed with the text before
        {"aab", "ab", "bb", "bbb"},
        {"abb", "ab", "xa", "xxa"},
        {"aab", "ab", "bba", "bbbbaa"},          // longer replacement, occurrences formed on the way
        {"xyz", "a", "b", "xyz"},
        {"abc", "", "x", "abc"},                 // empty searched text: unchanged
        {"Line #LINENUMBER#: #LINENUMBER#", "#LINENUMBER#", "12", "Line 12: 12"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VeStcTools_ReplaceAll(c.text, c.searched, c.replacement), c.expected) << c.text;
}

TEST(VeStcToolsTest, ReplaceAllStopsAReplacementThatNeverEnds)
{
    // Each round still replaces the first occurrence: the text at the bound shows it.
    const std::string grown = VeStcTools_ReplaceAll("aa", "a", "ba");
    EXPECT_GT(grown.size(), 1000u);
    EXPECT_EQ(grown, std::string(grown.size() - 2, 'b') + "aa");
    const std::string cycled = VeStcTools_ReplaceAll("aaba", "aba", "baab");
    EXPECT_GT(cycled.size(), 1000u);
    EXPECT_NE(cycled.find("aba"), std::string::npos);   // stopped, not finished
    // A long text that ends well is not cut short by the bound.
    EXPECT_EQ(VeStcTools_ReplaceAll(std::string(100000, 'a'), "a", "b"), std::string(100000, 'b'));
}

TEST(VeStcToolsTest, TextsBecomeUtf8)
{
    struct Case { const char* what; std::string text; int valid; std::string utf8; };
    const Case cases[] = {
        {"ASCII", "MICHELE", 1, "MICHELE"},
        {"UTF-8", "Mich\xc3\xa8le \xe2\x82\xac \xf0\x9f\x8c\x8a", 1, "Mich\xc3\xa8le \xe2\x82\xac \xf0\x9f\x8c\x8a"},
        {"Latin-1", "Mich\xe8le \xc9", 0, "Mich\xc3\xa8le \xc3\x89"},
        {"overlong slash", "a\xc0\xaf", 0, "a\xc3\x80\xc2\xaf"},
        {"overlong three bytes", "\xe0\x80\xaf", 0, "\xc3\xa0\xc2\x80\xc2\xaf"},
        {"encoded surrogate", "\xed\xa0\x80", 0, "\xc3\xad\xc2\xa0\xc2\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"cut sequence", "\xc3", 0, "\xc3\x83"},
        {"stray continuation", "\x80", 0, "\xc2\x80"},
        {"control bytes stay", std::string("a\0b\x01", 4), 1, std::string("a\0b\x01", 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VeStcTools_IsUtf8(c.text), c.valid) << c.what;
        EXPECT_EQ(VeStcTools_ToUtf8(c.text), c.utf8) << c.what;
        EXPECT_EQ(VeStcTools_IsUtf8(VeStcTools_ToUtf8(c.text)), 1) << c.what;
    }
}

TEST(VeStcToolsTest, XmlTextsAndNames)
{
    struct Case { const char* what; std::string text; std::string xml; };
    const Case cases[] = {
        {"controls", std::string("a\0b\x01\x1f\x7f", 6), "a?b??\x7f"},
        {"kept blanks", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"not characters", "\xef\xbf\xbe\xef\xbf\xbf\xef\xbf\xbd", "??\xef\xbf\xbd"},
        {"Latin-1 with a control", "\xc9\x02", "\xc3\x89?"},
        {"markup stays for the caller", "<&>", "<&>"},
    };
    for (const Case& c : cases) EXPECT_EQ(VeStcTools_ToXmlText(c.text), c.xml) << c.what;

    for (const char* name : {"status", "gf3_code", "_a", "a-b.c9", "\xc3\xa9t\xc3\xa9", "x\xc2\xb7"})
        EXPECT_EQ(VeStcTools_IsXmlName(name), 1) << name;
    for (const char* name : {"", "9a", "-a", "a b", "a<b", "a:b", "\xc2\xb7x", "\xe9t\xe9", "a\x01"})
        EXPECT_EQ(VeStcTools_IsXmlName(name), 0) << name;
}

TEST(VeStcToolsTest, TruncationAndCase)
{
    EXPECT_EQ(VeStcTools_TruncIfNeeded("abcd", 4), "abcd");
    EXPECT_EQ(VeStcTools_TruncIfNeeded("abcd", 2), "ab");
    EXPECT_EQ(VeStcTools_TruncIfNeeded("abcd", 0), "");
    EXPECT_EQ(VeStcTools_ToUpper("temp_1\xe9"), "TEMP_1\xe9");
    EXPECT_EQ(VeStcTools_ToLower("PSAL-X"), "psal-x");
}

TEST(VeStcToolsTest, SplitTable)
{
    using Pieces = std::vector<std::string>;
    struct Case { const char* text; Pieces keep; Pieces skip; };
    const Case cases[] = {
        {"a,b", {"a", "b"}, {"a", "b"}},
        {"a,,b", {"a", "", "b"}, {"a", "b"}},
        {"a,b,", {"a", "b"}, {"a", "b"}},
        {",a", {"", "a"}, {"a"}},
        {",", {""}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        Pieces pieces{"earlier"};
        VeStcTools_Split(c.text, ',', pieces, 0);
        EXPECT_EQ(pieces, c.keep) << "'" << c.text << "' keeping empty pieces";
        pieces = {"earlier"};
        VeStcTools_Split(c.text, ',', pieces, 1);
        EXPECT_EQ(pieces, c.skip) << "'" << c.text << "' skipping empty pieces";
    }
}

TEST(VeStcToolsTest, RoundToAStep)
{
    EXPECT_DOUBLE_EQ(VeStcTools_Round(7.3, 0.5), 7.5);
    EXPECT_EQ(VeStcTools_Round(2.5, 1), 2.0);
    EXPECT_EQ(VeStcTools_Round(3.5, 1), 4.0);
    EXPECT_EQ(VeStcTools_Round(-2.5, 1), -2.0);
    EXPECT_EQ(VeStcTools_Round(1.234, 0), 1.234);
    EXPECT_EQ(VeStcTools_Round(DBL_MAX, 0), DBL_MAX);
}

namespace
{
struct Item { int key; const char* name; };

int CompareKeys(void* element, void* before, void* userData)
{
    if (userData != nullptr) ++*static_cast<int*>(userData);
    const int a = static_cast<Item*>(element)->key;
    const int b = static_cast<Item*>(before)->key;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int RaiseOnZero(void* element, void* before, void*)
{
    static const VeStcUnit unit(3, "VeStcToolsTest 1.1");
    if (static_cast<Item*>(element)->key == 0) unit.Raise(7, 4502, "KEY");
    return CompareKeys(element, before, nullptr);
}

std::string Names(const std::vector<Item*>& list)
{
    std::string names;
    for (const Item* item : list) names += item->name;
    return names;
}
}

TEST(VeStcToolsTest, StableSorts)
{
    // First and third equal, both greater than the second.
    Item first{2, "1"}, second{1, "2"}, third{2, "3"};
    std::vector<Item*> list{&first, &second, &third};
    int calls = 0;
    VeStcTools_Sort(list, CompareKeys, &calls);
    EXPECT_EQ(Names(list), "213");
    EXPECT_EQ(calls, 2);   // the walk stops at the front and at the first equal element
    VeStcTools_SortInv(list, CompareKeys, nullptr);
    EXPECT_EQ(Names(list), "132");

    Item a{5, "a"}, b{3, "b"}, c{5, "c"}, d{9, "d"}, e{3, "e"};
    std::vector<Item*> many{&a, &b, &c, &d, &e};
    VeStcTools_Sort(many, CompareKeys, nullptr);
    EXPECT_EQ(Names(many), "beacd");
    VeStcTools_SortInv(many, CompareKeys, nullptr);
    EXPECT_EQ(Names(many), "dacbe");
    std::vector<Item*> none;
    VeStcTools_Sort(none, CompareKeys, nullptr);
    EXPECT_TRUE(none.empty());
}

TEST(VeStcToolsTest, ComparatorErrorPassesThroughTheSortTrace)
{
    Item a{3, "a"}, b{1, "b"}, z{0, "z"}, c{2, "c"};
    std::vector<Item*> list{&a, &b, &z, &c};
    VeTestStderrCapture capture;
    EXPECT_THROW(VeStcTools_SortInv(list, RaiseOnZero, nullptr), VeStc_e_Error);
    EXPECT_THROW(VeStcTools_Sort(list, RaiseOnZero, nullptr), VeStc_e_Error);
    EXPECT_EQ(VeTestRecordNumbers(capture.Stop()),
              (std::vector<std::pair<int, int>>{{3, 4502}, {4, 1201}, {3, 4502}, {4, 1200}}));
    EXPECT_EQ(list.size(), 4u);   // partly sorted, nothing lost
}

namespace
{
// The alarm's handler: from the alarm numbered g_firstDrain on (only at that
// one unless g_drainEach), it empties the pipe's read end, as a reader would,
// and keeps what it read.
int g_drained = -1;
volatile std::sig_atomic_t g_ticks = 0;
volatile std::sig_atomic_t g_firstDrain = 0;
volatile std::sig_atomic_t g_drainEach = 0;
char g_received[1 << 20];
volatile std::size_t g_receivedLength = 0;

void OnAlarm(int)
{
    ++g_ticks;
    if (g_ticks < g_firstDrain || (g_ticks > g_firstDrain && !g_drainEach)) return;
    for (ssize_t n; g_receivedLength < sizeof g_received &&
                    (n = read(g_drained, g_received + g_receivedLength, sizeof g_received - g_receivedLength)) > 0;)
        g_receivedLength = g_receivedLength + static_cast<std::size_t>(n);
}

// All that can be read from the descriptor now (it does not block).
std::string Drained(int fd)
{
    std::string text;
    char bytes[4096];
    for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;) text.append(bytes, static_cast<std::size_t>(n));
    return text;
}

// Writes the text into the blocking pipe of `ends` while an alarm comes every
// 10 ms, handled as set above: what WriteAll gives, its errno, and what the
// handler and then the test read from the pipe.
struct Interrupted
{
    bool written;
    int cause;
    std::string read;
};

Interrupted WriteInterrupted(const int (&ends)[2], const std::string& text, bool again, int firstDrain, bool drainEach)
{
    g_drained = ends[0];
    g_ticks = 0;
    g_receivedLength = 0;
    g_firstDrain = firstDrain;
    g_drainEach = drainEach;
    struct sigaction action = {}, previous;
    action.sa_handler = OnAlarm;   // no SA_RESTART: a blocked write fails with EINTR, or gives what it wrote
    sigaction(SIGALRM, &action, &previous);
    const itimerval every = {{0, 10000}, {0, 10000}}, stop = {};
    setitimer(ITIMER_REAL, &every, nullptr);
    errno = 0;
    Interrupted result;
    result.written = VeStcTools_WriteAll(ends[1], text.data(), text.size(), again);
    result.cause = errno;
    setitimer(ITIMER_REAL, &stop, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    result.read = std::string(g_received, g_receivedLength) + Drained(ends[0]);
    return result;
}
}

// A pipe stands for the descriptors the runs write to: what it takes in part,
// what it refuses, the rest of a write that a signal cut short, and a write
// into it, full, that a signal interrupts before it wrote anything.
TEST(VeStcToolsTest, WriteAllWritesEveryByteOrSaysWhyNot)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    const long room = fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(room, 0);
    // Every byte tells its place.
    std::string text(static_cast<std::size_t>(3 * room), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);

    // Non-blocking, more than the pipe's room: what it takes in part, then its refusal.
    errno = 0;
    EXPECT_FALSE(VeStcTools_WriteAll(ends[1], text.data(), text.size()));
    EXPECT_EQ(errno, EAGAIN);
    const std::string full = text.substr(0, static_cast<std::size_t>(room));
    EXPECT_EQ(Drained(ends[0]), full);

    ASSERT_EQ(fcntl(ends[1], F_SETFL, 0), 0);
    // Blocking: each alarm empties the pipe, and the write it cuts short goes on
    // from where it stopped.
    Interrupted got = WriteInterrupted(ends, text, true, 1, true);
    EXPECT_TRUE(got.written);
    EXPECT_TRUE(got.read == text) << got.read.size() << " bytes of " << text.size();

    // Full: the alarms interrupt the write before it wrote anything; the second
    // one empties the pipe, and the write is made again.
    EXPECT_TRUE(VeStcTools_WriteAll(ends[1], full.data(), full.size()));
    got = WriteInterrupted(ends, "more", true, 2, false);
    EXPECT_TRUE(got.written);
    EXPECT_EQ(got.read, full + "more");
    // Or it is not made again. The pipe is emptied late all the same, so that
    // a loop that made it again would end, and write it.
    EXPECT_TRUE(VeStcTools_WriteAll(ends[1], full.data(), full.size()));
    got = WriteInterrupted(ends, "more", false, 6, false);
    EXPECT_FALSE(got.written);
    EXPECT_EQ(got.cause, EINTR);
    EXPECT_EQ(got.read, full);
    close(ends[0]);
    close(ends[1]);
}
