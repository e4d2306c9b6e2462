#include "VeStcDirectory.h"
#include "VeTestSupport.h"
#include "VeTestWorkDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using Names = std::vector<std::string>;

namespace
{
struct PathCase
{
    const char* path;
    const char* directory;
    const char* name;
};
}

TEST(VeStcDirectoryTest, SplitsPathsAtTheLastSlash)
{
    const PathCase cases[] = {
        {"a/b/c.par", "a/b", "c.par"},
        {"c.par", ".", "c.par"},
        {"/c.par", "", "c.par"},
        {"a/b/", "a/b", ""},
        {"/", "", ""},
        {"", ".", ""},
        {"a//b", "a/", "b"},          // nothing is normalised
        {"../x/./y", "../x/.", "y"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(VeStcDirectory::GetPath(c.path), c.directory) << c.path;
        EXPECT_EQ(VeStcDirectory::GetName(c.path), c.name) << c.path;
    }
    // A bare name and a root-level name give usable paths once "/" and a name are appended.
    EXPECT_EQ(VeStcDirectory::GetPath("c.par") + "/inc.par", "./inc.par");
    EXPECT_EQ(VeStcDirectory::GetPath("/c.par") + "/inc.par", "/inc.par");
}

TEST(VeStcDirectoryTest, ExistsForEveryKindOfFileButNotForDanglingLinks)
{
    VeTestTempDir dir;
    const std::string file = dir.Write("f", "x");
    ASSERT_EQ(symlink(file.c_str(), dir.File("good").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("missing").c_str(), dir.File("dangling").c_str()), 0);

    VeTestStderrCapture capture;
    EXPECT_EQ(VeStcDirectory::Exists(file), 1);
    EXPECT_EQ(VeStcDirectory::Exists(dir.Path()), 1);
    EXPECT_EQ(VeStcDirectory::Exists("/dev/null"), 1);
    EXPECT_EQ(VeStcDirectory::Exists(dir.File("good")), 1);
    EXPECT_EQ(VeStcDirectory::Exists(dir.File("dangling")), 0);
    EXPECT_EQ(VeStcDirectory::Exists(dir.File("missing")), 0);
    EXPECT_EQ(VeStcDirectory::Exists(file + "/below"), 0);
    EXPECT_EQ(VeStcDirectory::Exists(""), 0);
    EXPECT_EQ(capture.Stop(), "");   // a 0 answer is no error
}

TEST(VeStcDirectoryTest, PathsAreComparedAsResolvedAndIgnoringCase)
{
    VeTestTempDir dir;
    const std::string d = dir.Path();
    for (const char* name : {"a.txt", "B.TXT", "donn\u00e9es.txt"}) dir.Write(name, "x");
    for (const char* name : {"sub", "SUB"}) ASSERT_EQ(mkdir(dir.File(name).c_str(), 0700), 0);
    ASSERT_EQ(symlink("B.TXT", dir.File("link").c_str()), 0);
    const struct
    {
        std::string a;
        std::string b;
        int same;
    } cases[] = {
        {d + "/a.txt", d + "/a.txt", 1},
        {d + "/a.txt", d + "/A.TXT", 1},                         // the second names nothing here
        {d + "/sub/../a.txt", d + "//./A.txt", 1},
        {"a.txt", d + "/A.Txt", 1},                              // relative to the working folder
        {d + "/link", d + "/b.txt", 1},                          // the link's target
        {d + "/SUB/x", d + "/sub/X", 1},                         // two folders here, one where case is ignored
        {d + "/none/a", d + "/NONE/A", 1},                       // no folder: the paths as given
        {"/no-such-name", "/NO-SUCH-NAME", 1},
        {d + "/donn\u00e9es.txt", d + "/DONN\u00c9ES.TXT", 1},   // letters beyond ASCII
        {d + "/a.txt", d + "/b.txt", 0},
        {d + "/a.txt", d + "/sub/a.txt", 0},
        {d + "/a.txt", d + "/a.txt.nc", 0},
        {d + "/link", d + "/link.nc", 0},
        {d + "/\u00e9", d + "/e", 0},
        {d + "/\xe9", d + "/\xc9", 0},                           // bytes that are no UTF-8 stay themselves
        {d + "/none/a", d + "/none/b", 0},
    };
    VeTestWorkDir here(d);
    ASSERT_TRUE(here.Changed());
    VeTestStderrCapture capture;
    for (const auto& c : cases) {
        EXPECT_EQ(VeStcDirectory::IsSamePathIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(VeStcDirectory::IsSamePathIgnoringCase(c.b, c.a), c.same) << c.b << " " << c.a;
    }
    EXPECT_EQ(capture.Stop(), "");   // raises and reports nothing
}

TEST(VeStcDirectoryTest, MatchCoversTheWholeText)
{
    struct Case
    {
        const char* text;
        const char* expression;
        int caseSensitive;
        int result;
    } cases[] = {
        {"ABC", "abc", 0, 1},
        {"ABC", "abc", 1, 0},
        {"xabc", "abc", 1, 0},     // a match of only a part
        {"abcx", "abc", 0, 0},
        {"abc", "a|abc", 1, 1},    // the longest of the leftmost matches
        {"a.c", "a\\.c", 1, 1},
        {"abc", "a\\.c", 1, 0},
        {"", "", 1, 1},
        {"x", "(", 1, -1},
        {"x", "a{2", 0, -1},
    };
    VeTestStderrCapture capture;
    for (const Case& c : cases) {
        EXPECT_EQ(VeStcDirectory::Match(c.text, c.expression, c.caseSensitive), c.result)
            << c.text << " " << c.expression;
    }
    EXPECT_EQ(capture.Stop(), "");   // raises and reports nothing
}

namespace
{
// A folder with the names that the scan cases look at.
class VeStcDirectoryScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.c", "abc", "b.txt", "c.txt", "x y.txt", ".hidden.txt", ".h", "a+b(1)", "a|b"})
            dir.Write(name, "");
        ASSERT_EQ(mkdir(dir.File("sub.txt").c_str(), 0700), 0);
    }

    // The scan's result, sorted (the listing order is the system's), strings released.
    static Names Scan(const std::string& pattern)
    {
        std::vector<std::string*> result;
        VeStcDirectory::Scan(pattern, result);
        Names names;
        for (std::string* name : result) {
            names.push_back(*name);
            delete name;
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    VeTestTempDir dir;
};
}

TEST_F(VeStcDirectoryScanTest, ListsMatchingNamesUnderTheDirectoryPart)
{
    const std::string d = dir.Path();
    struct Case
    {
        std::string pattern;
        Names names;
    } cases[] = {
        {d + "/*.txt", {d + "/b.txt", d + "/c.txt", d + "/sub.txt", d + "/x y.txt"}},
        {d + "/*", {d + "/a+b(1)", d + "/a.c", d + "/a|b", d + "/abc", d + "/b.txt", d + "/c.txt", d + "/sub.txt",
                    d + "/x y.txt"}},
        {d + "/a.c", {d + "/a.c"}},                 // the dot stands for itself
        {d + "/a?c", {d + "/a.c", d + "/abc"}},
        {d + "/a+b(1)", {d + "/a+b(1)"}},
        {d + "/a|b", {}},                           // the bar keeps its meaning: "a" or "b"
        {d + "/a.c|abc", {d + "/a.c", d + "/abc"}},
        {d + "/.h*", {}},                           // hidden names are never listed
        {d + "/", {}},                              // empty name part
        {d + "/missing/*", {}},
        {d + "//b.txt", {d + "//b.txt"}},
    };
    for (Case& c : cases) {
        std::sort(c.names.begin(), c.names.end());
        EXPECT_EQ(Scan(c.pattern), c.names) << c.pattern;
    }
}

TEST_F(VeStcDirectoryScanTest, RelativeAndRootPatterns)
{
    VeTestWorkDir here(dir.Path());
    ASSERT_TRUE(here.Changed());
    EXPECT_EQ(Scan("*.c"), (Names{"./a.c"}));
    EXPECT_EQ(Scan("/*"), Names{});   // the directory part of a root-only slash is empty
}

TEST_F(VeStcDirectoryScanTest, AppendsToTheCallersList)
{
    std::vector<std::string*> result{new std::string("kept")};
    VeStcDirectory::Scan(dir.File("abc"), result);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(*result.at(0), "kept");
    EXPECT_EQ(*result.at(1), dir.File("abc"));
    for (std::string* name : result) delete name;
}
