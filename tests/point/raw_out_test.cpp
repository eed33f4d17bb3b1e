// File arguments with a column and a format, and the output of plotted point data: a
// point plot's stations and values written to a file and read back as drawn.
#include <gtest/gtest.h>

#include "dadodu.h"
#include "test_util.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using vyktest::CaptureStdio;
using vyktest::TempDir;
using vyktest::has;
using vyktest::read_file;
using vyktest::write_file;

namespace {

// Checks how RAW_file_open splits one argument into a file name, a column designator and a format.
// Each row gives the argument as typed, the name expected to be left in the buffer, and the
// expected designator: a field number passed to RAW_field, or -1 when the designator is a column
// name compared as text. A number after '-' maps to RAW_field of that number plus ten, so "pts-3"
// gives 13.
TEST(RawOut, FileArguments)
{
    TempDir dir;
    // Both "-pts" and "pts" exist, so the last row only passes if the leading '-' stays part of
    // the name rather than splitting it.
    write_file(dir.file("-pts"), "A 1 2 3\n");
    write_file(dir.file("pts"), "A 1 2 3\n");
    // Bare names resolve under raw_path. The failure message at the end is expected to name the
    // file inside this directory.
    RES_put("raw_path", dir.path().c_str());
    const struct {
        const char *file_arg, *name;
        int designator;  // -1: a name
        const char *column, *format;
    } rows[] = {
        {"pts-3:%5.1f", "pts", 13, nullptr, "%5.1f"},
        {"pts-66", "pts", RAW_FIELD_DATA + 66, nullptr, nullptr},  // every column of a full list
        {"pts-74", "pts", RAW_FIELD_LAST, nullptr, nullptr},
        {"pts-75", "pts", VYK_MISS, nullptr, nullptr},
        {"pts-temp", "pts", -1, "temp", nullptr},
        {"pts:%4.0f", "pts", RAW_FIELD_EACH, nullptr, "%4.0f"},
        {"pts", "pts", RAW_FIELD_EACH, nullptr, nullptr},
        {"-pts-temp:x", "-pts", -1, "temp", "x"},  // the first two characters never separate
    };
    for (const auto &r : rows) {
        // RAW_file_open cuts the column and format off its argument in place, so it needs a
        // writable copy. 64 bytes holds every row.
        char file_arg[64];
        std::strcpy(file_arg, r.file_arg);
        const char *des = nullptr, *fmt = nullptr;
        const int slot = RAW_file_open(file_arg, &des, &fmt, RAW_READ);
        EXPECT_GE(slot, 0) << r.file_arg;
        EXPECT_STREQ(file_arg, r.name);
        // Numeric designators are compared by pointer with what RAW_field returns, not by text;
        // named columns are compared by content.
        if (r.designator != -1) EXPECT_EQ(des, RAW_field(r.designator)) << r.file_arg;
        else EXPECT_STREQ(des, r.column);
        if (r.format) EXPECT_STREQ(fmt, r.format) << r.file_arg;
        else EXPECT_EQ(fmt, nullptr) << r.file_arg;
        RAW_close(slot);
    }
    CaptureStdio cap;
    // "absent-2" fails with -1, and the message names "absent" under raw_path with the "-2"
    // already removed.
    char missing[] = "absent-2";
    const char *des, *fmt;
    EXPECT_EQ(RAW_file_open(missing, &des, &fmt, RAW_READ), -1);
    cap.finish();
    EXPECT_TRUE(has(cap.err() + cap.out(), "RAW_file_open: Unable to open file:" + dir.file("absent")));
}

// Only the last path component is split: '-' inside a directory name such as "my-dir" stays in the
// name. The last row shows that a format after ':' is kept whole even when it holds '/' and '-'.
TEST(RawOut, DirectoriesWithDashesStayInTheName)
{
    TempDir dir;
    const std::string sub = dir.file("my-dir");
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    write_file(sub + "/pts", "A 1 2 3\n");
    write_file(sub + "/-pts", "A 1 2 3\n");
    write_file(sub + "/a", "A 1 2 3\n");
    RES_put("raw_path", dir.path().c_str());
    const struct {
        std::string file_arg, name;
        int designator;  // -1: a name
        const char *column, *format;
    } rows[] = {
        {sub + "/pts", sub + "/pts", RAW_FIELD_EACH, nullptr, nullptr},
        {sub + "/pts-3:%5.1f", sub + "/pts", 13, nullptr, "%5.1f"},
        {sub + "/pts:%4.0f", sub + "/pts", RAW_FIELD_EACH, nullptr, "%4.0f"},
        {sub + "/-pts-temp", sub + "/-pts", -1, "temp", nullptr},  // a name may begin with '-'
        {sub + "/a-2", sub + "/a", 12, nullptr, nullptr},
        {"my-dir/pts-temp:x", "my-dir/pts", -1, "temp", "x"},  // under raw_path
        {"my-dir/pts:a/b-c", "my-dir/pts", RAW_FIELD_EACH, nullptr, "a/b-c"},
    };
    for (const auto &r : rows) {
        // A vector sized to each argument takes absolute paths of any length and is writable,
        // which RAW_file_open requires.
        std::vector<char> file_arg(r.file_arg.begin(), r.file_arg.end());
        file_arg.push_back('\0');
        const char *des = nullptr, *fmt = nullptr;
        const int slot = RAW_file_open(file_arg.data(), &des, &fmt, RAW_READ);
        EXPECT_GE(slot, 0) << r.file_arg;
        EXPECT_EQ(std::string(file_arg.data()), r.name);
        if (r.designator >= 0) EXPECT_EQ(des, RAW_field(r.designator)) << r.file_arg;
        else EXPECT_STREQ(des, r.column);
        if (r.format) EXPECT_STREQ(fmt, r.format) << r.file_arg;
        else EXPECT_EQ(fmt, nullptr) << r.file_arg;
        // The slot is closed only when the open succeeded, so a failed row never passes -1 to
        // RAW_close.
        if (slot >= 0) RAW_close(slot);
    }
}

// Writes plotted stations through the save calls and reads the file back. The order is: date open,
// then for each station RAW_save_station, one RAW_save_data per variable in VAR_setup order, and
// RAW_save_end; then RAW_close_file.
TEST(RawOut, PlottedDataReadBackAsDrawn)
{
    TempDir dir;
    RES_put("raw_path", dir.path().c_str());
    // The file read back is out_temp.dat, so "%v" in this name is replaced by the first variable's
    // name.
    FILE_set_name(("@" + dir.file("out_%v.dat")).c_str());
    // Two variables in this order: temp as a value with "%4.1f" and wspd as an integer. The two
    // RAW_save_data calls per station follow the same order.
    ASSERT_EQ(VAR_setup(nullptr, "temp:value:%4.1f,wspd:int"), 1);
    Domain dom;
    ASSERT_GT(DOM_decode("ll,40,-100,41,21,0.5,0.5", &dom), 0);
    // Makes the decoded domain current, so MAP_tran below turns latitude and longitude into plot
    // coordinates.
    MAP_domain(&dom);
    Date date;
    DATE_init(&date);
    date.year = 2026;
    date.month = 12;
    date.day = 10;
    date.hour = 12;
    date.min = 0;
    CaptureStdio cap;
    ASSERT_EQ(RAW_date_open(&date), 2);
    const struct {
        const char *id;
        float lat, lon, t, w;
    } drawn[] = {{"KDEN", 39.85f, -104.66f, 12.5f, 7}, {"KBOU", 40.0f, -105.25f, -3.25f, 12}};
    for (const auto &d : drawn) {
        CTY_locate loc{};
        std::strcpy(loc.id, d.id);
        // Stations are saved in plot coordinates. Reading back within 0.006 degrees shows that the
        // conversion is undone when the file is written.
        MAP_tran(d.lat, d.lon, &loc.x, &loc.y);
        EXPECT_EQ(RAW_save_station(&loc), 0);
        RAW_data datum{};
        datum.type = VAR_T_VALUE;
        datum.value[0] = d.t;
        datum.value[1] = VYK_MISS;
        EXPECT_EQ(RAW_save_data(&datum), 0);
        datum.type = VAR_T_INT;
        datum.value[0] = d.w;
        EXPECT_EQ(RAW_save_data(&datum), 0);
        EXPECT_EQ(RAW_save_end(), 0);
    }
    // After the file is closed, a second close and a further RAW_save_end both return -1, since
    // nothing is open.
    EXPECT_EQ(RAW_close_file(), 0);
    EXPECT_EQ(RAW_close_file(), -1);
    EXPECT_EQ(RAW_save_end(), -1);
    cap.finish();

    std::string name = dir.file("out_temp.dat");
    const std::string text = read_file(name);
    EXPECT_TRUE(has(text, "temp:")) << text;
    int type = RAW_TYPE_NONE;
    const int slot = RAW_open(name.data(), RAW_READ, &type);
    ASSERT_GE(slot, 0) << text << cap.err();
    RAW_info info{};
    RAW_getinfo(slot, &info);
    EXPECT_EQ(info.date.hour, 12);
    EXPECT_EQ(RAW_get_num_field(slot), 5);
    for (int line = 0; line < 2; line++) {
        RAW_report r{};
        // RAW_read takes the line index by pointer and picks the value by column name, so the same
        // line is read once for temp and once for wspd.
        ASSERT_EQ(RAW_read(slot, &r, "temp", &line), 0);
        EXPECT_STREQ(r.id, drawn[line].id);
        EXPECT_NEAR(r.lat, drawn[line].lat, 0.006);
        EXPECT_NEAR(r.lon, drawn[line].lon, 0.006);
        EXPECT_FLOAT_EQ(r.value[0], drawn[line].t);
        ASSERT_EQ(RAW_read(slot, &r, "wspd", &line), 0);
        EXPECT_FLOAT_EQ(r.value[0], drawn[line].w);
    }
    RAW_close(slot);
}

// RAW_set_var_string appends "name= " to a station text, bounded by the buffer size passed.
TEST(RawOut, StationTextsKeepTheirSize)
{
    VAR_data var;
    VAR_data_init(&var);
    std::strcpy(var.name, "temp");
    var.flag = 0;
    RAW_data datum{};
    char text[120];
    // 109 characters plus "temp= " is 115, which still fits the 120-byte buffer, so the first call
    // appends.
    std::memset(text, 'x', 109);
    text[109] = '\0';
    CaptureStdio cap;
    RAW_set_var_string(&var, &datum, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(109, 'x').substr(0, 109) + "temp= ");
    RAW_set_var_string(&var, &datum, text, sizeof text);  // 110 and more: replaced
    EXPECT_STREQ(text, "");
    std::strcpy(text, "temp=1 wspd=2 ");
    RAW_set_var_string(&var, &datum, text, sizeof text);  // begins with the variable: starts over
    EXPECT_STREQ(text, "temp= ");
    // Eight bytes hold "temp= " and its terminator. "ab" plus "temp= " needs 9, so the text is cut
    // to 7 characters: "abtemp=".
    char small[8] = "";
    RAW_set_var_string(&var, &datum, small, sizeof small);
    EXPECT_STREQ(small, "temp= ");
    std::strcpy(small, "ab");
    RAW_set_var_string(&var, &datum, small, sizeof small);
    EXPECT_STREQ(small, "abtemp=");  // cut to the buffer
    cap.finish();
}

}  // namespace
