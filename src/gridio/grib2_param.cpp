// The GRIB edition 2 parameter table "grib2_var.lup": rows of centre, discipline, category and
// parameter with the system's variable abbreviation, units and long name, read once per path
// and looked up for every product; a parameter the table does not name keeps its own numbers
// unless the variable table names another variable by them.  The reader of such tables' lines
// serves the edition-1 table of the centres' own parameters too (grib1_param.cpp).
#include "grib2.h"
#include "grib2_internal.h"
#include "vyk_state_internal.h"
#include "vykfile.h"
#include "vykmess.h"
#include "vykresrc.h"
#include "vykvar.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr M_type M_TRACE = M_DEBUG_C;

/// The rows of a parameter's discipline, category and number, in the table's order.
uint64_t row_key(int disc, int cat, int param)
{
    return (uint64_t(uint32_t(disc)) << 40) ^ (uint64_t(uint32_t(cat)) << 20) ^ uint32_t(param);
}

struct ParamTable {
    std::string path;
    std::vector<GribParam> rows;
    std::unordered_map<uint64_t, std::vector<size_t>> by_param;  // row indices, in order
};
ParamTable &param_table() { return vyk::state_record<ParamTable>(); }

/// The number of a parameter the table does not name: discipline*1000000 + category*1000 +
/// parameter, each an octet of the message; -9999 for numbers no octet holds.
int coded_param(int disc, int cat, int param)
{
    const auto octet = [](int v) { return v >= 0 && v < 256; };
    return octet(disc) && octet(cat) && octet(param) ? disc * 1000000 + cat * 1000 + param
                                                     : VYK_MISS;
}

/// The number of a parameter that the variable table does not name by the table's row (of
/// long name lname, "" without one): its coded number, unless that names another variable.
int own_number(GRIB_product *p, int disc, int cat, int param, const char *lname)
{
    const std::string what = "parameter " + std::to_string(disc) + "/" + std::to_string(cat) +
                             "/" + std::to_string(param);
    return grib_own_number(p, coded_param(disc, cat, param),
                           *lname ? what + " (" + lname + ")" : what, *lname ? lname : what);
}

void load_table(const char *path)
{
    ParamTable &table = param_table();
    if (table.path == path) return;
    table.path = path;
    table.rows.clear();
    table.by_param.clear();
    const auto add = [&table](const int *n, const GribParam &row) {
        GribParam r = row;
        r.src = n[0];
        r.disc = n[1];
        r.cat = n[2];
        r.param = n[3];
        table.by_param[row_key(r.disc, r.cat, r.param)].push_back(table.rows.size());
        table.rows.push_back(r);
    };
    grib_param_file(path, "GRIB_get_ver2_param", 4, add);
}

/// Longest line of a parameter table.
constexpr int TABLE_LINE_MAX = GRIB_TABLE_LINE_MAX;

/// A whole number of a table line at p (blanks before it skipped), p moved past it: false when
/// there is none or it lies beyond an int.
bool table_number(const char *&p, int &v)
{
    char *end = nullptr;
    errno = 0;
    const long x = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || x < -2147483647L || x > 2147483647L) return false;
    if (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r') return false;
    v = int(x);
    p = end;
    return true;
}

}  // namespace

bool grib_param_row(const char *line, int k, int *numbers, GribParam &r)
{
    GribParam_init(&r);
    const char *p = line;
    for (int i = 0; i < k; i++)
        if (!table_number(p, numbers[i])) return false;
    return std::sscanf(p, "%19s %29s %79[^\n]", r.name, r.units, r.lname) >= 2;
}

void grib_param_file(const char *path, const char *who, int k,
                     const std::function<void(const int *, const GribParam &)> &row)
{
    FILE *fp = FILE_open_lookup(path, who);
    if (!fp) return;
    char line[TABLE_LINE_MAX + 1];
    int got;
    while ((got = fgetnline(fp, line, TABLE_LINE_MAX)) >= 0) {
        if (got == TABLE_LINE_MAX) {
            // A longer line would come in pieces, each read as a line: it is left out.
            const int c = std::getc(fp);
            if (c != EOF) std::ungetc(c, fp);
            if (c != EOF && c != '\n') {
                fskipline(fp);
                MESS_print(M_WARN, "%s: a line longer than %d characters in %s is left out\n",
                           who, TABLE_LINE_MAX, path);
                continue;
            }
        }
        if (got == 0 || line[0] == '#') continue;
        GribParam r;
        int numbers[GRIB_TABLE_NUMBERS_MAX];
        if (k <= GRIB_TABLE_NUMBERS_MAX && grib_param_row(line, k, numbers, r)) row(numbers, r);
    }
    FILE_close(fp);
}

int GribParam_init(GribParam *param)
{
    *param = GribParam{};
    param->ind = param->src = param->disc = param->cat = param->param = VYK_MISS;
    param->ver = 0;
    return 1;
}

GribParam GRIB_get_ver2_param(int src, int disc, int cat, int param)
{
    return grib2_param(nullptr, src, disc, cat, param);
}

GribParam grib2_param(GRIB_product *p, int src, int disc, int cat, int param)
{
    ParamTable &table = param_table();
    GribParam r;
    GribParam_init(&r);
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(GRIB2_VAR_FILE), GRIB2_VAR_FILE, path);
    load_table(path);
    MESS_print(M_TRACE, "get_ver2_param %d %d %d %d\n", src, disc, cat, param);
    const auto at = table.by_param.find(row_key(disc, cat, param));
    if (at != table.by_param.end())
        for (size_t k : at->second) {
            const GribParam &row = table.rows[k];
            if ((row.src == 0 || row.src == src) && row.disc == disc && row.cat == cat &&
                row.param == param) {
                r = row;
                r.ind = VAR_search_var_num(row.name);
                if (r.ind <= 0) r.ind = own_number(p, disc, cat, param, row.lname);
                return r;
            }
        }
    // Parameters the table lacks keep their numbers.
    r.ind = own_number(p, disc, cat, param, "");
    return r;
}
