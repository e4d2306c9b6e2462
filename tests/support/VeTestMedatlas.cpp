#include "VeTestMedatlas.h"
#include "VeTestSupport.h"

#include <cstdio>
#include <fstream>

// Pads only when the text would run past the end, so writing inside a line keeps its length. For
// example, "X" put at column 32 of a 20-character line first pads it to 33 characters, with blanks
// at 20 to 31.
void VeTestPut(std::string& line, std::size_t column, const std::string& text)
{
    if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
    line.replace(column, text.size(), text);
}

namespace
{
// Cruise identifier written at column 1 of the file's first header line and of every series' first
// line.
const char* const k_cruise = "XX99200200100";

// A line made of (column, text) pieces.
std::string Line(std::initializer_list<std::pair<std::size_t, std::string>> pieces)
{
    std::string line;
    // Pieces are written in the given order, so a later piece that overlaps an earlier one
    // overwrites it; gaps between pieces stay blank.
    for (const auto& p : pieces) VeTestPut(line, p.first, p.second);
    return line;
}

std::string Format(const char* format, double value)
{
    // snprintf truncates a result longer than 63 characters rather than overflowing the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string ParameterLine(const VeTestMedatlasParameter& p)
{
    // A label longer than 30 characters is cut by the unit, because the unit is written later at
    // column 36.
    return Line({{0, "*"}, {1, p.code}, {6, p.label}, {36, p.unit}, {67, "def.="}, {72, p.defaultValue}});
}

// The value of a column in the data line of the given hour.
std::string ValueOf(const std::string& code, int hour)
{
    // Values depend only on the code and the hour; a code not listed gets "1.000". For hour 1,
    // TEMP gives "13.260" and NSCT gives -0.05 + 0.02 = "-0.030".
    if (code == "YEAR") return "2002";
    if (code == "MNTH") return "03";
    if (code == "DAYX") return "01";
    // Prints the hour with no decimals, padded to two digits, followed by "0000" for minutes and
    // seconds: hour 1 gives "010000".
    if (code == "TIME") return Format("%02.0f0000", hour);
    if (code == "TEMP") return Format("%.3f", 13.25 + 0.01 * hour);
    if (code == "PSAL") return Format("%.3f", 38.12 + 0.001 * hour);
    if (code == "EWCT") return Format("%.3f", 0.125 - 0.01 * hour);
    if (code == "NSCT") return Format("%.3f", -0.05 + 0.02 * hour);
    if (code == "PRES") return "10.2";
    return "1.000";
}
}

std::vector<VeTestMedatlasParameter> VeTestMedatlasParameters()
{
    // The TEMP and PSAL entries come from VeTestMedatlasParameterOf, so they carry the same
    // labels, units and defaults as a parameter built by code.
    return {
        {"YEAR", "YEAR", "(yyyy)", "9999"},
        {"MNTH", "MONTH", "(mm)", "99"},
        {"DAYX", "DAY WITHIN MONTH", "(dd)", "99"},
        {"TIME", "TIME WITHIN DAY", "(hhmmss)", "999999"},
        VeTestMedatlasParameterOf("TEMP"),
        VeTestMedatlasParameterOf("PSAL"),
    };
}

VeTestMedatlasParameter VeTestMedatlasParameterOf(const std::string& code)
{
    if (code == "TEMP") return {code, "SEA TEMPERATURE", "(Celsius degree)", "99.999"};
    if (code == "PSAL") return {code, "PRACTICAL SALINITY", "(P.S.U.)", "99.999"};
    if (code == "EWCT") return {code, "WEST-EAST CURRENT COMPONENT", "(meter/second)", "-9.999"};
    if (code == "NSCT") return {code, "SOUTH-NORTH CURRENT COMPONENT", "(meter/second)", "-9.999"};
    if (code == "PRES") return {code, "SEA PRESSURE", "(decibar=10000 pascals)", "-999.9"};
    // An unknown code still gives a complete line, with the label "PARAMETER " followed by the
    // code.
    return {code, "PARAMETER " + code, "(unit)", "-999.9"};
}

std::string VeTestMedatlasDataLine(const std::vector<std::string>& values, const std::string& flags)
{
    std::string line;
    char field[64];
    for (const std::string& v : values) {
        // "%9s" right-aligns each value in nine columns but does not cut a longer value, which
        // then shifts every later column.
        std::snprintf(field, sizeof field, "%9s", v.c_str());
        line += field;
    }
    return line + " " + flags;
}

void VeTestMedatlasSeries::SetData(const std::vector<std::string>& lines)
{
    data = lines;
    char count[8];
    std::snprintf(count, sizeof count, "%05d", static_cast<int>(lines.size()));
    VeTestPut(line3, 31, count);
}

std::vector<const std::string*> VeTestMedatlasSeries::Lines() const
{
    // The pointers point into this series' members and vectors. They are valid only while the
    // series lives and its vectors are not resized.
    std::vector<const std::string*> lines = {&line1, &line2, &line3};
    for (const std::string& l : parameterLines) lines.push_back(&l);
    for (const std::string* l : {&qualityFlags, &dcHistory, &afterDcHistory, &dmHistory, &afterDmHistory, &comment})
        lines.push_back(l);
    for (const std::string& l : beforeAdditional) lines.push_back(&l);
    for (const std::string* l : {&additional, &endPosition, &sensorDepth, &duration, &samplingRate})
        lines.push_back(l);
    for (const std::string& l : beforeSurface) lines.push_back(&l);
    for (const std::string* l : {&surfaceSamples, &afterSurfaceSamples, &columnHeader}) lines.push_back(l);
    for (const std::string& l : data) lines.push_back(&l);
    lines.push_back(&closing);
    return lines;
}

VeTestMedatlasSeries VeTestMedatlasSeriesAt(double sensorDepth, const std::vector<VeTestMedatlasParameter>& parameters,
                                            const std::string& latitude, const std::string& longitude)
{
    VeTestMedatlasSeries s;
    char count[8];
    // Two-digit parameter count: the six default parameters give "06", placed at column 15 right
    // after "*NB PARAMETERS=".
    std::snprintf(count, sizeof count, "%02d", static_cast<int>(parameters.size()));
    s.line1 = Line({{0, "*"}, {1, k_cruise}, {15, "0001"}, {20, "Data Type=CU"}});
    s.line2 = Line({{0, "*DATE=01032002 TIME=0000 LAT="}, {29, latitude}, {39, "LON="}, {43, longitude},
                    {54, "DEPTH=  2350 QC=1111"}});
    // "00002" here is only a placeholder; SetData below writes the real count of data lines over
    // it.
    s.line3 = Line({{0, "*NB PARAMETERS="}, {15, count}, {18, "RECORD LINES=00002"}});
    std::string codes, flags;
    for (const VeTestMedatlasParameter& p : parameters) {
        s.parameterLines.push_back(ParameterLine(p));
        // codes becomes the column header (with a trailing blank). flags holds one "1" per
        // parameter and is used both in the quality flags line and after every data line.
        codes += p.code + " ";
        flags += "1";
    }
    s.qualityFlags = "*GLOBAL PROFILE QUALITY FLAG=1 GLOBAL PARAMETERS QC FLAGS=" + flags;
    s.dcHistory = "*DC HISTORY=";
    s.afterDcHistory = "*";
    s.dmHistory = "*DM HISTORY=";
    s.afterDmHistory = "*";
    s.comment = "*COMMENT";
    s.beforeAdditional = {"*Mooring line MED-1, instrument on the mooring cable"};
    s.additional = "*ADDITIONAL INFORMATION - TIME SERIES";
    s.endPosition = Line({{0, "*EDATE=01032002 ETIME=0100 ELAT="}, {32, latitude}, {42, "ELON="}, {47, longitude},
                          {58, "EDEPTH=  2350 QC=1111"}});
    s.sensorDepth = Line({{0, "*SENSOR DEPTH="}, {14, Format("%6.1f", sensorDepth)}, {20, "(metre)"},
                          {39, "DISTANCE TO BOTTOM="}, {58, Format("%6.1f", 2350 - sensorDepth)}, {64, "(metre)"},
                          {72, "QC=11"}});
    s.duration = Line({{0, "*DURATION="}, {10, " 0.042"}, {16, "(day)"}, {72, "QC=1"}});
    s.samplingRate = Line({{0, "*SAMPLING RATE="}, {15, "  3600"}, {21, "(second)"}, {39, "MAGNETIC DECLINATION="},
                           {60, " -0.5"}, {65, "(degree)"}});
    s.surfaceSamples = "*SURFACE SAMPLES=0";
    s.afterSurfaceSamples = "*";
    s.columnHeader = "*" + codes;
    std::vector<std::string> data;
    // Hours 0 and 1 match the start TIME=0000 and end ETIME=0100, the 0.042-day duration and the
    // 3600-second sampling rate.
    for (int hour = 0; hour < 2; ++hour) {
        std::vector<std::string> values;
        for (const VeTestMedatlasParameter& p : parameters) values.push_back(ValueOf(p.code, hour));
        data.push_back(VeTestMedatlasDataLine(values, flags));
    }
    s.SetData(data);
    s.closing = "*END OF SERIES";
    return s;
}

std::string VeTestMedatlasFile::Text(const std::string& lineEnd) const
{
    std::string text;
    // Every line, including the last, gets lineEnd. An empty dataTypes or comment vector writes
    // nothing for that section.
    for (const std::string* l : {&header1, &header2, &header3, &header4, &header5}) text += *l + lineEnd;
    for (const std::string& l : dataTypes) text += l + lineEnd;
    for (const std::string& l : comment) text += l + lineEnd;
    for (std::size_t i = 0; i < series.size(); ++i) {
        // between is inserted as it is, with no lineEnd, only before the second and later series.
        if (i > 0) text += between;
        for (const std::string* l : series[i].Lines()) text += *l + lineEnd;
    }
    return text;
}

std::string VeTestMedatlasFile::Write(const VeTestTempDir& dir, const std::string& name) const
{
    // Uses Text's default "\n" line ends and returns whatever dir.Write returns.
    return dir.Write(name, Text());
}

int VeTestMedatlasFile::LineNumberOf(const std::string& line) const
{
    // Builds the same sequence of lines that Text writes, leaving out between. Lines are matched
    // by address, so only a reference to a member of this very object is found. A copy with equal
    // text gives -1; otherwise the result is 1-based.
    std::vector<const std::string*> lines = {&header1, &header2, &header3, &header4, &header5};
    for (const std::string& l : dataTypes) lines.push_back(&l);
    for (const std::string& l : comment) lines.push_back(&l);
    for (const VeTestMedatlasSeries& s : series)
        for (const std::string* l : s.Lines()) lines.push_back(l);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == &line) return static_cast<int>(i) + 1;
    return -1;
}

VeTestMedatlasFile VeTestMedatlasFileDefault()
{
    VeTestMedatlasFile f;
    f.header1 = Line({{0, "*"}, {1, k_cruise}, {15, "MEDATLAS MOORING MED-1"}, {48, "99XX"}, {53, "RV EXAMPLE"}});
    f.header2 = "01/03/2002 31/03/2002";
    f.header3 = "XX EXAMPLE OCEAN DATA CENTRE";
    f.header4 = Line({{0, "DUPONT Jean"}, {41, "Project=MEDMOOR"}});
    f.header5 = Line({{0, "Regional Archiving=FR"}, {41, "Availability=P"}});
    f.dataTypes = {"Data Type=CU  n=    1QC=Y", "Data Type=H10 n=    1QC=Y"};
    f.comment = {"COMMENT Current meter mooring in the Ligurian Sea", "Sampling every hour"};
    // Uses the default parameters and position of VeTestMedatlasSeriesAt.
    f.series.push_back(VeTestMedatlasSeriesAt(10.0));
    return f;
}
