// Resource value conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_util.h"
#include "vykdom.h"
#include "vyk.h"
#include "vykresrc.h"

using vyktest::CaptureStdio;

// Batch mode sets the batch flag whatever the text says, even "no" or no text at all. With no
// message setting from the user, it narrows the message mask to 0xFF. The help kind likewise sets
// its flag from no text.
TEST(ResConv, BatchModeWhateverTheText)
{
    // The flags are cleared to VYK_MISS first, so the batch flag read back can only have come from
    // this conversion.
    FLAG_reset(VYK_MISS);
    EXPECT_EQ(RES_conv_data("no", nullptr, CV_batch), 1);
    EXPECT_EQ(FLAG_get(FLAG_BATCH), 1);
    EXPECT_EQ(MESS_get(), 0xFFu);  // print, error and warn only
    FLAG_reset(VYK_MISS);
    // A null text still returns 1 here, unlike most kinds, because batch needs neither a value nor
    // a destination.
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_batch), 1);
    EXPECT_EQ(FLAG_batch(), 1);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_help), 1);
    EXPECT_EQ(FLAG_help(), 1);
}

// A message setting given with no value returns 0 and counts for nothing, but an empty string
// returns 1 and marks the mask as the user's. After that, batch mode no longer narrows the mask.
TEST(ResConv, EmptyMessageSettingCountsAsTheUsers)
{
    // The mask is saved before any setting, so the last check shows that neither the empty setting
    // nor batch mode altered it.
    const M_type start = MESS_get();
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_mess), 0);  // given without a value: nothing
    EXPECT_EQ(MESS_check_set(), 0);
    EXPECT_EQ(RES_conv_data("", nullptr, CV_mess), 1);
    EXPECT_NE(MESS_check_set(), 0);
    EXPECT_EQ(RES_conv_data("yes", nullptr, CV_batch), 1);
    EXPECT_EQ(MESS_get(), start);  // batch mode leaves the user's mask alone
}

TEST(ResConv, MessageSettingThenBatch)
{
    EXPECT_EQ(RES_conv_data("out1", nullptr, CV_mess), 1);
    EXPECT_EQ(MESS_get(), 0xFFFFu);
    // The return value is ignored here; only the mask that follows matters.
    RES_conv_data(nullptr, nullptr, CV_batch);
    EXPECT_EQ(MESS_get(), 0xFFFFu);
}

// Null text means on, as a setting given without a value. "yes", "true" and "on" in any case give
// 1; "no", "false" and "off" give 0. Any other text, even "" or "1", still returns 1 but leaves
// the destination alone.
TEST(ResConv, Bool)
{
    struct Case {
        const char *text;
        int expect;
    } cases[] = {
        {nullptr, 1}, {"YES", 1}, {"true", 1}, {"On", 1}, {"no", 0},
        {"FALSE", 0}, {"off", 0}, {"maybe", 7}, {"", 7},  {"1", 7},
    };
    for (const Case &c : cases) {
        // 7 is a value no bool text yields, so an unrecognised text shows up as an untouched
        // destination.
        int v = 7;
        EXPECT_EQ(RES_conv_data(c.text, &v, CV_bool), 1) << (c.text ? c.text : "(none)");
        EXPECT_EQ(v, c.expect) << (c.text ? c.text : "(none)");
    }
    // Without a destination the result is 0, whether or not there is text.
    EXPECT_EQ(RES_conv_data("yes", nullptr, CV_bool), 0);
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_bool), 0);
}

// A leading 0x or 0X reads hexadecimal, but a sign first makes it decimal, so "-0x10" stops at the
// x and gives 0. Digits end at the first other character ("12abc" gives 12). Hex up to 32 bits
// wraps into int (0xFFFFFFFF gives -1). No digits, or a value outside int, leaves the sentinel 5.
TEST(ResConv, Int)
{
    struct Case {
        const char *text;
        int expect;
    } cases[] = {
        {"0x1f", 31},       {"0X10", 16},       {"-0x10", 0},   // a sign then 0: decimal
        {"42", 42},         {"-42", -42},       {"+7", 7},      {"12abc", 12},
        {"abc", 5},         {"", 5},            {"-", 5},       {"+x5", 5},
        {"0xFFFFFFFF", -1}, {"0x100000000", 5}, {"2147483647", 2147483647},
        {"2147483648", 5},  {"-2147483648", INT32_MIN},          {"99999999999999999999", 5},
    };
    for (const Case &c : cases) {
        int v = 5;
        EXPECT_EQ(RES_conv_data(c.text, &v, CV_int), 1) << c.text;
        EXPECT_EQ(v, c.expect) << c.text;
    }
}

// Short and long reject a minus sign, and short also rejects "+5" and anything above 32767.
// Overflow leaves the sentinel 9. Float reads the leading number ("-1e2x" gives -100), and colour
// reads up to the comma ("12,3" gives 12). For a non-number both store 0 rather than keeping 9.
TEST(ResConv, ShortLongFloatColor)
{
    struct ShortCase {
        const char *text;
        int16_t expect;
    } shorts[] = {{"-5", 9}, {"+5", 9}, {"123", 123}, {"32767", 32767}, {"40000", 9}, {"x", 9}};
    for (const ShortCase &c : shorts) {
        int16_t v = 9;
        EXPECT_EQ(RES_conv_data(c.text, &v, CV_short), 1) << c.text;
        EXPECT_EQ(v, c.expect) << c.text;
    }

    struct LongCase {
        const char *text;
        long expect;
    } longs[] = {{"123456789012", 123456789012L}, {"-5", 9}, {"abc", 9},
                 {"99999999999999999999", 9}};
    for (const LongCase &c : longs) {
        long v = 9;
        EXPECT_EQ(RES_conv_data(c.text, &v, CV_long), 1) << c.text;
        EXPECT_EQ(v, c.expect) << c.text;
    }

    float f = 9;
    EXPECT_EQ(RES_conv_data("2.5", &f, CV_float), 1);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(RES_conv_data("-1e2x", &f, CV_float), 1);
    EXPECT_EQ(f, -100.0f);
    EXPECT_EQ(RES_conv_data("abc", &f, CV_float), 1);
    EXPECT_EQ(f, 0.0f);

    long color = 9;
    EXPECT_EQ(RES_conv_data("12,3", &color, CV_color), 1);
    EXPECT_EQ(color, 12);
    EXPECT_EQ(RES_conv_data("red", &color, CV_color), 1);
    EXPECT_EQ(color, 0);
}

// CV_string stores a pointer to the caller's own text, not a copy. CV_strcpy copies at most size
// minus one characters and terminates, so five bytes take "abcd".
TEST(ResConv, StringsAndCopies)
{
    const char *text = "abcdefgh";
    const char *view = nullptr;
    EXPECT_EQ(RES_conv_data(text, &view, CV_string), 1);
    EXPECT_EQ(view, text);

    char small[5] = "zzzz";
    EXPECT_EQ(RES_conv_data(text, small, CV_strcpy, sizeof small), 1);
    EXPECT_STREQ(small, "abcd");

    // Without a size the destination holds FILE_NAME_MAX + 1 bytes.
    char buf[FILE_NAME_MAX + 1 + 8];
    // The '#' fill shows the byte just past the FILE_NAME_MAX + 1 bytes written stays untouched.
    std::memset(buf, '#', sizeof buf);
    const std::string big(300, 'n');
    EXPECT_EQ(RES_conv_data(big.c_str(), buf, CV_strcpy), 1);
    EXPECT_EQ(std::string(buf), std::string(FILE_NAME_MAX, 'n'));
    EXPECT_EQ(buf[FILE_NAME_MAX + 1], '#');
}

// Each result is a new allocation that the caller frees. A trailing slash is added unless one is
// there, and "NONE", "none" and "" all give an empty string. A null text returns 0 and leaves the
// pointer null.
TEST(ResConv, Path)
{
    struct Case {
        const char *text, *expect;
    } cases[] = {{"/data", "/data/"}, {"/data/", "/data/"}, {"NONE", ""}, {"none", ""}, {"", ""},
                 {"rel", "rel/"}};
    for (const Case &c : cases) {
        char *path = nullptr;
        EXPECT_EQ(RES_conv_data(c.text, &path, CV_path), 1);
        ASSERT_NE(path, nullptr) << c.text;
        EXPECT_STREQ(path, c.expect);
        std::free(path);
    }
    char *path = nullptr;
    EXPECT_EQ(RES_conv_data(nullptr, &path, CV_path), 0);
    EXPECT_EQ(path, nullptr);
}

// The letter before the first comma sets FLAG_DEVICE, and anything unrecognised or empty gives 1.
// Text after that comma, kept whole ("x,a,b" gives "a,b"), is stored only when non-empty.
TEST(ResConv, Device)
{
    struct Case {
        const char *text;
        int device;
        const char *window;  // NULL: destination unchanged
    } cases[] = {
        {"p,out.ps", 4, "out.ps"}, {"w", 6, nullptr},        {"PS", 4, nullptr},
        {"h", 5, nullptr},         {"Q", 5, nullptr},        {"m,meta", 3, "meta"},
        {"W,3", 6, "3"},           {"d", 1, nullptr},        {"x,a,b", 1, "a,b"},
        {"p,", 4, nullptr},        {"", 1, nullptr},         {",name", 1, "name"},
    };
    for (const Case &c : cases) {
        // The flag is reset to VYK_MISS for each case, so the value read back belongs to this
        // text.
        FLAG_set(FLAG_DEVICE, VYK_MISS);
        const char *window = "unchanged";
        EXPECT_EQ(RES_conv_data(c.text, &window, CV_device), 1);
        EXPECT_EQ(FLAG_get(FLAG_DEVICE), c.device) << c.text;
        if (c.window) {
            EXPECT_STREQ(window, c.window) << c.text;
            // Pointer equality proves the stored name is a view into the tail of the case's text.
            EXPECT_EQ(window, c.text + std::strlen(c.text) - std::strlen(c.window));  // a view
        } else {
            EXPECT_STREQ(window, "unchanged") << c.text;
        }
    }
    // RES_set_device returns the device number itself: null gives 1, and "q" gives 5, as "Q" does
    // through the conversion.
    EXPECT_EQ(RES_set_device(nullptr), 1);
    EXPECT_EQ(RES_set_device("q"), 5);
}

// "#" starts a full date read as year, then month, day, hour and minute pairs. Bare digits fill
// hour, day, then month from the right ("512" is day 5 at hour 12). "d" ends a day, ":" starts
// minutes, and a leading minus gives a step. Fields not written stay VYK_MISS.
TEST(ResConv, ForcedHourForms)
{
    // Result 0: a forced time; 1: a text that is none (read as far as it goes).
    constexpr int M = VYK_MISS;
    struct Case {
        const char *text;
        int result;
        int year, month, day, hour, min;
    } cases[] = {
        {"#2024051512", 0, 2024, 5, 15, 12, M},
        {"#202405151230", 0, 2024, 5, 15, 12, 30},
        {"#2024", 0, 2024, M, M, M, M},
        {"#20", 0, 20, M, M, M, M},
        {"051512", 0, M, 5, 15, 12, M},
        {"1512", 0, M, M, 15, 12, M},
        {"512", 0, M, M, 5, 12, M},
        {"2d6:30", 0, M, M, 2, 6, 30},
        {"-2d", 0, M, M, -2, M, M},
        {":30", 0, M, M, M, M, 30},
        {"-:30", 0, M, M, M, M, -30},
        {"-0:30", 0, M, M, M, M, -30},
        {"-6:30", 0, M, M, M, -6, 30},
        {"-306", 0, M, M, M, -306, M},
        {"-24", 0, M, M, M, -24, M},  // daily
        {"0", 0, M, M, M, 0, M},
        {"12", 0, M, M, M, 12, M},
        {"23", 0, M, M, M, 23, M},
        {"12:05", 0, M, M, M, 12, 5},
        // No hour of a day, nothing read, text left over, or nothing forced.
        {"24", 1, M, M, M, 24, M},
        {"25", 1, M, M, M, 25, M},
        {"48", 1, M, M, M, 48, M},
        {"99", 1, M, M, M, 99, M},
        {"12:60", 1, M, M, M, 12, 60},
        {"1324", 1, M, M, 13, 24, M},
        {"0012", 1, M, M, 0, 12, M},
        {"#2024133012", 1, 2024, 13, 30, 12, M},
        {"-48", 1, M, M, M, -48, M},    // a step longer than a day
        {"-906", 1, M, M, M, -906, M},  // its last step of the day at hour 27
        {"#2024x5", 1, 2024, M, M, M, M},
        {"6x", 1, M, M, M, 6, M},
        {"#x", 1, M, M, M, M, M},
        {"-0", 1, M, M, M, M, M},
        {"", 1, M, M, M, M, M},
        {"abc", 1, M, M, M, M, M},
        {"99999999999", 1, M, M, M, M, M},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Date d;
        // The zero fill means every VYK_MISS read back must have been written by RES_hour_date.
        std::memset(&d, 0, sizeof d);
        // stderr is captured to show that even refused texts print nothing.
        CaptureStdio cap;
        // Refused texts still leave what was read: "1324" stores day 13 and hour 24 before the
        // refusal, so d is not cleared.
        EXPECT_EQ(RES_hour_date(c.text, &d), c.result);
        cap.finish();
        EXPECT_EQ(cap.err(), "");
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.hour, c.hour);
        EXPECT_EQ(d.min, c.min);
        EXPECT_EQ(d.jday, M);
        EXPECT_EQ(d.wday, M);
        EXPECT_EQ(d.sec, M);
    }
    Date d;
    // A null text or a null date gives -1, apart from the 1 of a refused text.
    EXPECT_EQ(RES_hour_date(nullptr, &d), -1);
    EXPECT_EQ(RES_hour_date("12", nullptr), -1);
}

// The day's steps are counted as 24 divided by the step, and the last must land before hour 24.
// "-301" gives 24 one-hour steps from 3, ending at 26, while "-306" ends at 21. Minutes keep the
// same rule within the hour.
TEST(ResConv, ForcedStepOfZeroIsNoForcedTime)
{
    // A step is written -(100 * offset + step): -300 would be every 0 hours from 3, which the
    // file layer cannot count.
    // An offset that takes the last step past the day or the hour is no time either.
    for (const char *text : {"-300", "-100:30", "-:200", "-0:100", "-2500", "-301", "-2606"}) {
        Date d;
        EXPECT_EQ(RES_hour_date(text, &d), 1) << text;
    }
    for (const char *text : {"-1", "-306", "-:30", "-:1530", "-2324"}) {
        Date d;
        EXPECT_EQ(RES_hour_date(text, &d), 0) << text;
    }
}

// FILE_reset_time clears the forced time before each case, so an earlier case cannot carry over. A
// refused or unreadable text still returns 1 but leaves the hour at VYK_MISS.
TEST(ResConv, ForcedHourGoesToTheFileLayer)
{
    // Only a forced time is handed on; another text forces nothing.
    const struct {
        const char *text;
        int hour;
    } cases[] = {{"12", 12}, {"25", VYK_MISS}, {"abc", VYK_MISS}};
    for (const auto &c : cases) {
        FILE_reset_time();
        EXPECT_EQ(RES_conv_data(c.text, nullptr, CV_hour), 1) << c.text;
        Date forced;
        FILE_get_time(&forced);
        EXPECT_EQ(forced.hour, c.hour) << c.text;
    }
    EXPECT_EQ(RES_conv_data(nullptr, nullptr, CV_hour), 0);
}

TEST(ResConv, PlotTypeAndFileParameter)
{
    struct Case {
        DEF_convert cvt;
        int flag;
        const char *text;
        int expect;
    } cases[] = {
        {CV_plot_type, FLAG_PLOT_TYPE, "CF", 15},     {CV_plot_type, FLAG_PLOT_TYPE, "raw", 0},
        {CV_plot_type, FLAG_PLOT_TYPE, "none", 99},   {CV_plot_type, FLAG_PLOT_TYPE, "gvalue", 17},
        {CV_plot_type, FLAG_PLOT_TYPE, "Stream", 23}, {CV_plot_type, FLAG_PLOT_TYPE, "number", 54},
        {CV_plot_type, FLAG_PLOT_TYPE, "hodo", 69},   {CV_plot_type, FLAG_PLOT_TYPE, "stuve", 61},
        {CV_plot_type, FLAG_PLOT_TYPE, "rteph", 65},  {CV_plot_type, FLAG_PLOT_TYPE, "ndln", 14},
        {CV_plot_type, FLAG_PLOT_TYPE, "cfx", 33},    {CV_file_param, FLAG_FILE_PARAM, "use", 3},
        {CV_file_param, FLAG_FILE_PARAM, "OVER", 1},  {CV_file_param, FLAG_FILE_PARAM, "calc", 1},
        {CV_file_param, FLAG_FILE_PARAM, "reuse", 3}, {CV_file_param, FLAG_FILE_PARAM, "recalc", 1},
        {CV_file_param, FLAG_FILE_PARAM, "app", 2},   {CV_file_param, FLAG_FILE_PARAM, "append", 33},
    };
    for (const Case &c : cases) {
        // The flag starts at 33, so an unknown name shows as the flag left unchanged: "append"
        // keeps 33 while "app" gives 2, and plot type "cfx" keeps 33. Names match in any case.
        FLAG_set(c.flag, 33);
        EXPECT_EQ(RES_conv_data(c.text, nullptr, c.cvt), 1) << c.text;
        EXPECT_EQ(FLAG_get(c.flag), c.expect) << c.text;
    }
}

// An unsigned first item clears every switch before applying the list. A signed one, as in
// "-data,map", keeps the switches as they were. "+" turns a switch on and "-" off, and empty or
// unknown items are skipped.
TEST(ResConv, DrawLists)
{
    struct Case {
        int start;         // every switch before
        const char *list;
        const char *on;    // the switches 1 to 11 that are on after, as letters a (1) to k (11)
    } cases[] = {
        {1, "data,map", "gh"},
        {0, "+map", "h"},
        {1, "-map", "abcdefgijk"},
        {0, "-all", "abcdefghijk"},
        {1, "+none", ""},
        {0, "text", "abcdefk"},
        {0, "text,-bord", "abcdef"},
        {1, "-text", "ghij"},
        {1, "text_ul,text_lr,sum", "afj"},
        {1, "DATA,,xyz,+grid", "gi"},
        {1, "xyz", ""},
        {1, "-data,map", "abcdefhijk"},  // a signed first item keeps the other switches
    };
    for (const Case &c : cases) {
        // Every switch starts at the case's start value.
        FLAG_resetplot(c.start);
        EXPECT_EQ(RES_conv_data(c.list, nullptr, CV_draw), 1);
        std::string on;
        int text = 0, all = 0;
        for (int i = 1; i <= 11; i++) {
            if (FLAG_getplot(i)) on += static_cast<char>('a' + i - 1);
            if (i <= 6) text += FLAG_getplot(i);
            all += FLAG_getplot(i);
        }
        EXPECT_EQ(on, c.on) << c.list;
        // PLOT_TEXT counts the on switches from 1 to 6, and PLOT_ALL adds that count to the total
        // from 1 to 11. So "text" gives 6 and 7 + 6 = 13.
        EXPECT_EQ(FLAG_getplot(PLOT_TEXT), text) << c.list;
        EXPECT_EQ(FLAG_getplot(PLOT_ALL), all + text) << c.list;
    }
}

// A null text returns 0 and keeps the destination. CV_int without a destination returns 0, and
// CV_none returns 1 only with one, writing nothing. CV_mess needs no destination.
TEST(ResConv, ResultsWithoutTextOrDestination)
{
    int v = 5;
    EXPECT_EQ(RES_conv_data(nullptr, &v, CV_int), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(RES_conv_data("3", nullptr, CV_int), 0);
    EXPECT_EQ(RES_conv_data("3", nullptr, CV_none), 0);
    EXPECT_EQ(RES_conv_data("3", &v, CV_none), 1);
    EXPECT_EQ(RES_conv_data("3", &v, CV_strings), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(RES_conv_data("3", nullptr, CV_mess), 1);
}

// The resource's text is converted with the kind the caller passes, not the kind it was made with.
// A missing name or a null destination returns 0.
TEST(ResConv, GetvalUsesTheCallersKind)
{
    int v = 5;
    EXPECT_EQ(RES_getval("table", &v, CV_bool), 0);  // no such resource
    EXPECT_EQ(v, 5);

    ASSERT_EQ(RES_new(VYK_MISS, "table", nullptr, CV_string), 0);
    EXPECT_EQ(RES_getval("table", &v, CV_bool), 1);  // given without a value: on
    EXPECT_EQ(v, 1);
    EXPECT_EQ(RES_getval("Table", &v, CV_int), 0);   // names are compared exactly

    ASSERT_EQ(RES_new(3, "grid_type", "0x20", CV_string), 0);
    EXPECT_EQ(RES_getval("grid_type", &v, CV_int), 1);
    EXPECT_EQ(v, 32);
    EXPECT_EQ(RES_getval("grid_type", nullptr, CV_int), 0);

    ASSERT_EQ(RES_new(4, "device", "p,plot.ps", CV_device), 0);
    const char *name = nullptr;
    FLAG_set(FLAG_DEVICE, VYK_MISS);
    EXPECT_EQ(RES_getval("device", &name, CV_device), 1);
    EXPECT_EQ(FLAG_get(FLAG_DEVICE), 4);
    // The name points two characters into the resource's own text, just past "p,".
    EXPECT_EQ(name, RES_get("device") + 2);  // a view into the resource's own text

    char copy[6];
    // The size caps the copy at five characters plus the terminator.
    EXPECT_EQ(RES_getval("device", copy, CV_strcpy, sizeof copy), 1);
    EXPECT_STREQ(copy, "p,plo");
}

// Only the results are checked: region and domain texts each return 1, and a null text returns 0.
TEST(ResConv, DomainsGoToTheDomainDecoder)
{
    Domain dom{};
    EXPECT_EQ(RES_conv_data("us", &dom, CV_region), 1);
    EXPECT_EQ(RES_conv_data("1,40,-100", &dom, CV_domain), 1);
    EXPECT_EQ(RES_conv_data(nullptr, &dom, CV_domain), 0);
}
