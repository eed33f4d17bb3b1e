// vykconst.h: the physical and unit constants of the system, each defined here once and used
// everywhere by its name.
//
// The values are the system's own, as its formulas, pictures, listings and files have always
// used them; where the system uses two values of one quantity on purpose, each has its own name
// and its reason beside it.  Everything is constexpr: nothing runs at start-up.  The _F twins
// are the same values rounded to float, for code that computes in single precision (a float
// expression with a double constant would round differently).
#ifndef VYKCONST_H
#define VYKCONST_H

// ---------------------------------------------------------------------------------------------
// Angles: pi taken as 3.1415926535898.  Degrees become radians by 0.017453292519943334 and
// radians degrees by 57.295779513082195 (both exactly the quotients below).
// ---------------------------------------------------------------------------------------------
constexpr double VYK_PI = 3.1415926535898;
constexpr double VYK_DEG2RAD = VYK_PI / 180;  // radians per degree
constexpr double VYK_RAD2DEG = 180 / VYK_PI;  // degrees per radian

// ---------------------------------------------------------------------------------------------
// Temperature
// ---------------------------------------------------------------------------------------------
constexpr double VYK_KELVIN = 273.15;  // degrees C to kelvin (0 degrees C in K)
constexpr float VYK_KELVIN_F = static_cast<float>(VYK_KELVIN);

// ---------------------------------------------------------------------------------------------
// Wind speed.  The system converts a knot three ways, as vykunit.h explains: pictures keep the
// system's factor (that of "units.lup"), and a value read from a file stays what the file holds.
// ---------------------------------------------------------------------------------------------
/// Knots per m/s as every picture, listing and product shows them (knots = m/s * 1.944).
constexpr double VYK_KNOTS_PER_MS = 1.944;
constexpr float VYK_KNOTS_PER_MS_F = static_cast<float>(VYK_KNOTS_PER_MS);
/// m/s per knot of the sounding calculations' vector work and of the upper-air files that store
/// m/s (knots * 0.5144).
constexpr double VYK_MS_PER_KNOT = 0.5144;
constexpr float VYK_MS_PER_KNOT_F = static_cast<float>(VYK_MS_PER_KNOT);
/// The knot by definition, a nautical mile (1852 m) per hour in m/s: units written in data files.
constexpr double VYK_KNOT = 1852.0 / 3600.0;

// ---------------------------------------------------------------------------------------------
// Length
// ---------------------------------------------------------------------------------------------
/// The foot in m, by definition.
constexpr double VYK_FOOT = 0.3048;
constexpr float VYK_FOOT_F = static_cast<float>(VYK_FOOT);
/// Feet per m of heights printed in feet (h * 3.2808).
constexpr double VYK_FEET_PER_M = 3.2808;
constexpr float VYK_FEET_PER_M_F = static_cast<float>(VYK_FEET_PER_M);

// ---------------------------------------------------------------------------------------------
// Dry air and gravity
// ---------------------------------------------------------------------------------------------
/// The gas constant of dry air R_d, J/(kg K).
constexpr double VYK_RD = 287.05;
constexpr float VYK_RD_F = static_cast<float>(VYK_RD);
/// Gravity g, m/s2.
constexpr double VYK_GRAVITY = 9.8;
constexpr float VYK_GRAVITY_F = static_cast<float>(VYK_GRAVITY);
/// g / R_d (0.03414039365964118), K/m.
constexpr double VYK_G_OVER_RD = VYK_GRAVITY / VYK_RD;
/// kappa, R_d / c_p, as the exponent of the potential temperature: T (1000/p)^0.286.
constexpr double VYK_KAPPA = 0.286;

// ---------------------------------------------------------------------------------------------
// The standard atmosphere's troposphere: p = P0 ((T0 - LAPSE z) / T0)^EXP.
// ---------------------------------------------------------------------------------------------
constexpr double VYK_STD_T0 = 288.15;    // K at sea level
constexpr double VYK_STD_P0 = 1013.25;   // mb at sea level
constexpr double VYK_STD_LAPSE = 0.0065;  // K/m
/// g / (R_d LAPSE), the exponent of the pressure at a height.
constexpr double VYK_STD_EXP = 5.25588;
/// Its inverse, the exponent of the temperature at a pressure (pressure altitudes).
constexpr double VYK_STD_EXP_INV = 0.190263;
/// The exponent of the surface pressure from an altimeter setting (sfc_pr_alt), which has
/// always been taken one digit shorter than VYK_STD_EXP.
constexpr double VYK_STD_EXP_ALTIM = 5.2558;

// ---------------------------------------------------------------------------------------------
// The earth, in plot units of 100 km.  The map projections take the sphere of radius 63.7122;
// great-circle distances (an earth of 6371.3 km) and the seams of the Mercator and Mollweide
// maps that lines and contours cross take 63.713.
// ---------------------------------------------------------------------------------------------
constexpr double VYK_EARTH_RADIUS = 63.7122;
constexpr double VYK_EARTH_RADIUS_DIST = 63.713;
/// km per degree of latitude of map offsets and grid spacings.
constexpr double VYK_KM_PER_DEG = 111.195;

#endif
