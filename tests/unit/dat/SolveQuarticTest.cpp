#include "SolveQuartic.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
struct QuarticCase
{
    double a, b, c, d, e, min, max;
    double expected;
};
}

// (x-1)(x-2)(x-3)(x-4): the first candidate inside the open interval is returned,
// the bounds are excluded, and 0.0 stands for "no root".
TEST(SolveQuarticTest, RootsOneToFourByInterval)
{
    const QuarticCase cases[] = {
        {1, -10, 35, -50, 24, 0, 10, 4.0},
        {1, -10, 35, -50, 24, 0, 4, 3.0},
        {1, -10, 35, -50, 24, 4, 10, 0.0},
        {1, -10, 35, -50, 24, 0.5, 1.5, 1.0},
        {1, -10, 35, -50, 24, 1.5, 2.5, 2.0},
        {2, -20, 70, -100, 48, 0, 4, 3.0},   // the leading coefficient is normalised away
    };
    for (const QuarticCase& k : cases) {
        EXPECT_NEAR(SolveQuartic(k.a, k.b, k.c, k.d, k.e, k.min, k.max), k.expected, 1e-9)
            << "interval (" << k.min << ", " << k.max << ")";
    }
}

TEST(SolveQuarticTest, SymmetricRootsAndNoRealRoot)
{
    EXPECT_NEAR(SolveQuartic(1, 0, 0, 0, -16, -10, 10), 2.0, 1e-12);    // x^4 = 16
    EXPECT_NEAR(SolveQuartic(1, 0, 0, 0, -16, -10, 0), -2.0, 1e-12);
    EXPECT_EQ(SolveQuartic(1, 0, 0, 0, 1, -10, 10), 0.0);               // x^4 = -1
}

// Resolvent cubics whose Cardano terms lie on the imaginary axis or at zero: the
// cube root still gives a real root of the resolvent, so the real roots are found.
TEST(SolveQuarticTest, DegenerateResolventStillFindsTheRoots)
{
    // x^4 - 6x^2 + 1: roots +-(sqrt(2) +- 1).
    EXPECT_NEAR(SolveQuartic(1, 0, -6, 0, 1, 0, 10), std::sqrt(2.0) + 1.0, 1e-9);
    EXPECT_NEAR(SolveQuartic(1, 0, -6, 0, 1, 0, 1), std::sqrt(2.0) - 1.0, 1e-9);
    // (x-1)^4: a fourfold root.
    EXPECT_NEAR(SolveQuartic(1, -4, 6, -4, 1, 0, 10), 1.0, 1e-9);
}

TEST(SolveQuarticTest, CubicRootOfRealsAndConjugates)
{
    EXPECT_NEAR(CubicRoot({8, 0}).real(), 2.0, 1e-12);
    EXPECT_NEAR(CubicRoot({-27, 0}).real(), -3.0, 1e-12);
    EXPECT_EQ(CubicRoot({0, 0}), std::complex<double>(0, 0));

    const std::complex<double> zs[] = {{3, 4}, {-3, 4}, {0, 2}, {0, -5}, {-1e-3, 7}};
    for (const std::complex<double>& z : zs) {
        const std::complex<double> root = CubicRoot(z);
        const std::complex<double> cube = root * root * root;
        EXPECT_NEAR(cube.real(), z.real(), 1e-9) << z;
        EXPECT_NEAR(cube.imag(), z.imag(), 1e-9) << z;
        const std::complex<double> conjugateRoot = CubicRoot(std::conj(z));
        EXPECT_EQ(conjugateRoot, std::conj(root)) << z;
    }
}
