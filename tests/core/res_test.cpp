// The resource list and the catalogue of resource kinds.
#include "vyk.h"
#include "vykresrc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Collects resource names by following next pointers from RES_first, so a test sees both which
// resources exist and the order the list keeps them in.
std::vector<std::string> names_in_order()
{
    std::vector<std::string> names;
    for (const resource *r = RES_first(); r; r = r->next) names.push_back(r->name);
    return names;
}

// Reads a resource's words through both accessors and checks they agree. RES_getvals must return
// the count it stores, and RES_word_list must hold the same words in the same order; an unknown
// name yields no words.
std::vector<std::string> words_of(const char *name)
{
    // The starting values are ones RES_getvals must overwrite: a count of -1 and a non-null dummy
    // list. With no words, the later check then sees whether the list was reset to nullptr.
    int count = -1;
    char **list = reinterpret_cast<char **>(1);
    int n = RES_getvals(name, &count, &list);
    EXPECT_EQ(n, count);
    std::vector<std::string> words(list, list + count);
    // A parsed array exists only when there are words; with none, the list must come back null and
    // nothing is freed.
    if (count > 0) free_parsed_array(count, list);
    else EXPECT_EQ(list, nullptr);
    // The owning list holds the same words, split the same way.
    const word_list owned = RES_word_list(name);
    EXPECT_EQ(std::vector<std::string>(owned.begin(), owned.end()), words);
    return words;
}

}  // namespace

// RES_new on a name already present updates that record instead of adding one. file_path, set at
// index 12 and again at 40, stays first, ahead of batch, while its value, index and kind ("/b",
// 40, CV_string) come from the later call.
TEST(Res, SettingTwiceKeepsOneRecordInItsFirstPlaceWithTheLatestSetter)
{
    EXPECT_EQ(RES_new(12, "file_path", "/a", CV_path), 0);
    EXPECT_EQ(RES_new(3, "batch", nullptr, CV_batch), 0);
    EXPECT_EQ(RES_new(40, "file_path", "/b", CV_string), 0);
    EXPECT_EQ(names_in_order(), (std::vector<std::string>{"file_path", "batch"}));
    EXPECT_STREQ(RES_get("file_path"), "/b");
    const resource *r = RES_first();
    EXPECT_EQ(r->index, 40);
    EXPECT_EQ(r->cvt, CV_string);
}

// Lookups match the whole name byte for byte: a different case or a prefix finds nothing, a null
// name returns nullptr, and an unknown name gives no words.
TEST(Res, NamesAreComparedExactly)
{
    RES_new(1, "file_path", "/a", CV_path);
    EXPECT_EQ(RES_get("File_path"), nullptr);
    EXPECT_EQ(RES_get("file_pat"), nullptr);
    EXPECT_EQ(RES_get(nullptr), nullptr);
    EXPECT_TRUE(words_of("FILE_PATH").empty());
}

// A resource created with null data still exists: RES_get returns an empty string rather than
// nullptr, which is how a present but empty value differs from a missing one.
TEST(Res, ResourceWithoutValueReadsEmptyAndHasNoWords)
{
    RES_new(3, "batch", nullptr, CV_batch);
    ASSERT_NE(RES_get("batch"), nullptr);
    EXPECT_STREQ(RES_get("batch"), "");
    EXPECT_TRUE(words_of("batch").empty());
}

// RES_append joins successive values with a newline for every kind, but only CV_strings values are
// split at newlines into words; for the other kinds the joined text stays one word.
TEST(Res, AppendSplitsAtNewlinesOnlyForWordLists)
{
    struct Case {
        DEF_convert cvt;
        std::vector<std::string> words;
    } cases[] = {
        {CV_strings, {"a", "b"}},
        {CV_string, {"a\nb"}},
        {CV_strcpy, {"a\nb"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cvt);
        // Each kind gets its own name built from its number, so appends in one case never land on
        // the resource made by an earlier one.
        std::string name = "list" + std::to_string(c.cvt);
        EXPECT_EQ(RES_append(50, name.c_str(), "a", c.cvt), 0);
        EXPECT_EQ(RES_append(50, name.c_str(), "b", c.cvt), 0);
        EXPECT_STREQ(RES_get(name.c_str()), "a\nb");
        EXPECT_EQ(words_of(name.c_str()), c.words);
    }
}

// Values of kinds other than CV_strings are split at commas, e.g. "ABC,DEF,GHI" into three words.
// With no place to put the list, RES_getvals returns 0 and sets the count to 0 rather than
// reporting the three words.
TEST(Res, GetvalsSplitsOtherValuesAtCommas)
{
    RES_new(60, "identifier", "ABC,DEF,GHI", CV_string);
    EXPECT_EQ(words_of("identifier"), (std::vector<std::string>{"ABC", "DEF", "GHI"}));
    int count = 7;
    EXPECT_EQ(RES_getvals("identifier", &count, nullptr), 0);
    EXPECT_EQ(count, 0);
}

// Appending to an existing resource keeps its stored index (49) and kind (CV_strcpy) and ignores
// the caller's. Null data neither changes the value nor adds a newline, so "" stays "" and "one"
// stays "one".
TEST(Res, AppendKeepsIndexAndKindAndIgnoresMissingData)
{
    RES_new(49, "filename", nullptr, CV_strcpy);
    RES_append(50, "filename", nullptr, CV_strings);
    EXPECT_STREQ(RES_get("filename"), "");
    RES_append(50, "filename", "one", CV_strings);
    EXPECT_STREQ(RES_get("filename"), "one");
    RES_append(50, "filename", nullptr, CV_strings);
    EXPECT_STREQ(RES_get("filename"), "one");
    const resource *r = RES_first();
    EXPECT_EQ(r->index, 49);
    EXPECT_EQ(r->cvt, CV_strcpy);
    // Appending to a resource that does not exist creates it with the caller's row.
    RES_append(50, "value", "1", CV_strings);
    // The created resource sits after filename in the list and takes index 50 and kind CV_strings
    // from the call.
    EXPECT_EQ(r->next->index, 50);
    EXPECT_EQ(r->next->cvt, CV_strings);
}

// Both calls pass the resource's own stored text as input. The expected results show the input is
// read in full before the stored value is replaced, and appending a text to itself gives the two
// copies joined by a newline.
TEST(Res, ValueMayBeSetFromItself)
{
    RES_new(1, "label", "some text", CV_string);
    RES_new(1, "label", RES_get("label"), CV_string);
    EXPECT_STREQ(RES_get("label"), "some text");
    RES_append(1, "label", RES_get("label"), CV_string);
    EXPECT_STREQ(RES_get("label"), "some text\nsome text");
}

// RES_put adds a resource with no catalogue row: index VYK_MISS and kind CV_string. A null name is
// refused with -1 and adds nothing, so the list still has one record.
TEST(Res, PutStoresAFreeFormResource)
{
    EXPECT_EQ(RES_put("colour", "red"), 0);
    const resource *r = RES_first();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->index, VYK_MISS);
    EXPECT_EQ(r->cvt, CV_string);
    EXPECT_STREQ(r->data, "red");
    EXPECT_EQ(RES_put(nullptr, "x"), -1);
    EXPECT_EQ(RES_first()->next, nullptr);
}

// RES_list writes "name: value" for each record to stdout in list order and returns 0. A record
// with an empty value prints as "name:" with no trailing space, and nothing goes to stderr.
TEST(Res, ListPrintsEveryResourceInOrder)
{
    RES_new(1, "file_path", "/a", CV_path);
    RES_new(3, "batch", nullptr, CV_batch);
    RES_put("title", "My plot");
    vyktest::CaptureStdio cap;
    EXPECT_EQ(RES_list(), 0);
    cap.finish();
    EXPECT_EQ(cap.out(), "file_path: /a\nbatch:\ntitle: My plot\n");
    EXPECT_EQ(cap.err(), "");
}

// RES_list prints through the message levels, so with its level switched off by MESS_set the
// listing is silent.
TEST(Res, ListFollowsTheMessageMask)
{
    RES_put("title", "x");
    MESS_set(0, 0x7);  // print sub-levels a to c only: mask 8 is off
    vyktest::CaptureStdio cap;
    RES_list();
    cap.finish();
    EXPECT_EQ(cap.out(), "");
}

// Before RES_setCL no program is known, and RES_setCL keeps the first argument as given. The
// program name is the part after the last slash, empty when the path ends in a slash. A caller
// buffer is filled and returned; a null buffer gets a newly allocated copy that the caller frees.
TEST(Res, ProgramNameIsTheBaseNameOfTheFirstWord)
{
    EXPECT_EQ(RES_get_prog(), nullptr);
    struct Case {
        const char *first, *base;
    } cases[] = {
        {"/usr/local/bin/tool", "tool"},
        {"tool", "tool"},
        {"./bin/prfdisp", "prfdisp"},
        {"dir/", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        char *argv[] = {const_cast<char *>(c.first), nullptr};
        EXPECT_EQ(RES_setCL(1, argv), 1);
        EXPECT_STREQ(RES_get_prog(), c.first);
        char buf[FILE_NAME_MAX + 1];
        EXPECT_EQ(RES_get_progname(buf), buf);
        EXPECT_STREQ(buf, c.base);
        char *own = RES_get_progname(nullptr);
        EXPECT_STREQ(own, c.base);
        free(own);
    }
}

// The base name here is 300 characters, longer than either buffer. With an explicit size the copy
// keeps size - 1 characters and the terminator, so 5 bytes give "xxxx".
TEST(Res, ProgramNameIsCutToTheCallersBuffer)
{
    std::string longname = "/bin/" + std::string(300, 'x');
    char *argv[] = {longname.data(), nullptr};
    RES_setCL(1, argv);
    char small[5];
    EXPECT_STREQ(RES_get_progname(small, sizeof small), "xxxx");
    // Without a size the buffer is taken to hold FILE_NAME_MAX + 1 bytes.
    char *buf = static_cast<char *>(malloc(FILE_NAME_MAX + 1));
    // The buffer is allocated on the heap at exactly that size, so a write past FILE_NAME_MAX + 1
    // bytes would fall outside the allocation; the name is cut to FILE_NAME_MAX characters.
    EXPECT_EQ(strlen(RES_get_progname(buf)), static_cast<size_t>(FILE_NAME_MAX));
    free(buf);
}

// RES_enter overwrites every field of the object from the kind's catalogue row and clears out and
// num. The object starts with "x", slot 5, CV_none and live pointers, so a field left untouched
// shows up. Kinds with an abbreviation have slot 0; the others have a null abbreviation and slot 1
// or 10. Paired kinds such as RES_in_file and RES_in_files share def and env.
TEST(Res, EnterGivesEachKindItsRow)
{
    struct Case {
        res_type kind;
        const char *def, *env, *cmd;
        int slot;
        DEF_convert cvt;
    } cases[] = {
        {RES_help, "help", "vykhelp", "h", 0, CV_help},
        {RES_file_path, "file_path", "vykfile", "fp", 0, CV_path},
        {RES_raw_path, "raw_path", "dadodu", "rp", 0, CV_path},
        {RES_image_path, "image_path", "vykimage", "ip", 0, CV_string},
        {RES_in_file, "in_file", "vykinfile", "if", 0, CV_string},
        {RES_in_files, "in_file", "vykinfile", "if", 0, CV_string},
        {RES_input, "input", "vykin", "in", 0, CV_string},
        {RES_inputg, "input", "vykin", "inp", 0, CV_string},
        {RES_con_interval, "con_interval", "vykconint", "in", 0, CV_float},
        {RES_window_num, "window_num", "vykwindownum", "wn", 0, CV_int},
        {RES_plot_domain, "plot_domain", "vykdomain", "pd", 0, CV_domain},
        {RES_region, "region", "vykregion", "re", 0, CV_region},
        {RES_color_grid, "color_grid", "vykclrgrid", "cogr", 0, CV_string},
        {RES_icon, "icon", "vykicon", "ic", 0, CV_bool},
        {RES_command, "command", "vykcommand", nullptr, 10, CV_strings},
        {RES_commands, "command", "vykcommand", "cd", 0, CV_string},
        {RES_filename, "filename", "vykfilename", nullptr, 1, CV_strcpy},
        {RES_filenames, "filename", "vykfilename", nullptr, 10, CV_strings},
        {RES_values, "value", "vykvalue", nullptr, 10, CV_strings},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        int out = 0, num = 0;
        RES_defobj obj = {"x", "x", "x", 5, CV_none, &out, &num};
        EXPECT_EQ(RES_enter(&obj, c.kind), 1);
        EXPECT_STREQ(obj.def, c.def);
        EXPECT_STREQ(obj.env, c.env);
        if (c.cmd) EXPECT_STREQ(obj.cmd, c.cmd);
        else EXPECT_EQ(obj.cmd, nullptr);
        EXPECT_EQ(obj.slot, c.slot);
        EXPECT_EQ(obj.cvt, c.cvt);
        EXPECT_EQ(obj.out, nullptr);
        EXPECT_EQ(obj.num, nullptr);
    }
}

// Every kind either has a complete row or prints its number; 89 kinds have rows.
TEST(Res, CatalogueHasEightyNineRows)
{
    // Kind numbers with no catalogue row; for each of these RES_enter prints the number on a line
    // of its own, so the expected output is these numbers in ascending order.
    const std::vector<int> without = {0,  1,  4,  7,  12, 14, 21, 25, 36, 38, 42, 43, 61,
                                      62, 66, 70, 75, 77, 81, 87, 90, 91, 93, 95, 97, 103};
    std::string expected_out;
    for (int k : without) expected_out += std::to_string(k) + "\n";

    std::map<std::string, std::vector<int>> by_abbr;
    int rows = 0;
    vyktest::CaptureStdio cap;
    // Visits every kind from RES_null to RES_sat_path in ascending order, counting rows and
    // capturing the numbers printed for kinds without one.
    for (int k = RES_null; k <= RES_sat_path; k++) {
        RES_defobj obj{};
        RES_enter(&obj, static_cast<res_type>(k));
        // obj starts value-initialised, so this read relies on RES_enter setting def to an empty
        // string, never leaving it null, for kinds without a row.
        if (obj.def[0] == '\0') continue;
        rows++;
        EXPECT_NE(obj.env, nullptr) << k;
        // A row has either an abbreviation with slot 0 or no abbreviation with slot 1 or 10.
        // Abbreviations are collected to find those used by more than one kind.
        if (obj.cmd) {
            EXPECT_EQ(obj.slot, 0) << k;
            by_abbr[obj.cmd].push_back(k);
        } else {
            EXPECT_TRUE(obj.slot == 1 || obj.slot == 10) << k;
        }
    }
    cap.finish();
    EXPECT_EQ(rows, 89);
    EXPECT_EQ(cap.out(), expected_out);
    // Abbreviations shared by two kinds: the two forms of in_file, and input with con_interval.
    std::map<std::string, std::vector<int>> shared;
    for (const auto &[abbr, kinds] : by_abbr)
        if (kinds.size() > 1) shared[abbr] = kinds;
    // Each kind list is in ascending kind order because the loop visits kinds upward, so
    // RES_con_interval precedes RES_input.
    EXPECT_EQ(shared, (std::map<std::string, std::vector<int>>{
                          {"if", {RES_in_file, RES_in_files}},
                          {"in", {RES_con_interval, RES_input}}}));
}

// The two RES_fill_obj forms differ in their fourth argument: a string sets the abbreviation with
// slot 0, and an integer sets the slot with a null abbreviation. The out and num pointers are
// stored as given, nullptr included.
TEST(Res, FillObjHoldsAnAbbreviationOrASlot)
{
    int out = 0, num = 0;
    RES_defobj obj{};
    EXPECT_EQ(RES_fill_obj(&obj, "name", "vykname", "na", CV_string, &out, &num), 1);
    EXPECT_STREQ(obj.cmd, "na");
    EXPECT_EQ(obj.slot, 0);
    EXPECT_EQ(obj.out, &out);
    EXPECT_EQ(obj.num, &num);
    EXPECT_EQ(RES_fill_obj(&obj, "filename", "vykfilename", 10, CV_strings, nullptr, &num), 1);
    EXPECT_EQ(obj.cmd, nullptr);
    EXPECT_EQ(obj.slot, 10);
    EXPECT_EQ(obj.cvt, CV_strings);
    EXPECT_EQ(obj.out, nullptr);
}

// RES_help_item prints one help entry and returns 1, even for kinds without a row, which print
// only their number. A short option is padded so its description starts after column 13 (" -h"
// plus ten spaces), and a longer one is followed by two spaces. Some long syntaxes put the
// description on the next line, indented 13 spaces.
TEST(Res, HelpItemForms)
{
    struct Case {
        res_type kind;
        const char *out;
    } cases[] = {
        {RES_help, " -h          Print this help\n"},
        {RES_map_file, " -mf file[,file]  Map database files\n"},
        {RES_values, " val1 val2 ...  Input values:\n"},
        {RES_object_param,
         " -oa smooth[,radinf,pass,conv,min]\n             Objective analysis parameters\n"},
        {RES_grid_domain, " -gd region or [proj],clat,clon[,nx,ny][,dx,dy]\n"
                          "             Grid domain\n"
                          "               region=predefined region:\n"
                          "                  us,ne,at,se,mw,sp,nw,sw,etc\n"
                          "               proj=projection, clat=central latitude, clon=central longitude,\n"
                          "               nx,ny=number of gridpoints and dx,dy=grid spacing\n"
                          "               proj (default ps): ps polar stereographic, ll latitude-longitude,\n"
                          "                  me Mercator, lc Lambert conformal, or orthographic,\n"
                          "                  mo Mollweide, la Lambert azimuthal, sat satellite view;\n"
                          "                  ':' parts give pole and parameters: lc:plat:plon:lat1:lat2\n"},
        {RES_age, "1\n"},
        {RES_unit, "103\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        vyktest::CaptureStdio cap;
        EXPECT_EQ(RES_help_item(c.kind), 1);
        cap.finish();
        EXPECT_EQ(cap.out(), c.out);
    }
}

// Each kind array ends at RES_null. The output is a header with the program name, a usage line,
// and the keyed section. That section starts with -df and -na entries printed though the caller
// did not list them, then the caller's keyed kinds in order. The positional section comes last.
TEST(Res, HelpPrintGivesNineLinesForASmallProgram)
{
    const res_type keys[] = {RES_help, RES_batch, RES_null};
    const res_type pos[] = {RES_filenames, RES_null};
    vyktest::CaptureStdio cap;
    EXPECT_EQ(RES_help_print("tool", keys, pos), 1);
    cap.finish();
    EXPECT_EQ(cap.out(), "tool syntax (version:5.60.2-LINUX-X11)\n"
                         "   tool [options...]\n"
                         "Keyed options...\n"
                         " -df file    Resource/defaults file name\n"
                         " -na name    Program name\n"
                         " -h          Print this help\n"
                         " -ba         Run program in batch mode\n"
                         "Positional options...\n"
                         " file [file...]  Input file names\n");
}

// The full keyed list is compared with a stored expected help text. The static_assert pins the
// array at 58 entries, the RES_null terminator included, so an accidental edit to the list fails
// to compile.
TEST(Res, HelpPrintOfTheProfilerDisplay)
{
    const res_type keys[] = {
        RES_help,         RES_batch,       RES_message,      RES_file_path,   RES_data_path,
        RES_con_path,     RES_grid_path,   RES_raw_path,     RES_image_path,  RES_watch_path,
        RES_text_path,    RES_model_path,  RES_sat_path,     RES_city_file,   RES_map_file,
        RES_name_conv,    RES_in_files,    RES_out_file,     RES_file_param,  RES_current,
        RES_hour,         RES_num_hour,    RES_identifier,   RES_plot_domain, RES_grid_domain,
        RES_region,       RES_stat_prior,  RES_variable,     RES_level,       RES_plot_type,
        RES_plot_scale,   RES_plot_format, RES_plot_param,   RES_draw,        RES_label,
        RES_con_interval, RES_con_base,    RES_font_list,    RES_color_table, RES_color_text,
        RES_color_data,   RES_color_map,   RES_color_grid,   RES_color_line,  RES_color_wind,
        RES_color_cloud,  RES_color_wx,    RES_color_cmap,   RES_color_cont,  RES_color_fill,
        RES_color_label,  RES_color_clabel, RES_device,      RES_title,       RES_icon,
        RES_background,   RES_geometry,    RES_null};
    static_assert(sizeof keys / sizeof keys[0] == 58);
    const res_type pos[] = {RES_filenames, RES_null};
    vyktest::CaptureStdio cap;
    RES_help_print("prfdisp", keys, pos);
    cap.finish();
    EXPECT_EQ(cap.out(), vyktest::read_file(vyktest::data("prfdisp_help.txt")));
    EXPECT_EQ(cap.err(), "");
}
