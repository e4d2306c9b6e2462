// @(#) VELMORAN VeDfaOceanSiteTimeSeriesFile.h 1.19 08/10/24
//
// Writer of one OceanSITES time-series file: from a list of profiles and a
// configuration list it derives the time, position and depth ranges, the
// parameter codes and the depth axis, defines the whole file, and takes the
// profiles one at a time. Calling order: Open, SetConfig, Init, SetProfile for
// each profile in list order, GetGf3Codes, GetConfig, Close.
//
// SetProfile places the values in per-variable arrays, preset to each
// variable's fill value; closing the file, by Close or by a new Open, writes
// every array in slices of rows (a noted signal is delivered between slices)
// before the file is closed.
//
// Opened with "Replace", the file is written under a temporary name beside the
// output path and appears there only when Close has completed it.
#ifndef VEDFAOCEANSITETIMESERIESFILE_H
#define VEDFAOCEANSITETIMESERIESFILE_H

#include "VeDatMeasure.h"
#include "VeDatTechDataList.h"
#include "VeDfaNetCdfFile.h"
#include "VeDfaOceanSiteTables.h"
#include "VeTime.h"

#include <string>
#include <unordered_map>
#include <vector>

class VeDatProfile;
class VeDatRecord;

extern const std::string VeDfa_k_dateTimeFormat;   // "%Y-%m-%dT%H:%M:%SZ"
extern const int VeDfa_k_referenceYear;            // TIME counts days from 1 January of this year

class VeDfaOceanSiteTimeSeriesFile : public VeDfaNetCdfFile
{
public:
    VeDfaOceanSiteTimeSeriesFile();
    virtual ~VeDfaOceanSiteTimeSeriesFile();

    void Open(const std::string& path, const std::string& mode);
    void SetConfig(const VeDatTechDataList& configuration) { config = configuration; }
    void Init(const std::vector<VeDatProfile*>& profiles);
    void SetProfile(const VeDatProfile& profile, int index);
    void GetGf3Codes(std::vector<std::string>& codes) const { codes = gf3Codes; }
    void GetConfig(VeDatTechDataList& configuration) const { configuration = config; }
    // The most cells one write of a variable's values takes (1 << 20); a row is
    // never split. Tests lower it to write a few profiles in many slices.
    void SetSliceCells(long cells) { sliceCells = cells; }

protected:
    // Writes the arrays once; a second close has nothing left to write.
    void WriteHeldValues() override;

private:
    // The sensor depths met while the records are scanned, in order of first
    // appearance, each with the flag of the first record that brought it.
    // `placeable` drops to 0 at a record without a depth, or at a depth met twice
    // within one profile (compared with ==, as the axis lookups do: NaN never
    // matches). A NaN depth is kept apart, in `notANumber`: no lookup would ever
    // find it on the axis.
    struct DepthScan
    {
        std::vector<std::pair<double, char>> depths;
        std::unordered_map<double, std::size_t> index;   // position in `depths`
        std::vector<std::size_t> lastProfile;            // by position in `depths`
        int placeable = 1;
        double notANumber = 0.0;                         // the first NaN depth; 0 while none
        void Add(const VeDatMeasure& depth, std::size_t profile);
    };

    // What the profiles span; an unset bound stays undefined.
    struct Ranges
    {
        VeTime start;
        VeTime end;
        double lonMin, lonMax, latMin, latMax, depthMin, depthMax;
        int depthCount;   // the size of the DEPTH dimension
        DepthScan depthScan;
        Ranges();
    };

    void ComputeDistinctDimensionsFromProfiles(const std::vector<VeDatProfile*>& profiles, Ranges& ranges);
    // The DEPTH axis from the scan of the profiles' records, which the ranges
    // took in their one pass over the records.
    void ComputeDistinctDepthFromProfiles(const DepthScan& depthScan, int& depthCount, std::vector<double>& depths,
                                          std::vector<char>& flags);
    void ComputeDynamicAttributes(const Ranges& ranges);
    void InitDimensions(int profileCount, int depthCount);
    void InitVariables(const std::vector<double>& depths, const std::vector<char>& flags);
    void InitAttributes();

    void AddCode(const std::string& type);
    void DefineVar(const std::string& var, VeDfa_e_ncType type, const std::string& dim,
                   const std::vector<VeDfaAttributeSpec>& table);
    void AddVarAtts(const std::string& var, const std::vector<VeDfaAttributeSpec>& table);
    void AddParameterAtts(const std::string& code);
    void AddConfigEntry(const std::string& code, const std::string& value);
    // The cells of one variable along TIME (or POSITION): `width` cells a row,
    // preset to the variable's fill value.
    template <class T> struct Column
    {
        std::string var;
        long width = 1;
        std::vector<T> cells;
        T& At(long row, long level) { return cells[row * width + level]; }
    };
    struct ParameterColumns
    {
        Column<float> values;
        Column<unsigned char> flags;
        Column<char> modes;
    };

    template <class T> void InitColumn(Column<T>& column, const std::string& var, long width);
    void InitColumns();
    // Writes rows [0, rows) of a column, as many rows a call as sliceCells allows.
    template <class T> void WriteColumn(const Column<T>& column, long rows);
    void WriteColumns();
    // A flag's digit as a byte, in the arrays or in the file; any other
    // character leaves the fill value.
    static void SetFlag(Column<unsigned char>& column, char flag, long row, long level);
    void PutFlag(const std::string& var, char flag, long i, long j);
    // The DEPTH index of record j of a profile, given the record's measures.
    long DepthIndex(const std::vector<VeDatMeasure>& measures, int j) const;

    std::string outputPath;
    VeDatTechDataList config;
    std::vector<std::string> gf3Codes;
    // The index of each depth on the DEPTH axis, when every record is placed by
    // its own depth; empty when records are placed by their order in the profile.
    std::unordered_map<double, long> depthIndex;

    // The values of every profile until Close writes them: rows are profile
    // indices; timeRows and positionRows are one more than the last row that got
    // a value along TIME and along POSITION.
    long rowCount = 0;
    long timeRows = 0;
    long positionRows = 0;
    Column<double> times;
    Column<unsigned char> timeFlags;
    Column<float> latitudes;
    Column<float> longitudes;
    Column<unsigned char> positionFlags;
    std::vector<ParameterColumns> parameters;   // in the order of gf3Codes
    std::vector<long> parameterOfType;          // by measure type number; -1: none
    std::vector<VeDatMeasure> measures;         // the measures of the record at hand
    long sliceCells = 1L << 20;
};

#endif
