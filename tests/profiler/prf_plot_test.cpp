// The profiler display's plot run from the shell on the generated sample series: the
// time-height section of a station on PostScript (rendered by ghostscript, the barbs found at
// the columns and heights the diagram gives them) and as a PNG dump of the window, its hour
// labels, the lower form and two variables; the map of every station at one level, its speeds
// in knots against ncdump, a map file that cannot be opened, the two netCDF layouts, and the
// window held, zoomed and ended on an X server of its own; every output on a disk or device
// that cannot take it.
#include "image_util.h"
#include "output_fault.h"
#include "test_util.h"
#include "vykprf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <sstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Xlib after the standard and GoogleTest headers, whose names its macros would take.
#include <X11/Xlib.h>

using vyktest::has;
using vyktest::quote;
using vyktest::RgbImage;
using vyktest::run;
using vyktest::RunResult;
using vyktest::TempDir;

namespace {

/// The environment that lets a program reach the tests' X server (DISPLAY, and XAUTHORITY
/// when set); empty without a display.
std::string x_env()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return "";
    std::string env = "DISPLAY=" + quote(display);
    if (const char *auth = std::getenv("XAUTHORITY")) env += " XAUTHORITY=" + quote(auth);
    return env;
}

/// Resolution of the rendered pages, dots per inch.
constexpr int DPI = 200;
/// Half-side of the square around a plotted point that holds the start of its barb, pixels
/// (about a fifth of the column spacing at DPI).
constexpr int NEAR = 6;

bool is_green(const vyktest::Rgb &c) { return c.g > 150 && c.r < 100 && c.b < 100; }
bool is_blue(const vyktest::Rgb &c) { return c.b > 150 && c.r < 100 && c.g < 100; }

/// The centres of the runs of positions whose count is at least half the largest count: the
/// long lines of one direction.
std::vector<int> long_lines(const std::vector<int> &counts)
{
    int most = 0;
    for (int c : counts)
        most = std::max(most, c);
    std::vector<int> centres;
    for (size_t i = 0; i < counts.size();) {
        if (most == 0 || counts[i] * 2 < most) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < counts.size() && counts[j] * 2 >= most)
            j++;
        centres.push_back(static_cast<int>((i + j - 1) / 2));
        i = j;
    }
    return centres;
}

/// A time-height section rendered from PostScript, with its grid lines found (drawn in green):
/// the vertical lines at the file columns, the horizontal lines every `step` metres from the
/// ground up.
struct Section {
    RgbImage img;
    std::vector<int> cols;  // x of the column lines, left to right
    std::vector<int> rows;  // y of the height lines, from the ground up
    int first_col = 0;      // column of cols[0]
    float step = 2000;      // m between height lines

    /// Pixel position of file column c at height h (m).
    float x(int c) const { return static_cast<float>(cols[c - first_col]); }
    float y(int h) const
    {
        const float spacing = static_cast<float>(rows[0] - rows[1]);
        return static_cast<float>(rows[0]) - static_cast<float>(h) / step * spacing;
    }
    /// Blue pixels in the square of half-side r around (c, h).
    int blue_near(int c, int h, int r) const
    {
        const int cx = static_cast<int>(x(c) + 0.5f), cy = static_cast<int>(y(h) + 0.5f);
        int n = 0;
        for (int py = cy - r; py <= cy + r; py++)
            for (int px = cx - r; px <= cx + r; px++)
                if (is_blue(img.at(px, py)))
                    n++;
        return n;
    }
};

/// Renders a portrait page and finds its grid: the column lines of columns 0 to columns - 1
/// (the outer columns lie on the border) and the height lines.
Section read_section(const std::string &ps, int columns, float step)
{
    Section s;
    s.step = step;
    const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" +
                             std::to_string(DPI) + " -sOutputFile=- " + quote(ps));
    EXPECT_EQ(gs.status, 0) << gs.err;
    s.img = vyktest::parse_ppm(gs.out);
    std::vector<int> per_x(s.img.width, 0), per_y(s.img.height, 0);
    for (int y = 0; y < s.img.height; y++)
        for (int x = 0; x < s.img.width; x++)
            if (is_green(s.img.at(x, y))) {
                per_x[x]++;
                per_y[y]++;
            }
    s.cols = long_lines(per_x);
    s.rows = long_lines(per_y);
    std::reverse(s.rows.begin(), s.rows.end());  // from the ground up
    // Lines on the border are drawn over by it or not: take the inner ones.
    if (static_cast<int>(s.cols.size()) == columns + 2)
        s.cols = std::vector<int>(s.cols.begin() + 1, s.cols.end() - 1);
    EXPECT_EQ(static_cast<int>(s.cols.size()), columns);
    EXPECT_GE(s.rows.size(), 2u);
    return s;
}

class PrfPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The netCDF layouts are all these tests read (bulletins take long to make).
        const RunResult r = run(quote(VYK_PRFGEN) + " -l both " + quote(dir.file("data")));
        ASSERT_EQ(r.status, 0) << r.err;
    }

    /// Runs prfdisp in the scratch directory with only the environment given (and the lookup
    /// files of etc/ on the file path).
    RunResult prfdisp(const std::string &args, const std::string &env = "")
    {
        return run("cd " + quote(dir.path()) + " && env -i HOME=" + quote(dir.path()) +
                   " PATH=/usr/bin:/bin vykfile=" + quote(std::string(VYK_SOURCE_DIR) + "/etc") +
                   " " + env + " " + quote(VYK_PRFDISP) + " " + args);
    }

    /// The section of a station in batch mode on a portrait colour page: barbs blue, grid
    /// lines and hour labels green.
    RunResult section_ps(const std::string &args, const std::string &ps)
    {
        return prfdisp("-ba -cowd blue -coln green -de p," + quote(ps) +
                       ",port,color,sz=8.5x11 " + args);
    }

    /// The section of PLTC2's wind speeds (texts at their points) as a metafile.
    RunResult section_meta(const std::string &args, const std::string &meta,
                           const std::string &env = "")
    {
        return prfdisp("-ba -va wspd -id PLTC2 -de M," + quote(meta) + " " + args, env);
    }

    /// The (column, height) places of the section of PLTC2 from the hourly files of 14 May 2024
    /// (columns 0 to 12) at the given heights where the column's file holds a wind.
    std::vector<std::pair<int, int>> winds_at(const std::vector<int> &at) const;

    TempDir dir;
};

// Heights below the signal top of every file (12000 m at least), where the winds blow from the
// south-west, so that the stem of the barb above does not reach down to the point.
const std::vector<int> heights = {3000, 5000, 7000, 9000, 11000};

/// Whether the file has a wind for the station at height h (levels of suspect quality have
/// none).
bool has_wind(const std::string &file, const char *id, int h)
{
    PRF_report report;
    if (!PRF_read_station(file.c_str(), id, &report))
        return false;
    float u = 0, v = 0;
    return PRF_get_level(&report, 105, h, &u, &v, nullptr) && u != VYK_MISS && v != VYK_MISS;
}

std::vector<std::pair<int, int>> PrfPlot::winds_at(const std::vector<int> &at) const
{
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < 13; c++) {
        char name[40];
        std::snprintf(name, sizeof name, "data/station/20240514%02d.prf", c);
        for (int h : at)
            if (has_wind(dir.file(name), "PLTC2", h)) out.push_back({c, h});
    }
    return out;
}

TEST_F(PrfPlot, SectionBarbsAtTheirColumnsAndHeights)
{
    const std::string ps = dir.file("section.ps");
    const RunResult r = section_ps("-id PLTC2 -dp data/station 2024051412.prf", ps);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "not found")) << r.err;
    const Section s = read_section(ps, 13, 2000);
    ASSERT_EQ(s.cols.size(), 13u);
    // The diagram runs from 1000 m below the ground to 17000 m: the ground line is 1/18 of the
    // data area's height above its bottom, and the height lines are evenly spaced.
    ASSERT_EQ(s.rows.size(), 9u);  // 0 to 16000 m
    for (size_t k = 2; k < s.rows.size(); k++)
        EXPECT_NEAR(s.rows[k - 1] - s.rows[k], s.rows[0] - s.rows[1], 1.5);
    int checked = 0;
    for (const auto &[c, h] : winds_at(heights)) {
        SCOPED_TRACE(std::to_string(c) + " " + std::to_string(h));
        EXPECT_GT(s.blue_near(c, h, NEAR), 0);
        checked++;
    }
    EXPECT_GT(checked, 13 * 4);
}

}  // namespace

namespace {

/// A station-layout file of hour 8 whose only station is not the one plotted.
const char *other_station_cdl =
    "netcdf o {\ndimensions:\n station = UNLIMITED ;\n string_len = 6 ;\nvariables:\n"
    " char id(station, string_len) ;\n int year(station) ;\n int month(station) ;\n"
    " int day(station) ;\n int hour(station) ;\ndata:\n id = \"OTHER\" ;\n year = 2024 ;\n"
    " month = 5 ;\n day = 14 ;\n hour = 8 ;\n}\n";

TEST_F(PrfPlot, SectionKeepsTheColumnsOfFilesWithoutTheStation)
{
    // Hour 6 is missing; hour 8 holds another station only.
    ASSERT_EQ(std::remove(dir.file("data/station/2024051406.prf").c_str()), 0);
    vyktest::write_file(dir.file("other.cdl"), other_station_cdl);
    const RunResult gen = run("ncgen -b -k nc3 -o " + quote(dir.file("data/station/2024051408.prf")) +
                              " " + quote(dir.file("other.cdl")));
    ASSERT_EQ(gen.status, 0) << gen.err;

    const std::string ps = dir.file("section.ps");
    const RunResult r = section_ps("-id PLTC2 -dp data/station 2024051412.prf", ps);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each file that gave nothing is named once.
    EXPECT_EQ(r.err, "PRF_plot: 1 of the 13 files of the series not found: "
                     "data/station/2024051406.prf\n"
                     "PRF_plot: the names follow the naming convention prf_dat (%D/%Y%m%d%h.prf); "
                     "in_file (-if) selects another\n"
                     "PLTC2 not found in 1 of the 12 files read: data/station/2024051408.prf\n");
    const Section s = read_section(ps, 13, 2000);
    ASSERT_EQ(s.cols.size(), 13u);
    ASSERT_GE(s.rows.size(), 2u);
    for (int c = 0; c < 13; c++) {
        int near = 0;
        for (int h = 500; h <= 12000; h += 500)
            near += s.blue_near(c, h, NEAR) > 0 ? 1 : 0;
        SCOPED_TRACE(c);
        if (c == 6 || c == 8)
            EXPECT_EQ(near, 0);
        else
            EXPECT_GT(near, 15);  // the others in place
    }
}

TEST_F(PrfPlot, NamedFileOutsideTheNamingConventionDrawsItsColumn)
{
    // The last file of the series alone, named *.nc: its column is drawn, the others are empty.
    ASSERT_EQ(system(("mkdir " + quote(dir.file("nc"))).c_str()), 0);
    vyktest::write_file(dir.file("nc/2024051412.nc"),
                        vyktest::read_file(dir.file("data/station/2024051412.prf")));
    const std::string ps = dir.file("section.ps");
    const RunResult r = section_ps("-id PLTC2 -dp nc 2024051412.nc", ps);
    ASSERT_EQ(r.status, 0) << r.err;
    const Section s = read_section(ps, 13, 2000);
    ASSERT_EQ(s.cols.size(), 13u);
    int checked = 0;
    for (const auto &[c, h] : winds_at(heights)) {
        if (c != 12)
            continue;
        EXPECT_GT(s.blue_near(c, h, NEAR), 0) << h;
        checked++;
    }
    EXPECT_GE(checked, 4);
    for (int c = 0; c < 12; c++)
        for (int h : heights)
            EXPECT_EQ(s.blue_near(c, h, NEAR), 0) << c << " " << h;
}

TEST_F(PrfPlot, VerticalVelocityInTenthsWithoutNegativeZero)
{
    // The values are the texts of the metafile: w of a few tenths of a metre per second.
    const std::string meta = dir.file("vvel.meta");
    const RunResult r = prfdisp("-ba -id PLTC2 -va vvel -de M," + quote(meta) +
                                " -dp data/station 2024051412.prf");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(vyktest::read_file(meta));
    int values = 0, nonzero = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key, at, text;
        if (!(words >> key >> at >> text) || key != "TE" || text.find('.') == std::string::npos)
            continue;
        SCOPED_TRACE(line);
        values++;
        EXPECT_EQ(text.size() - text.find('.'), 2u);  // one decimal
        EXPECT_NE(text, "-0.0");
        nonzero += std::stof(text) != 0 ? 1 : 0;
    }
    EXPECT_GT(values, 100);
    EXPECT_GT(nonzero, 50);
}

TEST_F(PrfPlot, SurfaceVariableOnTheGroundRow)
{
    // The values of the surface temperature (the texts of the data area, normalization
    // transformation 2, in the metafile) stand on the ground row of every column.
    const std::string meta = dir.file("temp.meta");
    const RunResult r = prfdisp("-ba -id PLTC2 -va temp -de M," + quote(meta) +
                                " -dp data/station 2024051412.prf");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(vyktest::read_file(meta));
    float y_min = 0, y_max = 0;  // the data area's window: heights from -1000 to 17000 m
    int tran = 0;
    std::vector<float> drawn;
    for (std::string line; std::getline(in, line);) {
        float x = 0, y = 0, x1 = 0;
        char text[40] = "";
        if (std::sscanf(line.c_str(), "WIN 2 %f %f %f %f", &x, &y_min, &x1, &y_max) == 4)
            continue;
        if (std::sscanf(line.c_str(), "TR %d", &tran) == 1)
            continue;
        if (tran == 2 && std::sscanf(line.c_str(), "TE %f,%f %39s", &x, &y, text) == 3)
            drawn.push_back(y);
    }
    ASSERT_EQ(drawn.size(), 13u);  // one a column
    const float ground = y_min + (y_max - y_min) * 1000.0f / 18000.0f;
    for (float y : drawn)
        EXPECT_NEAR(y, ground, 0.01);
}

// Every output of the program (the plot devices and the image dumps of the window, each more
// than the disks' room: two variables on the section) on a full file system, on one with a
// little room left, on one that takes the first pages and on a full device: the program fails
// with a message naming the file, no cut file is left, yesterday's file of that name stays as
// it was, and the device node stays.
class PrfDispOutputs : public vyktest::OutputFaults {};

TEST_P(PrfDispOutputs, ThatCannotBeWrittenFailTheProgram)
{
    const std::string env = x_env();
    ASSERT_FALSE(env.empty()) << "the tests run with an X server";
    TempDir dir;
    const RunResult gen = run(quote(VYK_PRFGEN) + " -l station " + quote(dir.file("data")));
    ASSERT_EQ(gen.status, 0) << gen.err;
    const std::string prfdisp = "cd " + quote(dir.path()) + " && env -i HOME=" +
                                quote(dir.path()) + " PATH=/usr/bin:/bin vykfile=" +
                                quote(std::string(VYK_SOURCE_DIR) + "/etc") + " " + env + " " +
                                quote(VYK_PRFDISP) +
                                " -ba -id LMNO2 -va wspd,wbrb -dp data/station ";
    vyktest::expect_outputs_fail_cleanly(GetParam(), {
        {"PostScript", prfdisp + "-de P,{} 2024051412.prf"},
        {"EPS", prfdisp + "-de P,{},eps 2024051412.prf"},
        {"HP-GL/2", prfdisp + "-de H,{} 2024051412.prf"},
        {"metafile", prfdisp + "-de M,{} 2024051412.prf"},
        {"CGM", prfdisp + "-de M,{},cgm 2024051412.prf"},
        {"PNG dump", prfdisp + "-of png={} 2024051412.prf"},
        {"GIF dump", prfdisp + "-of gif={} 2024051412.prf"},
        {"XWD dump", prfdisp + "-of xwd={} 2024051412.prf"},
        {"image dump", prfdisp + "-of img={} 2024051412.prf"},
    });
}

OUTPUT_FAULT_TESTS(PrfDisp, PrfDispOutputs);

TEST_F(PrfPlot, SectionAsPngDump)
{
    const std::string env = x_env();
    ASSERT_FALSE(env.empty()) << "the tests run with an X server";
    const std::string png = dir.file("section.png"), empty = dir.file("empty.png");
    const RunResult r = prfdisp("-ba -id PLTC2 -dp data/station -of png=" + png + " 2024051412.prf", env);
    ASSERT_EQ(r.status, 0) << r.err;
    const RunResult none =
        prfdisp("-ba -id PLTC2 -dr -data -dp data/station -of png=" + empty + " 2024051412.prf", env);
    ASSERT_EQ(none.status, 0) << none.err;
    for (const std::string &file : {png, empty}) {
        const RunResult check = run("pngcheck " + quote(file));
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }
    const std::vector<vyktest::Rgb> drawn = vyktest::magick_rgb(png), frame = vyktest::magick_rgb(empty);
    ASSERT_EQ(drawn.size(), frame.size());
    // The barbs are what the two differ in: many pixels.
    size_t differ = 0;
    for (size_t i = 0; i < drawn.size(); i++)
        differ += drawn[i] == frame[i] ? 0 : 1;
    EXPECT_GT(differ, 2000u);
}

TEST_F(PrfPlot, BarbsStandOutOnTheBackgroundGiven)
{
    // The window's background decides the colours drawn by default: on a white one (-bg white)
    // the barbs and labels are dark, as on the white page of -pp inv; on a black one (-bg
    // black, even with -pp inv) they are white, as without either.
    const std::string env = x_env();
    ASSERT_FALSE(env.empty()) << "the tests run with an X server";
    const auto dump = [&](const std::string &name, const std::string &args) {
        const std::string png = dir.file(name + ".png");
        const RunResult r = prfdisp("-ba -id PLTC2 -dp data/station -of png=" + png + " " +
                                        args + " 2024051412.prf", env);
        EXPECT_EQ(r.status, 0) << r.err;
        return vyktest::magick_rgb(png);
    };
    const vyktest::Rgb white{255, 255, 255}, black{0, 0, 0};
    const struct {
        const char *background;  // the options
        const char *same_as;     // the picture it equals
        vyktest::Rgb page;
    } rows[] = {
        {"-bg white", "-pp inv", white},
        {"-bg black -pp inv", "", black},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.background);
        const std::vector<vyktest::Rgb> drawn = dump("drawn", row.background);
        const std::vector<vyktest::Rgb> frame = dump("frame", std::string(row.background) +
                                                                   " -dr -data");
        EXPECT_TRUE(drawn == dump("same", row.same_as));
        ASSERT_EQ(drawn.size(), frame.size());
        // The barbs are what the picture and its frame differ in: many pixels, none of them of
        // the page's colour.
        size_t differ = 0, page = 0;
        for (size_t i = 0; i < drawn.size(); i++)
            if (!(drawn[i] == frame[i])) {
                differ++;
                page += drawn[i] == row.page ? 1 : 0;
            }
        EXPECT_GT(differ, 2000u);
        EXPECT_EQ(page, 0u);
        EXPECT_EQ(frame[0], row.page);
    }
}

TEST_F(PrfPlot, CgmEndsWithTheEndOfItsPictureAndOfTheMetafile)
{
    const std::string cgm = dir.file("section.cgm");
    const RunResult r = prfdisp("-ba -id PLTC2 -dp data/station -de M," + quote(cgm) +
                                ",cgm 2024051412.prf");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = vyktest::read_file(cgm);
    ASSERT_GT(bytes.size(), 4u);
    // BEGIN METAFILE first; END PICTURE and END METAFILE last.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x00\x20", 2));
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x00\xA0\x00\x40", 4));
}

}  // namespace
namespace {

/// The bottom of the data area: the diagram's lowest height (m), its y from the height lines.
/// The hour labels below it are drawn in green as the lines are; the first label's left edge
/// is the leftmost green pixel under the data area.  Returns x(0) minus that edge: half the
/// width of the first label.
int first_label_half_width(const Section &s, int lowest)
{
    const int bottom = static_cast<int>(s.y(lowest)) + 3;
    int left = s.img.width;
    for (int y = bottom; y < std::min(bottom + DPI, s.img.height); y++)
        for (int x = 0; x < s.img.width; x++)
            if (is_green(s.img.at(x, y))) {
                left = std::min(left, x);
                break;
            }
    return static_cast<int>(s.x(0)) - left;
}

TEST_F(PrfPlot, HourLabelsOfHourlyAndHalfHourlySeries)
{
    // A series every 30 minutes from 06 to 12 UTC: copies of the hourly files.
    ASSERT_EQ(system(("mkdir " + quote(dir.file("data/half"))).c_str()), 0);
    for (int h = 6; h <= 12; h++)
        for (int m : {0, 30}) {
            char from[64], to[64];
            std::snprintf(from, sizeof from, "data/station/20240514%02d.prf", h);
            std::snprintf(to, sizeof to, "data/half/20240514%02d%02d.prf", h, m);
            ASSERT_EQ(run("cp " + quote(dir.file(from)) + " " + quote(dir.file(to))).status, 0);
        }
    const std::string hourly = dir.file("hourly.ps"), half = dir.file("half.ps");
    RunResult r = section_ps("-id PLTC2 -dp data/station 2024051412.prf", hourly);
    ASSERT_EQ(r.status, 0) << r.err;
    r = prfdisp("-ba -cowd blue -coln green -de p," + quote(half) +
                    ",port,color,sz=8.5x11 -nh -6,0:30 -if '@data/half/%Y%m%d%h%n.prf' "
                    "-id PLTC2 -cu",
                "vykcurtime=2024051412");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "not found")) << r.err;
    // Both diagrams have 14 columns: 12 hours of hourly files, 6 hours of half-hourly ones.
    const Section two = read_section(hourly, 13, 2000), four = read_section(half, 13, 2000);
    ASSERT_EQ(two.cols.size(), 13u);
    ASSERT_EQ(four.cols.size(), 13u);
    // "00" and "0600", centred under column 0, in the same text size.
    const int w2 = first_label_half_width(two, -1000), w4 = first_label_half_width(four, -1000);
    EXPECT_GT(w2, 3);
    EXPECT_GT(w4, 1.6 * w2);
    EXPECT_LT(w4, 2.4 * w2);
    // Every file has its barbs in its column.
    for (int c = 0; c < 13; c++)
        EXPECT_GT(four.blue_near(c, 5000, NEAR) + four.blue_near(c, 7000, NEAR), 0) << c;
}

TEST_F(PrfPlot, LowerFormHasItsHeightsAndNothingAboveIt)
{
    const std::string ps = dir.file("lower.ps");
    const RunResult r = section_ps("-pp ,LOWER -id PLTC2 -dp data/station 2024051412.prf", ps);
    ASSERT_EQ(r.status, 0) << r.err;
    const Section s = read_section(ps, 13, 1000);
    ASSERT_EQ(s.cols.size(), 13u);
    ASSERT_EQ(s.rows.size(), 8u);  // 0 to 7000 m
    // Heights every 250 m: those between the lines.
    int checked = 0;
    for (const auto &[c, h] : winds_at({3250, 4750, 5250, 6750})) {
        SCOPED_TRACE(std::to_string(c) + " " + std::to_string(h));
        EXPECT_GT(s.blue_near(c, h, NEAR / 2), 0);
        checked++;
    }
    EXPECT_GT(checked, 13 * 3);
    // The heights above the top (7600 m) are visited but not drawn: no barb above the border.
    const int top = static_cast<int>(s.y(7600));
    int above = 0;
    for (int y = std::max(0, top - DPI); y < top - 2; y++)
        for (int x = 0; x < s.img.width; x++)
            above += is_blue(s.img.at(x, y)) ? 1 : 0;
    EXPECT_EQ(above, 0);
}

TEST_F(PrfPlot, TwoVariablesEachWithItsOwnColour)
{
    const std::string ps = dir.file("two.ps");
    const RunResult r =
        section_ps("-va wbrb,wspd -cod red -id PLTC2 -dp data/station 2024051412.prf", ps);
    ASSERT_EQ(r.status, 0) << r.err;
    const Section s = read_section(ps, 13, 2000);
    ASSERT_EQ(s.cols.size(), 13u);
    // Around every point with a wind: the barb (blue) and the speed (red).
    int checked = 0;
    for (const auto &[c, h] : winds_at(heights)) {
        SCOPED_TRACE(std::to_string(c) + " " + std::to_string(h));
        EXPECT_GT(s.blue_near(c, h, NEAR), 0);
        int red = 0;
        const int cx = static_cast<int>(s.x(c)), cy = static_cast<int>(s.y(h));
        for (int y = cy - 3 * NEAR; y <= cy + 3 * NEAR; y++)
            for (int x = cx - 4 * NEAR; x <= cx + 4 * NEAR; x++) {
                const vyktest::Rgb p = s.img.at(x, y);
                red += p.r > 150 && p.g < 100 && p.b < 100 ? 1 : 0;
            }
        EXPECT_GT(red, 0);
        checked++;
    }
    EXPECT_GT(checked, 13 * 4);
}

// ---------------------------------------------------------------------------------------------
// The section's time axis: each file at its own time
// ---------------------------------------------------------------------------------------------

/// An hour label of a section's metafile: its x (normalized) and text.
struct HourLabel {
    float x;
    std::string text;
};

/// What a section drawn as a metafile shows: the columns that hold values (the texts of the
/// data area, normalization transformation 2, whose window spans the diagram's dx columns from
/// column -1), how many values stand off a column, and the hour labels (the texts of the whole
/// view written lowest on the page), left to right.
struct SectionTexts {
    std::set<int> columns;
    int off_column = 0;
    std::vector<HourLabel> labels;
    std::vector<std::string> label_texts() const
    {
        std::vector<std::string> texts;
        for (const HourLabel &l : labels)
            texts.push_back(l.text);
        return texts;
    }
};

SectionTexts section_texts(const std::string &meta, float dx)
{
    SectionTexts st;
    std::vector<std::pair<float, HourLabel>> view_texts;  // y and the text
    float x0 = 0, x1 = 1, y0 = 0, y1 = 0;
    int tran = 0;
    std::istringstream in(vyktest::read_file(meta));
    for (std::string line; std::getline(in, line);) {
        float x = 0, y = 0;
        char text[64] = "";
        if (std::sscanf(line.c_str(), "WIN 2 %f %f %f %f", &x0, &y0, &x1, &y1) == 4 ||
            std::sscanf(line.c_str(), "TR %d", &tran) == 1)
            continue;
        if (line.rfind("TE ", 0) != 0 || std::sscanf(line.c_str(), "TE %f,%f %63s", &x, &y, text) != 3)
            continue;
        if (tran == 1) {
            view_texts.push_back({y, {x, text}});
            continue;
        }
        const float col = -1 + (x - x0) / (x1 - x0) * dx;
        st.columns.insert(static_cast<int>(std::lround(col)));
        st.off_column += std::fabs(col - std::round(col)) > 0.01f ? 1 : 0;
    }
    float lowest = 1;
    for (const auto &t : view_texts)
        lowest = std::min(lowest, t.first);
    for (const auto &t : view_texts)
        if (t.first == lowest)
            st.labels.push_back(t.second);
    std::sort(st.labels.begin(), st.labels.end(),
              [](const HourLabel &a, const HourLabel &b) { return a.x < b.x; });
    return st;
}

TEST_F(PrfPlot, HalfHourColumnsPutHourlyFilesAtTheirTimes)
{
    // 12 hours in 30-minute columns (26 of them) of the hourly series: the file of hour k in
    // column 2k, the half hours between them empty, every label an hour and minute.
    const std::string meta = dir.file("half.meta");
    const RunResult r =
        section_meta("-nh -12,0:30 -dp data/station 2024051412.prf", meta);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const SectionTexts st = section_texts(meta, 26);
    std::set<int> files;
    std::vector<std::string> want;
    for (int h = 0; h <= 12; h++) {
        files.insert(2 * h);
        char text[8];
        std::snprintf(text, sizeof text, "%02d00", h);
        want.push_back(text);
    }
    EXPECT_EQ(st.columns, files);
    EXPECT_EQ(st.off_column, 0);
    EXPECT_EQ(st.label_texts(), want);
    EXPECT_FALSE(has(vyktest::read_file(meta), "-9999"));
    // Evenly spaced: one label every two columns.
    for (size_t k = 2; k < st.labels.size(); k++)
        EXPECT_NEAR(st.labels[k].x - st.labels[k - 1].x, st.labels[1].x - st.labels[0].x, 1e-4)
            << k;
}

TEST_F(PrfPlot, FilesNamedStandAtTheirTimes)
{
    // Three files named out of order: the axis runs from the first time (06) to the last (12)
    // in hourly columns, each file in the column of its hour and labelled with it.
    const std::string meta = dir.file("named.meta");
    const RunResult r = section_meta("data/station/2024051412.prf data/station/2024051406.prf "
                                     "data/station/2024051408.prf",
                                     meta);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const SectionTexts st = section_texts(meta, 8);
    EXPECT_EQ(st.columns, (std::set<int>{0, 2, 6}));
    EXPECT_EQ(st.off_column, 0);
    ASSERT_EQ(st.label_texts(), (std::vector<std::string>{"06", "08", "12"}));
    EXPECT_NEAR((st.labels[1].x - st.labels[0].x) / (st.labels[2].x - st.labels[0].x), 2.0 / 6.0,
                1e-3);
    // The date label is that of the last time, whatever the order named.
    EXPECT_TRUE(has(vyktest::read_file(meta), " 1200Z 14 MAY 24\n"));
}

TEST_F(PrfPlot, ForcedHourEndsTheSection)
{
    // -ho 6: the section of the 12 hours up to 06 UTC (the files before 00 UTC are missing),
    // whether the file is named or found as the current file; the file named of 12 UTC is not
    // in that section, and the user is told.
    const struct {
        std::string args, env, note;
    } cases[] = {
        {"-dp data/station 2024051412.prf", "",
         "PRF_main: the hour forced by -ho 6 ends the section at 06Z 14 MAY 24, before the file "
         "named (12Z 14 MAY 24)\n"},
        {"-dp data/station -cu", "vykcurtime=2024051412", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const std::string meta = dir.file("ho.meta");
        const RunResult r = section_meta("-ho 6 " + c.args, meta, c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.note + "PRF_plot: 6 of the 13 files of the series not found: "
                                  "data/station/2024051318.prf ... data/station/2024051323.prf\n"
                                  "PRF_plot: the names follow the naming convention prf_dat "
                                  "(%D/%Y%m%d%h.prf); in_file (-if) selects another\n");
        const SectionTexts st = section_texts(meta, 14);
        EXPECT_EQ(st.columns, (std::set<int>{6, 7, 8, 9, 10, 11, 12}));
        EXPECT_EQ(st.off_column, 0);
        EXPECT_EQ(st.label_texts(),
                  (std::vector<std::string>{"00", "01", "02", "03", "04", "05", "06"}));
        EXPECT_TRUE(has(vyktest::read_file(meta), " 0600Z 14 MAY 24\n"));
    }
}

TEST_F(PrfPlot, ColourPostScriptDrawsNothingInThePapersColour)
{
    // PSCOLOR asks for colour PostScript without the device's "color" item: the barbs, the
    // title and the labels (white on the window's dark background) are drawn in black.
    const std::string args = "-ba -id PLTC2 -dp data/station 2024051412.prf";
    const auto page = [&](const std::string &more, const std::string &name) {
        const std::string ps = dir.file(name);
        const RunResult r = prfdisp("-de P," + quote(ps) + " " + more + " " + args, "PSCOLOR=1");
        EXPECT_EQ(r.status, 0) << r.err;
        const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 "
                                 "-sOutputFile=- " + quote(ps));
        EXPECT_EQ(gs.status, 0) << gs.err;
        return vyktest::parse_ppm(gs.out);
    };
    const auto dark = [](const vyktest::Rgb &c) { return c.r < 80 && c.g < 80 && c.b < 80; };
    const auto white = [](const vyktest::Rgb &c) { return c.r == 255 && c.g == 255 && c.b == 255; };
    for (const char *wind : {"", "-cowd white"}) {
        SCOPED_TRACE(wind);
        const RgbImage all = page(wind, "all.ps"), frame = page(std::string(wind) + " -dr -data", "frame.ps");
        ASSERT_EQ(all.pixels.size(), frame.pixels.size());
        ASSERT_GT(all.width, 100);
        // The barbs are what the two differ in, and none of their pixels is white.
        size_t barbs = 0, white_barbs = 0, dark_frame = 0;
        for (int y = 0; y < all.height; y++)
            for (int x = 0; x < all.width; x++) {
                dark_frame += dark(frame.at(x, y)) ? 1 : 0;
                if (all.at(x, y) == frame.at(x, y))
                    continue;
                barbs++;
                white_barbs += white(all.at(x, y)) ? 1 : 0;
            }
        EXPECT_GT(barbs, 2000u);
        EXPECT_EQ(white_barbs, 0u);
        // The frame's border, title and labels.
        EXPECT_GT(dark_frame, 500u);
    }
}


}  // namespace

namespace {

/// One station of the map's trace: "ID LAT LON - VALUE1 VALUE2".
struct Traced {
    std::string id;
    float lat, lon, value[2];
};

std::vector<Traced> traced(const std::string &out)
{
    std::vector<Traced> list;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Traced t;
        char id[16], dash[4];
        if (std::sscanf(line.c_str(), "%15s %f %f %3s %f %f", id, &t.lat, &t.lon, dash,
                        &t.value[0], &t.value[1]) == 6 &&
            std::string(dash) == "-") {
            t.id = id;
            list.push_back(t);
        }
    }
    return list;
}

bool is_black(const vyktest::Rgb &c) { return c.r < 80 && c.g < 80 && c.b < 80; }

/// The map's data area: the longest black lines of the page (its border).
struct Border {
    int left = 0, right = 0, top = 0, bottom = 0;
};

Border find_border(const RgbImage &img)
{
    std::vector<int> per_x(img.width, 0), per_y(img.height, 0);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (is_black(img.at(x, y))) {
                per_x[x]++;
                per_y[y]++;
            }
    const std::vector<int> xs = long_lines(per_x), ys = long_lines(per_y);
    Border b;
    EXPECT_EQ(xs.size(), 2u);
    EXPECT_EQ(ys.size(), 2u);
    if (xs.size() == 2 && ys.size() == 2)
        b = {xs[0], xs[1], ys[0], ys[1]};
    return b;
}

/// The standard output of a station-layout file's winds: per station the 36 low-mode u (or v)
/// values, as ncdump prints them.
std::vector<float> ncdump_values(const std::string &file, const std::string &var)
{
    const RunResult r = run("ncdump -v " + var + " " + quote(file));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<float> values;
    const size_t data = r.out.find("\n " + var + " =");
    if (data == std::string::npos)
        return values;
    std::istringstream in(r.out.substr(data + var.size() + 4));
    std::string word;
    while (in >> word && word != ";") {
        if (word.back() == ',' || word.back() == ';')
            word.pop_back();
        values.push_back(word == "_" ? VYK_MISS : std::stof(word));
    }
    return values;
}

// A lat-lon map from 109 W to 89 W and from 30 N to 44 N.
const char *const us_domain = "ll:0:0,37,-99,21,15,1,1";

TEST_F(PrfPlot, MapDrawsEveryStationAtItsPosition)
{
    const std::string ps = dir.file("map.ps");
    const RunResult r =
        prfdisp("-ba -me +out4 -le 3000m_ag -pd " + std::string(us_domain) + " -cowd blue -de p," +
                quote(ps) + ",port,color,sz=8.5x11 -dp data/station 2024051412.prf");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Traced> list = traced(r.out);
    ASSERT_EQ(list.size(), 6u) << r.out;  // every station of the file, in its order
    const char *ids[] = {"PLTC2", "NLGN1", "LMNO2", "HKLO2", "WNFL1", "WSMN5"};
    const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" +
                             std::to_string(DPI) + " -sOutputFile=- " + quote(ps));
    ASSERT_EQ(gs.status, 0) << gs.err;
    const RgbImage img = vyktest::parse_ppm(gs.out);
    const Border b = find_border(img);
    int drawn = 0;
    for (size_t k = 0; k < list.size(); k++) {
        const Traced &t = list[k];
        SCOPED_TRACE(t.id);
        EXPECT_EQ(t.id, ids[k]);
        const float x = b.left + (t.lon + 109) / 20 * (b.right - b.left);
        const float y = b.bottom - (t.lat - 30) / 14 * (b.bottom - b.top);
        int blue = 0;
        for (int py = static_cast<int>(y) - NEAR; py <= static_cast<int>(y) + NEAR; py++)
            for (int px = static_cast<int>(x) - NEAR; px <= static_cast<int>(x) + NEAR; px++)
                blue += is_blue(img.at(px, py)) ? 1 : 0;
        // A station without a wind at the level is listed but has nothing drawn.
        if (t.value[0] == VYK_MISS) {
            EXPECT_EQ(blue, 0);
        } else {
            EXPECT_GT(blue, 0);
            drawn++;
        }
    }
    EXPECT_GE(drawn, 5);
}

TEST_F(PrfPlot, MapSpeedsInKnots)
{
    // 1000 m above the ground is the third low-mode level of the file.
    const RunResult r = prfdisp("-ba -me +out4 -le 1000m_ag -va wspd -pd " +
                                std::string(us_domain) + " -de p," + quote(dir.file("k.ps")) +
                                " -dp data/station 2024051412.prf");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Traced> list = traced(r.out);
    ASSERT_EQ(list.size(), 6u) << r.out;
    const std::string file = dir.file("data/station/2024051412.prf");
    const std::vector<float> u = ncdump_values(file, "low_u_wind"),
                             v = ncdump_values(file, "low_v_wind");
    ASSERT_EQ(u.size(), 6u * 36);
    ASSERT_EQ(v.size(), 6u * 36);
    for (size_t s = 0; s < 6; s++) {
        SCOPED_TRACE(list[s].id);
        const float ms = std::hypot(u[s * 36 + 2], v[s * 36 + 2]);
        EXPECT_NEAR(list[s].value[0], 1.944f * ms, 0.02f);
    }
}

TEST_F(PrfPlot, MapFileThatCannotBeOpenedEndsTheProgram)
{
    // The date of the named file has no file: the map ends with status 10, the page closed.
    const std::string ps = dir.file("none.ps");
    const RunResult r = prfdisp("-ba -le 3000m_ag -de p," + quote(ps) + " -dp data/station 2024051413.prf");
    EXPECT_EQ(r.status, 10);
    EXPECT_TRUE(has(r.err, "PRF_plot: Unable to open profiler file: data/station/2024051413.prf\n"))
        << r.err;
}

}  // namespace

namespace {

TEST_F(PrfPlot, BothLayoutsGiveTheSamePicture)
{
    // At 1000 m above the ground every station's wind of 12 UTC has good quality, so the two
    // layouts hold the same winds there (the station layout drops suspect levels, the record
    // layout keeps them).
    const std::string a = dir.file("station.ps"), b = dir.file("record.ps");
    for (const auto &[ps, layout] : {std::pair{a, "station"}, std::pair{b, "record"}}) {
        const RunResult r = prfdisp("-ba -le 1000m_ag -pd " + std::string(us_domain) + " -de p," +
                                    quote(ps) + ",port,color,sz=8.5x11 -dp data/" + layout +
                                    " 2024051412.prf");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const auto render = [](const std::string &ps) {
        return run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=- " + quote(ps));
    };
    const RunResult ra = render(a), rb = render(b);
    ASSERT_EQ(ra.status, 0);
    EXPECT_GT(ra.out.size(), 10000u);
    EXPECT_TRUE(ra.out == rb.out);
}

TEST_F(PrfPlot, WindowZoomReplotsAndReturnEnds)
{
    vyktest::PrivateX x("1024x768x24", false);
    ASSERT_FALSE(x.name().empty());
    const auto xdo = [&](const std::string &args) {
        return run("DISPLAY=" + x.name() + " xdotool " + args);
    };
    const std::string title = "prfdisp-zoom-test";
    // The progress notes come line by line (stdbuf, whose preloaded library comes before the
    // address sanitizer's), one per file read.
    const char *asan = std::getenv("ASAN_OPTIONS");
    vyktest::ToolProcess tool("/usr/bin/stdbuf",
                              {"-oL", VYK_PRFDISP, "-de", "d", "-me", "+mess", "-ti", title, "-id", "PLTC2",
                               "-va", "wbrb", "-dp", dir.file("data/station"), "2024051412.prf"},
                              {"DISPLAY=" + x.name(),
                               "vykfile=" + std::string(VYK_SOURCE_DIR) + "/etc",
                               "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                   ":verify_asan_link_order=0"});
    const std::string searching = "Searching file for PLTC2 in: ";
    const auto wait_files = [&](int n) {
        for (int k = 0; k < n; k++)
            if (tool.wait_for(searching).empty())
                return false;
        return true;
    };
    ASSERT_TRUE(wait_files(13)) << tool.output();
    // The window: polled until the window manager-less server lists it.
    std::string win;
    for (int attempt = 0; attempt < 200 && win.empty(); attempt++) {
        const RunResult found = xdo("search --name " + title);
        if (found.status == 0 && !found.out.empty())
            win = found.out.substr(0, found.out.find('\n'));
        else
            run("sleep 0.05");
    }
    ASSERT_FALSE(win.empty());

    // A shift-drag box inside the data area zooms: the section is drawn again from the files,
    // in the same window.
    ASSERT_EQ(xdo("mousemove --window " + win + " 200 150 keydown shift mousedown 1 mousemove --window " +
                  win + " 300 250 mousemove --window " + win + " 400 350 mouseup 1 keyup shift")
                  .status,
              0);
    ASSERT_TRUE(wait_files(13)) << tool.output();
    const RunResult after = xdo("search --name " + title);
    EXPECT_EQ(after.out, win + "\n");

    // Return ends the hold and the program.
    ASSERT_EQ(xdo("mousemove --window " + win + " 20 20 key Return").status, 0);
    tool.rest();
    EXPECT_EQ(tool.status(), 0) << tool.output();
}

TEST_F(PrfPlot, WindowClosedByItsManagerEndsWellAndDestroyedFails)
{
    vyktest::PrivateX x("1024x768x24", false);
    ASSERT_FALSE(x.name().empty());
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        const std::string title = destroy ? "prfdisp-destroyed" : "prfdisp-closed";
        vyktest::ToolProcess tool("/bin/sh",
                                  {"-c", "exec " + quote(VYK_PRFDISP) + " -de d -ti " + title +
                                             " -id PLTC2 -va wbrb -dp " +
                                             quote(dir.file("data/station")) +
                                             " 2024051412.prf 2>&1"},
                                  {"DISPLAY=" + x.name(),
                                   "vykfile=" + std::string(VYK_SOURCE_DIR) + "/etc"});
        // The window, found by its title once the program has made it (before or during the
        // hold: a close asked while the picture is drawn ends the hold as it begins).
        std::string win;
        for (int attempt = 0; attempt < 400 && win.empty() && tool.running(); attempt++) {
            const RunResult found = run("DISPLAY=" + x.name() + " xdotool search --name " + title);
            if (found.status == 0 && !found.out.empty())
                win = found.out.substr(0, found.out.find('\n'));
            else
                run("sleep 0.05");
        }
        ASSERT_FALSE(win.empty()) << tool.output();
        Display *display = XOpenDisplay(x.name().c_str());
        ASSERT_NE(display, nullptr);
        const Window window = std::strtoul(win.c_str(), nullptr, 10);
        if (destroy) {
            XDestroyWindow(display, window);
        } else {
            // As a window manager asks a window that declares WM_DELETE_WINDOW.
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] =
                static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
        }
        XSync(display, False);
        XCloseDisplay(display);
        // The program ends (a hold that waits on is a failure here, not a hang).
        tool.rest(30000);
        EXPECT_EQ(tool.status(30000), destroy ? 4 : 0) << tool.output();
        EXPECT_EQ(vyktest::count(tool.output(), "X11: the window was destroyed from outside the "
                                                "program; its picture is lost\n"),
                  destroy ? 1 : 0)
            << tool.output();
        EXPECT_FALSE(has(tool.output(), "X11 error")) << tool.output();
    }
}

}  // namespace
