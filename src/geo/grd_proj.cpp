// grd_proj.cpp: the plot positions of a grid's points on a map.  Each point is taken from the
// grid's own map to latitude and longitude, and from there into the map asked for.
#include "grd_proj.h"
#include "grd_record_internal.h"
#include "map.h"

#include <cstdlib>

namespace {

// Latitude and longitude of every grid point, top row first (missing where the grid's own map
// has no place for its centre).  The grid's map is left current.
void grid_points_earth(const GRD_report *grid, float *lat, float *lon)
{
    const Domain &d = grid->domain;
    MAP_domain(&d);
    float xc = VYK_MISS, yc = VYK_MISS;
    MAP_tran(d.clat, d.clon, &xc, &yc);
    const double x0 = xc - static_cast<double>(d.dx) * (d.nx - 1) / 2;
    const double y0 = yc - static_cast<double>(d.dy) * (d.ny - 1) / 2;
    size_t k = 0;
    for (int j = d.ny - 1; j >= 0; j--) {
        for (int i = 0; i < d.nx; i++, k++) {
            if (VYK_is_miss(xc)) {
                lat[k] = lon[k] = VYK_MISS;
                continue;
            }
            MAP_untran(static_cast<float>(x0 + static_cast<double>(i) * d.dx),
                       static_cast<float>(y0 + static_cast<double>(j) * d.dy), &lat[k], &lon[k]);
        }
    }
}

}  // namespace

int GRD_proj_XY(const GRD_report *grid, const Domain *domain, float **grdx, float **grdy)
{
    std::free(*grdx);
    std::free(*grdy);
    *grdx = *grdy = nullptr;
    const size_t n = grid ? grd_domain_points(grid->domain) : 0;
    if (n == 0) {
        MESS_print(M_WARN, "GRD_proj_XY: Invalid grid size\n");
        return -1;
    }
    *grdx = static_cast<float *>(std::malloc(n * sizeof(float)));
    *grdy = static_cast<float *>(std::malloc(n * sizeof(float)));
    if (!*grdx || !*grdy) {
        std::free(*grdx);
        std::free(*grdy);
        *grdx = *grdy = nullptr;
        MESS_print(M_WARN, "GRD_proj_XY: Unable to allocate grid arrays\n");
        return -1;
    }
    const MAP_keep keep;
    // Latitude and longitude first (into the output arrays), then the target map's positions.
    float *lat = *grdx, *lon = *grdy;
    grid_points_earth(grid, lat, lon);
    MAP_domain(domain ? domain : &keep.saved());
    for (size_t k = 0; k < n; k++) MAP_tran(lat[k], lon[k], &lat[k], &lon[k]);
    return 0;
}
