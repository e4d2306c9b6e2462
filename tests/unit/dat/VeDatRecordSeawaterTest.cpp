/*
 * Tests the seawater computations of VeDatRecord: static formulas for depth from pressure and its
 * inverse, density, salinity, and current speed and direction. It also tests the members that read
 * their inputs from a record's measures and add the derived measure. Records are built from (type,
 * value, quality) lists. The Failure helper captures stderr while an operation throws
 * VeStc_e_Error, checks each sent record's location, and returns the (system, number) pairs. The
 * cases cover check values, the flag given to new measures, their place at the end of the list,
 * depth standing in for pressure, failures that leave the record equal to before, and unset
 * results.
 */
#include "VeDatDefs.h"
#include "VeDatLatitude.h"
#include "VeDatMeasure.h"
#include "VeDatPhysicalParameterCodes.h"
#include "VeDatRecord.h"
#include "VeStcError.h"
#include "VeTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
// Pairs of (system id, number) parsed from the sent records, in sending order.
typedef std::vector<std::pair<int, int>> Numbers;

struct Input
{
    std::string type;
    double value;
    char quality;
};

// Builds a plain record holding one measure per input, in the given order.
VeDatRecord MakeRecord(std::initializer_list<Input> inputs)
{
    VeDatRecord record;
    for (const Input& input : inputs) {
        record.AddMeasure(VeDatMeasure(input.type, input.value, input.quality));
    }
    return record;
}

// Types of the record's measures in their order.
std::vector<std::string> Types(const VeDatRecord& record)
{
    std::vector<std::string> types;
    for (int i = 0; i < record.GetMeasureCount(); ++i) {
        types.push_back(record.GetMeasure(i).GetType());
    }
    return types;
}

// Runs an operation that must fail; returns the (system id, number) of the records it sent.
Numbers Failure(const std::function<void()>& operation)
{
    VeTestStderrCapture capture;
    // The operation must throw the library's error type. Stderr is captured meanwhile so the
    // records it prints can be parsed afterwards.
    EXPECT_THROW(operation(), VeStc_e_Error);
    const std::string text = capture.Stop();
    for (const VeTestRecord& record : VeTestParseRecords(text)) {
        // rfind with start position 0 can only match at the beginning, so this checks that each
        // location begins with the class prefix.
        EXPECT_EQ(record.location.rfind("VeDatRecord 1.17 ", 0), 0u) << record.location;
    }
    return VeTestRecordNumbers(text);
}

// Latitudes with flag 1, shared by the depth and pressure cases.
const VeDatLatitude k_lat30(30.0, 1);
const VeDatLatitude k_lat45(45.0, 1);
}

TEST(VeDatRecordSeawaterTest, PublishedCheckValues)
{
    // Pressure 10000 at latitude 30 gives depth 9712.653 to within half of the last shown digit.
    EXPECT_NEAR(VeDatRecord::ComputeDephValueByFofonoff(10000, 30), 9712.653, 0.5e-3);
    EXPECT_NEAR(VeDatRecord::ComputeDensValue(10000, 25 / 1.00024, 35), 1.0625382, 0.5e-7);
    // The result must be 40 to four decimals.
    EXPECT_NEAR(VeDatRecord::ComputePsalValue(10000, 40, 1.888091 * 42.914), 40.0000, 0.5e-4);
    // 42.914 at single precision is slightly larger: not 35.0000000.
    EXPECT_NEAR(VeDatRecord::ComputePsalValue(0, 15, 42.914), 35.0000013, 1e-7);
}

TEST(VeDatRecordSeawaterTest, PressureFromDepthInvertsTheDepthFormula)
{
    // Depth 1000 at latitude 45 needs pressure 1010.637. Feeding that back to the forward formula
    // returns 1000 to within 1e-6, so the search result is precise.
    const double p = VeDatRecord::ComputePresValueByFofonoffInv(1000, 45);
    EXPECT_NEAR(p, 1010.637, 1e-3);
    EXPECT_NEAR(VeDatRecord::ComputeDephValueByFofonoff(p, 45), 1000.0, 1e-6);
    // Outside the searched interval (0, 3000) decibars there is no pressure.
    EXPECT_EQ(VeDatRecord::ComputePresValueByFofonoffInv(0, 30), 0.0);
    // Depth 2970 would need more than 3000 decibars and gives 0, while depth 2950 still has a root
    // just under the limit.
    EXPECT_EQ(VeDatRecord::ComputePresValueByFofonoffInv(2970, 30), 0.0);
    EXPECT_GT(VeDatRecord::ComputePresValueByFofonoffInv(2950, 30), 2990.0);
}

TEST(VeDatRecordSeawaterTest, CurrentSpeedAndDirection)
{
    struct Case
    {
        double east, north, direction, speed;
    };
    // Direction is in degrees clockwise from north: east 3, north 4 gives 36.869929 with speed 5.
    // Due south, due west and the zero vector give the slightly offset values listed, and the 1e-6
    // tolerance pins those exact results.
    const Case cases[] = {
        {3, 4, 36.869929, 5}, {0, 1, 0, 1}, {0, -1, 180.000152, 1}, {-1, 0, 269.999924, 1}, {0, 0, 90.000076, 0},
    };
    for (const Case& k : cases) {
        double direction = 0;
        // Speed starts at -1, so a call that left it untouched would fail every case.
        double speed = -1;
        VeDatRecord::ComputeCurrentDvFromCurrentUv(k.east, k.north, direction, speed);
        EXPECT_NEAR(direction, k.direction, 1e-6) << k.east << "," << k.north;
        EXPECT_NEAR(speed, k.speed, 1e-12) << k.east << "," << k.north;
    }
}

TEST(VeDatRecordSeawaterTest, SalinityFlagIsKeptOrZeroAndTheMeasureGoesLastOnce)
{
    const VeDatRecord source = MakeRecord({{VeDat_k_ppPressure, 0, '1'},
                                           {VeDat_k_ppSalinity, 1.0, '3'},
                                           {VeDat_k_ppTemperature, 15, '1'},
                                           {VeDat_k_ppConductivity, 42.914, '1'}});
    // Salinity moves from its old place to the end, after pressure, temperature and conductivity.
    const std::vector<std::string> order = {VeDat_k_ppPressure, VeDat_k_ppTemperature, VeDat_k_ppConductivity,
                                            VeDat_k_ppSalinity};
    struct Case
    {
        int keepQuality;
        char flag;
    };
    // keepQuality 1 keeps the old salinity's flag '3', while 0 and 2 both give '0'.
    for (const Case& k : {Case{1, '3'}, Case{0, '0'}, Case{2, '0'}}) {
        VeDatRecord record = source;
        record.ComputeAndAddPsalMeasure(k.keepQuality);
        EXPECT_EQ(Types(record), order) << k.keepQuality;
        const VeDatMeasure salinity = record.GetMeasure(VeDat_k_ppSalinity);
        // Pressure 0, temperature 15 and conductivity 42.914 give 35.0000013, the same as the
        // static check value above.
        EXPECT_NEAR(salinity.GetValue(), 35.0000013, 1e-7);
        EXPECT_EQ(salinity.GetQuality(), k.flag) << k.keepQuality;
    }

    // Without an earlier salinity, keeping the flag still gives '0'.
    VeDatRecord record = MakeRecord(
        {{VeDat_k_ppPressure, 0, '1'}, {VeDat_k_ppTemperature, 15, '1'}, {VeDat_k_ppConductivity, 42.914, '1'}});
    record.ComputeAndAddPsalMeasure(1);
    EXPECT_EQ(record.GetMeasure(VeDat_k_ppSalinity).GetQuality(), '0');
}

TEST(VeDatRecordSeawaterTest, DepthStandsInForAMissingPressure)
{
    VeDatRecord record = MakeRecord(
        {{VeDat_k_ppDepth, 10000, '1'}, {VeDat_k_ppTemperature, 25 / 1.00024, '2'}, {VeDat_k_ppSalinity, 35, '3'}});
    // Depth 10000 stands in for pressure and yields the same density as the static check with
    // pressure 10000. The new measure is appended fourth, with flag '0'.
    record.ComputeAndAddDensMeasure();
    const VeDatMeasure density = record.GetMeasure(3);
    EXPECT_EQ(density.GetType(), VeDat_k_ppDensity);
    EXPECT_NEAR(density.GetValue(), 1.0625382, 0.5e-7);
    EXPECT_EQ(density.GetQuality(), '0');

    // With both, the pressure is the one used.
    record.AddMeasure(VeDatMeasure(VeDat_k_ppPressure, 0, '1'));
    // Now pressure 0 is used and gives a density below 1.03. The density is replaced, not
    // duplicated, so the record holds depth, temperature, salinity, pressure and density: five
    // measures.
    record.ComputeAndAddDensMeasure();
    EXPECT_LT(record.GetMeasure(VeDat_k_ppDensity).GetValue(), 1.03);
    EXPECT_EQ(record.GetMeasureCount(), 5);
}

TEST(VeDatRecordSeawaterTest, DepthAndPressureMembersCarryTheGivenFlag)
{
    VeDatRecord record = MakeRecord({{VeDat_k_ppPressure, 10000, '1'}});
    // The new depth is appended second and carries the flag given, not the pressure's flag.
    record.ComputeAndAddDephMeasureByFofonoff(k_lat30, '5');
    const VeDatMeasure depth = record.GetMeasure(1);
    EXPECT_EQ(depth.GetType(), VeDat_k_ppDepth);
    EXPECT_NEAR(depth.GetValue(), 9712.653, 0.5e-3);
    EXPECT_EQ(depth.GetQuality(), '5');

    // The pressure already present is replaced by the computed one, which is placed after depth.
    record = MakeRecord({{VeDat_k_ppPressure, 1.0, '4'}, {VeDat_k_ppDepth, 1000, '1'}});
    record.ComputeAndAddPresMeasureByFofonoffInv(k_lat45, '7');
    EXPECT_EQ(Types(record), (std::vector<std::string>{VeDat_k_ppDepth, VeDat_k_ppPressure}));
    EXPECT_NEAR(record.GetMeasure(1).GetValue(), 1010.637, 1e-3);
    EXPECT_EQ(record.GetMeasure(1).GetQuality(), '7');
}

TEST(VeDatRecordSeawaterTest, CurrentMembersReplaceAnOlderSpeed)
{
    VeDatRecord record = MakeRecord(
        {{VeDat_k_ppCurrentSpeed, 9, '4'}, {VeDat_k_ppCurrentEast, 3, '2'}, {VeDat_k_ppCurrentNorth, 4, '2'}});
    // The older speed 9 is dropped, and direction and speed are appended after the two components
    // with the given flag.
    record.ComputeAndAddCurrentDvFromCurrentUv('1');
    EXPECT_EQ(Types(record), (std::vector<std::string>{VeDat_k_ppCurrentEast, VeDat_k_ppCurrentNorth,
                                                       VeDat_k_ppCurrentDirection, VeDat_k_ppCurrentSpeed}));
    EXPECT_NEAR(record.GetMeasure(2).GetValue(), 36.869929, 1e-6);
    EXPECT_EQ(record.GetMeasure(3).GetValue(), 5.0);
    EXPECT_EQ(record.GetMeasure(2).GetQuality(), '1');
    EXPECT_EQ(record.GetMeasure(3).GetQuality(), '1');
}

// A missing input sends its error then the member's trace, and changes nothing.
// Codes are compared as text: "PRES", "08" or " 28" are not the pressure code.
TEST(VeDatRecordSeawaterTest, MissingInputsFailAndLeaveTheRecordUnchanged)
{
    struct Case
    {
        const char* name;
        VeDatRecord record;
        std::function<void(VeDatRecord&)> operation;
        Numbers numbers;
    };
    // Inputs with flag 1, combined below so that each case lacks one needed measure.
    const Input pres{VeDat_k_ppPressure, 10, '1'};
    const Input deph{VeDat_k_ppDepth, 10, '1'};
    const Input temp{VeDat_k_ppTemperature, 10, '1'};
    const Input cond{VeDat_k_ppConductivity, 40, '1'};
    const Input psal{VeDat_k_ppSalinity, 35, '1'};
    const std::string gf3Pressure("PRES");
    const std::string paddedPressure(" 28");
    const auto psal1 = [](VeDatRecord& r) { r.ComputeAndAddPsalMeasure(1); };
    const auto dens = [](VeDatRecord& r) { r.ComputeAndAddDensMeasure(); };
    const Case cases[] = {
        {"psal without temperature", MakeRecord({pres, cond, psal}), psal1, {{3, 4506}, {3, 4508}}},
        {"psal without pressure or depth", MakeRecord({{gf3Pressure, 10, '1'}, {paddedPressure, 10, '1'}}), psal1,
         {{3, 4505}, {3, 4508}}},
        {"psal without conductivity", MakeRecord({deph, temp, psal}), psal1, {{3, 4507}, {3, 4508}}},
        {"dens without pressure or depth", MakeRecord({temp, psal}), dens, {{3, 4505}, {3, 4510}}},
        {"dens without temperature", MakeRecord({pres, psal}), dens, {{3, 4506}, {3, 4510}}},
        {"dens without salinity", MakeRecord({pres, temp, cond}), dens, {{3, 4509}, {3, 4510}}},
        {"depth without pressure", MakeRecord({deph, temp}),
         [](VeDatRecord& r) { r.ComputeAndAddDephMeasureByFofonoff(k_lat30, '1'); }, {{3, 4511}, {3, 4512}}},
        {"pressure without depth", MakeRecord({pres, {"09", 10, '1'}}),
         [](VeDatRecord& r) { r.ComputeAndAddPresMeasureByFofonoffInv(k_lat30, '1'); }, {{3, 4526}, {3, 4527}}},
        {"current without north", MakeRecord({{VeDat_k_ppCurrentEast, 1, '1'}}),
         [](VeDatRecord& r) { r.ComputeAndAddCurrentDvFromCurrentUv('1'); }, {{3, 4513}, {3, 4514}}},
        {"current without east", MakeRecord({{VeDat_k_ppCurrentNorth, 1, '1'}}),
         [](VeDatRecord& r) { r.ComputeAndAddCurrentDvFromCurrentUv('1'); }, {{3, 4513}, {3, 4514}}},
    };
    for (const Case& k : cases) {
        VeDatRecord record = k.record;
        // Record equality ignores measure order, so the types are also compared one by one to
        // catch a reordering.
        EXPECT_EQ(Failure([&] { k.operation(record); }), k.numbers) << k.name;
        EXPECT_TRUE(record == k.record) << k.name;
        EXPECT_EQ(Types(record), Types(k.record)) << k.name;
    }
}

// A derived measure is unset when it cannot be computed: an input is unset, or
// no pressure exists for a positive depth in the searched range.
TEST(VeDatRecordSeawaterTest, UncomputableValuesAreAddedUnset)
{
    // With pressure and the north component unset, the derived salinity, depth, direction and
    // speed are still added, each holding the unset value instead of failing.
    const double unset = VeDat_k_undefinedDouble;
    VeDatRecord record = MakeRecord({{VeDat_k_ppPressure, unset, '9'},
                                     {VeDat_k_ppTemperature, 15, '1'},
                                     {VeDat_k_ppConductivity, 42.914, '1'},
                                     {VeDat_k_ppCurrentEast, 1, '1'},
                                     {VeDat_k_ppCurrentNorth, unset, '9'}});
    record.ComputeAndAddPsalMeasure(0);
    record.ComputeAndAddDephMeasureByFofonoff(k_lat30, '1');
    record.ComputeAndAddCurrentDvFromCurrentUv('1');
    for (const std::string& type : {VeDat_k_ppSalinity, VeDat_k_ppDepth, VeDat_k_ppCurrentDirection,
                                    VeDat_k_ppCurrentSpeed}) {
        EXPECT_EQ(record.GetMeasure(type).GetValue(), unset) << type;
    }

    // Depth 2970 needs more than the searched 3000 decibars, as the inverse test showed, so the
    // pressure is unset.
    VeDatRecord deep = MakeRecord({{VeDat_k_ppDepth, 2970, '1'}});
    deep.ComputeAndAddPresMeasureByFofonoffInv(k_lat30, '1');
    EXPECT_EQ(deep.GetMeasure(VeDat_k_ppPressure).GetValue(), unset);

    VeDatRecord anywhere = MakeRecord({{VeDat_k_ppDepth, 1000, '1'}});
    anywhere.ComputeAndAddPresMeasureByFofonoffInv(VeDatLatitude(1), '1');   // undefined latitude
    EXPECT_EQ(anywhere.GetMeasure(VeDat_k_ppPressure).GetValue(), unset);

    // The static inverse returns 0.0 both for depth 0 and for out-of-range depths. The member
    // stores 0 here but unset for 2970, so it tells the two cases apart.
    VeDatRecord surface = MakeRecord({{VeDat_k_ppDepth, 0, '1'}});
    surface.ComputeAndAddPresMeasureByFofonoffInv(k_lat30, '1');
    EXPECT_EQ(surface.GetMeasure(VeDat_k_ppPressure).GetValue(), 0.0);
}
