// Edition 1's local definitions of members: which products of ECMWF's ocean model data
// (definition 4, which states no count of members) are members, cross-checked with eccodes.
#include <gtest/gtest.h>

#include "grib_fixture.h"
#include "test_util.h"

#include <sstream>
#include <string>
#include <vector>

// An analysis or forecast of ocean model data numbered 0 is a member where eccodes gives it a
// member's number (its MARS key "number"): in the streams of ensembles.  Elsewhere it is a single
// analysis or forecast, read as the parameter it names.  Every stream from 1025 to 1260, each
// an analysis and a forecast, in one file.
TEST(Grib1Local, OceanModelDataNumbered0AreMembersWhereEccodesNumbersThem)
{
    vyktest::TempDir dir;
    const std::string base = dir.file("ocean.grib1"), file = dir.file("streams.grib1");
    gribtest::variant(gribtest::sample("GRIB1"),
                      "indicatorOfParameter=130,localDefinitionNumber=4", base);
    if (HasFatalFailure()) return;
    std::string rules;
    int products = 0;
    for (int stream = 1025; stream <= 1260; stream++)
        for (const char *type : {"an", "fc"}) {
            rules += "set marsStream = " + std::to_string(stream) + "; set marsType = \"" +
                     type + "\"; write \"" + file + "\";\n";
            products++;
        }
    vyktest::write_file(dir.file("rules"), rules);
    vyktest::RunResult r = vyktest::run("grib_filter " + vyktest::quote(dir.file("rules")) +
                                        " " + vyktest::quote(base));
    ASSERT_EQ(r.status, 0) << r.err;
    r = vyktest::run("grib_get -f -p marsStream,marsType,mars.number " + vyktest::quote(file));
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream said(r.out);
    gribtest::Open g(file);
    ASSERT_EQ(g.info_result, 0);
    int members = 0;
    for (int n = 0; n < products; n++) {
        std::string stream, type, number;
        ASSERT_TRUE(said >> stream >> type >> number) << n;
        SCOPED_TRACE(stream + " " + type);
        const bool member = number != "not_found";
        members += member;
        gribtest::Rec rec;
        int num = n;
        ASSERT_EQ(GRD_read(g.slot, &rec.r, GRD_READ_HEADER, &num), 0);
        EXPECT_EQ(rec.r.var, member ? -9999 : 11) << rec.r.info;
        EXPECT_EQ(vyktest::has(rec.r.info, "Unread member (def. 4 of centre 98)"), member)
            << rec.r.info;
    }
    EXPECT_GT(members, 20);  // the streams of ensembles are among them
}
