// @(#) VELMORAN SolveQuartic.h 1.1 08/10/24
//
// One real root of a quartic equation, by Ferrari's method through the
// resolvent cubic, and the cube root of a complex number that it relies on.
#ifndef SOLVEQUARTIC_H
#define SOLVEQUARTIC_H

#include <complex>

// A real root of a*x^4 + b*x^3 + c*x^2 + d*x + e = 0 lying strictly between min
// and max (the first of the four candidates that qualifies), 0.0 when none does.
// Raises nothing.
double SolveQuartic(double a, double b, double c, double d, double e, double min, double max);

// A cube root of z: for a pair of conjugates, the two results are conjugates too,
// and for two reals their real cube roots. Raises nothing.
std::complex<double> CubicRoot(std::complex<double> z);

#endif
