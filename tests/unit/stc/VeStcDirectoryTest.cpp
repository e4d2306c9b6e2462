#include "VeStcDirectory.h"
#include "VeTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
