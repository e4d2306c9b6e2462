// @(#) VELMORAN VeDfaMedatlasTimeSeriesLevelFile.cpp 1.4 08/10/24
#include "VeDfaMedatlasTimeSeriesLevelFile.h"

#include "VeDatDefs.h"
#include "VeDatGF3Codes.h"
#include "VeDatLatitude.h"
#include "VeDatLeveledRecord.h"
#include "VeDatLongitude.h"
#include "VeDatMeasure.h"
#include "VeDatPhysicalParameter.h"
#include "VeDatPosition.h"
#include "VeDatProfile.h"
#include "VeDatTechData.h"
#include "VeDate.h"
#include "VeDfaMedatlasTags.h"
#include "VeStcCatManager.h"
#include "VeStcError.h"
#include "VeStcTools.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

// Reads and checks a fixed-column time-series text file: a file header, then series, each made of
// a header block, a parameter list and data lines. ReadContent stores file items in techFileData
// and turns each data line into a leveled record added to the profile of that line's date and
// time, so series sampled at the same times share profiles. If an error is raised part-way, every
// profile built so far is deleted before the error goes on. CheckContent walks the same layout
// without building data and appends a text to deviations for each field that breaks it, though
// counts that cannot describe a block still raise. Both walk line by line through the base class's
// ReadLine and column getters.
[[maybe_unused]] static const char* const VeDfaMedatlasTimeSeriesLevelFile_sccsId =
    "@(#) VELMORAN VeDfaMedatlasTimeSeriesLevelFile.cpp 1.4 08/10/24";

// Errors and traces go out under catalog 6, the same catalog AddDeviation takes its deviation
// texts from.
static const VeStcUnit k_unit(6, "VeDfaMedatlasTimeSeriesLevelFile 1.4");

// Reader errors: lines and counts that cannot be read into data.
static const int k_negativeParameterCount = 10630;
static const int k_negativeRecordLineCount = 10631;
static const int k_missingTimeColumn = 10632;
static const int k_emptyDataLine = 10633;
static const int k_missingDataField = 10634;
static const int k_shortTimeField = 10635;

namespace
{
// Fields read to the line's end take the reader's own k_toEnd as their length.

const char* const k_shipCode = "SHIP_CODE";
const char* const k_institution = "INSTITUTION";
const char* const k_investigator = "INVESTIGATOR";
const char* const k_comment = "COMMENT";
const char* const k_serieParameters = "SERIE_PARAMETERS";
const char* const k_serieDefValues = "SERIE_DEF_VALUES";
const char* const k_latitude = "LATITUDE";
const char* const k_longitude = "LONGITUDE";
const char* const k_positionQc = "POSITION_QC";
const char* const k_depth = "DEPTH";
const char* const k_depthQc = "DEPTH_QC";

// Rank of a quality flag, best first; a character outside the order ranks after all.
std::string::size_type QualityRank(char flag) { return VeDfa_k_qualityOrder.find(flag); }

// The first character of a one-character field; a blank field is an unset flag.
char FirstChar(const std::string& field) { return field.empty() ? VeDat_k_undefinedChar : field[0]; }

// Character i of a flag text, unset when the text is too short.
char FlagAt(std::string_view flags, std::size_t i) { return i < flags.size() ? flags[i] : VeDat_k_undefinedChar; }

// atoi of a field or of a piece of one, taken on its own. A plain run of up to
// nine digits, what data lines hold, is read here; anything else (signs, other
// characters, longer runs) goes to atoi itself.
int IntOf(std::string_view text)
{
    // Example: "2012" is read in the loop as 2012. "-5" stops at once and goes to atoi. A
    // ten-digit run stops at nine digits and goes to atoi whole.
    constexpr std::size_t k_plainDigits = 9;
    int value = 0;
    std::size_t i = 0;
    for (; i < text.size() && i < k_plainDigits && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    if (i == text.size() && i > 0) return value;
    return std::atoi(std::string(text).c_str());
}

// atof of a field. A plain decimal number (digits, point, sign, exponent), what
// data lines hold, converts through from_chars, which rounds to the nearest
// double as atof does in the C locale the program runs in; anything else
// (infinities, not-a-numbers, hexadecimal, a leading '+') goes to atof itself.
double RealOf(std::string_view field)
{
    // Example: "12.5" converts through from_chars. "1-2" passes the character test, but from_chars
    // stops before the '-', so atof gets the field and returns 1.
    const bool plain = !field.empty() && field.find_first_not_of("0123456789.eE-") == std::string_view::npos;
    double value = 0.0;
    const char* const end = field.data() + field.size();
    if (plain) {
        const std::from_chars_result read = std::from_chars(field.data(), end, value);
        if (read.ec == std::errc() && read.ptr == end) return value;
    }
    return std::atof(std::string(field).c_str());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only these four codes mark time columns, which give a line its date and time but no measure.
bool IsTimeCode(const std::string& code)
{
    return code == VeDfa_k_ppYearGf3Code || code == VeDfa_k_ppMnthGf3Code || code == VeDfa_k_ppDayxGf3Code ||
           code == VeDfa_k_ppTimeGf3Code;
}

// A default value has the form of a missing-value mark when nothing remains after
// its leading '-'s, then '9's, then '.'s, then '9's.
bool IsMissingValueMark(const std::string& value)
{
    // Examples: "-999.99" and "99" are marks. "99.5" is not, since the '5' remains.
    std::string::size_type p = 0;
    for (char c : {'-', '9', '.', '9'})
        while (p < value.size() && value[p] == c) ++p;
    return p == value.size();
}
}

VeDfaMedatlasTimeSeriesLevelFile::VeDfaMedatlasTimeSeriesLevelFile(const std::string& name)
    : VeDfaAsciiLineFile(name), timeParameters(), techFileData(), profiles()
{
}

VeDfaMedatlasTimeSeriesLevelFile::~VeDfaMedatlasTimeSeriesLevelFile() {}

void VeDfaMedatlasTimeSeriesLevelFile::GetTechFileData(VeDatTechFileData& data) const { data = techFileData; }

// The list receives the same profile pointers; no profile or record is copied.
void VeDfaMedatlasTimeSeriesLevelFile::GetProfiles(std::vector<VeDatProfile*>& list) const { list = profiles; }

// ---------------------------------------------------------------------------
// Shared walking rules

int VeDfaMedatlasTimeSeriesLevelFile::PeekChar()
{
    // CheckInput right after get lets a stream failure surface here. The character is put back
    // only when not at the end, so the next ReadLine starts with it and the callers' eof tests see
    // the end.
    const int c = get();
    CheckInput();
    if (!eof()) unget();
    return c;
}

void VeDfaMedatlasTimeSeriesLevelFile::SkipBlanksAndLineFeeds()
{
    // Neither line reads nor counted: empty lines between two series do not count.
    for (int c = get(); !eof(); c = get()) {
        if (c != ' ' && c != '\n') {
            unget();
            return;
        }
    }
    // Only reached once the file ends, so trailing blanks and feeds leave eof set and the series
    // loops stop.
    CheckInput();
}

std::string VeDfaMedatlasTimeSeriesLevelFile::LineTag() const
{
    return " (line : " + VeStcTools_ToString(GetCurrentLineNumber(), "%d") + ")";
}

void VeDfaMedatlasTimeSeriesLevelFile::ReadSerieCounts(int& parameterCount, int& recordLineCount)
{
    // Series line 3: the counts are plain integers, but a negative one cannot
    // describe a block.
    parameterCount = GetIntValue(15, 2);
    recordLineCount = GetIntValue(31, 5);
    if (parameterCount < 0)
        k_unit.Raise(__LINE__, k_negativeParameterCount, VeStcTools_ToString(parameterCount, "%d") + LineTag());
    if (recordLineCount < 0)
        k_unit.Raise(__LINE__, k_negativeRecordLineCount, VeStcTools_ToString(recordLineCount, "%d") + LineTag());
}

// ---------------------------------------------------------------------------
// Reader

void VeDfaMedatlasTimeSeriesLevelFile::ReadContent()
{
    k_unit.Trace(__LINE__, 10600, [&] {
        VeDatTechDataList serie;
        int level = 0;
        // The results of an earlier read are dropped, so each call starts from an empty state and
        // a fresh profile index.
        techFileData = VeDatTechFileData();
        profiles.clear();
        profileByTime.clear();
        nextProfile = 0;
        try {
            ReadFileHeader();
            while (!eof()) {
                int parameterCount = 0;
                int recordLineCount = 0;
                ReadSerieHeader(serie, parameterCount, recordLineCount);
                // A series at depth 0 starts the level count again, and each following series is
                // one level deeper. Example: depths 0, 10, 20, 0 give levels 0, 1, 2, 0.
                level = (serie.GetTechData(k_depth).GetDoubleValue() == 0.0) ? 0 : level + 1;
                ReadSerieDatas(serie, parameterCount, recordLineCount, level);
                SkipBlanksAndLineFeeds();
            }
        } catch (VeStc_e_Error&) {
            // Only this module's error type is caught; the profiles are freed and the same error
            // goes on.
            DeleteProfiles();
            throw;
        }
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::DeleteProfiles()
{
    // The profiles of a read that failed part-way: nobody has received them,
    // so they and their records go here.
    for (VeDatProfile* profile : profiles) {
        // The records go first, through their profile, then the profile itself.
        profile->DeleteAllRecords();
        delete profile;
    }
    profiles.clear();
    profileByTime.clear();
    nextProfile = 0;
}

void VeDfaMedatlasTimeSeriesLevelFile::ReadFileHeader()
{
    k_unit.Trace(__LINE__, 10602, [&] {
        ReadLine();
        // Read and dropped: only the fields' place in the line is required.
        GetStringValue(1, 13, 1);
        GetStringValue(15, 32, 1);
        const std::string shipCode = GetStringValue(48, 4, 1);
        GetStringValue(53, k_toEnd, 1);
        techFileData.AddTechData(VeDatTechData(k_shipCode, shipCode));

        ReadLine();

        ReadLine();
        GetStringValue(0, 2, 1);
        // Columns 3 to the end. The institution is stored only when not empty, unlike the
        // investigator and the comment, which are always stored.
        const std::string institution = GetStringValueNoCheck(3, k_toEnd, 1);
        if (!institution.empty()) techFileData.AddTechData(VeDatTechData(k_institution, institution));

        ReadLine();
        techFileData.AddTechData(VeDatTechData(k_investigator, GetStringValue(0, 40, 1)));
        GetStringValueNoCheck(49, k_toEnd, 1);

        ReadLine();
        // Any number of data type lines may follow, told apart by their first character.
        int next = PeekChar();
        while (next == VeDfa_k_dataTypeTag[0]) {
            ReadLine();
            next = PeekChar();
        }

        std::string comment;
        if (next == VeDfa_k_commentTag[0]) {
            ReadLine();
            comment = GetStringValueNoCheck(7, k_toEnd, 1);
            next = PeekChar();
            while (!eof() && next != VeDfa_k_starTag[0]) {
                ReadLine();
                const std::string piece = GetStringValueNoCheck(0, k_toEnd, 1);
                // Continuation lines run up to the next star line and are joined with line feeds.
                // An empty first piece lets the next piece start the text with no leading feed.
                comment = comment.empty() ? piece : comment + "\n" + piece;
                next = PeekChar();
            }
        }
        techFileData.AddTechData(VeDatTechData(k_comment, comment));
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::ReadSerieHeader(VeDatTechDataList& serie, int& parameterCount,
                                                       int& recordLineCount)
{
    k_unit.Trace(__LINE__, 10603, [&] {
        // Cleared so that items of the previous series do not mix with this one's.
        serie.RemoveAllTechDatas();
        ReadLine();
        ReadLine();
        ReadLine();
        // The third line holds the counts.
        ReadSerieCounts(parameterCount, recordLineCount);

        for (int i = 1; i <= parameterCount; ++i) {
            ReadLine();
            // The code takes four columns from 1 and the default text runs from 72 to the end.
            // Both are tagged with the parameter's position from 1, which SerieDataLines uses to
            // fetch them.
            serie.AddTechData(VeDatTechData(k_serieParameters, GetStringValue(1, 4, 1), i));
            serie.AddTechData(VeDatTechData(k_serieDefValues, GetStringValue(72, k_toEnd, 1), i));
        }

        // Seven lines are passed over, then lines until the additional information line. The test
        // runs on the current line first, so no further line is read when the seventh already is
        // that line.
        for (int i = 0; i < 7; ++i) ReadLine();
        while (GetStringValueNoCheck(1, 36, 1) != VeDfa_k_additionalInformationTag) ReadLine();

        // End position line: the series' position and its flag, the worse of
        // columns 76 and 77 (equal ranks give the second).
        // A field outside the line is an error naming its column: the fields are
        // taken one statement each, so the first one missing is the one named.
        ReadLine();
        const char latitudeHemisphere = FirstChar(GetStringValue(32, 1, 1));
        const int latitudeDegrees = GetIntValue(33, 2);
        const double latitudeMinutes = GetDoubleValue(36, 5);
        const VeDatLatitude latitude(latitudeHemisphere, latitudeDegrees, latitudeMinutes, 1);
        serie.AddTechData(VeDatTechData(k_latitude, latitude.Get()));
        const char longitudeHemisphere = FirstChar(GetStringValue(47, 1, 1));
        const int longitudeDegrees = GetIntValue(48, 3);
        const double longitudeMinutes = GetDoubleValue(52, 5);
        const VeDatLongitude longitude(longitudeHemisphere, longitudeDegrees, longitudeMinutes, 1);
        serie.AddTechData(VeDatTechData(k_longitude, longitude.Get()));
        const char first = FirstChar(GetStringValue(76, 1, 1));
        const char second = FirstChar(GetStringValue(77, 1, 1));
        // Example: ranks 2 and 4 keep the second flag, ranks 4 and 2 keep the first. A flag absent
        // from the order ranks after any flag that is present.
        const char positionQuality = QualityRank(first) > QualityRank(second) ? first : second;
        serie.AddTechData(VeDatTechData(k_positionQc, std::string(1, positionQuality)));

        ReadLine();
        // Depth from six columns at 14 and its flag at 75; ReadContent reads the depth back to set
        // the level.
        serie.AddTechData(VeDatTechData(k_depth, GetDoubleValue(14, 6)));
        serie.AddTechData(VeDatTechData(k_depthQc, std::string(1, FirstChar(GetStringValue(75, 1, 1)))));

        ReadLine();
        ReadLine();
        while (!eof() && GetStringValueNoCheck(1, 16, 1) != VeDfa_k_surfaceSamplesTag) ReadLine();
        // Past the surface samples line to the line just before the data block.
        ReadLine();
    });
}

namespace
{
// The time columns in the order their flags are ranked: day, month, year, time.
const std::string* const k_timeCodes[4] = {&VeDfa_k_ppDayxGf3Code, &VeDfa_k_ppMnthGf3Code, &VeDfa_k_ppYearGf3Code,
                                           &VeDfa_k_ppTimeGf3Code};
}

// What every data line of a series shares, worked out once per series, and the
// room each line is read into.
struct VeDfaMedatlasTimeSeriesLevelFile::SerieDataLines
{
    SerieDataLines(const VeDatTechDataList& serie, int parameterCount, int level);
    // The current line's measures, if it has any, as a record of their own in the profile.
    void AddRecordTo(VeDatProfile& profile);

    std::size_t n;                       // the parameters, one column each
    std::vector<VeDatMeasure> measures;  // the measure of each column, its type set
    std::vector<std::string> defaults;   // the default value of each column
    std::vector<char> isTime;            // time columns give no measure
    std::size_t timeColumns[4];          // the columns of k_timeCodes, n where there is none
    // The series depth and its flag, added to every record built from the series' lines.
    VeDatMeasure depth;
    // Each line's measures are gathered in one record that serves every line,
    // then copied into a record of their own that holds just as many.
    VeDatLeveledRecord gathered;
    // The fields are views into the current line: each ends at a blank or at
    // the line's end, so the number conversions stop where the field does.
    std::vector<std::string_view> fields;
};

VeDfaMedatlasTimeSeriesLevelFile::SerieDataLines::SerieDataLines(const VeDatTechDataList& serie, int parameterCount,
                                                                 int level)
    : n(static_cast<std::size_t>(parameterCount)), measures(n), defaults(n), isTime(n), timeColumns(),
      depth(VeDat_k_GF3Depth, serie.GetTechData(k_depth).GetDoubleValue(),
            FirstChar(serie.GetTechData(k_depthQc).GetStringValue())),
      gathered(), fields()
{
    // Positions count from 1, as ReadSerieHeader stored them.
    for (std::size_t i = 0; i < n; ++i) {
        const int position = static_cast<int>(i) + 1;
        const std::string& code = serie.GetTechData(k_serieParameters, position).GetStringValue();
        measures[i].SetType(code);
        defaults[i] = serie.GetTechData(k_serieDefValues, position).GetStringValue();
        isTime[i] = IsTimeCode(code);
    }
    // timeColumns starts at zeros, so each entry stops at the first column holding its code, or at
    // n. Example: codes YEAR MNTH DAYX TIME TEMP give day 2, month 1, year 0 and time 3.
    for (int t = 0; t < 4; ++t)
        while (timeColumns[t] < n && measures[timeColumns[t]].GetType() != *k_timeCodes[t]) ++timeColumns[t];
    gathered.SetLevel(level);
}

void VeDfaMedatlasTimeSeriesLevelFile::SerieDataLines::AddRecordTo(VeDatProfile& profile)
{
    // Flag i is character i of the last field, so the flags line up with all columns, time columns
    // included.
    const std::string_view flags = fields.back();
    gathered.RemoveAllMeasures();
    for (std::size_t i = 0; i < n; ++i) {
        // A field whose text equals its column's default text is missing and adds no measure. The
        // comparison is on text, so "-99.90" does not match a default of "-99.9".
        if (isTime[i] || fields[i] == defaults[i]) continue;
        VeDatMeasure& measure = measures[i];
        measure.SetValue(RealOf(fields[i]));
        measure.SetQuality(FlagAt(flags, i));
        gathered.AddMeasure(measure);
    }
    // A line with only time columns and default values adds no record; the depth alone never makes
    // one.
    if (gathered.GetMeasureCount() == 0) return;
    gathered.AddMeasure(depth);
    // The copy holds exactly this line's measures. The unique_ptr frees it if AddRecord throws and
    // lets go only once AddRecord has returned.
    std::unique_ptr<VeDatLeveledRecord> record(new VeDatLeveledRecord(gathered));
    profile.AddRecord(record.get());
    record.release();
}

void VeDfaMedatlasTimeSeriesLevelFile::ReadSerieDatas(const VeDatTechDataList& serie, int parameterCount,
                                                      int recordLineCount, int level)
{
    k_unit.Trace(__LINE__, 10604, [&] {
        SerieDataLines lines(serie, parameterCount, level);
        // One line before the data, then the data lines in file order, then one line after.
        ReadLine();
        for (int j = 0; j < recordLineCount; ++j) {
            ReadLine();
            SplitDataLine(lines);
            // DataLineQuality must run before DataLineDateTime: it raises when a time column is
            // absent, so every time column index used after it is below n.
            const char quality = DataLineQuality(lines);
            const VeTime dateTime = DataLineDateTime(lines);
            lines.AddRecordTo(*GetProfile(dateTime, quality, serie));
        }
        ReadLine();
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::SplitDataLine(SerieDataLines& lines) const
{
    VeStcTools_Split(GetCurrentLine(), ' ', lines.fields, 1);
    if (lines.fields.empty()) k_unit.Raise(__LINE__, k_emptyDataLine, LineTag().substr(1));
    // At least n fields are required, so each column index below n names a field of this line.
    if (lines.fields.size() < lines.n)
        k_unit.Raise(__LINE__, k_missingDataField,
                     VeStcTools_ToString(static_cast<int>(lines.fields.size()), "%d") + LineTag());
}

char VeDfaMedatlasTimeSeriesLevelFile::DataLineQuality(const SerieDataLines& lines) const
{
    // Each time flag is compared with the one before it in the order day, month,
    // year, time, not with the result. The flags are the line's last field.
    const std::string_view flags = lines.fields.back();
    char timeFlags[4];
    for (int t = 0; t < 4; ++t) {
        if (lines.timeColumns[t] == lines.n) k_unit.Raise(__LINE__, k_missingTimeColumn, *k_timeCodes[t] + LineTag());
        timeFlags[t] = FlagAt(flags, lines.timeColumns[t]);
    }
    // Example with ranks 3, 1, 2, 0 for the day, month, year and time flags: the day flag starts;
    // month does not beat day; year beats month and is kept; time does not beat year. The result
    // is the year flag, although the day flag ranks worse.
    char quality = timeFlags[0];
    for (int t = 1; t < 4; ++t)
        if (QualityRank(timeFlags[t]) > QualityRank(timeFlags[t - 1])) quality = timeFlags[t];
    return quality;
}

VeTime VeDfaMedatlasTimeSeriesLevelFile::DataLineDateTime(const SerieDataLines& lines) const
{
    const auto field = [&lines](int t) { return lines.fields[lines.timeColumns[t]]; };
    const std::string_view hhmmss = field(3);
    // Fewer than four characters cannot hold hours and minutes. With exactly four, the seconds
    // piece is empty and IntOf gives 0: "1230" is 12:30:00, while "123045" is 12:30:45.
    if (hhmmss.size() < 4) k_unit.Raise(__LINE__, k_shortTimeField, std::string(hhmmss) + LineTag());
    // Day, month, year, in the same order that CheckDate passes to VeDate.
    const VeDate date(IntOf(field(0)), IntOf(field(1)), IntOf(field(2)));
    return VeTime(date, IntOf(hhmmss.substr(0, 2)), IntOf(hhmmss.substr(2, 2)), IntOf(hhmmss.substr(4, 2)));
}

VeDatProfile* VeDfaMedatlasTimeSeriesLevelFile::GetProfile(const VeTime& dateTime, char dateTimeQuality,
                                                           const VeDatTechDataList& serie)
{
    return k_unit.Trace(__LINE__, 10609, [&] {
        // Series sampled at the same times meet their profiles in list order:
        // the profile after the last one found is tried before the index.
        if (nextProfile < profiles.size() && profiles[nextProfile]->GetDateTime() == dateTime)
            return profiles[nextProfile++];
        const auto known = profileByTime.find(dateTime.Seconds());
        if (known != profileByTime.end()) {
            nextProfile = known->second + 1;
            return profiles[known->second];
        }
        std::unique_ptr<VeDatProfile> profile(new VeDatProfile());
        profile->SetDateTime(dateTime);
        profile->SetDateTimeQuality(dateTimeQuality);
        // The position comes from the series that first meets this time; later series at the same
        // time add records without changing it.
        profile->SetPosition(VeDatPosition(VeDatLatitude(serie.GetTechData(k_latitude).GetDoubleValue(), 1),
                                           VeDatLongitude(serie.GetTechData(k_longitude).GetDoubleValue(), 1),
                                           VeDat_k_undefinedChar, VeDat_k_undefinedChar,
                                           FirstChar(serie.GetTechData(k_positionQc).GetStringValue())));
        // If push_back throws, the unique_ptr still frees the new profile.
        profiles.push_back(profile.get());
        // Reached only for a time not yet in the index, so the entry is new.
        profileByTime.emplace(dateTime.Seconds(), profiles.size() - 1);
        nextProfile = profiles.size();
        return profile.release();
    });
}

// ---------------------------------------------------------------------------
// Format checker

void VeDfaMedatlasTimeSeriesLevelFile::CheckContent(std::vector<std::string>& deviations)
{
    k_unit.Trace(__LINE__, 10601, [&] {
        // The four time parameters are registered so that CheckParameterLine can compare a time
        // parameter's label and unit.
        const std::string* const time[4][3] = {
            {&VeDfa_k_ppYearGf3Code, &VeDfa_k_ppYearLabel, &VeDfa_k_ppYearUnit},
            {&VeDfa_k_ppMnthGf3Code, &VeDfa_k_ppMnthLabel, &VeDfa_k_ppMnthUnit},
            {&VeDfa_k_ppDayxGf3Code, &VeDfa_k_ppDayxLabel, &VeDfa_k_ppDayxUnit},
            {&VeDfa_k_ppTimeGf3Code, &VeDfa_k_ppTimeLabel, &VeDfa_k_ppTimeUnit},
        };
        for (const auto& t : time) {
            VeDatPhysicalParameter parameter;
            parameter.SetCode(*t[0]);
            parameter.SetGf3Code(*t[0]);
            parameter.SetLabel(*t[1]);
            parameter.SetUnit(*t[2]);
            timeParameters.AddPhysicalParameter(parameter);
        }

        std::string cruiseReference;
        // The cruise reference is columns 1 to 13 of the first line, and every series' first line
        // must repeat it.
        CheckFileHeader(deviations, cruiseReference);
        while (!eof()) {
            int parameterCount = 0;
            int recordLineCount = 0;
            CheckSerieHeader(deviations, parameterCount, recordLineCount, cruiseReference);
            CheckSerieDatas(deviations, parameterCount, recordLineCount);
            SkipBlanksAndLineFeeds();
        }
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckFileHeader(std::vector<std::string>& deviations,
                                                       std::string& cruiseReference)
{
    k_unit.Trace(__LINE__, 10605, [&] {
        ReadLine();
        CheckStar(deviations);
        cruiseReference = GetStringValue(1, 13, 1);

        ReadLine();
        // Two dates, with day, month and year at columns 0, 3, 6 and at 11, 14, 17, each date with
        // its own deviation number.
        CheckDate(deviations, 0, 3, 6, 10603);
        CheckDate(deviations, 11, 14, 17, 10604);

        // The third line is not checked.
        ReadLine();

        ReadLine();
        CheckTag(deviations, 41, VeDfa_k_projectTag);

        ReadLine();
        CheckTag(deviations, 0, VeDfa_k_regionalArchivingTag);
        CheckTag(deviations, 41, VeDfa_k_availabilityTag);
        const std::string availability = GetStringValue(54, 1, 1);
        if (availability != "P" && availability != "L" && availability != "C")
            AddDeviation(deviations, 10606, availability);

        int next = PeekChar();
        while (next == VeDfa_k_dataTypeTag[0]) {
            ReadLine();
            CheckTag(deviations, 0, VeDfa_k_dataTypeTag);
            CheckTag(deviations, 14, VeDfa_k_countTag);
            CheckTag(deviations, 21, VeDfa_k_qualityControlTag);
            const std::string indicator = GetStringValue(24, 1, 1);
            if (indicator != "Y" && indicator != "N") AddDeviation(deviations, 10607, indicator);
            next = PeekChar();
        }

        if (next == VeDfa_k_commentTag[0]) {
            ReadLine();
            CheckTag(deviations, 0, VeDfa_k_commentTag);
            // Comment continuation lines are passed over unchecked up to the next star line or the
            // end of the file.
            for (next = PeekChar(); !eof() && next != VeDfa_k_starTag[0]; next = PeekChar()) ReadLine();
        }
    });
}

namespace
{
// The series' start line (DATE, TIME, LAT, LON, DEPTH) and its end line (EDATE,
// ETIME, ELAT, ELON, EDEPTH) hold the same fields at other columns.
const VeDfaMedatlasTimeSeriesLevelFile::PositionLineLayout k_startLine = {
    &VeDfa_k_dateTag, &VeDfa_k_timeTag, &VeDfa_k_latitudeTag, &VeDfa_k_longitudeTag, &VeDfa_k_depthTag,
    1, 6, 15, 20, 25, 29, 33, 39, 43, 48, 54, 60, 67, 70};
const VeDfaMedatlasTimeSeriesLevelFile::PositionLineLayout k_endLine = {
    &VeDfa_k_edateTag, &VeDfa_k_etimeTag, &VeDfa_k_elatitudeTag, &VeDfa_k_elongitudeTag, &VeDfa_k_edepthTag,
    1, 7, 16, 22, 27, 32, 36, 42, 47, 52, 58, 65, 72, 75};
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckPositionLine(std::vector<std::string>& deviations,
                                                         const PositionLineLayout& l)
{
    CheckTag(deviations, l.dateTagColumn, *l.dateTag);
    // Month and year sit two and four columns after the day: a day at column 6 puts the month at 8
    // and the year at 10.
    CheckDate(deviations, l.dayColumn, l.dayColumn + 2, l.dayColumn + 4, 10609);
    CheckTag(deviations, l.timeTagColumn, *l.timeTag);
    CheckTime(deviations, l.timeColumn);
    CheckTag(deviations, l.latitudeTagColumn, *l.latitudeTag);
    CheckAngle(deviations, l.latitudeColumn, "NS", 2, 90, l.latitudeMinutesColumn, 10611);
    CheckTag(deviations, l.longitudeTagColumn, *l.longitudeTag);
    CheckAngle(deviations, l.longitudeColumn, "EW", 3, 180, l.longitudeMinutesColumn, 10612);
    CheckTag(deviations, l.depthTagColumn, *l.depthTag);
    CheckBottomDepth(deviations, l.depthColumn, 6);
    CheckTag(deviations, l.qualityTagColumn, VeDfa_k_qualityControlTag);
    CheckFlags(deviations, l.flagsColumn, 4);
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckSerieHeader(std::vector<std::string>& deviations, int& parameterCount,
                                                        int& recordLineCount, const std::string& cruiseReference)
{
    k_unit.Trace(__LINE__, 10606, [&] {
        ReadLine();
        CheckStar(deviations);
        // A differing reference adds a deviation without detail text.
        if (GetStringValue(1, 13, 1) != cruiseReference) AddDeviation(deviations, 10608, "");
        CheckTag(deviations, 20, VeDfa_k_dataTypeTag);

        ReadLine();
        CheckStar(deviations);
        CheckPositionLine(deviations, k_startLine);

        ReadLine();
        CheckStar(deviations);
        CheckTag(deviations, 1, VeDfa_k_nbParametersTag);
        CheckTag(deviations, 18, VeDfa_k_recordLinesTag);
        // The counts are read, not checked, so a negative one stops the check by raising.
        ReadSerieCounts(parameterCount, recordLineCount);

        for (int i = 0; i < parameterCount; ++i) {
            ReadLine();
            CheckParameterLine(deviations);
        }

        // The line after the parameters holds the global quality flags.
        ReadLine();
        CheckQualityFlagsLine(deviations, parameterCount);

        // Each history tag line is followed by one more starred line.
        for (const std::string* history : {&VeDfa_k_dcHistoryOldTag, &VeDfa_k_dmHistoryOldTag}) {
            ReadLine();
            CheckStar(deviations);
            CheckTag(deviations, 1, *history);
            ReadLine();
            CheckStar(deviations);
        }
        ReadLine();
        CheckStar(deviations);
        CheckTag(deviations, 1, VeDfa_k_commentTag);

        // Lines up to the additional information line must each start with a star. If the file
        // ends first, the tag check below adds a deviation.
        while (!eof() && GetStringValueNoCheck(1, 36, 1) != VeDfa_k_additionalInformationTag) {
            ReadLine();
            CheckStar(deviations);
        }
        CheckTag(deviations, 1, VeDfa_k_additionalInformationTag);

        ReadLine();
        CheckStar(deviations);
        CheckPositionLine(deviations, k_endLine);

        ReadLine();
        CheckTag(deviations, 1, VeDfa_k_sendorDepthTag);
        CheckTag(deviations, 20, VeDfa_k_sendorDepthUnit);
        CheckTag(deviations, 39, VeDfa_k_distanceToBottonTag);
        CheckTag(deviations, 64, VeDfa_k_distanceToBottonUnit);
        CheckTag(deviations, 72, VeDfa_k_qualityControlTag);
        // Two flags from column 75; the duration line has one.
        CheckFlags(deviations, 75, 2);

        ReadLine();
        CheckTag(deviations, 1, VeDfa_k_durationTag);
        CheckTag(deviations, 16, VeDfa_k_durationUnit);
        CheckTag(deviations, 72, VeDfa_k_qualityControlTag);
        CheckFlags(deviations, 75, 1);

        ReadLine();
        CheckTag(deviations, 1, VeDfa_k_samplingRateTag);
        CheckTag(deviations, 21, VeDfa_k_samplingRateUnit);
        CheckTag(deviations, 39, VeDfa_k_magneticDeclinationTag);
        // Optional: the field is read without the bounds check, so a line ending before column 65
        // adds a deviation instead of raising.
        CheckTag(deviations, 65, VeDfa_k_magneticDeclinationUnit, 1);

        while (!eof() && GetStringValueNoCheck(1, 16, 1) != VeDfa_k_surfaceSamplesTag) {
            ReadLine();
            CheckStar(deviations);
        }
        CheckStar(deviations);
        CheckTag(deviations, 1, VeDfa_k_surfaceSamplesTag);

        ReadLine();
        CheckStar(deviations);
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckParameterLine(std::vector<std::string>& deviations)
{
    CheckStar(deviations);
    CheckTag(deviations, 67, VeDfa_k_defValueTag);
    const std::string defaultValue = GetStringValue(72, k_toEnd, 1);
    // Every default must have the missing-value form, time parameters included.
    if (!IsMissingValueMark(defaultValue)) AddDeviation(deviations, 10618, defaultValue);

    const std::string code = GetStringValue(1, 4, 1);
    // Only the four time parameters have a label and unit to compare.
    if (!timeParameters.HasPhysicalParameterByGf3Code(code)) return;
    const VeDatPhysicalParameter expected = timeParameters.GetPhysicalParameterByGf3Code(code);
    if (VeStcTools_ToUpper(GetStringValue(6, 30, 1)) != VeStcTools_ToUpper(expected.GetLabel()))
        AddDeviation(deviations, 10620, code);
    // The unit between its parentheses; a field too short for them cannot match.
    const std::string field = GetStringValue(36, 30, 1);
    std::string unit;
    if (field.size() >= 2) {
        // Example: "(yyyy)" gives "yyyy". Trailing blanks inside the parentheses are dropped. An
        // all-blank inside leaves the unit empty, since find_last_not_of gives npos and npos + 1
        // is 0.
        unit = field.substr(1, field.size() - 2);
        unit.erase(unit.find_last_not_of(' ') + 1);
    }
    if (field.size() < 2 || VeStcTools_ToUpper(unit) != VeStcTools_ToUpper(expected.GetUnit()))
        AddDeviation(deviations, 10621, code);
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckQualityFlagsLine(std::vector<std::string>& deviations,
                                                             int parameterCount)
{
    CheckStar(deviations);
    CheckTag(deviations, 1, VeDfa_k_globalProfileQualityFlagTag);
    const std::string profileFlag = GetStringValue(29, 1, 1);
    // One digit at column 29.
    if (profileFlag.size() != 1 || !IsDigit(profileFlag[0])) AddDeviation(deviations, 10622, profileFlag);
    // The parameters' flags are optional: when nothing follows from column 31 on, the check ends
    // here.
    if (GetStringValueNoCheck(31, k_toEnd, 1).empty()) return;
    CheckTag(deviations, 31, VeDfa_k_globalParametersQcFlagsTag);
    // One digit per parameter from column 58.
    CheckDigits(deviations, GetStringValue(58, static_cast<unsigned int>(parameterCount), 1), parameterCount,
                10623);
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckSerieDatas(std::vector<std::string>& deviations, int parameterCount,
                                                       int recordLineCount)
{
    k_unit.Trace(__LINE__, 10607, [&] {
        ReadLine();
        CheckStar(deviations);
        const std::string::size_type n = static_cast<std::string::size_type>(parameterCount);
        for (int j = 0; j < recordLineCount; ++j) {
            ReadLine();
            // The flags are the last n characters; a shorter line is all flag text.
            const std::string text = GetStringValue(0, k_toEnd, 1);
            // Example with three parameters: a line ending in "112" checks "112". A two-character
            // text is short of one flag and adds a deviation.
            CheckDigits(deviations, text.size() > n ? text.substr(text.size() - n) : text, parameterCount, 10625);
        }
        ReadLine();
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::AddDeviation(std::vector<std::string>& deviations, int number,
                                                    const std::string& detail) const
{
    k_unit.Trace(__LINE__, 10608, [&] {
        // Message 10601 with the current line number put in, then the numbered message, then the
        // detail.
        const std::string prefix = VeStcTools_ReplaceAll(VeStc_g_catManager.GetInfo(6, 10601), "#LINENUMBER#",
                                                          VeStcTools_ToString(GetCurrentLineNumber(), "%d"));
        deviations.push_back(prefix + VeStc_g_catManager.GetInfo(6, number) + detail);
    });
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckStar(std::vector<std::string>& deviations)
{
    // Compares the first character with the star tag.
    if (GetStringValue(0, 1, 0) != VeDfa_k_starTag) AddDeviation(deviations, 10602, "");
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckTag(std::vector<std::string>& deviations, unsigned int start,
                                                const std::string& tag, int optional)
{
    // The field is read at exactly the tag's width: "QC=" at 72 covers columns 72 to 74, leaving
    // the flags at 75.
    const unsigned int length = static_cast<unsigned int>(tag.size());
    const std::string field =
        optional == 1 ? GetStringValueNoCheck(start, length, 1) : GetStringValue(start, length, 1);
    if (field != tag) AddDeviation(deviations, 10605, tag);
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckDate(std::vector<std::string>& deviations, unsigned int dayColumn,
                                                 unsigned int monthColumn, unsigned int yearColumn, int number)
{
    // One statement per field, so that a line too short fails at the first missing one.
    const int day = GetIntValue(dayColumn, 2);
    const int month = GetIntValue(monthColumn, 2);
    const int year = GetIntValue(yearColumn, 4);
    // VeDate's own validity test decides which day, month and year combinations pass.
    if (!VeDate(day, month, year).IsValid()) AddDeviation(deviations, number, "");
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckTime(std::vector<std::string>& deviations, unsigned int start)
{
    // A missing-time mark skips the range checks; seconds are never checked.
    if (GetStringValue(start, 4, 1) == VeDfa_k_missingTimeValue) return;
    const int hour = GetIntValue(start, 2);
    const int minute = GetIntValue(start + 2, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) AddDeviation(deviations, 10610, "");
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckAngle(std::vector<std::string>& deviations,
                                                  unsigned int hemisphereColumn, const std::string& hemispheres,
                                                  unsigned int degreeWidth, int maxDegrees, unsigned int minuteColumn,
                                                  int number)
{
    const std::string hemisphere = GetStringValue(hemisphereColumn, 1, 1);
    const int degrees = GetIntValue(hemisphereColumn + 1, degreeWidth);
    const double minutes = GetDoubleValue(minuteColumn, 5);
    // The hemisphere must be exactly one character of the given set. Example for a latitude: "N"
    // with 91 degrees adds a deviation, and so do minutes of 60.0.
    const bool badHemisphere = hemisphere.size() != 1 || hemispheres.find(hemisphere[0]) == std::string::npos;
    if (badHemisphere || degrees < 0 || degrees > maxDegrees || minutes < 0.0 || minutes >= 60.0)
        AddDeviation(deviations, number, "");
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckBottomDepth(std::vector<std::string>& deviations, unsigned int start,
                                                        unsigned int length)
{
    const int depth = GetIntValue(start, length);
    // Only these two depth values are reported; any other value passes.
    if (depth == 9999 || depth == 99999) AddDeviation(deviations, 10613, GetStringValue(start, length, 1));
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckFlags(std::vector<std::string>& deviations, unsigned int start,
                                                  unsigned int count)
{
    // Blanks are removed from the whole field first, so a blank shifts the later flags.
    const std::string flags = GetStringValue(start, count, 1);
    // Each position has its own message number: with four flags, numbers 10614 to 10617. A flag
    // beyond the field's end also counts as bad.
    for (unsigned int i = 0; i < count; ++i)
        if (i >= flags.size() || !IsDigit(flags[i]))
            AddDeviation(deviations, 10614 + static_cast<int>(i), GetStringValue(start + i, 1, 1));
}

void VeDfaMedatlasTimeSeriesLevelFile::CheckDigits(std::vector<std::string>& deviations, const std::string& flags,
                                                   int count, int number)
{
    // One deviation per bad or absent position, each carrying the whole flag text, so two bad
    // flags give two equal texts.
    for (int i = 0; i < count; ++i)
        if (static_cast<std::size_t>(i) >= flags.size() || !IsDigit(flags[i])) AddDeviation(deviations, number, flags);
}
