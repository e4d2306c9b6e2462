// @(#) VELMORAN VeDatRecordSeawater.cpp 1.17 08/10/24
//
// Seawater computations of records: practical salinity (PSS-78), density
// (EOS-80, high-pressure form), depth from pressure and back, current speed and
// direction; and the members that derive such a measure from a record's own
// measures, found by the system's physical-parameter codes.
#include "VeDatRecord.h"

#include "SolveQuartic.h"
#include "VeDatDefs.h"
#include "VeDatPhysicalParameterCodes.h"
#include "VeStcError.h"

#include <cmath>
#include <initializer_list>
#include <limits>

[[maybe_unused]] static const char* const VeDatRecordSeawater_sccsId =
    "@(#) VELMORAN VeDatRecordSeawater.cpp 1.17 08/10/24";

namespace
{
// The record's own sending unit.
const VeStcUnit& Unit()
{
    return VeDatRecord::Keys::Unit();
}

// Conductivity of standard seawater (salinity 35, 15 degrees Celsius, zero
// pressure) in mS/cm: the reference of the conductivity ratio.
const double k_standardConductivity = 42.914;
// Degrees per radian as the depth formulas write it.
const double k_degreesPerRadian = 57.29578;
// Pi as the current direction writes it (directions come out slightly above
// exact degrees: due east is 90.000076).
const double k_pi = 3.14159;

// Inputs of the salinity are taken at single precision; a value beyond the
// single-precision range becomes an infinity (a plain cast would be undefined).
double ToSingle(double value)
{
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::copysign(std::numeric_limits<double>::infinity(), value);
    }
    return static_cast<double>(static_cast<float>(value));
}

// sin^2 of the latitude, as the gravity term of the depth formula uses it.
double SinSquared(double latitude)
{
    const double s = std::sin(latitude / k_degreesPerRadian);
    return s * s;
}

// Gravity at the surface for the latitude (m/s^2), without the pressure term.
double SurfaceGravity(double latitude)
{
    const double x = SinSquared(latitude);
    return 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * x) * x);
}

// Density of pure water at zero pressure (kg/m3), temperature on IPTS-68.
double PureWaterDensity(double t)
{
    return 999.842594 + t * (6.793952e-2 + t * (-9.095290e-3 + t * (1.001685e-4 + t * (-1.120083e-6 + t * 6.536332e-9))));
}

// Density of seawater at zero pressure (kg/m3).
double SurfaceDensity(double t, double s, double s15)
{
    return PureWaterDensity(t) + s * (0.824493 + t * (-4.0899e-3 + t * (7.6438e-5 + t * (-8.2467e-7 + t * 5.3875e-9)))) +
           s15 * (-5.72466e-3 + t * (1.0227e-4 - t * 1.6546e-6)) + 4.8314e-4 * s * s;
}

// Secant bulk modulus (bars) at the pressure pBar (bars).
double SecantBulkModulus(double t, double s, double s15, double pBar)
{
    const double kw = 19652.21 + t * (148.4206 + t * (-2.327105 + t * (1.360477e-2 - t * 5.155288e-5)));
    const double k0 = kw + s * (54.6746 + t * (-0.603459 + t * (1.09987e-2 - t * 6.1670e-5))) +
                      s15 * (7.944e-2 + t * (1.6483e-2 - t * 5.3009e-4));
    const double aw = 3.239908 + t * (1.43713e-3 + t * (1.16092e-4 - t * 5.77905e-7));
    const double a = aw + s * (2.2838e-3 + t * (-1.0981e-5 - t * 1.6078e-6)) + 1.91075e-4 * s15;
    const double bw = 8.50935e-5 + t * (-6.12293e-6 + t * 5.2787e-8);
    const double b = bw + s * (-9.9348e-7 + t * (2.0816e-8 + t * 9.1697e-10));
    return k0 + a * pBar + b * pBar * pBar;
}

// Value of the record's measure of this type; the error number when it has none.
double InputValue(const VeDatRecord& record, const std::string& type, int missingError)
{
    if (!record.HasMeasure(type)) {
        Unit().Raise(__LINE__, missingError);
    }
    return record.GetMeasure(type).GetValue();
}

// Pressure input of the salinity and density: the pressure measure, else the
// depth measure (metres taken as decibars).
double PressureOrDepthValue(const VeDatRecord& record)
{
    if (record.HasMeasure(VeDat_k_ppPressure)) {
        return record.GetMeasure(VeDat_k_ppPressure).GetValue();
    }
    return InputValue(record, VeDat_k_ppDepth, 4505);
}

// A derived measure is unset when one of its inputs is unset: computed from the
// largest double it would be an infinity or a meaningless number.
bool AnyUnset(std::initializer_list<double> inputs)
{
    for (double input : inputs) {
        if (input == VeDat_k_undefinedDouble) {
            return true;
        }
    }
    return false;
}
}

double VeDatRecord::ComputePsalValue(double pressure, double temperature, double conductivity)
{
    return Unit().Trace(__LINE__, 4522, [&] {
        const double p = ToSingle(pressure);
        const double t = ToSingle(temperature);
        const double r = ToSingle(conductivity) / k_standardConductivity;

        // Conductivity ratio of standard seawater at t, and the pressure correction.
        const double rt = 0.6766097 + t * (2.00564e-2 + t * (1.104259e-4 + t * (-6.9698e-7 + t * 1.0031e-9)));
        const double rp = 1.0 + p * (2.070e-5 + p * (-6.370e-10 + p * 3.989e-15)) /
                                    (1.0 + t * (3.426e-2 + t * 4.464e-4) + r * (4.215e-1 - 3.107e-3 * t));
        const double ratio = r / (rp * rt);

        const double r05 = std::pow(ratio, 0.5);
        const double r15 = std::pow(ratio, 1.5);
        const double r25 = std::pow(ratio, 2.5);
        const double r2 = ratio * ratio;
        const double dt = t - 15.0;
        const double ds = dt / (1.0 + 0.0162 * dt) *
                          (0.0005 - 0.0056 * r05 - 0.0066 * ratio - 0.0375 * r15 + 0.0636 * r2 - 0.0144 * r25);
        return 0.0080 - 0.1692 * r05 + 25.3851 * ratio + 14.0941 * r15 - 7.0261 * r2 + 2.7081 * r25 + ds;
    });
}

double VeDatRecord::ComputeDensValue(double pressure, double temperature, double salinity)
{
    return Unit().Trace(__LINE__, 4523, [&] {
        // The temperature is taken on ITS-90 and converted to IPTS-68; the
        // pressure is in decibars, the bulk modulus wants bars.
        const double t = temperature * 1.00024;
        const double s = salinity;
        const double s15 = s * std::sqrt(s);
        const double pBar = pressure / 10.0;
        const double rho0 = SurfaceDensity(t, s, s15);
        const double k = SecantBulkModulus(t, s, s15, pBar);
        return 1.0 / ((1.0 / rho0) * (1.0 - pBar / k)) / 1000.0;
    });
}

double VeDatRecord::ComputeDephValueByFofonoff(double pressure, double latitude)
{
    return Unit().Trace(__LINE__, 4524, [&] {
        const double p = pressure;
        const double gravity = SurfaceGravity(latitude) + 1.092e-6 * p;
        return (((-1.82e-15 * p + 2.279e-10) * p - 2.2512e-5) * p + 9.72659) * p / gravity;
    });
}

double VeDatRecord::ComputePresValueByFofonoffInv(double depth, double latitude)
{
    return Unit().Trace(__LINE__, 4528, [&] {
        // The depth formula written as a quartic in the pressure, searched
        // strictly between 0 and 3000 decibars.
        return SolveQuartic(-1.82e-15, 2.279e-10, -2.2512e-5, 9.72659 - 1.092e-6 * depth,
                            -SurfaceGravity(latitude) * depth, 0.0, 3000.0);
    });
}

void VeDatRecord::ComputeCurrentDvFromCurrentUv(double east, double north, double& direction, double& speed)
{
    Unit().Trace(__LINE__, 4525, [&] {
        speed = std::sqrt(east * east + north * north);
        double u = east;
        double v = north;
        if (speed != 0.0) {
            u /= speed;
            v /= speed;
        }
        const double angle = 180.0 * std::acos(v) / k_pi;
        direction = (u >= 0.0) ? angle : 360.0 - angle;
    });
}

void VeDatRecord::ComputeAndAddPsalMeasure(int keepQuality)
{
    Unit().Trace(__LINE__, 4508, [&] {
        const double p = PressureOrDepthValue(*this);
        const double t = InputValue(*this, VeDat_k_ppTemperature, 4506);
        const double c = InputValue(*this, VeDat_k_ppConductivity, 4507);
        VeDatMeasure salinity(VeDat_k_ppSalinity, VeDat_k_undefinedDouble, '0');
        if (keepQuality == 1 && HasMeasure(VeDat_k_ppSalinity)) {
            salinity = GetMeasure(VeDat_k_ppSalinity);   // keeps its flag
        }
        salinity.SetType(VeDat_k_ppSalinity);
        salinity.SetValue(AnyUnset({p, t, c}) ? VeDat_k_undefinedDouble : ComputePsalValue(p, t, c));
        AddMeasure(salinity);
    });
}

void VeDatRecord::ComputeAndAddDensMeasure()
{
    Unit().Trace(__LINE__, 4510, [&] {
        const double p = PressureOrDepthValue(*this);
        const double t = InputValue(*this, VeDat_k_ppTemperature, 4506);
        const double s = InputValue(*this, VeDat_k_ppSalinity, 4509);
        const double density = AnyUnset({p, t, s}) ? VeDat_k_undefinedDouble : ComputeDensValue(p, t, s);
        AddMeasure(VeDatMeasure(VeDat_k_ppDensity, density, '0'));
    });
}

void VeDatRecord::ComputeAndAddDephMeasureByFofonoff(const VeDatLatitude& latitude, char quality)
{
    Unit().Trace(__LINE__, 4512, [&] {
        const double p = InputValue(*this, VeDat_k_ppPressure, 4511);
        const double lat = latitude.Get();
        const double depth = AnyUnset({p, lat}) ? VeDat_k_undefinedDouble : ComputeDephValueByFofonoff(p, lat);
        AddMeasure(VeDatMeasure(VeDat_k_ppDepth, depth, quality));
    });
}

void VeDatRecord::ComputeAndAddPresMeasureByFofonoffInv(const VeDatLatitude& latitude, char quality)
{
    Unit().Trace(__LINE__, 4527, [&] {
        const double z = InputValue(*this, VeDat_k_ppDepth, 4526);
        const double lat = latitude.Get();
        double pressure = AnyUnset({z, lat}) ? VeDat_k_undefinedDouble : ComputePresValueByFofonoffInv(z, lat);
        if (pressure == 0.0 && z > 0.0) {
            // No pressure was found for this depth (beyond the 3000 decibars the
            // inversion searches): a pressure of 0 would be a wrong value.
            pressure = VeDat_k_undefinedDouble;
        }
        AddMeasure(VeDatMeasure(VeDat_k_ppPressure, pressure, quality));
    });
}

void VeDatRecord::ComputeAndAddCurrentDvFromCurrentUv(char quality)
{
    Unit().Trace(__LINE__, 4514, [&] {
        const double east = InputValue(*this, VeDat_k_ppCurrentEast, 4513);
        const double north = InputValue(*this, VeDat_k_ppCurrentNorth, 4513);
        double direction = VeDat_k_undefinedDouble;
        double speed = VeDat_k_undefinedDouble;
        if (!AnyUnset({east, north})) {
            ComputeCurrentDvFromCurrentUv(east, north, direction, speed);
        }
        AddMeasure(VeDatMeasure(VeDat_k_ppCurrentDirection, direction, quality));
        AddMeasure(VeDatMeasure(VeDat_k_ppCurrentSpeed, speed, quality));
    });
}
