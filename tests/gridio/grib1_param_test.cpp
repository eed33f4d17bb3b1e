// GRIB edition 1 parameters read by centre and table version: the shipped lookup file is what
// its converter writes from eccodes' tables; a product definition's parameter is read from the
// table of the centre that owns it (ECMWF's for its products, for those naming it their
// sub-centre and for the parameters no other centre numbers of its own), NCEP's numbers as
// ever, and any other centre's own number as a number of its own, unnamed and without units;
// the numbers that carry their table give their units again (as the index path reads them).
#include <gtest/gtest.h>

#include "grib_fixture.h"
#include "test_util.h"
#include "grib1.h"
#include "grib_table.h"
#include "vykresrc.h"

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
        {"another centre's parameter 177 of table 2", 74, 0, 2, 177, 1074002177, 100, 500, "",
         "v1074002177"},
        {"another centre's WMO parameter", 74, 0, 2, 11, 11, 100, 500, "K", "Temperature"},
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

TEST(Grib1Param, WithoutTheLookupFileTheCentresParametersAreUnnamed)
{
    vyktest::TempDir dir;
    RES_put("file_path", dir.path().c_str());
    Pds p(98, 0, 128, 43);
    GRD_scratch s;
    s.r.version = 1;
    vyktest::CaptureStdio quiet;
    ASSERT_EQ(GRIB_decode_PDB(p.o, &s.r), 1);
    GRIB_set_var(&s.r);
    quiet.finish();
    EXPECT_EQ(s.r.var, 1098128043);
    EXPECT_STREQ(s.r.units, "");
    EXPECT_TRUE(vyktest::has(s.r.info, "v1098128043")) << s.r.info;
}
