/*
 * Checks the values that mark an unset field of each basic type, and the text of each GF3 code
 * constant, so a change to either header fails here.
 */
#include "VeDatDefs.h"
#include "VeDatGF3Codes.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(VeDatDefsTest, UndefinedValuesAreTheLargestOfTheirTypes)
{
    EXPECT_EQ(VeDat_k_undefinedChar, 0x7F);
    EXPECT_EQ(VeDat_k_undefinedShort, 32767);
    EXPECT_EQ(VeDat_k_undefinedInt, 2147483647);
    // The unset double is compared bit for bit through memcpy, which fixes its exact
    // representation rather than any value that compares equal to it.
    std::uint64_t bits;
    std::memcpy(&bits, &VeDat_k_undefinedDouble, sizeof bits);
    EXPECT_EQ(bits, 0x7FEFFFFFFFFFFFFFull);
    EXPECT_EQ(VeDat_k_undefinedString, "");
    EXPECT_EQ(VeDat_k_undefinedDateTime.Seconds(), 0u);
}

TEST(VeDatDefsTest, GF3CodesInDeclarationOrder)
{
    const std::string codes[] = {VeDat_k_GF3Pressure, VeDat_k_GF3Temperature, VeDat_k_GF3SurfaceTemperature,
                                 VeDat_k_GF3Conductivity, VeDat_k_GF3Salinity,
                                 VeDat_k_GF3SeaSurfacePracticalSalinity, VeDat_k_GF3Density, VeDat_k_GF3Depth,
                                 VeDat_k_GF3CurrentEast, VeDat_k_GF3CurrentNorth, VeDat_k_GF3CurrentWindEast,
                                 VeDat_k_GF3CurrentWindNorth, VeDat_k_GF3ModelSeaSurfaceTemperature};
    const char* texts[] = {"PRES", "TEMP", "SSTP", "CNDC", "PSAL", "SSPS", "DENS",
                           "DEPH", "EWCT", "NSCT", "EWCEPMMT", "NSCEPMMT", "MSST"};
    // Constants and texts are paired by position, so both arrays must keep the same order and
    // length; 13 is the length of each.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(codes[i], texts[i]);
}
