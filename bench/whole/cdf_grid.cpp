// cdf_grid: a grid of N x N values written to a netCDF grid file of the system's own layout, as
// a whole process (the peer of nccopy writing the same grid: bench/cdf_write_vs_nccopy.sh), or
// appended to one.  The values are a ramp with every 97th point missing, made at no cost
// beside the writing (the peer reads its values from a file).
//
// Usage: cdf_grid create|append N OUT.nc      exit status 1 when the file could not be written
#include "grd_file.h"
#include "vyk.h"
#include "vykgrd.h"
#include "vykplot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const bool append = argc == 4 && std::strcmp(argv[1], "append") == 0;
    const int n = argc == 4 ? std::atoi(argv[2]) : 0;
    if ((!append && (argc != 4 || std::strcmp(argv[1], "create") != 0)) || n <= 0 || n > 32767) {
        std::fprintf(stderr, "usage: cdf_grid create|append N OUT.nc\n");
        return 2;
    }
    MESS_set(0, 0);
    GRD_report g{};
    GRD_init(&g);
    DOM_decode("ll,40,-100,10,10,0.25,0.25", &g.domain);
    g.domain.nx = g.domain.ny = n;
    if (GRD_alloc(&g) != 1) return 1;
    for (int k = 0; k < n * n; k++)
        g.grid[k] = k % 97 == 0 ? VYK_MISS : static_cast<float>(k % 4096) * 0.01f;
    std::snprintf(g.datim, sizeof g.datim, "12Z 05 MAR 24");
    std::snprintf(g.info, sizeof g.info, "500 mb Temperature");
    int kind = GRD_NETCDF;
    const int fd = GRD_open(argv[3], append ? GRD_ACCESS_APPEND : GRD_ACCESS_CREATE, &kind);
    GRD_info info{};
    info.max_x = info.max_y = n;
    int num = 0;
    const bool written = fd >= 0 && GRD_putinfo(fd, &info) == 0 && GRD_write(fd, &g, 0, &num) == 0;
    if (fd >= 0 && !written) GRD_abandon(fd);
    if (!written || GRD_close(fd) != 0) {
        std::fprintf(stderr, "cdf_grid: %s not written whole\n", argv[3]);
        GRD_free(&g);
        return 1;
    }
    GRD_free(&g);
    return 0;
}
