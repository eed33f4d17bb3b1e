// The table of the library's records: a record reached is entered once and given its start
// values by a reset; a record's own reset frees what it owns and keeps what lasts; a lasting
// record is only asked what it holds open, the file layer's checks after the others'.  And
// what the core's records name when a caller leaves something open: an output, a pipe, a
// netCDF id, each closed by the check (an output given up, its file as it was).
#include <gtest/gtest.h>

#include "test_util.h"
#include "vyk.h"
#include "vykcdf.h"
#include "vykflag.h"
#include "vykfile.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <netcdf.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace vyk_state_test {

namespace {

struct Plain {
    int n = 7;
    char name[8] = "start";
};

struct Owning {
    std::string text = "start";
    std::vector<int> values;
};

// A record with a part that lasts (open) and its own check of what is left open.
struct Kept {
    int setting = 1;
    int open = 0;
    int resets = 0;
};
void reset_record(Kept &k)
{
    const int resets = k.resets + 1;
    vyk::fresh_keeping(k, &Kept::open);
    k.resets = resets;
}

// The order in which the checks were asked.
std::string &asked()
{
    static std::string order;
    return order;
}

int left_open(Kept &k, std::string &what, bool close)
{
    asked() += "owner ";
    if (k.open == 0) return 0;
    what += "kept " + std::to_string(k.open) + "\n";
    if (close) k.open = 0;
    return 1;
}

// A lasting record whose check comes after the others'.
struct Lasting {
    int open = 0;
};
int left_open_late(Lasting &l, std::string &what, bool close)
{
    asked() += "late ";
    if (l.open == 0) return 0;
    what += "lasting " + std::to_string(l.open) + "\n";
    if (close) l.open = 0;
    return 1;
}

Plain &plain() { return vyk::state_record<Plain>(); }
Owning &owning() { return vyk::state_record<Owning>(); }
Kept &kept() { return vyk::state_record<Kept>(); }
Lasting &lasting() { return vyk::lasting_record<Lasting>(); }

TEST(VykState, ResetsGiveTheStartValuesAndKeepWhatLasts)
{
    plain();
    owning();
    kept();
    lasting();
    const int records = vyk::state_records();
    // Reached again: entered once.
    plain().n = 8;
    plain().name[0] = 'x';
    owning().text = "changed";
    owning().values.assign(1000, 3);
    kept().setting = 5;
    kept().open = 2;
    lasting().open = 4;
    EXPECT_EQ(vyk::state_records(), records);

    const int resets_before = kept().resets;
    vyk::state_reset_all();
    EXPECT_EQ(plain().n, 7);
    EXPECT_STREQ(plain().name, "start");
    EXPECT_EQ(owning().text, "start");
    EXPECT_TRUE(owning().values.empty());
    EXPECT_EQ(kept().setting, 1);
    EXPECT_EQ(kept().open, 2);  // its own reset kept it
    EXPECT_EQ(kept().resets, resets_before + 1);
    EXPECT_EQ(lasting().open, 4);  // never reset
    EXPECT_FALSE(vyk::state_table_full());

    // What is left open: named, the late check last, closed when asked to.
    std::string what;
    asked().clear();
    EXPECT_EQ(vyk::state_left_open(what, false), 2);
    EXPECT_NE(what.find("kept 2\n"), std::string::npos) << what;
    EXPECT_NE(what.find("lasting 4\n"), std::string::npos) << what;
    EXPECT_EQ(asked(), "owner late ");
    EXPECT_EQ(vyk::state_left_open(what, true), 2);
    what.clear();
    EXPECT_EQ(vyk::state_left_open(what, false), 0);
    EXPECT_EQ(what, "");
}

// The core's settings are back at their start values after a reset, and the library's own
// error option of netCDF is as this layer found it.
TEST(VykState, CoreSettingsStartAfresh)
{
    const int options = ncopts;
    const M_type mask = MESS_get();
    CDF_print_errors(0);
    MESS_set(10, 0);
    FLAG_set(FLAG_BATCH, 1);
    RES_put("file_path", "/somewhere");
    vyk::state_reset_all();
    EXPECT_EQ(ncopts, options);
    EXPECT_EQ(MESS_get(), mask);
    EXPECT_EQ(FLAG_get(FLAG_BATCH), 0);
    EXPECT_EQ(RES_get("file_path"), nullptr);
}

// Each thing a caller leaves open is named by the check and closed by it: an output given up
// (the file it would replace stays as it was), a pipe, a netCDF id.
TEST(VykState, WhatACallerLeavesOpenIsNamedAndClosed)
{
    vyktest::TempDir dir;
    const std::string old_file = dir.file("old.txt"), nc = dir.file("out.nc");
    vyktest::write_file(old_file, "as it was\n");
    struct Case {
        const char *what;
        std::function<bool()> open;
        std::string named;
    };
    const Case cases[] = {
        {"an output",
         [&] {
             FILE *fp = FILE_open(old_file.c_str(), "w");
             return fp && std::fputs("half written", fp) >= 0;
         },
         "an output open: old.txt"},
        {"a pipe", [] { return FILE_open("|cat > /dev/null", "w") != nullptr; },
         "a pipe to a command open"},
        {"a netCDF output", [&] { return CDF_create_output(nc.c_str()) >= 0; },
         "open: " + nc},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.open());
        std::string what;
        EXPECT_GE(vyk::state_left_open(what, true), 1);
        EXPECT_NE(what.find(c.named), std::string::npos) << what;
        what.clear();
        EXPECT_EQ(vyk::state_left_open(what, false), 0) << what;
    }
    EXPECT_EQ(vyktest::read_file(old_file), "as it was\n");
    EXPECT_NE(access(nc.c_str(), F_OK), 0);  // the netCDF output given up left nothing
}

}  // namespace

}  // namespace vyk_state_test
