// Grid files: writing and reading one product of the own text, binary and netCDF kinds, a
// header scan over a file of many products (what every grid search does first), and every
// product of a model-output netCDF file read with its values.
#include "bench_field.h"
#include "grd_file.h"
#include "grd_tool.h"
#include "vykplot.h"

#include <benchmark/benchmark.h>
#include <netcdf.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// The benchmark grid as a product: 500 mb temperature of a date.
struct Field : BenchField {
    explicit Field(int n) : BenchField(n)
    {
        std::snprintf(r.datim, sizeof r.datim, "12Z 05 MAR 24");
        std::snprintf(r.info, sizeof r.info, "500 mb Temperature");
        r.source = 7;
        r.var = 11;
        r.ltype = 100;
        r.level = 500;
    }
};

std::string scratch(const char *ext)
{
    return "/tmp/vyk_bench_gfile_" + std::to_string(getpid()) + ext;
}

bool write_file(const std::string &path, int kind, const GRD_report &g, int products)
{
    int k = kind;
    const int fd = GRD_open(path.c_str(), GRD_ACCESS_CREATE, &k);
    if (fd < 0) return false;
    GRD_info info{};
    info.max_x = g.domain.nx;
    info.max_y = g.domain.ny;
    GRD_putinfo(fd, &info);
    GRD_report copy = g;
    for (int n = 0; n < products; n++) {
        int num = n;
        GRD_write(fd, &copy, 0, &num);
    }
    GRD_close(fd);
    return true;
}

const char *ext_of(int kind) { return kind == GRD_NETCDF ? ".nc" : ".grd"; }

/// Opens a grid file of any kind for reading and reads its header: the slot.
int open_read(const std::string &path)
{
    int k = GRD_DETECT;
    const int fd = GRD_open(path.c_str(), GRD_ACCESS_READ, &k);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    return fd;
}

// The three kinds of file, each with a 256 x 256 field.
void every_kind_at_256(benchmark::internal::Benchmark *b)
{
    for (const int kind : {GRD_TEXT, GRD_BINARY, GRD_NETCDF}) b->Args({kind, 256});
}

void BM_GrdWrite(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const Field f(static_cast<int>(state.range(1)));
    const std::string path = scratch(ext_of(kind));
    for (auto _ : state) benchmark::DoNotOptimize(write_file(path, kind, f.r, 1));
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
}
BENCHMARK(BM_GrdWrite)
    ->ArgNames({"kind", "n"})
    ->Apply(every_kind_at_256)
    ->Args({GRD_NETCDF, 2000})  // the grid of bench/cdf_write_vs_nccopy.sh
    ->Unit(benchmark::kMillisecond);

void BM_GrdRead(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const Field f(static_cast<int>(state.range(1)));
    const std::string path = scratch(ext_of(kind));
    write_file(path, kind, f.r, 1);
    GRD_report g{};
    GRD_init(&g);
    for (auto _ : state) {
        const int fd = open_read(path);
        int num = 0;
        benchmark::DoNotOptimize(GRD_read(fd, &g, GRD_READ_VALUES, &num));
        GRD_close(fd);
    }
    GRD_free(&g);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * state.range(1) * state.range(1));
}
BENCHMARK(BM_GrdRead)
    ->ArgNames({"kind", "n"})
    ->Apply(every_kind_at_256)
    ->Unit(benchmark::kMillisecond);

/// Header-only reads of 40 products, then the last one with its values.
void BM_GrdScan(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    constexpr int PRODUCTS = 40;
    const Field f(64);
    const std::string path = scratch(ext_of(kind));
    write_file(path, kind, f.r, PRODUCTS);
    GRD_report g{};
    GRD_init(&g);
    for (auto _ : state) {
        const int fd = open_read(path);
        int n = 0;
        for (;; n++) {
            int num = n;
            if (GRD_read(fd, &g, GRD_READ_HEADER, &num) != 0) break;
        }
        int last = n - 1;
        benchmark::DoNotOptimize(GRD_read(fd, &g, GRD_READ_VALUES, &last));
        GRD_close(fd);
    }
    GRD_free(&g);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * PRODUCTS);
}
BENCHMARK(BM_GrdScan)
    ->ArgNames({"kind"})
    ->Arg(GRD_TEXT)
    ->Arg(GRD_BINARY)
    ->Arg(GRD_NETCDF)
    ->Unit(benchmark::kMillisecond);

/// A model-output netCDF file of temperatures on levels x n x n points (lat rows from the
/// south, lon columns from the west; every 97th point missing), written through the netCDF
/// library as a producer would write it.  true when it was written.
bool write_model_file(const std::string &path, int n, int levels)
{
    int nc = -1, lat_dim, lon_dim, lev_dim, lat, lon, lev, t, year;
    bool ok = nc_create(path.c_str(), NC_CLOBBER | NC_64BIT_OFFSET, &nc) == NC_NOERR;
    ok = ok && nc_def_dim(nc, "level", static_cast<size_t>(levels), &lev_dim) == NC_NOERR &&
         nc_def_dim(nc, "lat", static_cast<size_t>(n), &lat_dim) == NC_NOERR &&
         nc_def_dim(nc, "lon", static_cast<size_t>(n), &lon_dim) == NC_NOERR;
    const int dims[3] = {lev_dim, lat_dim, lon_dim};
    ok = ok && nc_def_var(nc, "lat", NC_FLOAT, 1, &lat_dim, &lat) == NC_NOERR &&
         nc_def_var(nc, "lon", NC_FLOAT, 1, &lon_dim, &lon) == NC_NOERR &&
         nc_def_var(nc, "level", NC_INT, 1, &lev_dim, &lev) == NC_NOERR &&
         nc_def_var(nc, "T", NC_FLOAT, 3, dims, &t) == NC_NOERR &&
         nc_put_att_text(nc, t, "units", 1, "K") == NC_NOERR &&
         nc_def_var(nc, "year", NC_INT, 0, nullptr, &year) == NC_NOERR && nc_enddef(nc) == NC_NOERR;
    std::vector<float> axis(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) axis[static_cast<size_t>(k)] = -45 + 0.05f * static_cast<float>(k);
    ok = ok && nc_put_var_float(nc, lat, axis.data()) == NC_NOERR &&
         nc_put_var_float(nc, lon, axis.data()) == NC_NOERR;
    const int y = 2024;
    ok = ok && nc_put_var_int(nc, year, &y) == NC_NOERR;
    std::vector<float> plane(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int l = 0; l < levels && ok; l++) {
        const int p = 1000 - 40 * l;
        const size_t start[3] = {static_cast<size_t>(l), 0, 0},
                     count[3] = {1, static_cast<size_t>(n), static_cast<size_t>(n)};
        for (size_t k = 0; k < plane.size(); k++)
            plane[k] = k % 97 == 0 ? 9.96921e36f : 200 + static_cast<float>(l + k % 1000) * 0.01f;
        ok = nc_put_var1_int(nc, lev, &start[0], &p) == NC_NOERR &&
             nc_put_vara_float(nc, t, start, count, plane.data()) == NC_NOERR;
    }
    return nc_close(nc) == NC_NOERR && ok;
}

/// Every product of a model-output file read with its values (the size of the whole-model
/// read: 1000 x 1000 points on 20 levels).
void BM_GrdReadModel(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0)), levels = static_cast<int>(state.range(1));
    const std::string path = scratch(".nc");
    if (!write_model_file(path, n, levels)) {
        state.SkipWithError("the model file was not written");
        return;
    }
    GRD_report g{};
    GRD_init(&g);
    for (auto _ : state) {
        const int fd = open_read(path);
        for (int k = 0; k < levels; k++) {
            int num = k;
            benchmark::DoNotOptimize(GRD_read(fd, &g, GRD_READ_VALUES, &num));
        }
        GRD_close(fd);
    }
    GRD_free(&g);
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * levels * state.range(0) * state.range(0));
}
BENCHMARK(BM_GrdReadModel)->ArgNames({"n", "levels"})->Args({1000, 20})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
