// Fixtures of the GRIB tests: GRIB files made by eccodes (grib_set and grib_filter on eccodes'
// own samples), what eccodes reads from them (grib_get_data, grib_get), octets of a file
// patched into hostile messages, and GRIB files read through the grid-file contract.
#ifndef GRIB_FIXTURE_H
#define GRIB_FIXTURE_H

#include <gtest/gtest.h>

#include "test_util.h"
#include "grd_file.h"
#include "grd_tool.h"
#include "map.h"
#include "vykplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace gribtest {

/// eccodes' sample of a name ("GRIB1", "regular_gg_sfc_grib1", ...).
inline std::string sample(const std::string &name)
{
    return "/usr/share/eccodes/samples/" + name + ".tmpl";
}

/// The lookup file `lup` shipped in etc/ is what the converter tools/`tool` writes from
/// eccodes' tables and etc/variable.lup.
inline void expect_converter_output(const std::string &tool, const std::string &lup)
{
    vyktest::TempDir dir;
    const vyktest::RunResult r =
        vyktest::run("python3 " VYK_SOURCE_DIR "/tools/" + tool + " -v " VYK_SOURCE_DIR
                     "/etc/variable.lup -o " + vyktest::quote(dir.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vyktest::read_file(dir.file(lup)),
              vyktest::read_file(VYK_SOURCE_DIR "/etc/" + lup));
}

/// The value that make writes as a missing point (with a bit map).
constexpr double MISSING = -12345;

/// Makes out from a sample: grib_set with keys (may be empty), then grib_filter runs the rules
/// pre, sets the values and runs the rules post (a decimal scale factor set there rescales the
/// packed values).  A value MISSING is written as a missing point with a bit map when bitmap
/// is set.  Fails the test when a tool fails.
inline void make(const std::string &out, const std::string &from, const std::string &keys,
                 const std::string &pre, const std::vector<double> &values,
                 const std::string &post = "", bool bitmap = false)
{
    const std::string mid = out + ".mid";
    std::string cmd = keys.empty() ? "cp " + vyktest::quote(from) + " " + vyktest::quote(mid)
                                   : "grib_set -s " + vyktest::quote(keys) + " " +
                                         vyktest::quote(from) + " " + vyktest::quote(mid);
    vyktest::RunResult r = vyktest::run(cmd);
    ASSERT_EQ(r.status, 0) << cmd << "\n" << r.err;
    std::ostringstream rules;
    rules.precision(9);
    if (bitmap) rules << "set missingValue = " << MISSING << ";\nset bitmapPresent = 1;\n";
    rules << pre << "\nset values = {";
    for (size_t i = 0; i < values.size(); i++) rules << (i ? ", " : "") << values[i];
    rules << "};\n" << post << "\nwrite " << '"' << out << '"' << ";\n";
    const std::string rules_file = out + ".rules";
    vyktest::write_file(rules_file, rules.str());
    cmd = "grib_filter " + vyktest::quote(rules_file) + " " + vyktest::quote(mid);
    r = vyktest::run(cmd);
    ASSERT_EQ(r.status, 0) << cmd << "\n" << r.err;
    std::remove(mid.c_str());
    std::remove(rules_file.c_str());
}

/// One point as grib_get_data lists it.
struct Point {
    double lat, lon, value;
    bool missing;
};

/// The points of the first message of a file, in the order of the data (places to a
/// billionth of a degree: grids of small steps are placed too); with `every` above 1, the first
/// point and each every-th after it.
inline std::vector<Point> points(const std::string &file, int every = 1)
{
    const vyktest::RunResult r =
        vyktest::run("grib_get_data -m MISSING -F %.9g -L '%.9f %.9f' " + vyktest::quote(file) +
                     (every > 1 ? " | awk 'NR == 1 || (NR - 2) % " + std::to_string(every) +
                                      " == 0'"
                                : std::string()));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Point> p;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        std::istringstream l(line);
        Point pt{};
        std::string v;
        if (!(l >> pt.lat >> pt.lon >> v)) continue;
        pt.missing = v == "MISSING";
        pt.value = pt.missing ? 0 : std::stod(v);
        p.push_back(pt);
    }
    return p;
}

/// How a decoded grid agrees with the points eccodes lists for its file.
struct Agreement {
    size_t points = 0;    // eccodes' points
    size_t off_grid = 0;  // points that the record's domain puts on no grid point
    size_t wrong = 0;     // points whose value differs
    std::string first;    // the first disagreement
};

/// Each of eccodes' points placed on the grid through the record's domain (made current for
/// the while): it must fall on a grid point, within tol grid steps, and carry the value there
/// (within rel of its size; a missing point -9999).
inline Agreement agree(const GRD_report &g, const std::vector<Point> &pts, double tol = 0.01,
                       double rel = 1e-5)
{
    Agreement a;
    a.points = pts.size();
    const MAP_keep keep;
    Domain d = g.domain;
    if (!g.grid || MAP_domain(&d) != 0) {
        a.off_grid = pts.size();
        a.first = "no values or no domain";
        return a;
    }
    const long nx = g.domain.nx, ny = g.domain.ny;
    for (const Point &p : pts) {
        float x = 0, y = 0, gx = 0, gy = 0;
        MAP_tran(float(p.lat), float(p.lon), &x, &y);
        MAP_grid_untran(x, y, &gx, &gy);
        const long i = std::lround(gx), j = std::lround(gy);
        std::ostringstream where;
        where << "point " << p.lat << " " << p.lon << " at grid " << gx << " " << gy;
        if (std::fabs(gx - double(i)) > tol || std::fabs(gy - double(j)) > tol || i < 0 ||
            j < 0 || i >= nx || j >= ny) {
            if (a.first.empty()) a.first = where.str() + ": off the grid points";
            a.off_grid++;
            continue;
        }
        const float v = g.grid[size_t(j * nx + i)];
        const bool ok = p.missing ? v == -9999.0f
                                  : std::fabs(double(v) - p.value) <= rel * std::fabs(p.value);
        if (!ok) {
            if (a.first.empty())
                a.first = where.str() + ": " + std::to_string(v) + " for " +
                          (p.missing ? std::string("missing") : std::to_string(p.value));
            a.wrong++;
        }
    }
    return a;
}

/// Quasi-regular rows of a latitude-longitude grid against eccodes' points: each grid point
/// must carry the value interpolated linearly by longitude between the two of eccodes' points of
/// its row around it (around the circle when the grid is global; a row of one point is that
/// point's value); a row of which eccodes lists no point must be missing.
inline Agreement thin_agree(const GRD_report &g, const std::vector<Point> &pts, bool global,
                            double rel = 1e-4)
{
    Agreement a;
    const Domain &d = g.domain;
    const int nx = d.nx, ny = d.ny;
    if (!g.grid || nx < 2) {
        a.first = "no values";
        a.wrong = 1;
        return a;
    }
    const double west = d.clon - d.dx * (nx - 1) / 2.0;
    for (int j = 0; j < ny; j++) {
        const double lat = d.clat + d.dy * ((ny - 1) / 2.0 - j);
        std::vector<std::pair<double, const Point *>> row;
        for (const Point &p : pts) {
            if (std::fabs(p.lat - lat) > 1e-3) continue;
            double lon = std::fmod(p.lon - west, 360.0);
            if (lon < -1e-6) lon += 360;
            row.emplace_back(lon, &p);
        }
        std::sort(row.begin(), row.end(),
                  [](const auto &x, const auto &y) { return x.first < y.first; });
        for (int i = 0; i < nx; i++) {
            a.points++;
            const double lon = d.dx * i;
            double want = -9999;
            bool missing = row.empty();
            if (row.size() == 1) {
                missing = row[0].second->missing;
                want = row[0].second->value;
            } else if (!row.empty()) {
                size_t k = 0;
                while (k + 1 < row.size() && row[k + 1].first <= lon + 1e-6) k++;
                const bool wrap = k + 1 == row.size();
                if (wrap && !global) {
                    missing = row[k].second->missing;
                    want = row[k].second->value;
                } else {
                    const auto &l = row[k];
                    const auto &r = wrap ? row[0] : row[k + 1];
                    const double span = wrap ? r.first + 360 - l.first : r.first - l.first;
                    const double f = (lon - l.first) / span;
                    if (f < 1e-9) {
                        missing = l.second->missing;
                        want = l.second->value;
                    } else {
                        missing = l.second->missing || r.second->missing;
                        want = l.second->value + f * (r.second->value - l.second->value);
                    }
                }
            }
            const float v = g.grid[size_t(j) * size_t(nx) + size_t(i)];
            const bool ok = missing ? v == -9999.0f
                                    : std::fabs(double(v) - want) <=
                                          rel * std::max(1.0, std::fabs(want));
            if (!ok) {
                if (a.first.empty())
                    a.first = "row " + std::to_string(j) + " column " + std::to_string(i) + ": " +
                              std::to_string(v) + " for " + std::to_string(want);
                a.wrong++;
            }
        }
    }
    return a;
}

/// out made from a GRIB file by grib_set with keys (with repack, the values packed again), or
/// copied when there are none.  Fails the test when the tool fails.
inline void variant(const std::string &from, const std::string &keys, const std::string &out,
                    bool repack = false)
{
    const std::string cmd =
        keys.empty() ? "cp " + vyktest::quote(from) + " " + vyktest::quote(out)
                     : std::string("grib_set ") + (repack ? "-r " : "") + "-s " + keys + " " +
                           vyktest::quote(from) + " " + vyktest::quote(out);
    const vyktest::RunResult r = vyktest::run(cmd);
    ASSERT_EQ(r.status, 0) << cmd << "\n" << r.err;
}

/// The first product of a one-message file is refused: grid_tool cannot dump it (status 1) and
/// says why, naming the file and the message.
inline void expect_refused(const std::string &file, const std::string &why)
{
    const vyktest::RunResult r =
        vyktest::run(vyktest::tool("grid_tool") + " dump " + vyktest::quote(file) + " 0");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(vyktest::has(r.err, why)) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "(" + file + ", message at offset 0)")) << r.err;
}

/// The values of keys (comma-separated) of each message, one line per message.
inline std::string keys(const std::string &file, const std::string &names)
{
    const vyktest::RunResult r = vyktest::run("grib_get -p " + names + " " + vyktest::quote(file));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

/// A file's octets, and a file of octets.
inline std::string octets(const std::string &file) { return vyktest::read_file(file); }
inline void put_octets(const std::string &file, const std::string &o) { vyktest::write_file(file, o); }

/// A grid record released at the end.
using Rec = GRD_scratch;

/// A GRIB file opened in a slot (with an index file attached when one is named), closed at
/// the end.
struct Open {
    int slot = -1;
    GRD_info info{};
    int info_result = -1;
    int index_result = -1;
    explicit Open(const std::string &file, const std::string &index = "")
    {
        int kind = GRD_GRIB;
        slot = GRD_open(file.c_str(), GRD_ACCESS_READ, &kind);
        if (slot >= 0 && !index.empty()) index_result = GRD_hdr_open(slot, index.c_str());
        if (slot >= 0) info_result = GRD_getinfo(slot, &info);
    }
    ~Open()
    {
        if (slot >= 0) GRD_close(slot);
    }
    Open(const Open &) = delete;
    Open &operator=(const Open &) = delete;
};

/// The number of products a header scan finds.
inline int count_products(int slot)
{
    Rec rec;
    int n = 0;
    while (true) {
        int num = n;
        if (GRD_read(slot, &rec.r, GRD_READ_HEADER, &num) != 0) break;
        n++;
    }
    return n;
}

/// A file of the edition-2 corpus (tests/data/grib2), unpacked into dir when it is compressed.
inline std::string corpus(const vyktest::TempDir &dir, const std::string &name)
{
    const std::string src = vyktest::data("grib2/" + name);
    for (const char *ext : {".xz", ".gz"}) {
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ext) == 0) {
            const std::string out = dir.file(name.substr(0, name.size() - 3));
            const vyktest::RunResult r = vyktest::run(std::string(ext[1] == 'x' ? "xz" : "gzip") +
                                                      " -dc " + vyktest::quote(src) + " > " +
                                                      vyktest::quote(out));
            EXPECT_EQ(r.status, 0) << r.err;
            return out;
        }
    }
    return src;
}

/// The JMA sample of the corpus: one message of 16 fields.
constexpr const char *JMA_16_FIELDS =
    "Z__C_RJTD_20170221120000_MSG_GPV_Gll0p5deg_Pys_B20170221120000_F2017022115-2017022212_"
    "grib2.bin.xz";

/// One field of the JMA sample (81 by 61 points, 0.5 degrees from 50 N 110 E, 6 hours from
/// 2017-02-21 12 UTC) as a message of its own, its parameter made temperature and its values
/// scaled by a million into the units of ordinary fields.
inline std::string jma_field(const vyktest::TempDir &dir)
{
    const std::string out = dir.file("jma.grib2"), rules = dir.file("jma.rules");
    vyktest::write_file(rules, "if (stepRange is \"6\" && parameterNumber == 193) {\n"
                               "  set parameterCategory = 0; set parameterNumber = 0;\n"
                               "  set scaleValuesBy = 1000000;\n"
                               "  write \"" + out + "\";\n}\n");
    const vyktest::RunResult r =
        vyktest::run("grib_filter " + vyktest::quote(rules) + " " + corpus(dir, JMA_16_FIELDS));
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
}

/// The sections of the first edition-2 message of some octets: [0] the indicator section,
/// [1] to [7] the last section of each number (empty when absent).
inline std::vector<std::string> sections(const std::string &msg)
{
    std::vector<std::string> s(8);
    const size_t at = msg.find("GRIB");
    if (at == std::string::npos || msg.size() < at + 16) return s;
    s[0] = msg.substr(at, 16);
    size_t p = at + 16;
    auto u4 = [&](size_t k) {
        size_t v = 0;
        for (size_t i = 0; i < 4; i++) v = (v << 8) | static_cast<unsigned char>(msg[k + i]);
        return v;
    };
    while (p + 5 <= msg.size() && msg.compare(p, 4, "7777") != 0) {
        const size_t len = u4(p);
        const int num = static_cast<unsigned char>(msg[p + 4]);
        if (len < 5 || p + len > msg.size() || num < 1 || num > 7) break;
        s[size_t(num)] = msg.substr(p, len);
        p += len;
    }
    return s;
}

/// An edition-2 message of the indicator section ind and the sections given, with its total
/// length written into octets 9 to 16 and the end section added.
inline std::string message(const std::string &ind, const std::vector<std::string> &secs)
{
    std::string m = ind;
    for (const std::string &s : secs) m += s;
    m += "7777";
    const unsigned long long n = m.size();
    for (int k = 0; k < 8; k++) m[size_t(8 + k)] = static_cast<char>((n >> (56 - 8 * k)) & 0xFF);
    return m;
}

}  // namespace gribtest

#endif
