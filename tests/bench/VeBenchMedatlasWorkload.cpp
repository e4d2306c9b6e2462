// Writes a large valid MEDATLAS time-series file for the converter's benchmark:
// SERIES sensor series at 10, 20, 30 ... m, each with STEPS time stamps 10 minutes
// apart from 2005-01-01 00:00, the time columns and TEMP PSAL EWCT NSCT. Values
// follow a daily cycle plus seeded noise (the same file for the same sizes); one
// measured flag in a hundred is '2', every other flag '1'. Every series has every
// time stamp, so the conversion makes STEPS profiles of SERIES records each.
//
//     ve_bench_workload SERIES STEPS OUTPUT
#include "VeTestMedatlas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{
const int k_maxSeries = 200;      // the deepest sensor, 2000 m, stays above the 2350 m bottom
const int k_maxSteps = 99999;     // RECORD LINES holds five digits
const int k_stepSeconds = 600;
const double k_depthSpacing = 10.0;
const double k_pi = 3.14159265358979323846;

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::time_t Start()
{
    std::tm start = {};
    start.tm_year = 2005 - 1900;
    start.tm_mday = 1;
    return timegm(&start);
}

// The calendar fields of a time stamp, counted from 0.
std::tm Step(int step)
{
    static const std::time_t start = Start();
    const std::time_t t = start + static_cast<std::time_t>(step) * k_stepSeconds;
    std::tm fields;
    gmtime_r(&t, &fields);
    return fields;
}

std::string Date(const std::tm& t, const char* format)   // format takes day, month, year
{
    char text[48];   // room for any int fields: a release build checks the widths
    std::snprintf(text, sizeof text, format, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    return text;
}

std::string HourMinute(const std::tm& t)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02d", t.tm_hour, t.tm_min);
    return text;
}

std::string HourMinuteSecond(const std::tm& t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::vector<VeTestMedatlasParameter> Parameters()
{
    std::vector<VeTestMedatlasParameter> parameters = VeTestMedatlasParameters();   // time columns, TEMP, PSAL
    for (const char* code : {"EWCT", "NSCT"}) {
        VeTestMedatlasParameter current = VeTestMedatlasParameterOf(code);
        current.unit = "(centimetre/second)";
        current.defaultValue = "-999.99";
        parameters.push_back(current);
    }
    return parameters;
}

// The header of the file: start and end dates, one data type line, a comment.
VeTestMedatlasFile Header(int series, int steps)
{
    VeTestMedatlasFile f = VeTestMedatlasFileDefault();
    f.series.clear();
    f.header2 = Date(Step(0), "%02d/%02d/%04d") + " " + Date(Step(steps - 1), "%02d/%02d/%04d");
    f.dataTypes = {"Data Type=CU  n=" + Format("%5d", series) + "QC=Y"};
    f.comment = {"COMMENT Synthetic mooring for the converter's benchmark", "Seeded values, not measured data"};
    return f;
}

// The header lines of series k (from 1) with its dates, sampling and record count.
VeTestMedatlasSeries SeriesHeader(int k, int steps, const std::vector<VeTestMedatlasParameter>& parameters)
{
    const double depth = k_depthSpacing * k;
    VeTestMedatlasSeries s = VeTestMedatlasSeriesAt(depth, parameters);
    const std::tm first = Step(0), last = Step(steps - 1);
    VeTestPut(s.line1, 15, Format("%04d", k));
    VeTestPut(s.line2, 6, Date(first, "%02d%02d%04d"));
    VeTestPut(s.line2, 20, HourMinute(first));
    VeTestPut(s.endPosition, 7, Date(last, "%02d%02d%04d"));
    VeTestPut(s.endPosition, 22, HourMinute(last));
    VeTestPut(s.duration, 10, Format("%6.2f", (steps - 1) * k_stepSeconds / 86400.0));
    VeTestPut(s.samplingRate, 15, Format("%6d", k_stepSeconds));
    s.comment = "*COMMENT sensor series " + std::to_string(k);
    s.SetData({});
    VeTestPut(s.line3, 31, Format("%05d", steps));
    return s;
}

// The data lines of series k: one per time stamp, values drawn from a generator
// seeded with the series number.
void WriteData(std::ostream& out, int k, int steps)
{
    const double depth = k_depthSpacing * k;
    std::mt19937 random(static_cast<std::mt19937::result_type>(k));
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::uniform_int_distribution<int> percent(0, 99);
    auto flag = [&] { return percent(random) == 0 ? '2' : '1'; };
    for (int i = 0; i < steps; ++i) {
        const std::tm t = Step(i);
        const double phase = 2.0 * k_pi * i * k_stepSeconds / 86400.0;   // a daily cycle
        const std::vector<std::string> values = {
            Format("%04d", t.tm_year + 1900), Format("%02d", t.tm_mon + 1), Format("%02d", t.tm_mday), HourMinuteSecond(t),
            Format("%.3f", 20.0 - 0.02 * depth + 0.8 * std::sin(phase) + 0.05 * noise(random)),
            Format("%.3f", 38.0 + 0.001 * depth + 0.02 * noise(random)),
            Format("%.2f", 25.0 * std::cos(phase) + 5.0 * noise(random)),
            Format("%.2f", 25.0 * std::sin(phase) + 5.0 * noise(random)),
        };
        const std::string flags = std::string("1111") + flag() + flag() + flag() + flag();
        out << VeTestMedatlasDataLine(values, flags) << '\n';
    }
}

void WriteLines(std::ostream& out, const std::vector<const std::string*>& lines)
{
    for (const std::string* line : lines) out << *line << '\n';
}

bool ReadCount(const char* text, int max, int& count)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > max) return false;
    count = static_cast<int>(value);
    return true;
}
}

int main(int argc, char** argv)
{
    int series = 0, steps = 0;
    if (argc != 4 || !ReadCount(argv[1], k_maxSeries, series) || !ReadCount(argv[2], k_maxSteps, steps)) {
        std::cerr << "usage: " << argv[0] << " SERIES STEPS OUTPUT   (SERIES 1-" << k_maxSeries << ", STEPS 1-"
                  << k_maxSteps << ")\n";
        return 2;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << argv[0] << ": cannot write " << argv[3] << "\n";
        return 1;
    }
    out << Header(series, steps).Text();
    const std::vector<VeTestMedatlasParameter> parameters = Parameters();
    for (int k = 1; k <= series; ++k) {
        const VeTestMedatlasSeries s = SeriesHeader(k, steps, parameters);
        std::vector<const std::string*> lines = s.Lines();
        const std::string* closing = lines.back();
        lines.pop_back();
        WriteLines(out, lines);
        WriteData(out, k, steps);
        WriteLines(out, {closing});
    }
    out.close();
    if (!out) {
        std::cerr << argv[0] << ": writing " << argv[3] << " failed\n";
        return 1;
    }
    return 0;
}
