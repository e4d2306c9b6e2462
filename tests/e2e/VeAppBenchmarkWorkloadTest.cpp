// The benchmark's workload generator writes files the converter takes as they
// are: no format deviation, one profile per time stamp, one depth per series.
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"

#include <gtest/gtest.h>

// Three series of 50 steps give, by the generator's layout, 50 profiles of three records each,
// with sensors at 10, 20 and 30 m. So the reported profile count (15816), the TIME length and the
// DEPTH length all follow from the arguments, and DEPTH index d holds 10 * (d + 1) metres.
TEST(VeAppBenchmarkWorkloadTest, SmallWorkloadConvertsWithoutDeviations)
{
    VeTestConverter converter;
    const std::string workload = converter.Dir().File("workload.txt");
    const VeTestRun generated = VeTestRunProgram(VE_TEST_BENCH_WORKLOAD, {"3", "50", workload});
    ASSERT_EQ(generated.status, 0) << generated.err;

    const std::string output = converter.Dir().File("workload.nc");
    const VeTestRun run = converter.Run({VeTestExample("oceansites_parameters.par"), workload, output});
    ASSERT_EQ(run.status, 0) << converter.Log();
    EXPECT_EQ(converter.Log(), "");
    for (const auto& element : VeTestReportElements(converter.Report())) EXPECT_NE(element.first, "warning");
    EXPECT_EQ(VeTestReportValue(converter.Report(), VeTestInfoText(1, 15816)), "50");

    VeTestNetCdf file(output);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.DimLength("TIME"), 50);
    ASSERT_EQ(file.DimLength("DEPTH"), 3);
    for (unsigned long d = 0; d < 3; ++d) EXPECT_EQ(file.Float("DEPTH", {d}), 10.0f * (d + 1)) << d;
    // In days since 1950-01-01, 20089 is the generator's start. The last stamp adds 49 * 600 s /
    // 86400 = 0.3403 days.
    EXPECT_DOUBLE_EQ(file.Double("TIME", {0}), 20089.0);   // 2005-01-01 00:00
    EXPECT_DOUBLE_EQ(file.Double("TIME", {49}), 20089.0 + 49 * 600 / 86400.0);
}
