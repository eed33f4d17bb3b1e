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
// NCEP's own tables (129 and on) extend its table 2 and are read as its numbers.
#include "grib_internal.h"
#include "grib1.h"
#include "grib_table.h"
#include "vykfile.h"
#include "vykresrc.h"
#include "vykvar.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

constexpr int ECMWF = 98, NCEP = 7;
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

struct Table {
    std::string path;
    std::unordered_map<uint32_t, GribParam> rows;  // by owner, table and parameter
};
Table &param_table()
{
    static Table s;
    return s;
}

bool octet(int v) { return v >= 0 && v < 256; }

void load(const char *path)
{
    Table &table = param_table();
    if (table.path == path) return;
    table.path = path;
    table.rows.clear();
    grib_param_file(path, "GRIB1 parameter table", 3, [&table](const int *n, const GribParam &r) {
        if (octet(n[0]) && octet(n[1]) && octet(n[2]))
            table.rows.emplace(row_key(n[0], n[1], n[2]), r);
    });
}

/// The line of a parameter, or NULL.
const GribParam *row_of(int owner, int table_version, int param)
{
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(GRIB1_VAR_FILE), GRIB1_VAR_FILE, path);
    load(path);
    const Table &table = param_table();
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
void centre_parameter(GRD_report *grd, int reader, int table_version, int param,
                      const GribParam *row)
{
    if (declared_only(row)) row = nullptr;
    const int var = row ? VAR_search_var_num(row->name) : 0;
    grd->var = var > 0 ? var : code_of(reader, table_version, param);
    set_units(grd, row);
    if (row && var <= 0) grib_name_param(row->lname);
}

}  // namespace

int grib1_local_owner(int centre, int subcentre)
{
    return centre != ECMWF && subcentre == ECMWF ? ECMWF : centre;
}

void grib1_parameter(GRD_report *grd, int table_version, int param, int subcentre)
{
    const int owner = grib1_local_owner(grd->source, subcentre);
    if (table_version < LOCAL_TABLE_FIRST) {
        // WMO's table 2, for every centre: the parameter is the variable of that number (the
        // centres' own numbers 128 to 254 included, which the system's variables follow), and
        // ECMWF's numbers are renumbered as the units table knows them.
        grd->var = param == PARAM_177 ? VAR_177 : param;
        GRIB_units(grd);
        return;
    }
    const GribParam *own = row_of(owner, table_version, param);
    if (owner == NCEP && table_version != ECMWF_TABLE && !own) {
        grd->var = table_version == RADAR_TABLE && param == RADAR_PARAM ? RADAR_VAR
                   : param == PARAM_177                               ? VAR_177
                                                                      : param;
        GRIB_units(grd);
        return;
    }
    // A parameter the owner does not number of its own is ECMWF's of that table.
    const GribParam *row = own ? own : row_of(ECMWF, table_version, param);
    const int reader = own || !row ? owner : ECMWF;
    if (reader == ECMWF && table_version == ECMWF_TABLE) {
        grd->var = param;
        if (grib_ecmwf_renumber(grd)) return;
    }
    centre_parameter(grd, reader, table_version, param, row);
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
