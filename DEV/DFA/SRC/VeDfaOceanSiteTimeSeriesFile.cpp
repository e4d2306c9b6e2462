// @(#) VELMORAN VeDfaOceanSiteTimeSeriesFile.cpp 1.19 08/10/24
#include "VeDfaOceanSiteTimeSeriesFile.h"

#include "VeDatDefs.h"
#include "VeDatGF3Codes.h"
#include "VeDatLeveledRecord.h"
#include "VeDatProfile.h"
#include "VeDatTechData.h"
#include "VeDate.h"
#include "VeStcCatManager.h"
#include "VeStcDirectory.h"
#include "VeStcError.h"
#include "VeStcReport.h"
#include "VeStcSignal.h"
#include "VeStcTools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <netcdf.h>

[[maybe_unused]] static const char* const VeDfaOceanSiteTimeSeriesFile_sccsId =
    "@(#) VELMORAN VeDfaOceanSiteTimeSeriesFile.cpp 1.19 08/10/24";

static const VeStcUnit k_unit(6, "VeDfaOceanSiteTimeSeriesFile 1.19");

const std::string VeDfa_k_dateTimeFormat = "%Y-%m-%dT%H:%M:%SZ";
const int VeDfa_k_referenceYear = 1950;

namespace
{
bool Contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Measures are looked up by the number of their type (a lookup per record).
std::uint32_t DepthType()
{
    static const std::uint32_t type = VeDatMeasure::NumberOf(VeDat_k_GF3Depth);
    return type;
}

std::uint32_t PressureType()
{
    static const std::uint32_t type = VeDatMeasure::NumberOf(VeDat_k_GF3Pressure);
    return type;
}

// The measures of a record, taken once.
void GetMeasures(const VeDatRecord& record, std::vector<VeDatMeasure>& measures)
{
    measures.clear();
    for (int m = 0; m < record.GetMeasureCount(); ++m) measures.push_back(record.GetMeasure(m));
}

// The first measure of that type; an unset one without it.
VeDatMeasure FindMeasure(const std::vector<VeDatMeasure>& measures, std::uint32_t type)
{
    for (const VeDatMeasure& measure : measures)
        if (measure.GetTypeNumber() == type) return measure;
    return VeDatMeasure();
}

// Widens [min, max] to x when x is defined and a number.
void Widen(double& min, double& max, double x)
{
    if (x == VeDat_k_undefinedDouble || std::isnan(x)) return;
    if (min == VeDat_k_undefinedDouble || x < min) min = x;
    if (max == VeDat_k_undefinedDouble || x > max) max = x;
}

std::string BoundText(double bound)
{
    return bound == VeDat_k_undefinedDouble ? " " : VeStcTools_ToString(bound, "%g");
}

std::string TimeText(const VeTime& time)
{
    return time.IsValid() ? VeStcTools_ToString(time, VeDfa_k_dateTimeFormat) : " ";
}

// The id of a file: its name up to the first dot.
std::string IdOf(const std::string& path)
{
    std::vector<std::string> pieces;
    VeStcTools_Split(VeStcDirectory::GetName(path), '.', pieces, 0);
    return pieces.empty() ? "" : pieces.at(0);
}

// A name the netCDF library accepts for a variable, by its documented rules:
// UTF-8 of at most NC_MAX_NAME bytes, beginning with a letter, a digit, an
// underscore or a character beyond ASCII, without control characters or '/',
// and not ending with a blank. A name is not a text: it is never converted.
bool IsNetCdfName(const std::string& name)
{
    if (name.empty() || name.size() > NC_MAX_NAME || !VeStcTools_IsUtf8(name)) return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!std::isalnum(first) && first != '_' && first < 0x80) return false;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '/') return false;
    }
    return name.back() != ' ';
}

// A flag is written as the byte of its digit; any other character leaves the fill value.
bool IsFlagDigit(char flag) { return flag >= '0' && flag <= '9'; }

unsigned char FlagByte(char flag) { return static_cast<unsigned char>(flag - '0'); }

// The warning of a run whose depths cannot form one axis.
void WarnDepthsWithoutAxis()
{
    VeStc_g_report.AddWarning(VeStc_g_catManager.GetInfo(6, 5202));
}
}

VeDfaOceanSiteTimeSeriesFile::Ranges::Ranges()
    : start(VeDat_k_undefinedDateTime), end(VeDat_k_undefinedDateTime), lonMin(VeDat_k_undefinedDouble),
      lonMax(VeDat_k_undefinedDouble), latMin(VeDat_k_undefinedDouble), latMax(VeDat_k_undefinedDouble),
      depthMin(VeDat_k_undefinedDouble), depthMax(VeDat_k_undefinedDouble), depthCount(0)
{
}

VeDfaOceanSiteTimeSeriesFile::VeDfaOceanSiteTimeSeriesFile() {}

VeDfaOceanSiteTimeSeriesFile::~VeDfaOceanSiteTimeSeriesFile() {}

void VeDfaOceanSiteTimeSeriesFile::Open(const std::string& path, const std::string& mode)
{
    k_unit.Trace(162, 5200, [&] {
        if (mode == VeDfa_k_replace)
            OpenStaged(path);
        else
            VeDfaNetCdfFile::Open(path, mode);
        outputPath = path;
    });
}

void VeDfaOceanSiteTimeSeriesFile::Init(const std::vector<VeDatProfile*>& profiles)
{
    k_unit.Trace(258, 5201, [&] {
        if (profiles.empty()) k_unit.Raise(__LINE__, 5232, outputPath);
        Ranges ranges;
        std::vector<double> depths;
        std::vector<char> flags;
        ComputeDistinctDimensionsFromProfiles(profiles, ranges);
        if (Contains(gf3Codes, VeDat_k_GF3Depth))
            ComputeDistinctDepthFromProfiles(ranges.depthScan, ranges.depthCount, depths, flags);
        InitDimensions(static_cast<int>(profiles.size()), ranges.depthCount);
        InitVariables(depths, flags);
        ComputeDynamicAttributes(ranges);
        InitAttributes();
        rowCount = static_cast<long>(profiles.size());
        InitColumns();
    });
}

// ---------------------------------------------------------------- what the profiles span

void VeDfaOceanSiteTimeSeriesFile::AddCode(const std::string& type)
{
    if (Contains(gf3Codes, type)) return;
    // The vertical coordinates lead the parameter variables.
    if (type == VeDat_k_GF3Pressure || type == VeDat_k_GF3Depth)
        gf3Codes.insert(gf3Codes.begin(), type);
    else
        gf3Codes.push_back(type);
}

void VeDfaOceanSiteTimeSeriesFile::ComputeDistinctDimensionsFromProfiles(const std::vector<VeDatProfile*>& profiles,
                                                                         Ranges& ranges)
{
    k_unit.Trace(457, 5212, [&] {
        // The codes are the measure types in order of first appearance.
        std::vector<char> seen;   // by type number
        std::vector<VeDatMeasure> measures;
        for (std::size_t p = 0; p < profiles.size(); ++p) {
            const VeDatProfile* profile = profiles[p];
            // The time coverage spans the defined times only.
            const VeTime time = profile->GetDateTime();
            if (time.IsValid()) {
                if (!ranges.start.IsValid() || time < ranges.start) ranges.start = time;
                if (time > ranges.end) ranges.end = time;
            }
            const VeDatPosition position = profile->GetPosition();
            Widen(ranges.lonMin, ranges.lonMax, position.GetLongitude().Get());
            Widen(ranges.latMin, ranges.latMax, position.GetLatitude().Get());
            ranges.depthCount = std::max(ranges.depthCount, profile->GetRecordCount());
            for (int j = 0; j < profile->GetRecordCount(); ++j) {
                GetMeasures(*profile->GetRecord(j), measures);
                for (const VeDatMeasure& measure : measures) {
                    const std::uint32_t type = measure.GetTypeNumber();
                    if (type >= seen.size()) seen.resize(type + 1, 0);
                    if (!seen[type]) AddCode(measure.GetType());
                    seen[type] = 1;
                }
                const VeDatMeasure depth = FindMeasure(measures, DepthType());
                const VeDatMeasure vertical = depth.GetType().empty() ? FindMeasure(measures, PressureType()) : depth;
                Widen(ranges.depthMin, ranges.depthMax, vertical.GetValue());
                ranges.depthScan.Add(depth, p);
            }
        }
    });
}

// Takes the depth of the next record, records in profile order, profiles in
// list order: a depth not met before joins the list with the record's flag; one
// met before is only marked as met in this profile, unless it already was,
// which ends the placement by depth, as a record without a depth does. Once
// that has ended only a NaN depth is still noted: it ends the run in either
// layout.
void VeDfaOceanSiteTimeSeriesFile::DepthScan::Add(const VeDatMeasure& depth, std::size_t profile)
{
    const double value = depth.GetValue();
    if (std::isnan(value)) {
        if (!std::isnan(notANumber)) notANumber = value;
        return;
    }
    if (!placeable) return;
    if (value == VeDat_k_undefinedDouble) {
        placeable = 0;
        return;
    }
    const auto known = index.find(value);
    if (known == index.end()) {
        index.emplace(value, depths.size());
        depths.emplace_back(value, depth.GetQuality());
        lastProfile.push_back(profile);
    } else if (lastProfile[known->second] == profile) {
        placeable = 0;
    } else {
        lastProfile[known->second] = profile;
    }
}

// The DEPTH axis is the distinct sensor depths in ascending order, each with
// the flag of the first record that brought it, and every record is written at
// the index of its own depth. When a record has no depth, or two records of one
// profile share a depth, no such axis places every record apart: the records
// then go by their order in the profile, DEPTH stays undefined, and the run
// report gets a warning. A NaN depth has no index on any axis and is no sensor
// depth a file may hold: it ends the run here, in both layouts, before the
// arrays of a grid sized by the depths are made.
void VeDfaOceanSiteTimeSeriesFile::ComputeDistinctDepthFromProfiles(const DepthScan& depthScan, int& depthCount,
                                                                    std::vector<double>& depths,
                                                                    std::vector<char>& flags)
{
    k_unit.Trace(574, 5215, [&] {
        depths.clear();
        flags.clear();
        depthIndex.clear();
        if (std::isnan(depthScan.notANumber)) k_unit.Raise(__LINE__, 5231, BoundText(depthScan.notANumber));
        if (!depthScan.placeable) {
            WarnDepthsWithoutAxis();
            return;
        }
        std::vector<std::pair<double, char>> axis = depthScan.depths;
        std::stable_sort(axis.begin(), axis.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& d : axis) {
            depthIndex.emplace(d.first, static_cast<long>(depths.size()));
            depths.push_back(d.first);
            flags.push_back(d.second);
        }
        depthCount = static_cast<int>(depths.size());
    });
}

void VeDfaOceanSiteTimeSeriesFile::AddConfigEntry(const std::string& code, const std::string& value)
{
    config.AddTechData(VeDatTechData(code, value, VeDat_k_undefinedInt));
}

void VeDfaOceanSiteTimeSeriesFile::ComputeDynamicAttributes(const Ranges& ranges)
{
    k_unit.Trace(1414, 5204, [&] {
        const std::string now = VeStcTools_ToString(VeTime(), VeDfa_k_dateTimeFormat);
        AddConfigEntry("date_update", now);
        AddConfigEntry("history", now + " : Creation");
        AddConfigEntry("id", IdOf(outputPath));
        AddConfigEntry("geospatial_lat_min", BoundText(ranges.latMin));
        AddConfigEntry("geospatial_lat_max", BoundText(ranges.latMax));
        AddConfigEntry("geospatial_lon_min", BoundText(ranges.lonMin));
        AddConfigEntry("geospatial_lon_max", BoundText(ranges.lonMax));
        AddConfigEntry("geospatial_vertical_min", BoundText(ranges.depthMin));
        AddConfigEntry("geospatial_vertical_max", BoundText(ranges.depthMax));
        AddConfigEntry("time_coverage_start", TimeText(ranges.start));
        AddConfigEntry("time_coverage_end", TimeText(ranges.end));
    });
}

// ---------------------------------------------------------------- definitions

void VeDfaOceanSiteTimeSeriesFile::InitDimensions(int profileCount, int depthCount)
{
    k_unit.Trace(807, 5202, [&] {
        AddDim("TIME", 0);
        AddDim("DEPTH", depthCount == 0 ? 1 : depthCount);
        AddDim("LATITUDE", profileCount);
        AddDim("LONGITUDE", profileCount);
        AddDim("POSITION", profileCount);
    });
}

void VeDfaOceanSiteTimeSeriesFile::DefineVar(const std::string& var, VeDfa_e_ncType type, const std::string& dim,
                                             const std::vector<VeDfaAttributeSpec>& table)
{
    AddVar(var, type, dim);
    AddVarAtts(var, table);
}

void VeDfaOceanSiteTimeSeriesFile::AddVarAtts(const std::string& var, const std::vector<VeDfaAttributeSpec>& table)
{
    for (const VeDfaAttributeSpec& att : table) {
        switch (att.kind) {
        case VeDfa_k_attText: AddVarAtt(var, att.name, std::string(att.text)); break;
        case VeDfa_k_attByte: AddVarAtt(var, att.name, static_cast<unsigned char>(att.number)); break;
        case VeDfa_k_attChar: AddVarAtt(var, att.name, att.text[0]); break;
        case VeDfa_k_attInt: AddVarAtt(var, att.name, static_cast<int>(att.number)); break;
        case VeDfa_k_attFloat: AddVarAtt(var, att.name, static_cast<float>(att.number)); break;
        case VeDfa_k_attDouble: AddVarAtt(var, att.name, att.number); break;
        }
    }
}

// The attributes of a parameter's value variable come from the configuration
// entries "<code in lower case>.<attribute>", numbers converted as atof and atoi do.
void VeDfaOceanSiteTimeSeriesFile::AddParameterAtts(const std::string& code)
{
    const std::string key = VeStcTools_ToLower(code);
    for (const VeDfaAttributeSpec& att : VeDfa_k_parameterAttributes) {
        const std::string entry = key + "." + att.name;
        if (!config.HasTechData(entry)) {
            if (std::string(att.name) == "standard_name") {
                VeStc_g_report.AddWarning(VeStc_g_catManager.GetInfo(6, 5201) + key);
                AddVarAtt(code, att.name, std::string());
            }
            continue;
        }
        const std::string text = config.GetTechData(entry).GetStringValue();
        if (att.kind == VeDfa_k_attFloat)
            AddVarAtt(code, att.name, static_cast<float>(std::atof(text.c_str())));
        else if (att.kind == VeDfa_k_attByte)
            AddVarAtt(code, att.name, static_cast<unsigned char>(std::atoi(text.c_str()) & 0xFF));
        else
            AddVarAtt(code, att.name, VeStcTools_ToUtf8(text));
    }
}

void VeDfaOceanSiteTimeSeriesFile::InitVariables(const std::vector<double>& depths, const std::vector<char>& flags)
{
    k_unit.Trace(1259, 5203, [&] {
        DefineVar("TIME", VeDfa_k_ncDouble, "TIME", VeDfa_k_timeAttributes);
        DefineVar("TIME_QC", VeDfa_k_ncByte, "TIME", VeDfa_k_flagAttributes);
        DefineVar("DEPTH", VeDfa_k_ncFloat, "DEPTH", VeDfa_k_depthAttributes);
        DefineVar("DEPTH_QC", VeDfa_k_ncByte, "DEPTH", VeDfa_k_flagAttributes);
        for (std::size_t k = 0; k < depths.size(); ++k) {
            if (depths.at(k) != VeDat_k_undefinedDouble) PutValue("DEPTH", static_cast<float>(depths.at(k)), k);
            PutFlag("DEPTH_QC", flags.at(k), k, -1);
        }
        DefineVar("LATITUDE", VeDfa_k_ncFloat, "LATITUDE", VeDfa_k_latitudeAttributes);
        DefineVar("LONGITUDE", VeDfa_k_ncFloat, "LONGITUDE", VeDfa_k_longitudeAttributes);
        DefineVar("POSITION_QC", VeDfa_k_ncByte, "POSITION", VeDfa_k_flagAttributes);
        for (const std::string& code : gf3Codes) {
            // A name the library refuses would end the process (status 3) in its definition.
            for (const std::string& name : {code, code + "_QC", code + "_DM"})
                if (!IsNetCdfName(name)) k_unit.Raise(__LINE__, 5233, code);
            if (CheckVarNameExistence(code)) k_unit.Raise(991, 5216, code);
            AddVar(code, VeDfa_k_ncFloat, "TIME", "DEPTH");
            AddParameterAtts(code);
            AddVar(code + "_QC", VeDfa_k_ncByte, "TIME", "DEPTH");
            AddVarAtts(code + "_QC", VeDfa_k_flagAttributes);
            AddVar(code + "_DM", VeDfa_k_ncChar, "TIME", "DEPTH");
            AddVarAtts(code + "_DM", VeDfa_k_dataModeAttributes);
        }
    });
}

void VeDfaOceanSiteTimeSeriesFile::InitAttributes()
{
    k_unit.Trace(1637, 5204, [&] {
        for (const std::string& name : VeDfa_k_globalAttributes)
            if (config.HasTechData(name)) AddAtt(name, VeStcTools_ToUtf8(config.GetTechData(name).GetStringValue()));
    });
}

// ---------------------------------------------------------------- values

template <class T>
void VeDfaOceanSiteTimeSeriesFile::InitColumn(Column<T>& column, const std::string& var, long width)
{
    T fill;
    GetVarFill(var, &fill);
    column.var = var;
    column.width = width;
    column.cells.assign(static_cast<std::size_t>(rowCount * width), fill);
}

void VeDfaOceanSiteTimeSeriesFile::InitColumns()
{
    const long depthCount = GetVarDimSize("DEPTH", 0);
    timeRows = 0;
    positionRows = 0;
    InitColumn(times, "TIME", 1);
    InitColumn(timeFlags, "TIME_QC", 1);
    InitColumn(latitudes, "LATITUDE", 1);
    InitColumn(longitudes, "LONGITUDE", 1);
    InitColumn(positionFlags, "POSITION_QC", 1);
    parameters.assign(gf3Codes.size(), ParameterColumns());
    parameterOfType.clear();
    for (std::size_t k = 0; k < gf3Codes.size(); ++k) {
        const std::string& code = gf3Codes[k];
        InitColumn(parameters[k].values, code, depthCount);
        InitColumn(parameters[k].flags, code + "_QC", depthCount);
        InitColumn(parameters[k].modes, code + "_DM", depthCount);
        const std::uint32_t type = VeDatMeasure::NumberOf(code);
        if (type >= parameterOfType.size()) parameterOfType.resize(type + 1, -1);
        parameterOfType[type] = static_cast<long>(k);
    }
}

void VeDfaOceanSiteTimeSeriesFile::SetFlag(Column<unsigned char>& column, char flag, long row, long level)
{
    if (IsFlagDigit(flag)) column.At(row, level) = FlagByte(flag);
}

void VeDfaOceanSiteTimeSeriesFile::PutFlag(const std::string& var, char flag, long i, long j)
{
    if (IsFlagDigit(flag)) PutValue(var, FlagByte(flag), i, j);
}

long VeDfaOceanSiteTimeSeriesFile::DepthIndex(const std::vector<VeDatMeasure>& measures, int j) const
{
    if (depthIndex.empty()) return j;
    const double depth = FindMeasure(measures, DepthType()).GetValue();
    const auto at = depthIndex.find(depth);
    if (at == depthIndex.end()) k_unit.Raise(__LINE__, 5231, BoundText(depth));
    return at->second;
}

void VeDfaOceanSiteTimeSeriesFile::SetProfile(const VeDatProfile& profile, int index)
{
    k_unit.Trace(742, 5206, [&] {
        // A row outside the POSITION dimension ends the run as a write there would.
        if (index < -1 || index >= rowCount) SetCur("POSITION_QC", index);
        const long i = index < 0 ? 0 : index;
        const VeTime time = profile.GetDateTime();
        if (time.IsValid()) {
            times.At(i, 0) = VeStcTools_ToJuld(time, VeTime(VeDate(1, 1, VeDfa_k_referenceYear)));
            SetFlag(timeFlags, profile.GetDateTimeQuality(), i, 0);
            timeRows = std::max(timeRows, i + 1);
        }
        const VeDatPosition position = profile.GetPosition();
        const double latitude = position.GetLatitude().Get();
        const double longitude = position.GetLongitude().Get();
        if (latitude != VeDat_k_undefinedDouble && longitude != VeDat_k_undefinedDouble) {
            latitudes.At(i, 0) = static_cast<float>(latitude);
            longitudes.At(i, 0) = static_cast<float>(longitude);
            SetFlag(positionFlags, position.GetQuality(), i, 0);
            positionRows = std::max(positionRows, i + 1);
        }
        for (int j = 0; j < profile.GetRecordCount(); ++j) {
            GetMeasures(*profile.GetRecord(j), measures);
            long level = -1;   // placed once its first measure has a variable
            for (const VeDatMeasure& measure : measures) {
                const std::uint32_t type = measure.GetTypeNumber();
                const long k = type < parameterOfType.size() ? parameterOfType[type] : -1;
                if (k < 0) k_unit.Raise(689, 8623, measure.GetType());
                ParameterColumns& columns = parameters[k];
                if (level < 0) level = DepthIndex(measures, j);
                // A level beyond the DEPTH dimension ends the run as a write there would.
                if (level >= columns.values.width) SetCur(measure.GetType(), index, level);
                if (measure.GetValue() != VeDat_k_undefinedDouble)
                    columns.values.At(i, level) = static_cast<float>(measure.GetValue());
                SetFlag(columns.flags, measure.GetQuality(), i, level);
                columns.modes.At(i, level) = 'R';
                timeRows = std::max(timeRows, i + 1);
            }
        }
    });
}

template <class T> void VeDfaOceanSiteTimeSeriesFile::WriteColumn(const Column<T>& column, long rows)
{
    const long sliceRows = std::max(1L, sliceCells / column.width);
    for (long first = 0; first < rows; first += sliceRows) {
        VeStcSignal::DeliverPending();
        const long count = std::min(sliceRows, rows - first);
        PutValues(column.var, column.cells.data() + first * column.width, count, column.width, -1, -1, first, 0, -1,
                  -1);
    }
}

// Rows that no profile reached keep the fill values the arrays were preset to,
// as the library itself would give them; TIME only grows as far as a value was given.
void VeDfaOceanSiteTimeSeriesFile::WriteColumns()
{
    WriteColumn(times, timeRows);
    WriteColumn(timeFlags, timeRows);
    WriteColumn(latitudes, positionRows);
    WriteColumn(longitudes, positionRows);
    WriteColumn(positionFlags, positionRows);
    for (const ParameterColumns& columns : parameters) {
        WriteColumn(columns.values, timeRows);
        WriteColumn(columns.flags, timeRows);
        WriteColumn(columns.modes, timeRows);
    }
    VeStcSignal::DeliverPending();
}

void VeDfaOceanSiteTimeSeriesFile::WriteHeldValues()
{
    WriteColumns();
    timeRows = 0;
    positionRows = 0;
    parameters.clear();
}
