// GRIB edition 1 parameters read by all that decides them: the parameter's number, the version
// of the code table 2 it is numbered in and the centre that owns that table.
//
// Versions below 128 are WMO's table 2, read alike for every centre: parameters 1 to 127 are
// the international ones, and 128 to 254, left to the centres, are the variables of those
// numbers as the system's variable numbers follow them (NCEP's Office Note 388), ECMWF's
// renumbered as its local table says (grib_table.cpp).  Versions from 128 on are the centres'
// own tables, as the lookup file "grib1_var.lup" holds them: ECMWF's, which other centres write
// too (as eccodes reads them: a centre's parameter that no line declares its own is ECMWF's of
// the same table and number), and the parameters other centres number in tables of their own,
// which the file declares without holding them.  A parameter the file names gets its name and
// units, and the variable the variable table names by the row's abbreviation, or else a number
// of the parameter's own (1000000000 + centre*1000000 + table*1000 + parameter, which no other
// numbering gives); any other parameter keeps such a number, named "v" and the number, with no
// units: never another parameter's name or units.  ECMWF owns the tables of the products it
// made and of those that name it their sub-centre, as ECMWF encodes the products of others.
// NCEP's own tables (129 and on) extend its table 2 and are read as its numbers, and so are
// all the own tables of NOAA's Forecast Systems Laboratory (centre 59), which numbers its
// parameters as NCEP does, while the file declares nothing of that centre's.
#include "grib_internal.h"
#include "grib1.h"
#include "grib_table.h"
#include "vykfile.h"
#include "vykresrc.h"
#include "vykvar.h"

#include "vyk_state_internal.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int ECMWF = 98, NCEP = 7, FSL = 59;
constexpr int LOCAL_TABLE_FIRST = 128;  // table versions of the centres' own
constexpr int ECMWF_TABLE = 128;        // the table ECMWF's renumbered parameters come from
// Two renumberings of NCEP's numbers: a radar reflectivity of its table 129, and parameter 177.
constexpr int RADAR_TABLE = 129, RADAR_PARAM = 212, RADAR_VAR = 491;
constexpr int PARAM_177 = 177, VAR_177 = 571;
constexpr int CODE_BASE = 1000000000;   // numbers of the parameters of the centres' tables
constexpr const char *NO_UNITS = "-";   // a line's units when there are none
constexpr const char *NO_NAME = "-";    // the name of a line that only declares a parameter

// Keys of octets: an owner, a table version and a parameter each below 256.
uint32_t table_key(int owner, int version) { return uint32_t(owner) << 8 | uint32_t(version); }
uint32_t row_key(int owner, int version, int param)
{
    return table_key(owner, version) << 8 | uint32_t(param);
}

/// The lookup file as read: its text, the lines of each owner's table found by their first two
/// numbers alone, and the rows of the tables asked for so far, parsed when first asked for, so
/// that a product costs the rows of its own table and never the whole file's.
struct Table {
    std::string path;
    std::string text;  // the file; the lines below point into it
    std::unordered_map<uint32_t, std::vector<std::string_view>> lines;  // by owner and table
    std::unordered_map<uint32_t, GribParam> rows;  // by owner, table and parameter
    std::unordered_set<uint32_t> parsed;           // tables whose lines are in rows
    std::unordered_set<int> owners;                // centres the file has lines of
};
Table &param_table() { return vyk::state_record<Table>(); }

constexpr const char *WHO = "GRIB1 parameter table";
constexpr size_t FILE_MAX = size_t(1) << 24;  // octets of the lookup file read at most

bool octet(int v) { return v >= 0 && v < 256; }

/// The leading whole number of a line at p (blanks before it skipped), p moved past it; -1 when
/// there is none or it is no octet.
int leading_octet(const char *&p, const char *end)
{
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (p < end && *p == '+') p++;
    int v = -1;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !octet(v)) return -1;
    p = r.ptr;
    return v;
}

/// The file's text, at most FILE_MAX octets of it (a warning beyond); empty when it cannot be
/// opened.
std::string file_text(const char *path)
{
    std::string text;
    FILE *fp = FILE_open_lookup(path, WHO);
    if (!fp) return text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        if (text.size() + n > FILE_MAX) {
            MESS_print(M_WARN, "%s: %s is longer than %zu octets; the rest is not read\n", WHO,
                       path, FILE_MAX);
            break;
        }
        text.append(buf, n);
    }
    FILE_close(fp);
    return text;
}

/// Indexes the lines of the file by their owner and table (comments, blank lines and lines that
/// begin with no two octets aside; a line too long to be a row left out with a warning).
void load(const char *path)
{
    Table &table = param_table();
    if (table.path == path) return;
    table = Table{};
    table.path = path;
    table.text = file_text(path);
    const char *p = table.text.data(), *const end = p + table.text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        const std::string_view line(p, size_t(eol - p));
        p = eol + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line.size() > size_t(GRIB_TABLE_LINE_MAX)) {
            MESS_print(M_WARN, "%s: a line longer than %d characters in %s is left out\n", WHO,
                       GRIB_TABLE_LINE_MAX, path);
            continue;
        }
        const char *q = line.data(), *const qend = q + line.size();
        const int owner = leading_octet(q, qend), version = leading_octet(q, qend);
        if (owner >= 0 && version >= 0) {
            table.lines[table_key(owner, version)].push_back(line);
            table.owners.insert(owner);
        }
    }
}

/// The rows of an owner's table, parsed the first time they are asked for.
void parse_table(Table &table, int owner, int version)
{
    const uint32_t key = table_key(owner, version);
    if (!table.parsed.insert(key).second) return;
    const auto at = table.lines.find(key);
    if (at == table.lines.end()) return;
    char line[GRIB_TABLE_LINE_MAX + 1];
    for (const std::string_view l : at->second) {
        l.copy(line, l.size());
        line[l.size()] = '\0';
        int n[3];
        GribParam r;
        if (grib_param_row(line, 3, n, r) && n[0] == owner && n[1] == version && octet(n[2]))
            table.rows.emplace(row_key(owner, version, n[2]), r);
    }
}

/// The lookup file, read when it was not yet.
Table &loaded_table()
{
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(GRIB1_VAR_FILE), GRIB1_VAR_FILE, path);
    load(path);
    return param_table();
}

/// Whether the lookup file has lines of a centre.
bool declares_centre(int owner) { return loaded_table().owners.count(owner) > 0; }

/// The line of a parameter, or NULL.
const GribParam *row_of(int owner, int table_version, int param)
{
    if (!octet(owner) || !octet(table_version)) return nullptr;
    Table &table = loaded_table();
    parse_table(table, owner, table_version);
    const auto at = table.rows.find(row_key(owner, table_version, param));
    return at == table.rows.end() ? nullptr : &at->second;
}

/// A line that declares a centre's own parameter without holding it.
bool declared_only(const GribParam *row) { return row && std::strcmp(row->name, NO_NAME) == 0; }

int code_of(int owner, int table_version, int param)
{
    return CODE_BASE + owner * 1000000 + table_version * 1000 + param;
}

void set_units(GRD_report *grd, const GribParam *row)
{
    const char *u = row && std::strcmp(row->units, NO_UNITS) != 0 ? row->units : "";
    strfcpy(grd->units, u);
}

/// A parameter of the table `reader` numbers (row its line, or NULL): named by its line, or
/// numbered and unnamed.
void centre_parameter(GRIB_product &p, GRD_report *grd, int reader, int table_version,
                      int param, const GribParam *row)
{
    if (declared_only(row)) row = nullptr;
    const int var = row ? VAR_search_var_num(row->name) : 0;
    grd->var = var > 0 ? var : code_of(reader, table_version, param);
    set_units(grd, row);
    if (row && var <= 0) grib_name_param(p, row->lname);
}

}  // namespace

int grib1_local_owner(int centre, int subcentre)
{
    return centre != ECMWF && subcentre == ECMWF ? ECMWF : centre;
}

void grib1_parameter(GRIB_product &p, GRD_report *grd, int table_version, int param,
                     int subcentre)
{
    const int owner = grib1_local_owner(grd->source, subcentre);
    if (table_version < LOCAL_TABLE_FIRST) {
        // WMO's table 2, for every centre: the parameter is the variable of that number (the
        // centres' own numbers 128 to 254 included, which the system's variables follow), and
        // ECMWF's numbers are renumbered as the units table knows them.
        grd->var = param == PARAM_177 ? VAR_177 : param;
        grib_units(grd, &p);
        return;
    }
    const GribParam *own = row_of(owner, table_version, param);
    const bool as_ncep = (owner == NCEP && table_version != ECMWF_TABLE && !own) ||
                         (owner == FSL && !declares_centre(FSL));
    if (as_ncep) {
        grd->var = table_version == RADAR_TABLE && param == RADAR_PARAM ? RADAR_VAR
                   : param == PARAM_177                               ? VAR_177
                                                                      : param;
        grib_units(grd, &p);
        return;
    }
    // A parameter the owner does not number of its own is ECMWF's of that table.
    const GribParam *row = own ? own : row_of(ECMWF, table_version, param);
    const int reader = own || !row ? owner : ECMWF;
    if (reader == ECMWF && table_version == ECMWF_TABLE) {
        grd->var = param;
        if (grib_ecmwf_renumber(grd)) return;
    }
    centre_parameter(p, grd, reader, table_version, param, row);
}

bool grib1_code_units(GRD_report *grd)
{
    const int code = grd->var;
    if (code < CODE_BASE) return false;
    const int rest = code - CODE_BASE;
    const int owner = rest / 1000000, table_version = rest / 1000 % 1000, param = rest % 1000;
    if (!octet(owner) || !octet(table_version) || !octet(param)) return false;
    set_units(grd, row_of(owner, table_version, param));
    return true;
}
