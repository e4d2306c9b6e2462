// MEDATLAS time-series files for tests, built field by field at their columns.
// Every builder gives a valid line; a fixture then changes only what it is about,
// for instance VeTestPut(file.series[0].endPosition, 32, "X").
#ifndef VETESTMEDATLAS_H
#define VETESTMEDATLAS_H

#include <cstddef>
#include <string>
#include <vector>

class VeTestTempDir;

// Writes a text over a fixed-column line at a 0-based column; a line too short is
// first padded with blanks.
void VeTestPut(std::string& line, std::size_t column, const std::string& text);

// One parameter line's content.
struct VeTestMedatlasParameter
{
    std::string code;           // columns 1-4
    std::string label;          // 6-35
    std::string unit;           // 36-65, with its parentheses
    std::string defaultValue;   // 72-end
};

// The four time columns, then sea temperature and salinity.
std::vector<VeTestMedatlasParameter> VeTestMedatlasParameters();
// The parameter "EWCT", "NSCT", ... with a label, a unit and a default.
VeTestMedatlasParameter VeTestMedatlasParameterOf(const std::string& code);

// A data line: the values right-aligned in columns of nine, then the flag text.
std::string VeTestMedatlasDataLine(const std::vector<std::string>& values, const std::string& flags);

// One sensor series: its header lines, its data lines and its closing line.
struct VeTestMedatlasSeries
{
    std::string line1, line2, line3;
    std::vector<std::string> parameterLines;
    std::string qualityFlags, dcHistory, afterDcHistory, dmHistory, afterDmHistory, comment;
    std::vector<std::string> beforeAdditional;   // lines between the comment and the additional information line
    std::string additional, endPosition, sensorDepth, duration, samplingRate;
    std::vector<std::string> beforeSurface;      // lines between the sampling rate and the surface samples line
    std::string surfaceSamples, afterSurfaceSamples, columnHeader;
    std::vector<std::string> data;
    std::string closing;

    // Replaces the data lines and writes their count into series line 3.
    void SetData(const std::vector<std::string>& lines);
    // Every line of the block in file order.
    std::vector<const std::string*> Lines() const;
};

// A valid series at the given sensor depth (metres) and end position, with the
// given parameters and two data lines dated 2002-03-01 00:00 and 01:00.
VeTestMedatlasSeries VeTestMedatlasSeriesAt(double sensorDepth,
                                            const std::vector<VeTestMedatlasParameter>& parameters =
                                                VeTestMedatlasParameters(),
                                            const std::string& latitude = "N42 30.00",
                                            const std::string& longitude = "E005 12.00");

struct VeTestMedatlasFile
{
    std::string header1, header2, header3, header4, header5;
    std::vector<std::string> dataTypes;
    std::vector<std::string> comment;   // the comment line, then its text lines; empty: no comment section
    std::vector<VeTestMedatlasSeries> series;
    std::string between;                // written after every closing line but the last ("\n": an empty line)

    // Every line ends with lineEnd ("\r\n": the line ends of other systems); `between` stays as it is.
    std::string Text(const std::string& lineEnd = "\n") const;
    std::string Write(const VeTestTempDir& dir, const std::string& name = "medatlas.txt") const;
    // The line counter's number of a line of this file (identified by its address):
    // the text between two series is not counted.
    int LineNumberOf(const std::string& line) const;
};

// A valid file: header with two data type lines and a comment section, and one
// series at 10 m.
VeTestMedatlasFile VeTestMedatlasFileDefault();

#endif
