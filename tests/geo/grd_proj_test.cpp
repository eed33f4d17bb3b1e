// The plot positions of a grid's points on another map, against numpy.
#include <gtest/gtest.h>

#include "grd_fixture.h"
#include "grd_proj.h"
#include "map.h"

#include <cstdlib>
#include <sstream>
#include <vector>

using grdtest::Grid;
using grdtest::numpy;

// Grid-point positions of a latitude-longitude grid on a polar stereographic map and of a
// polar stereographic grid on a latitude-longitude map, against numpy's own formulas (the
// sphere of radius 63.7122 units of 100 km, true at 60 N).
TEST(GrdProj, GridPointPositionsAgreeWithNumpy)
{
    Domain ps;
    ASSERT_GT(DOM_decode("ps:90:-105:60,60,-105,25,17,1,1", &ps), 0);
    Domain ll;
    ASSERT_GT(DOM_decode("ll,40,-100,25,17,1,1", &ll), 0);
    Domain keep;
    MAP_domain(&ll);
    MAP_get_domain(&keep);

    Grid latlon(4, 3);
    latlon.r.domain.clat = 45;
    latlon.r.domain.clon = -95;
    latlon.r.domain.dx = 2.5f;
    latlon.r.domain.dy = 2;
    float *x = nullptr, *y = nullptr;
    ASSERT_EQ(GRD_proj_XY(&latlon.r, &ps, &x, &y), 0);
    std::ostringstream out;
    out.precision(9);
    for (int k = 0; k < 12; k++) out << x[k] << ' ' << y[k] << ' ';
    const std::vector<double> ref = numpy(R"(
got = np.array([float(w) for w in sys.stdin.read().split()]).reshape(-1, 2)
K = 63.7122 * (1 + np.sin(np.radians(60)))
lon = -95 + (np.arange(4) - 1.5) * 2.5
lat = 45 + (1 - np.arange(3)) * 2.0
LON, LAT = np.meshgrid(lon, lat)
r = K * np.tan(np.radians(90 - LAT) / 2)
a = np.radians(LON + 105)
want = np.stack([r * np.sin(a), -r * np.cos(a)], axis=-1).reshape(-1, 2)
print(float(np.abs(got - want).max()))
)", out.str());
    ASSERT_EQ(ref.size(), 1u);
    EXPECT_LT(ref[0], 1e-4);

    // The other way: a polar stereographic grid on a latitude-longitude map.
    Grid polar(3, 2);
    polar.r.domain = ps;
    polar.r.domain.nx = 3;
    polar.r.domain.ny = 2;
    polar.r.domain.clat = 50;
    polar.r.domain.clon = -90;
    polar.r.domain.dx = polar.r.domain.dy = 1.5f;
    ASSERT_EQ(GRD_proj_XY(&polar.r, &ll, &x, &y), 0);
    std::ostringstream out2;
    out2.precision(9);
    for (int k = 0; k < 6; k++) out2 << x[k] << ' ' << y[k] << ' ';
    const std::vector<double> ref2 = numpy(R"(
got = np.array([float(w) for w in sys.stdin.read().split()]).reshape(-1, 2)
K = 63.7122 * (1 + np.sin(np.radians(60)))
r0 = K * np.tan(np.radians(90 - 50) / 2)
a0 = np.radians(-90 + 105)
xc, yc = r0 * np.sin(a0), -r0 * np.cos(a0)
X, Y = np.meshgrid(xc + (np.arange(3) - 1) * 1.5, yc + (0.5 - np.arange(2)) * 1.5)
lat = 90 - 2 * np.degrees(np.arctan(np.hypot(X, Y) / K))
lon = -105 + np.degrees(np.arctan2(X, -Y))
want = np.stack([lon + 100, lat], axis=-1).reshape(-1, 2)
print(float(np.abs(got - want).max()))
)", out2.str());
    ASSERT_EQ(ref2.size(), 1u);
    EXPECT_LT(ref2[0], 1e-3);
    std::free(x);
    std::free(y);
    // The current map is as it was.
    Domain after;
    MAP_get_domain(&after);
    EXPECT_EQ(DOM_comp(&after, &keep), 1);
}
