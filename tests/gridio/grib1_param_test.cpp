// GRIB edition 1 parameters read by centre and table version: the shipped lookup file is what
// its converter writes from eccodes' tables; a product definition's parameter is read from the
// table of the centre that owns it (ECMWF's for its products, for those naming it their
// sub-centre and for the parameters no other centre numbers of its own), NCEP's numbers as
// ever, and any other centre's own number of such a table as a number of its own, unnamed and
// without units; WMO's table 2 (versions below 128) alike for every centre; the numbers that
// carry their table give their units again (as the index path reads them).
#include <gtest/gtest.h>

#include "grib_fixture.h"
#include "test_util.h"
#include "grib.h"
#include "grib1.h"
#include "grib_table.h"
#include "vykresrc.h"
#include "vykvar.h"

#include <string>

namespace {

void use_tables() { RES_put("file_path", VYK_SOURCE_DIR "/etc"); }

/// A product definition of 56 octets (a local part of zeros): octet m at [m].
struct Pds {
    unsigned char o[72] = {};
    Pds(int centre, int subcentre, int table, int param)
    {
        o[3] = 56;
        o[4] = static_cast<unsigned char>(table);
        o[5] = static_cast<unsigned char>(centre);
        o[6] = 1;
        o[7] = 255;
        o[9] = static_cast<unsigned char>(param);
        o[10] = 100;
        o[11] = 0x01;
        o[12] = 0xF4;  // 500 hPa
        o[13] = 26;
        o[14] = 1;
        o[15] = 2;
        o[18] = 1;
        o[25] = 21;
        o[26] = static_cast<unsigned char>(subcentre);
    }
};

struct Case {
    const char *name;
    int centre, subcentre, table, param;
    int var, ltype, level;
    const char *units;
    const char *info;  // a text of the product's name
};

}  // namespace

TEST(Grib1Param, ConverterReproducesTheCommittedTable)
{
    gribtest::expect_converter_output("grib1lup.py", "grib1_var.lup");
}

TEST(Grib1Param, ReadByCentreAndTableVersion)
{
    use_tables();
    const Case cases[] = {
        {"ECMWF soil type", 98, 0, 128, 43, 1098128043, 100, 500, "", "Soil type"},
        {"ECMWF soil water", 98, 0, 128, 39, 1098128039, 100, 500, "m^3/m^3",
         "Volumetric soil water layer 1"},
        {"ECMWF 2 m temperature, renumbered", 98, 0, 128, 167, 11, 105, 2, "K",
         "2 m AG Temperature"},
        {"ECMWF specific humidity, the system's", 98, 0, 128, 133, 51, 100, 500, "kg/kg",
         "Specific humidity"},
        {"ECMWF CAMS flux", 98, 0, 228, 83, 1098228083, 100, 500, "kg/m^2/s",
         "Flux of Carbon Dioxide Net Ecosystem Exchange"},
        {"ECMWF parameter of WMO's table version 3 (its renumbering)", 98, 0, 3, 167, 11, 105,
         2, "K", "Temperature"},
        {"the UK Met Office for ECMWF", 74, 98, 128, 167, 11, 105, 2, "K", "Temperature"},
        {"the UK Met Office's table 172, ECMWF's", 74, 0, 172, 228, 1098172228, 100, 500, "m/s",
         "Mean total precipitation rate"},
        {"SMHI's own table 128", 82, 0, 128, 1, 1082128001, 100, 500, "", "v1082128001"},
        {"NCEP's own parameter of table 128", 7, 0, 128, 141, 1007128141, 100, 500, "",
         "v1007128141"},
        {"NCEP's 2 m temperature of table 128", 7, 0, 128, 167, 11, 105, 2, "K", "Temperature"},
        {"NCEP's table 130", 7, 0, 130, 11, 11, 100, 500, "K", "Temperature"},
        {"NCEP's radar reflectivity of table 129", 7, 0, 129, 212, 491, 100, 500, "dBZ", ""},
        {"NCEP's parameter 177 of table 2", 7, 0, 2, 177, 571, 100, 500, "deg", ""},
        {"another centre's parameter 177 of table 2", 74, 0, 2, 177, 571, 100, 500, "deg", ""},
        {"another centre's WMO parameter", 74, 0, 2, 11, 11, 100, 500, "K", "Temperature"},
        // NOAA's Forecast Systems Laboratory, of which the lookup file declares nothing: its own
        // tables are its parameters, as NCEP's are (never ECMWF's, never a coded number).
        {"FSL's table 130", 59, 0, 130, 131, 131, 100, 500, "dK", ""},
        {"FSL's temperature of table 130", 59, 0, 130, 11, 11, 100, 500, "K", "Temperature"},
        {"FSL's table 128, not ECMWF's", 59, 0, 128, 131, 131, 100, 500, "dK", ""},
        {"FSL's radar reflectivity of table 129", 59, 0, 129, 212, 491, 100, 500, "dBZ", ""},
        {"FSL's parameter 177 of table 129", 59, 0, 129, 177, 571, 100, 500, "deg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pds p(c.centre, c.subcentre, c.table, c.param);
        GRD_scratch s;
        s.r.version = 1;
        ASSERT_EQ(GRIB_decode_PDB(p.o, &s.r), 1);
        GRIB_set_var(&s.r);
        EXPECT_EQ(s.r.var, c.var);
        EXPECT_EQ(s.r.ltype, c.ltype);
        EXPECT_EQ(s.r.level, c.level);
        EXPECT_STREQ(s.r.units, c.units);
        EXPECT_TRUE(vyktest::has(s.r.info, c.info)) << s.r.info;
        // The number alone gives the units again, as an index's line does.
        GRD_scratch again;
        again.r.version = 1;
        again.r.source = c.centre;
        again.r.var = s.r.var;
        GRIB_units(&again.r);
        EXPECT_STREQ(again.r.units, c.units);
        EXPECT_EQ(again.r.var, c.var);
    }
}

// The lookup file on the path decides the centres' own parameters: without one they are
// numbered and unnamed, and one that declares FSL's parameter without holding it is read for
// that centre (its number, no name), where FSL's tables are otherwise its parameters.
TEST(Grib1Param, CentresOwnParametersAsTheLookupFileOnThePathHasThem)
{
    const struct {
        const char *lookup;  // the file's text, nullptr: no file
        int centre, table, param;
        int var;
        const char *info;
    } rows[] = {
        {nullptr, 98, 128, 43, 1098128043, "v1098128043"},
        {"59 130 131 - - -\n", 59, 130, 131, 1059130131, "v1059130131"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.var);
        vyktest::TempDir dir;
        if (row.lookup) vyktest::write_file(dir.file("grib1_var.lup"), row.lookup);
        RES_put("file_path", dir.path().c_str());
        Pds p(row.centre, 0, row.table, row.param);
        GRD_scratch s;
        s.r.version = 1;
        vyktest::CaptureStdio quiet;
        ASSERT_EQ(GRIB_decode_PDB(p.o, &s.r), 1);
        GRIB_set_var(&s.r);
        quiet.finish();
        EXPECT_EQ(s.r.var, row.var);
        EXPECT_STREQ(s.r.units, "");
        EXPECT_TRUE(vyktest::has(s.r.info, row.info)) << s.r.info;
    }
}

// WMO's table 2 is read alike for every centre: a parameter is the variable of its number (the
// centre-local numbers 128 to 254 included, as the system's variables follow them), 177 is
// renumbered, and ECMWF's numbers are its renumbered ones.  Each product, made by grib_set,
// reads so through the grid-file layer, its index line says the same, and the variable file's
// selector finds it.
TEST(Grib1Param, WmoTableTwoReadAlikeForEveryCentre)
{
    use_tables();
    struct Row {
        int centre, param;
        int var;
        const char *units, *selector;  // selector: the variable file's abbreviation ("" none)
    };
    const Row rows[] = {
        {59, 157, 157, "J/kg", "cape"}, {59, 131, 131, "dK", "lftx"},
        {59, 132, 132, "dK", "blftx"},  {59, 136, 136, "/s", "vwsh"},
        {59, 156, 156, "J/kg", "cin"},  {59, 190, 190, "m^2/s^2", "hlcy"},
        {74, 157, 157, "J/kg", "cape"}, {78, 131, 131, "dK", "lftx"},
        {34, 190, 190, "m^2/s^2", "hel"}, {7, 157, 157, "J/kg", "cape"},
        {59, 177, 571, "deg", ""},      {78, 177, 571, "deg", ""},
        {59, 11, 11, "K", "tmp"},       {98, 157, 52, "%", "rhum"},
    };
    vyktest::TempDir dir;
    for (const Row &r : rows) {
        const std::string name = "c" + std::to_string(r.centre) + "p" + std::to_string(r.param);
        SCOPED_TRACE(name);
        const std::string file = dir.file(name + ".grib1"), index = dir.file(name + ".idx");
        gribtest::variant(gribtest::sample("GRIB1"),
                          "deleteLocalDefinition=1,centre=" + std::to_string(r.centre) +
                              ",table2Version=2,indicatorOfParameter=" + std::to_string(r.param),
                          file);
        if (HasFatalFailure()) return;
        gribtest::Rec rec;
        {
            gribtest::Open g(file);
            ASSERT_EQ(g.info_result, 0);
            int num = 0;
            vyktest::CaptureStdio quiet;
            ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_VALUES, &num), 0);
            ASSERT_EQ(GRIB_write_index(g.slot, index.c_str()), 0);
        }
        EXPECT_EQ(rec.r.source, r.centre);
        EXPECT_EQ(rec.r.var, r.var);
        EXPECT_STREQ(rec.r.units, r.units);
        if (*r.selector) {
            EXPECT_EQ(VAR_search_var_num(r.selector), r.var);
        }
        EXPECT_TRUE(vyktest::has(vyktest::read_file(index), " V" + std::to_string(r.var) + "\n"))
            << vyktest::read_file(index);
    }
}
