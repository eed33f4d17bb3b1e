// cont_gate.cpp: the drawing gate of contour pieces across the seams of wrapping projections.
//
// On latitude-longitude, Mercator and Mollweide maps two neighbouring grid points can land on
// opposite edges of the plot; on Lambert conformal maps across the cut.  Crossing points are
// placed after unwrapping (int_xy), and every fill polygon and line segment passes
// CONT_draw_lines, which splits, doubles or drops pieces that jump across the seam.
#include "cont_internal.h"

#include "vyk.h"
#include "dom.h"
#include "map.h"
#include "vykframe.h"

#include <cmath>

namespace {

constexpr float LL_PERIOD = 360.0f;
constexpr double MERC_PERIOD_INT = 2 * VYK_PI * VYK_EARTH_RADIUS;
constexpr float MERC_PERIOD_DRAW = static_cast<float>(MERC_PERIOD_INT);  // 400.31555
constexpr double MERC_HALF = VYK_PI * VYK_EARTH_RADIUS_DIST;
constexpr float JUMP = 50.0f;
constexpr float MOLL_JUMP = 10.0f;
constexpr double MOLL_R = VYK_EARTH_RADIUS_DIST;
constexpr double MOLL_HALF = 2 * MOLL_R;  // half-width at the equator (127.426)
constexpr double MOLL_FULL = 4 * MOLL_R;  // full width at the equator (254.852)
constexpr float WRAP_EDGE = 150.0f;

/// The Mollweide map's width factor at height y: never the root of a negative number.
double moll_factor(double y)
{
    const double q = y / MOLL_R;
    return std::sqrt(std::max(0.0, 1.0 - q * q));
}

/// Full width of the Mollweide map at height y.
float moll_width(float y) { return static_cast<float>(MOLL_FULL * moll_factor(y)); }

/// Whether projection proj has a seam that pieces may jump across.
bool wraps(int proj)
{
    return proj == DOM_LATLON || proj == DOM_MERC || proj == DOM_LAMB || proj == DOM_MOLL;
}

void fill(int n, const Gpt *p) { gfill_area(n, p); }

void draw_fill(int proj, int n, Gpt *p)
{
    if (n < 3) return;
    if (!ContGate().split(n, p)) {
        fill(n, p);
        return;
    }
    if (proj == DOM_LAMB) return;
    if (proj == DOM_MOLL) {
        for (int i = 0; i < n; i++)
            if (p[i].x < 0) p[i].x += moll_width(p[i].y);
        fill(n, p);
        for (int i = 0; i < n; i++) p[i].x -= moll_width(p[i].y);
        fill(n, p);
        return;
    }
    const float period = proj == DOM_LATLON ? LL_PERIOD : MERC_PERIOD_DRAW;
    for (int i = 0; i < n; i++)
        if (p[i].x < -WRAP_EDGE) p[i].x += period;
    fill(n, p);
    for (int i = 0; i < n; i++)
        if (p[i].x > WRAP_EDGE) p[i].x -= period;
    fill(n, p);
}

void line(float x0, float y0, float x1, float y1)
{
    const Gpt p[2] = {{x0, y0}, {x1, y1}};
    gpolyline(2, p);
}

void draw_segment(int proj, const Gpt *p)
{
    const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y;
    if (proj == DOM_MOLL) {
        const float w = moll_width(y0);
        if (x1 > 0 && x0 < 0 && x1 - x0 > MOLL_JUMP) {
            line(x0 + w, y0, x1, y1);
            line(x0, y0, x1 - w, y1);
        } else if (x1 < 0 && x0 > 0 && x0 - x1 > MOLL_JUMP) {
            line(x0, y0, x1 + w, y1);
            line(x0 - w, y0, x1, y1);
        } else {
            line(x0, y0, x1, y1);
        }
        return;
    }
    if (proj == DOM_LATLON || proj == DOM_MERC) {
        const float period = proj == DOM_LATLON ? LL_PERIOD : MERC_PERIOD_DRAW;
        const float dx = x1 - x0;
        if (dx < -JUMP) {
            line(x0, y0, x1 + period, y1);
            line(x0 - period, y0, x1, y1);
        } else if (dx > JUMP) {
            line(x0, y0, x1 - period, y1);
            line(x0 + period, y0, x1, y1);
        } else {
            line(x0, y0, x1, y1);
        }
        return;
    }
    if (proj == DOM_LAMB && !(std::fabs(x1 - x0) < JUMP)) return;
    line(x0, y0, x1, y1);
}

}  // namespace

int int_xy(Gpt *pt, float x1, float y1, float x2, float y2, float d)
{
    const int proj = MAP_get_proj();
    if (proj == DOM_LATLON || proj == DOM_MERC) {
        const double period = proj == DOM_LATLON ? LL_PERIOD : MERC_PERIOD_INT;
        if (x1 - x2 < -JUMP) x1 = static_cast<float>(x1 + period);
        else if (x1 - x2 > JUMP) x1 = static_cast<float>(x1 - period);
    } else if (proj == DOM_MOLL) {
        if (x1 < 0 && x2 > 0 && x2 - x1 > MOLL_JUMP)
            x1 = static_cast<float>(x1 + MOLL_FULL * moll_factor(y1));
        if (x1 > 0 && x2 < 0 && x1 - x2 > MOLL_JUMP)
            x2 = static_cast<float>(x2 + MOLL_FULL * moll_factor(y2));
    }
    pt->x = x1 + (x2 - x1) * d;
    pt->y = y1 + (y2 - y1) * d;
    return 0;
}

ContGate::ContGate()
{
    const int proj = MAP_get_proj();
    if (!wraps(proj)) return;
    wraps_ = true;
    jump_ = proj == DOM_MOLL ? MOLL_JUMP : JUMP;
    if (proj != DOM_LATLON && proj != DOM_MERC) return;
    // x outside the map's x-range: the contour x-limits when set.
    const ContState &st = cont_state();
    bounded_ = true;
    if (!VYK_is_miss(st.x_min) && !VYK_is_miss(st.x_max)) {
        lo_ = st.x_min;
        hi_ = st.x_max;
    } else {
        const double half = proj == DOM_LATLON ? 180.0 : MERC_HALF;
        lo_ = -half;
        hi_ = half;
    }
}

int CONT_draw_lines(int type, int num_pt, Gpt *pts)
{
    const ContState &st = cont_state();
    const int ent = st.con_off >= 0 && st.con_off <= CONT_LEVELS ? st.con_off : 0;
    if (st.fill_attrib[ent].color == CLR_NONE) return -1;
    if (!pts || num_pt < 1) return 0;
    const int proj = MAP_get_proj();
    if (type == CONT_FILL || type == CONT_LFILL) {
        // The seam moves are made on a copy, bounded, so that callers' arrays of any length
        // stay as they are beyond it.
        Gpt copy[CONT_GATE_POINTS];
        const int n = std::min(num_pt, CONT_GATE_POINTS);
        for (int i = 0; i < n; i++) copy[i] = pts[i];
        draw_fill(proj, n, copy);
    }
    if ((type == CONT_LINE || type == CONT_LFILL) && num_pt >= 2) draw_segment(proj, pts);
    return 0;
}

// Referenced so that the half-width of the Mollweide map is named once with its full width.
static_assert(MOLL_FULL == 2 * MOLL_HALF);
