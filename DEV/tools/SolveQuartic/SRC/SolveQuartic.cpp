// @(#) VELMORAN SolveQuartic.cpp 1.1 08/10/24
#include "SolveQuartic.h"

#include <cmath>

[[maybe_unused]] static const char* const SolveQuartic_sccsId = "@(#) VELMORAN SolveQuartic.cpp 1.1 08/10/24";

namespace
{
typedef std::complex<double> Complex;

// Below this modulus the term B^2/4 - C + y is taken as 0 (the roots then pair up
// symmetrically around -B/4).
const double k_zeroR2 = 6e-6;

// The two complex numbers U and V whose cube roots add up to a real root of the
// reduced resolvent cubic t^3 + p*t + q = 0.
void CardanoTerms(double p, double q, Complex& u, Complex& v)
{
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    if (disc >= 0.0) {
        u = Complex(-q / 2.0 + std::sqrt(disc), 0.0);
        v = Complex(-q / 2.0 - std::sqrt(disc), 0.0);
    } else {
        // Also taken when disc is not a number.
        u = Complex(-q / 2.0, std::sqrt(-disc));
        v = Complex(-q / 2.0, -std::sqrt(-disc));
    }
}

// A real root y of the resolvent cubic y^3 + r1*y^2 + r2*y + r3 = 0 (as a complex
// number whose imaginary part cancels).
Complex ResolventRoot(double r1, double r2, double r3)
{
    const double p = (3.0 * r2 - r1 * r1) / 3.0;
    const double q = (2.0 * r1 * r1 * r1 - 9.0 * r1 * r2 + 27.0 * r3) / 27.0;
    Complex u;
    Complex v;
    CardanoTerms(p, q, u, v);
    return CubicRoot(u) + CubicRoot(v) - r1 / 3.0;
}

// True when z is real and lies strictly inside (min, max); not-a-number never does.
bool Qualifies(const Complex& z, double min, double max)
{
    return z.imag() == 0.0 && z.real() > min && z.real() < max;
}
}

double SolveQuartic(double a, double b, double c, double d, double e, double min, double max)
{
    const double B = b / a;
    const double C = c / a;
    const double D = d / a;
    const double E = e / a;

    const Complex y = ResolventRoot(-C, B * D - 4.0 * E, -B * B * E + 4.0 * C * E - D * D);

    double r2 = (B * B / 4.0 - C + y).real();
    const double base = 3.0 * B * B / 4.0 - 2.0 * C;
    Complex dc;
    Complex ec;
    if (std::fabs(r2) < k_zeroR2) {
        r2 = 0.0;
        const Complex s = std::sqrt(y * y - 4.0 * E);
        dc = std::sqrt(base + 2.0 * s);
        ec = std::sqrt(base - 2.0 * s);
    } else {
        const double x = base - r2;
        const double w = (4.0 * B * C - 8.0 * D - B * B * B) / (4.0 * std::sqrt(r2));
        dc = Complex(std::sqrt(x + w), 0.0);
        if (3.0 * B * B / 4.0 < r2 + 2.0 * C + w) {
            ec = Complex(0.0, std::sqrt(-(x - w)));
        } else {
            ec = Complex(std::sqrt(x - w), 0.0);
        }
    }

    const double h = std::sqrt(r2) / 2.0;
    const Complex candidates[4] = {
        (-B / 4.0 + h) + dc / 2.0,
        (-B / 4.0 + h) - dc / 2.0,
        (-B / 4.0 - h) + ec / 2.0,
        (-B / 4.0 - h) - ec / 2.0,
    };
    for (const Complex& z : candidates) {
        if (Qualifies(z, min, max)) {
            return z.real();
        }
    }
    return 0.0;
}

Complex CubicRoot(Complex z)
{
    const double x = z.real();
    const double y = z.imag();
    if (x == 0.0 && y == 0.0) {
        return Complex(0.0, 0.0);
    }
    // Angle in (-pi/2, pi/2] and the modulus carrying the sign of x, so that a
    // pair of conjugates gets conjugate roots; on the imaginary axis the angle is
    // +-pi/2 (atan and cos would give 0/0 there).
    double phi;
    double r;
    if (x == 0.0) {
        phi = (y > 0.0 ? 1.0 : -1.0) * std::acos(0.0);
        r = std::fabs(y);
    } else {
        phi = std::atan(y / x);
        r = x / std::cos(phi);
    }
    phi = phi / 3.0;
    const double m = (r / std::fabs(r)) * std::pow(std::fabs(r), 1.0 / 3.0);
    return Complex(m * std::cos(phi), m * std::sin(phi));
}
