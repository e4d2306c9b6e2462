// The operating system's time zone, in runs of the real program: the C
// library's right/ zones count leap seconds into its time values, which the
// system clock and the TIME values do not. In such a zone a conversion writes
// the same file and report values as in UTC, and the dates of the records are
// those of the same zone without leap seconds.
#include "VeTestConverter.h"
#include "VeTestNetCdf.h"
#include "VeTestRunReport.h"
#include "VeTestZone.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
// "" while the leap second table of the right/ zones holds; otherwise why not.
// Their data end where it expires: from then on the C library's own right/
// zones apply no summer time rule that can be trusted.
std::string LeapSecondTableExpired()
{
    std::ifstream list(std::string(VeTest_k_zoneFolder) + "leap-seconds.list");
    const long long ntpToUnix = 2208988800LL;
    for (std::string line; std::getline(list, line);) {
        long long expires = 0;
        if (std::sscanf(line.c_str(), "#@ %lld", &expires) == 1 && expires - ntpToUnix <= time(nullptr))
            return "the leap second table of the installed zones has expired: scripts/install-deps.sh renews it";
    }
    return "";
}

// Seconds of a date and time text read with `format` (the fields as if UTC).
long long SecondsOf(const std::string& text, const char* format)
{
    std::tm fields = {};
    if (strptime(text.c_str(), format, &fields) == nullptr) return -1;
    return static_cast<long long>(timegm(&fields));
}

// A run of the program in a folder of its own, with TZ set to a zone.
struct ZoneRun
{
    VeTestConverter converter;
    VeTestRun run;
    long long before = 0;   // the clock's seconds just before and after the run
    long long after = 0;

    ZoneRun(const std::string& zone, const std::string& medatlas)
    {
        VeTestEnv env;
        env.set = {"VELMORAN_CONF=" + converter.ConfPath(), "TZ=" + zone};
        before = time(nullptr);
        run = VeTestRunProgram(VE_TEST_PROGRAM, {VeTestExample("oceansites_parameters.par"), medatlas, "out.nc"}, env,
                               converter.Dir().Path());
        after = time(nullptr);
    }

    std::string Output() const { return converter.Dir().File("out.nc"); }

    // The output's bytes, with "now" in place of each copy of its time of
    // writing (date_update, and the history that begins with it).
    std::string OutputWithTimeOfWriting() const
    {
        const std::string written = VeTestNetCdf(Output()).AttText("", "date_update");
        std::string bytes = VeTestReadFile(Output());
        for (std::size_t at = bytes.find(written); !written.empty() && at != std::string::npos;
             at = bytes.find(written, at))
            bytes.replace(at, written.size(), "now");
        return bytes;
    }

    // The date of the first record, as if UTC.
    long long FirstRecordDate() const
    {
        const std::string log = converter.Log();
        return log.compare(0, 4, "--- ") == 0 ? SecondsOf(log.substr(4, 19), "%d/%m/%Y %H:%M:%S") : -1;
    }
};
}

// The example converted with TZ at UTC and at zones of the right/ family: the
// same bytes but the time of writing, which is the clock's time in UTC, and
// the same report values, with the report's date the clock's time in UTC.
TEST(VeAppTimeZoneTest, AZoneWithLeapSecondsConvertsAsUtc)
{
    const ZoneRun utc("UTC", VeTestExample("medatlas_timeseries.txt"));
    ASSERT_EQ(utc.run.status, 0) << utc.run.err;
    for (const char* zone : {"UTC", "right/UTC", "right/Europe/Paris"}) {
        SCOPED_TRACE(zone);
        const std::string unavailable = VeTestZoneUnavailable(zone);
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        const ZoneRun run(zone, VeTestExample("medatlas_timeseries.txt"));
        ASSERT_EQ(run.run.status, 0) << run.run.err;
        EXPECT_TRUE(run.OutputWithTimeOfWriting() == utc.OutputWithTimeOfWriting())
            << VeTestMaskedDump(run.Output(), false);
        const long long written =
            SecondsOf(VeTestNetCdf(run.Output()).AttText("", "date_update"), "%Y-%m-%dT%H:%M:%SZ");
        EXPECT_GE(written, run.before);
        EXPECT_LE(written, run.after);
        EXPECT_EQ(VeTestUndatedReportElements(run.run.out), VeTestUndatedReportElements(utc.run.out));
        const long long reported = SecondsOf(VeTestReportValue(run.run.out, "date"), "%d/%m/%Y %H:%M:%S");
        EXPECT_GE(reported, run.before);
        EXPECT_LE(reported, run.after);
    }
}

// A run that fails in a zone of the right/ family dates its records as one in
// the same zone without leap seconds does.
TEST(VeAppTimeZoneTest, RecordsInAZoneWithLeapSecondsAreDatedAsWithout)
{
    const struct
    {
        const char* zone;
        const char* withoutLeapSeconds;
    } pairs[] = {{"right/UTC", "UTC"}, {"right/Europe/Paris", "Europe/Paris"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.zone);
        std::string unavailable = VeTestZoneUnavailable(pair.zone);
        // Summer time in a right/ zone holds only while its leap second table does.
        if (unavailable.empty() && std::string(pair.zone) != "right/UTC") unavailable = LeapSecondTableExpired();
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        const ZoneRun without(pair.withoutLeapSeconds, "absent.txt");
        const ZoneRun with(pair.zone, "absent.txt");
        ASSERT_EQ(without.run.status, 255);
        ASSERT_EQ(with.run.status, 255);
        const long long expected = without.FirstRecordDate();
        ASSERT_GE(expected, 0) << without.converter.Log();
        // The two runs follow each other: a second or two apart at most.
        EXPECT_GE(with.FirstRecordDate(), expected);
        EXPECT_LE(with.FirstRecordDate(), expected + (with.after - without.before));
    }
}
