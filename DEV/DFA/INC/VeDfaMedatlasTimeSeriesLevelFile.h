// @(#) VELMORAN VeDfaMedatlasTimeSeriesLevelFile.h 1.4 08/10/24
//
// A MEDATLAS time-series file: a file header, then one block per sensor series
// (series header, data lines, closing line). ReadContent turns it into the
// file-header values and one profile per distinct date-time of the data lines,
// each holding one leveled record per kept data line; CheckContent lists every
// deviation from the fixed-column layout.
#ifndef VEDFAMEDATLASTIMESERIESLEVELFILE_H
#define VEDFAMEDATLASTIMESERIESLEVELFILE_H

#include "VeDfaAsciiLineFile.h"
#include "VeDatPhysicalParameterList.h"
#include "VeDatTechDataList.h"
#include "VeDatTechFileData.h"
#include "VeTime.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class VeDatProfile;

class VeDfaMedatlasTimeSeriesLevelFile : public VeDfaAsciiLineFile
{
public:
    explicit VeDfaMedatlasTimeSeriesLevelFile(const std::string& fileName = "");
    // Drops the profile pointers; the profiles and their records stay alive.
    virtual ~VeDfaMedatlasTimeSeriesLevelFile();

    // Reads the whole opened file into the header values and the profiles. A
    // read that fails deletes the profiles it made, and their records.
    void ReadContent();
    void GetTechFileData(VeDatTechFileData& data) const;
    // The same profile pointers: whoever receives them keeps the profiles alive.
    void GetProfiles(std::vector<VeDatProfile*>& list) const;

    // Checks the whole opened file and appends one text per deviation.
    void CheckContent(std::vector<std::string>& deviations);

    // Columns of a line of date, time, position and depth, with its tags.
    struct PositionLineLayout
    {
        const std::string *dateTag, *timeTag, *latitudeTag, *longitudeTag, *depthTag;
        unsigned int dateTagColumn, dayColumn, timeTagColumn, timeColumn, latitudeTagColumn, latitudeColumn,
            latitudeMinutesColumn, longitudeTagColumn, longitudeColumn, longitudeMinutesColumn, depthTagColumn,
            depthColumn, qualityTagColumn, flagsColumn;
    };

private:
    void ReadFileHeader();
    void ReadSerieHeader(VeDatTechDataList& serie, int& parameterCount, int& recordLineCount);
    void ReadSerieDatas(const VeDatTechDataList& serie, int parameterCount, int recordLineCount, int level);
    // What the data lines of a series share, and the steps of one line: its
    // fields, then the flag and the value of its date-time.
    struct SerieDataLines;
    void SplitDataLine(SerieDataLines& lines) const;
    char DataLineQuality(const SerieDataLines& lines) const;
    VeTime DataLineDateTime(const SerieDataLines& lines) const;
    VeDatProfile* GetProfile(const VeTime& dateTime, char dateTimeQuality, const VeDatTechDataList& serie);
    void DeleteProfiles();

    void CheckFileHeader(std::vector<std::string>& deviations, std::string& cruiseReference);
    void CheckSerieHeader(std::vector<std::string>& deviations, int& parameterCount, int& recordLineCount,
                          const std::string& cruiseReference);
    void CheckSerieDatas(std::vector<std::string>& deviations, int parameterCount, int recordLineCount);
    void AddDeviation(std::vector<std::string>& deviations, int number, const std::string& detail) const;

    // Layout rules shared by the reader and the checker.
    int PeekChar();
    void SkipBlanksAndLineFeeds();
    void ReadSerieCounts(int& parameterCount, int& recordLineCount);
    std::string LineTag() const;

    // The checks shared by several lines.
    void CheckStar(std::vector<std::string>& deviations);
    void CheckTag(std::vector<std::string>& deviations, unsigned int start, const std::string& tag, int optional = 0);
    void CheckDate(std::vector<std::string>& deviations, unsigned int dayColumn, unsigned int monthColumn,
                   unsigned int yearColumn, int number);
    void CheckTime(std::vector<std::string>& deviations, unsigned int start);
    void CheckPositionLine(std::vector<std::string>& deviations, const PositionLineLayout& layout);
    void CheckAngle(std::vector<std::string>& deviations, unsigned int hemisphereColumn, const std::string& hemispheres,
                    unsigned int degreeWidth, int maxDegrees, unsigned int minuteColumn, int number);
    void CheckBottomDepth(std::vector<std::string>& deviations, unsigned int start, unsigned int length);
    void CheckFlags(std::vector<std::string>& deviations, unsigned int start, unsigned int count);
    void CheckDigits(std::vector<std::string>& deviations, const std::string& flags, int count, int number);
    void CheckParameterLine(std::vector<std::string>& deviations);
    void CheckQualityFlagsLine(std::vector<std::string>& deviations, int parameterCount);

    VeDatPhysicalParameterList timeParameters;
    VeDatTechFileData techFileData;
    std::vector<VeDatProfile*> profiles;
    // The index in `profiles` of each time stamp's profile, beside the list that
    // keeps their order, and the profile to try first for the next data line.
    std::unordered_map<std::uint32_t, std::size_t> profileByTime;
    std::size_t nextProfile = 0;
};

#endif
