// Contouring a 1000 x 1000 grid at 20 levels, as lines, fills and both, onto an open
// workstation: PostScript written to /dev/null, or a text metafile on /dev/null.  Each
// benchmark runs one drawing per iteration, five times, and reports the fastest run (the _min
// row), the statistic bench/contourpy_time.py takes of contourpy; bench/cont_vs_contourpy.sh
// pairs the two.  The counters give what one drawing writes (from a run into a file outside the
// timing): its bytes, fill areas, the points of the fill areas and polylines.
// BM_ContourFillsCells draws the fills piece by piece as the cells give them, without merging
// them into band regions.
//
// BM_ContourFillsShape draws the merged fills of fields of other shapes at levels 0, 5 and 10,
// at sizes ten and a hundred times apart (grid_points), so that the time per grid point shows
// whether the work grows with the points alone: peaks of 10 on every odd row and odd
// column of a field of 0 (a region with a hole round every peak), 5 points wide (strip), 5
// points high (across) and square; and a comb (one ring of zigzag teeth over the whole field,
// with holes in its spine, beside a strip between each two teeth).  A run whose fill areas are not those the field makes
// ends in an error.
#include <benchmark/benchmark.h>

#include "cont_internal.h"
#include "gks.h"
#include "vyk.h"
#include "cont.h"
#include "grd_tool.h"
#include "vykplot.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int N = 1000;
constexpr int LEVELS = 20;

/// The field: a hill with waves over it; the same formula as bench/contourpy_time.py.
float field(int i, int j)
{
    const double u = -3 + 6.0 * i / (N - 1), v = -3 + 6.0 * j / (N - 1);
    return static_cast<float>(100 * std::exp(-(u * u + v * v) / 4) + 20 * std::sin(2 * u) * std::cos(3 * v));
}

/// The colour table and the kernel, once for the process.
void open_session()
{
    static const bool opened = [] {
        MESS_set(-1, M_ERROR | M_WARN);
        CLR_read_table(VYK_ETC_DIR "/vyk.clr");
        gopen_gks(nullptr, 0);
        return true;
    }();
    (void)opened;
}

/// A grid of nx x ny points on a latitude-longitude domain of step `step`, drawn in its own
/// index space, with its range and the interval of its levels.
struct Field {
    GRD_report grid{};
    float min = 0, max = 0, intrvl = 0;
    Field(int nx, int ny, float step, float (*f)(int i, int j, int nx, int ny))
    {
        open_session();
        GRD_init(&grid);
        DOM_init(&grid.domain);
        grid.domain.proj = 2;
        grid.domain.clat = 0;
        grid.domain.clon = 0;
        grid.domain.dx = grid.domain.dy = step;
        grid.domain.nx = nx;
        grid.domain.ny = ny;
        GRD_alloc(&grid);
        grid.source = 7;
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++)
                grid.grid[static_cast<size_t>(ny - 1 - j) * nx + i] = f(i, j, nx, ny);
        GRD_maxmin(&grid, &max, &min);
        intrvl = (max - min) / LEVELS;
    }
    ~Field() { GRD_free(&grid); }
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;
};

Field &hill_field()
{
    static Field f(N, N, 0.1f, [](int i, int j, int, int) { return field(i, j); });
    return f;
}

/// One drawing of contour type `type` on a workstation of kind ws writing to out, in the
/// colour table's colours as the plot set-up gives them; with cells, the fills piece by piece.
bool draw(Field &s, int type, Gws_type ws, const std::string &out, bool cells)
{
    const std::string conn = ws == GWS_META ? out + ",vyk" : out;
    if (gopen_ws(1, conn.c_str(), ws) != 0) return false;
    gactivate_ws(1);
    for (int i = 0; i < CLR_get_num(); i++) {
        float r = 0, g = 0, b = 0;
        CLR_get_rgb(i, &r, &g, &b);
        GPH_set_color(i, r, g, b);
    }
    cont_state().merge_fills = !cells;
    CONT_init();
    CONT_set_type(type);
    CONT_set_fill_colors("1-15", 1);
    CONT_set_base(s.min);
    CONT_set_intrvl(s.intrvl);
    CONT_set_range(s.max, s.min);
    CONT_set_cont_ext(&s.grid);
    CONT_draw_contour(&s.grid);
    cont_state().merge_fills = true;
    gdeactivate_ws(1);
    gclose_ws(1);
    gclear_objs();
    return true;
}

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

/// The points of the fill areas: the numbers after each mark.
double fill_points(const std::string &text, const std::string &mark)
{
    double n = 0;
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1))
        n += std::strtod(text.c_str() + at + mark.size(), nullptr);
    return n;
}

/// What one drawing writes: bytes, fill areas, their points and polylines.
void measure(benchmark::State &state, Field &s, int type, Gws_type ws, bool cells)
{
    const std::string path = "/tmp/bench_cont_" + std::to_string(getpid()) +
                             (ws == GWS_META ? ".meta" : ".ps");
    if (!draw(s, type, ws, path, cells)) return;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::remove(path.c_str());
    const bool ps = ws == GWS_PS;
    const std::string fill = ps ? "%%FA:" : "\nFA ";
    state.counters["bytes"] = static_cast<double>(all.size());
    state.counters["fills"] = static_cast<double>(count(all, fill));
    state.counters["fill_points"] = fill_points(all, fill);
    state.counters["polylines"] = static_cast<double>(count(all, ps ? "%%PL:" : "\nPL "));
}

bool run(benchmark::State &state, Field &s, int type, Gws_type ws, bool cells)
{
    MAP_domain(&s.grid.domain);
    for (auto _ : state) {
        if (!draw(s, type, ws, "/dev/null", cells)) {
            state.SkipWithError("cannot open the workstation");
            return false;
        }
    }
    measure(state, s, type, ws, cells);
    return true;
}

void contour(benchmark::State &state, int type, Gws_type ws, bool cells = false)
{
    run(state, hill_field(), type, ws, cells);
}

void BM_ContourLines(benchmark::State &state) { contour(state, 12, GWS_PS); }
void BM_ContourFills(benchmark::State &state) { contour(state, 15, GWS_PS); }
void BM_ContourLinesAndFills(benchmark::State &state) { contour(state, 16, GWS_PS); }
void BM_ContourFillsCells(benchmark::State &state) { contour(state, 15, GWS_PS, true); }
void BM_ContourLinesMeta(benchmark::State &state) { contour(state, 12, GWS_META); }
void BM_ContourFillsMeta(benchmark::State &state) { contour(state, 15, GWS_META); }

/// 10 where the row and the column are both odd, else 0.
float peaks(int i, int j, int, int) { return i % 2 == 1 && j % 2 == 1 ? 10.0f : 0.0f; }

/// Teeth of 10 on the odd rows joined by a spine of 10 over the first ten columns, over a
/// floor of 0 and 3 by turns, so that the teeth's sides zigzag: one ring round the whole field.
/// Every tenth point of the spine's middle column is missing, a hole in the ring.
float comb(int i, int j, int, int)
{
    if (i == 5 && j % 10 == 5) return VYK_MISS;
    return j % 2 == 1 || i < 10 ? 10.0f : 3.0f * static_cast<float>(i % 2);
}

/// The merged fills of an nx x ny field at levels 0, 5 and 10; `fills` is the number of fill
/// areas the drawing must make.
void BM_ContourFillsShape(benchmark::State &state, float (*f)(int, int, int, int), int nx, int ny,
                          double fills)
{
    Field s(nx, ny, 0.0001f, f);
    s.intrvl = 5;
    if (!run(state, s, 15, GWS_PS, false)) return;
    state.counters["grid_points"] = static_cast<double>(nx) * ny;
    if (state.counters["fills"] != fills)
        state.SkipWithError(("drew " + std::to_string(state.counters["fills"].value) +
                             " fill areas instead of " + std::to_string(fills)).c_str());
}

double fastest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }

#define CONT_RUNS(b)                                                                       \
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)                      \
        ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true)
#define CONT_BENCH(name) CONT_RUNS(BENCHMARK(name))
CONT_BENCH(BM_ContourLines);
CONT_BENCH(BM_ContourFills);
CONT_BENCH(BM_ContourLinesAndFills);
CONT_BENCH(BM_ContourFillsCells);
CONT_BENCH(BM_ContourLinesMeta);
CONT_BENCH(BM_ContourFillsMeta);

// Peaks: one region with a hole round each peak, and a diamond on each.
#define PEAKS(name, nx, ny) \
    CONT_RUNS(BENCHMARK_CAPTURE(BM_ContourFillsShape, name, peaks, nx, ny, 1.0 + ((nx) / 2) * ((ny) / 2)))
PEAKS(strip_5x10000, 5, 10000);
PEAKS(strip_5x20000, 5, 20000);
PEAKS(strip_5x200000, 5, 200000);
PEAKS(across_10000x5, 10000, 5);
PEAKS(across_20000x5, 20000, 5);
PEAKS(across_200000x5, 200000, 5);
PEAKS(square_100x100, 100, 100);
PEAKS(square_1000x1000, 1000, 1000);
// Comb: one ring with its holes, and a strip under each tooth.
CONT_RUNS(BENCHMARK_CAPTURE(BM_ContourFillsShape, comb_100x100, comb, 100, 100, 51));
CONT_RUNS(BENCHMARK_CAPTURE(BM_ContourFillsShape, comb_1000x1000, comb, 1000, 1000, 501));

}  // namespace
