// The output's path is checked before the conversion: a path that can name no
// file to replace (one ending in "/", one whose folder is missing or is a
// file) ends the run there, with the system's own cause, and nothing is read,
// converted or written.
#include "VeTestConverter.h"
#include "VeTestMedatlas.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
using Numbers = std::vector<std::pair<int, int>>;

const char* const k_file = "a file the run must not touch";
}

// Each output path is refused with the check's record, its path as given and
// the system's cause, followed by the conversion's end alone: no record of the
// MEDATLAS file's format check (the file given fails it) nor of the output's
// opening. What stands at the path stays as it was.
TEST(VeAppOutputCheckTest, OutputPathThatNamesNoFileToReplaceIsRefusedBeforeTheConversion)
{
    const struct
    {
        const char* what;
        const char* path;   // in the work folder, which holds a folder "d" and a file "f.nc"
        int systemId, number, errnoValue;
    } cases[] = {
        {"an existing folder", "d", 4, 223, 0},
        {"an existing folder, named with a slash", "d/", 4, 223, 0},
        {"a regular file, named with a slash", "f.nc/", 6, 102, ENOTDIR},
        {"nothing there, named with a slash", "nothere/", 6, 102, ENOENT},
        {"a missing folder", "nothere/out.nc", 6, 102, ENOENT},
        {"a regular file as the folder", "f.nc/out.nc", 6, 102, ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VeTestConverter converter;
        ASSERT_EQ(mkdir(converter.Dir().File("d").c_str(), 0755), 0);
        const std::string file = converter.Dir().Write("f.nc", k_file);
        VeTestMedatlasFile refused = VeTestMedatlasFileDefault();
        VeTestPut(refused.header5, 54, "X");   // an availability the format check refuses
        const std::string output = converter.Dir().File(c.path);

        const VeTestRun run = converter.Run(
            {VeTestExample("oceansites_parameters.par"), refused.Write(converter.Dir(), "refused.txt"), output});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_EQ(VeTestRecordNumbers(converter.Log()), (Numbers{{c.systemId, c.number}, {1, 15810}, {1, 15808}}))
            << converter.Log();
        const std::vector<VeTestRecord> records = VeTestParseRecords(converter.Log());
        ASSERT_FALSE(records.empty());
        const std::string detail = c.number == 223 ? output : "Replace " + output;
        EXPECT_EQ(records[0].textAndDetail, VeTestErrorText(c.systemId, c.number) + detail);
        EXPECT_EQ(records[0].errnoValue, c.errnoValue);
        EXPECT_EQ(VeTestReportValue(run.out, "error"), records[0].textAndDetail);
        EXPECT_EQ(VeTestReportValue(run.out, "status"), "ko");
        EXPECT_TRUE(S_ISDIR(VeTestStatus(converter.Dir().File("d"), false).st_mode));
        EXPECT_EQ(VeTestFolderEntries(converter.Dir().File("d")), std::vector<std::string>{});
        EXPECT_EQ(VeTestReadFile(file), k_file);
        EXPECT_EQ(VeTestHiddenEntries(converter.Dir().Path()), std::vector<std::string>{});
    }
}
