// The grid placing both GRIB editions share: longitudes and their spans, angles and lengths as
// the editions state them, the centre of a projected grid from its first point, the Lambert
// conformal and polar stereographic grids, Mercator grids, and the widening of quasi-regular
// rows to the grid's columns.
#include "grib_internal.h"
#include "map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

float grib_lon_span(float lo1, float lo2, bool west, int n)
{
    float span = std::fmod(west ? lo1 - lo2 : lo2 - lo1, 360.0f);
    if (span < 0) span += 360.0f;
    return span == 0 && n > 1 ? 360.0f : span;
}

void grib_projected_centre(Domain &d, float la1, float lo1, float xdir, float ydir)
{
    const MAP_keep keep;
    Domain tmp = d;
    tmp.clat = la1;
    tmp.clon = lo1;
    MAP_domain(&tmp);
    float x1, y1;
    MAP_tran(la1, lo1, &x1, &y1);
    const float cx = x1 + xdir * float(d.nx - 1) / 2.0f * d.dx;
    const float cy = y1 + ydir * float(d.ny - 1) / 2.0f * d.dy;
    MAP_untran(cx, cy, &d.clat, &d.clon);
}

float grib_angle(long long units, long long per_degree, bool lon)
{
    if (lon && units > 180 * per_degree) units -= 360 * per_degree;
    return float(double(units) / double(per_degree));
}

float grib_plot_length(double millimetres, double radius)
{
    return float(millimetres * 1e-8 * (VYK_EARTH_RADIUS * 1e5 / radius));
}

void grib_conic_grid(Domain &d, const GRIB_conic &c)
{
    d.plat = c.south ? -90.0f : 90.0f;
    d.plon = c.lov;
    d.dx = grib_plot_length(c.dx_mm, c.radius);
    d.dy = grib_plot_length(c.dy_mm, c.radius);
    grib_projected_centre(d, c.la1, c.lo1, c.xdir, c.ydir);
}

/// Degrees by which nx columns dx apart may miss a full circle and still close it: the
/// rounding of dx to a float, times the columns.
constexpr double CIRCLE_SLACK = 360.0 * 1e-6;

void grib_widen_row(const float *v, size_t n, float *out, size_t nx, bool circle, double dx)
{
    if (n == 0) {
        for (size_t i = 0; i < nx; i++) out[i] = VYK_MISS_F;
        return;
    }
    // Column i lies i (n - 1) / (nx - 1) points from the row's first, or around a circle
    // i n dx / 360 points (i n / nx where the nx columns close the circle, as dx, held in a
    // float, only nearly says): a column on one of the row's points lies on it exactly.
    const bool closes = circle && std::fabs(double(nx) * dx - 360.0) <= CIRCLE_SLACK;
    const auto position = [&](size_t i) {
        if (closes) return double(i * n) / double(nx);
        if (circle) return double(i) * double(n) * dx / 360.0;
        return nx > 1 ? double(i * (n - 1)) / double(nx - 1) : 0.0;
    };
    for (size_t i = 0; i < nx; i++) {
        const double pos = position(i);
        size_t j = size_t(pos);
        double p = pos - double(j);
        if (j >= n) {
            if (circle) {
                j %= n;
            } else {
                j = n - 1;
                p = 0;
            }
        }
        const size_t j1 = circle ? (j + 1) % n : std::min(j + 1, n - 1);
        if (p == 0) out[i] = v[j];
        else if (VYK_is_miss(v[j]) || VYK_is_miss(v[j1])) out[i] = VYK_MISS_F;
        else out[i] = float(p * v[j1] + (1 - p) * v[j]);
    }
}

void grib_mercator_grid(Domain &d, const GRIB_mercator &m)
{
    d.proj = DOM_MERC;
    d.plat = 0;
    const float xdir = m.west ? -1.0f : 1.0f;
    const double lad = std::fabs(double(m.lad));
    if (m.di > 0 && m.dj > 0 && lad < MERCATOR_LAD_MAX) {
        // The increments are lengths at the latitude LaD, where the projection's scale is
        // 1 / cos(LaD).
        const double secant = 1.0 / std::cos(lad * std::numbers::pi / 180.0);
        d.dx = float(m.di * secant);
        d.dy = float(m.dj * secant);
    } else {
        // Without increments the grid spans its first and last points along its columns'
        // direction: eastward from the first point unless they run west.
        const float span = grib_lon_span(m.lo1, m.lo2, m.west, d.nx);
        const MAP_keep keep;
        Domain tmp = d;
        tmp.plon = m.lo1 + xdir * span / 2;
        tmp.clat = (m.la1 + m.la2) / 2;
        tmp.clon = tmp.plon;
        MAP_domain(&tmp);
        float x1, y1, x2, y2;
        MAP_tran(m.la1, m.lo1, &x1, &y1);
        MAP_tran(m.la2, m.lo1 + xdir * span, &x2, &y2);
        d.dx = d.nx > 1 ? std::fabs(x2 - x1) / float(d.nx - 1) : 0.0f;
        d.dy = d.ny > 1 ? std::fabs(y2 - y1) / float(d.ny - 1) : 0.0f;
    }
    // The centre from the first point; the central meridian through it.
    d.plon = grib_lon180(m.lo1);
    grib_projected_centre(d, m.la1, m.lo1, xdir, float(m.ydir));
    d.plon = d.clon;
}
