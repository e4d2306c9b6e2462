/*
 * Checks that each physical parameter code constant holds its expected text and that no two
 * constants share a text. A table pairs each constant's address with its text. One loop compares
 * each pair and collects the texts in a set, whose size must come to 80.
 */
#include "VeDatPhysicalParameterCodes.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace
{
// Holds the constant's address rather than a copy. A namespace-scope std::string defined in
// another translation unit may not be constructed yet while this table is initialised, but its
// address can be taken then.
struct CodeEntry
{
    // Dereferenced only inside the test body, after static initialisation has finished.
    const std::string* constant;
    // The table lists constants in declaration order, not by number, which is why "153" and "154"
    // come before "106".
    const char* text;
};

// Every constant with its code, in declaration order.
const CodeEntry k_codes[] = {
        {&VeDat_k_ppDensity, "8"},
        {&VeDat_k_ppDepth, "9"},
        {&VeDat_k_ppDissolvedOxygen, "12"},
        {&VeDat_k_ppCurrentEast, "13"},
        {&VeDat_k_ppCurrentNorth, "20"},
        {&VeDat_k_ppPressure, "28"},
        {&VeDat_k_ppSalinity, "30"},
        {&VeDat_k_ppSeaSurfaceSalinity, "33"},
        {&VeDat_k_ppSeaSurfaceTemperature, "34"},
        {&VeDat_k_ppTemperature, "35"},
        {&VeDat_k_ppWindCurrentEast, "43"},
        {&VeDat_k_ppWindCurrentNorth, "44"},
        {&VeDat_k_ppConductivity, "45"},
        {&VeDat_k_ppCorrectedPressure, "46"},
        {&VeDat_k_ppSeaSurfaceTemperatureModel, "49"},
        {&VeDat_k_ppLagrangianBuoyCurrentFlag, "50"},
        {&VeDat_k_ppLagrangianSpeedX, "51"},
        {&VeDat_k_ppLagrangianSpeedY, "52"},
        {&VeDat_k_ppLagrangianSpeedDuration, "53"},
        {&VeDat_k_ppWindStressEast, "54"},
        {&VeDat_k_ppWindStressNorth, "55"},
        {&VeDat_k_ppTemperatureAccuracy, "56"},
        {&VeDat_k_ppSalinityAccuracy, "57"},
        {&VeDat_k_ppJacketTemperature, "58"},
        {&VeDat_k_ppCurrentSpeed, "59"},
        {&VeDat_k_ppCurrentDirection, "60"},
        {&VeDat_k_ppFluorescence, "63"},
        {&VeDat_k_ppAdjustedSalinity, "70"},
        {&VeDat_k_ppAdjustedSalinityError, "71"},
        {&VeDat_k_ppAtmPressure, "82"},
        {&VeDat_k_ppAtmPressureTendency, "83"},
        {&VeDat_k_ppAtmPressureUnreduced, "84"},
        {&VeDat_k_ppWindSpeed, "87"},
        {&VeDat_k_ppWindDirection, "88"},
        {&VeDat_k_ppAirTemperature, "89"},
        {&VeDat_k_ppHumidity, "90"},
        {&VeDat_k_ppWavePeriod, "94"},
        {&VeDat_k_ppWaveHeight, "95"},
        {&VeDat_k_ppOxygenTemperature, "96"},
        {&VeDat_k_ppDewPointTemperature, "153"},
        {&VeDat_k_ppWaveDirection, "154"},
        {&VeDat_k_ppPrecipitationRate, "106"},
        {&VeDat_k_ppChlorophyll, "114"},
        {&VeDat_k_ppLightAttenuation, "133"},
        {&VeDat_k_ppLightTransmission, "134"},
        {&VeDat_k_ppTurbidity, "135"},
        {&VeDat_k_ppPluviometry, "144"},
        {&VeDat_k_ppRiverFlow, "145"},
        {&VeDat_k_ppSeaLevel, "146"},
        {&VeDat_k_ppPrecipitation, "150"},
        {&VeDat_k_ppEvapotranspiration, "151"},
        {&VeDat_k_ppGriddedEvapotranspiration, "152"},
        {&VeDat_k_ppIrradianceW1, "165"},
        {&VeDat_k_ppIrradianceW2, "166"},
        {&VeDat_k_ppIrradianceW3, "167"},
        {&VeDat_k_ppBackscattering, "168"},
        {&VeDat_k_ppCDOM, "169"},
        {&VeDat_k_ppStandartTemperature, "161"},
        {&VeDat_k_ppStandartSalinity, "162"},
        {&VeDat_k_ppStandartOxygen, "163"},
        {&VeDat_k_ppStandartLightAttenuation, "164"},
        {&VeDat_k_ppStandartIrradianceW1, "170"},
        {&VeDat_k_ppStandartIrradianceW2, "171"},
        {&VeDat_k_ppStandartIrradianceW3, "172"},
        {&VeDat_k_ppBphase, "175"},
        {&VeDat_k_ppSoundVelocity, "504"},
        {&VeDat_k_ppRafosHeight, "RAFOS_HEIGHT_"},
        {&VeDat_k_ppRafosTime, "RAFOS_TIME_"},
        {&VeDat_k_ppRafosHeight1, "RAFOS_HEIGHT_1"},
        {&VeDat_k_ppRafosTime1, "RAFOS_TIME_1"},
        {&VeDat_k_ppRafosHeight2, "RAFOS_HEIGHT_2"},
        {&VeDat_k_ppRafosTime2, "RAFOS_TIME_2"},
        {&VeDat_k_ppRafosHeight3, "RAFOS_HEIGHT_3"},
        {&VeDat_k_ppRafosTime3, "RAFOS_TIME_3"},
        {&VeDat_k_ppRafosHeight4, "RAFOS_HEIGHT_4"},
        {&VeDat_k_ppRafosTime4, "RAFOS_TIME_4"},
        {&VeDat_k_ppRafosHeight5, "RAFOS_HEIGHT_5"},
        {&VeDat_k_ppRafosTime5, "RAFOS_TIME_5"},
        {&VeDat_k_ppRafosHeight6, "RAFOS_HEIGHT_6"},
        {&VeDat_k_ppRafosTime6, "RAFOS_TIME_6"},
};
}

TEST(VeDatPhysicalParameterCodesTest, EightyDistinctCodesWithTheirTexts)
{
    std::set<std::string> seen;
    for (const CodeEntry& entry : k_codes) {
        // Compares the constant's current text with the text the table expects.
        EXPECT_EQ(*entry.constant, entry.text);
        // The second member of insert's result is false when the text is already in the set, so a
        // duplicate fails here and the message names the shared text.
        EXPECT_TRUE(seen.insert(*entry.constant).second) << "shared code " << *entry.constant;
    }
    // When all texts are distinct, the set size equals the table length, so this number must
    // change whenever an entry is added to or removed from the table.
    EXPECT_EQ(seen.size(), 80u);
}
