// GRIB edition 1: a 1440 x 721 field of 16-bit simple packing (a quarter-degree global grid)
// decoded through the grid-file layer, beside eccodes decoding the same message in the same
// run (codes_get_double_array on a handle made from the message in memory, and from the file).
// The message is made with eccodes from its GRIB1 sample.  Report the ratio of the times.
// Beside them, a header scan of files of stray indicators whose stated lengths lead nowhere.
#include "grd_file.h"
#include "grd_tool.h"
#include "grib.h"
#include "vykplot.h"

#include <eccodes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr long NI = 1440, NJ = 721;

/// The message, written to a scratch file once.
struct Message {
    std::string path = "/tmp/vyk_bench_grib_" + std::to_string(getpid()) + ".grib1";
    std::vector<unsigned char> bytes;
    Message()
    {
        MESS_set(0, 0);
        codes_handle *h = codes_grib_handle_new_from_samples(nullptr, "GRIB1");
        if (!h) return;
        codes_set_long(h, "centre", 7);
        codes_set_long(h, "Ni", NI);
        codes_set_long(h, "Nj", NJ);
        codes_set_double(h, "latitudeOfFirstGridPointInDegrees", 90);
        codes_set_double(h, "longitudeOfFirstGridPointInDegrees", 0);
        codes_set_double(h, "latitudeOfLastGridPointInDegrees", -90);
        codes_set_double(h, "longitudeOfLastGridPointInDegrees", 359.75);
        codes_set_double(h, "iDirectionIncrementInDegrees", 0.25);
        codes_set_double(h, "jDirectionIncrementInDegrees", 0.25);
        codes_set_long(h, "bitsPerValue", 16);
        std::vector<double> v(size_t(NI * NJ));
        for (size_t k = 0; k < v.size(); k++)
            v[k] = 250 + 40 * std::sin(0.0007 * double(k)) * std::cos(0.013 * double(k % NI));
        codes_set_double_array(h, "values", v.data(), v.size());
        const void *msg = nullptr;
        size_t size = 0;
        codes_get_message(h, &msg, &size);
        bytes.assign(static_cast<const unsigned char *>(msg),
                     static_cast<const unsigned char *>(msg) + size);
        codes_handle_delete(h);
        if (FILE *f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~Message() { std::remove(path.c_str()); }
};

Message &message()
{
    static Message m;
    return m;
}

/// A GRIB file opened and its header read: the slot, or -1.
int open_grib(const std::string &path)
{
    int kind = GRD_GRIB;
    const int fd = GRD_open(path.c_str(), GRD_ACCESS_READ, &kind);
    GRD_info info{};
    if (fd >= 0 && GRD_getinfo(fd, &info) == 0) return fd;
    if (fd >= 0) GRD_close(fd);
    return -1;
}

void BM_vyk_grib1_decode(benchmark::State &state)
{
    Message &m = message();
    const int fd = open_grib(m.path);
    if (fd < 0) {
        state.SkipWithError("cannot open the message");
        return;
    }
    GRD_report g{};
    GRD_init(&g);
    DOM_init(&g.domain);
    for (auto _ : state) {
        int num = 0;
        if (GRD_read(fd, &g, GRD_READ_VALUES, &num) != 0) {
            state.SkipWithError("cannot decode the message");
            break;
        }
        benchmark::DoNotOptimize(g.grid[NI * NJ / 2]);
    }
    state.SetItemsProcessed(state.iterations() * NI * NJ);
    GRD_free(&g);
    GRD_close(fd);
}
BENCHMARK(BM_vyk_grib1_decode)->Unit(benchmark::kMillisecond);

void BM_eccodes_get_double_array(benchmark::State &state)
{
    Message &m = message();
    std::vector<double> v(size_t(NI * NJ));
    for (auto _ : state) {
        codes_handle *h = codes_handle_new_from_message(nullptr, m.bytes.data(), m.bytes.size());
        size_t n = v.size();
        if (!h || codes_get_double_array(h, "values", v.data(), &n) != 0) {
            state.SkipWithError("eccodes cannot decode the message");
            break;
        }
        codes_handle_delete(h);
        benchmark::DoNotOptimize(v[size_t(NI * NJ / 2)]);
    }
    state.SetItemsProcessed(state.iterations() * NI * NJ);
}
BENCHMARK(BM_eccodes_get_double_array)->Unit(benchmark::kMillisecond);

void BM_eccodes_from_file(benchmark::State &state)
{
    Message &m = message();
    std::vector<double> v(size_t(NI * NJ));
    for (auto _ : state) {
        FILE *f = std::fopen(m.path.c_str(), "rb");
        int err = 0;
        codes_handle *h = f ? codes_handle_new_from_file(nullptr, f, PRODUCT_GRIB, &err) : nullptr;
        size_t n = v.size();
        if (!h || codes_get_double_array(h, "values", v.data(), &n) != 0) {
            if (f) std::fclose(f);
            state.SkipWithError("eccodes cannot read the file");
            break;
        }
        codes_handle_delete(h);
        std::fclose(f);
        benchmark::DoNotOptimize(v[size_t(NI * NJ / 2)]);
    }
    state.SetItemsProcessed(state.iterations() * NI * NJ);
}
BENCHMARK(BM_eccodes_from_file)->Unit(benchmark::kMillisecond);

// A file of stray edition-2 indicators, each stating 2^32-1 octets and followed by one section
// header that leads to the next unit's (21 octets a unit): a header scan of 1, 10 and 50 MB,
// every unit refused.  Its time grows with the file's size, never with the square of it.
struct StrayUnits {
    std::string path;
    explicit StrayUnits(long mb)
        : path("/tmp/vyk_bench_stray_" + std::to_string(getpid()) + "_" + std::to_string(mb) +
               ".grib2")
    {
        static const unsigned char unit[21] = {'G', 'R', 'I', 'B', 0, 0, 0, 2, 0, 0, 0,
                                               0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 21, 1};
        std::vector<unsigned char> block(sizeof unit * 50000);
        for (size_t k = 0; k < block.size(); k++) block[k] = unit[k % sizeof unit];
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        for (long left = mb << 20; left > 0; left -= long(block.size()))
            std::fwrite(block.data(), 1, size_t(std::min<long>(left, long(block.size()))), f);
        std::fclose(f);
    }
    ~StrayUnits() { std::remove(path.c_str()); }
};

void BM_vyk_grib_stray_indicators(benchmark::State &state)
{
    MESS_set(0, 0);
    const StrayUnits file(state.range(0));
    for (auto _ : state) {
        const int fd = open_grib(file.path);
        if (fd < 0) {
            state.SkipWithError("cannot open the file");
            break;
        }
        GRD_scratch g;
        int n = 0;
        for (int num = 0; GRD_read(fd, &g.r, GRD_READ_HEADER, &num) == 0; num = ++n) {
        }
        benchmark::DoNotOptimize(GRIB_refused(fd));
        GRD_close(fd);
        if (n != 0) state.SkipWithError("a stray indicator was taken for a product");
    }
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_vyk_grib_stray_indicators)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
