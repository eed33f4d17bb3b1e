// Upper-air file, station and level selection, in process and through upa_tool as a user runs
// it (identifier and level resources, prompts, the level menu file).
#include "upa_file_fixture.h"

#include <gtest/gtest.h>

#include <string>

// The file's own names: the test programs are compiled a batch of files at a time.
namespace upa_select_test {

using namespace upatest;
using vyktest::has;
using vyktest::quote;
using vyktest::run;
using vyktest::TempDir;
using vyktest::write_file;

namespace {

/// A kind 5 file of stations PIT (72520), KPIT (72521), ABC (72528) and BUF (72529).
std::string stations(const TempDir &dir)
{
    const std::string path = dir.file("stations.upa");
    EXPECT_EQ(write_reports(path, UPA_FILE_X, {sample_report("PIT", 72520), sample_report("KPIT", 72521),
                                               sample_report("ABC", 72528), sample_report("BUF", 72529)}),
              0);
    return path;
}

vyktest::RunResult upa_tool(const std::string &args, const std::string &input = "")
{
    return run(vyktest::tool("upa_tool") + " " + args, input);
}

}  // namespace

// Every case runs the tool on the same four-station file. Only the arguments and the typed answers
// vary, and each case checks the one line that reports the chosen station.
TEST(UpaSelect, StationsAreFoundByIdentifierOrNumber)
{
    TempDir dir;
    const std::string path = stations(dir);
    // args go on the command line, input is the text given to the tool as its answers, and found
    // is the line the output must contain.
    struct Case {
        const char *args, *input, *found;
    } cases[] = {
        {"", "pit\n", "station PIT 72520"},     // three letters: upper case
        {"", "kpit\n", "station KPIT 72521"},   // kept as typed, compared without case
        {"", "nope\nXYZ\nbuf\n", "station BUF 72529"},
        {"-id 72528", "", "station ABC 72528"}, // by WMO number
        {"-id abc", "", "station ABC 72528"},
    };
    // -le 500 supplies the level on every run, so no level menu is shown and only station
    // selection decides the result.
    for (const Case &c : cases) {
        const vyktest::RunResult r = upa_tool(std::string(c.args) + " -ba -le 500 select " + quote(path), c.input);
        EXPECT_EQ(r.status, 0) << c.args << c.input << r.err;
        EXPECT_TRUE(has(r.out, c.found)) << c.input << "\n" << r.out;
    }
    // Without -id the tool lists the file's stations in file order. Each identifier is
    // right-aligned in four characters and followed by a space, and then the prompt is shown.
    const vyktest::RunResult prompted = upa_tool("-le 500 select " + quote(path), "pit\n");
    EXPECT_TRUE(has(prompted.out, "Possible stations\n PIT KPIT  ABC  BUF \n\n")) << prompted.out;
    EXPECT_TRUE(has(prompted.out, "Enter station to be used in the analysis: ")) << prompted.out;
}

TEST(UpaSelect, NoStationEndsTheProgram)
{
    TempDir dir;
    const std::string path = stations(dir);
    // An identifier given with -id is tried once. An unknown one ends the run with
    // VYK_EXIT_NO_STATION and never falls back to the prompt.
    const vyktest::RunResult given = upa_tool("-id XYZ -le 500 select " + quote(path));
    EXPECT_EQ(given.status, VYK_EXIT_NO_STATION);
    EXPECT_FALSE(has(given.out, "Enter station")) << given.out;  // one attempt, no prompt
    EXPECT_TRUE(has(given.out + given.err, "UPA_get_station: No such station:XYZ"));
    EXPECT_TRUE(has(given.out + given.err, "Unable to find a station"));
    // Four wrong answers use up the attempts. PIT, the fifth answer, would have matched, but it is
    // never read, so the status is still VYK_EXIT_NO_STATION.
    const vyktest::RunResult tries = upa_tool("-le 500 select " + quote(path), "a\nb\nc\nd\nPIT\n");
    EXPECT_EQ(tries.status, VYK_EXIT_NO_STATION);  // four attempts, the fifth answer unread
    EXPECT_EQ(vyktest::count(tries.out, "Enter station"), 4);
    // "-id list" prints the station list and ends with status 0 without choosing a station.
    const vyktest::RunResult list = upa_tool("-id list select " + quote(path));
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(has(list.out, "Possible stations")) << list.out;
    EXPECT_FALSE(has(list.out, "station PIT")) << list.out;
    // Answering exit at the station prompt ends the run normally, with status 0 and no station
    // chosen.
    const vyktest::RunResult bye = upa_tool("-le 500 select " + quote(path), "exit\n");
    EXPECT_EQ(bye.status, 0);
    EXPECT_FALSE(has(bye.out, "station PIT"));
    // A file that cannot be opened gives status 1 and the open error message, before any station
    // is asked for.
    const vyktest::RunResult missing = upa_tool("select " + quote(dir.file("absent")));
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(has(missing.out + missing.err, "UPA_open_file: Unable to open file:"));
}

TEST(UpaSelect, LevelComesFromTheResourceTheBatchDefaultOrTheMenu)
{
    TempDir dir;
    const std::string path = stations(dir);
    // Each case checks the level line printed after station PIT is chosen. In every case the
    // expected line ends with the pressure in mb.
    struct Case {
        const char *args, *input, *level;
    } cases[] = {
        {"-ba", "", "level 100 500"},
        {"-le 850mb", "", "level 100 850"},
        {"", "700mb\n", "level 100 700"},
        {"", "5\n", "level 100 850"},  // the fifth row shown: 850 mb
    };
    for (const Case &c : cases) {
        const vyktest::RunResult r = upa_tool(std::string(c.args) + " -id PIT select " + quote(path), c.input);
        EXPECT_EQ(r.status, 0) << c.args << r.err;
        EXPECT_TRUE(has(r.out, c.level)) << c.args << c.input << "\n" << r.out;
    }
    // Answering back at the level menu leaves it without a level, so no line begins with "level ".
    const vyktest::RunResult menu = upa_tool("-id PIT select " + quote(path), "back\n");
    EXPECT_TRUE(has(menu.out, "Vertical Level Menu")) << menu.out;
    EXPECT_TRUE(has(menu.out, "Whole sounding"));
    EXPECT_FALSE(has(menu.out, "\nlevel "));  // back: no level
    EXPECT_EQ(upa_tool("-id PIT select " + quote(path), "exit\n").status, 0);
}

TEST(UpaSelect, ProgramLevelMenuFileReplacesTheRows)
{
    TempDir dir;
    const std::string path = stations(dir);
    // The menu file sits in the directory passed with -fp and is named after the tool. Each line
    // holds an abbreviation, a name with underscores for spaces, and a third field. The test shows
    // that field as 1 for a row that is shown, 0 for one that is hidden, or a model condition that
    // must match for the row to appear.
    write_file(dir.file("upa_tool.lev"),
               "850mb 850_mb 1\n"
               "700mb 700_mb 0\n"
               "trop Tropo_pause mo=eta&ft=00,mo=gfs\n"
               "waytoolongabbreviation " + std::string(300, 'n') + " 1\n"
               "sfc __Surface__ 1\n");
    // Rows shown are 850 mb, the long row and the surface, so answer 3 picks the surface. Hidden
    // rows take no number.
    const vyktest::RunResult r = upa_tool("-fp " + quote(dir.path()) + " -id PIT select " + quote(path), "3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "Back to previous menu")) << r.out;
    EXPECT_TRUE(has(r.out, "850 mb"));
    EXPECT_FALSE(has(r.out, "700 mb"));
    EXPECT_FALSE(has(r.out, "Tropo pause"));    // no model matches
    EXPECT_FALSE(has(r.out, "Whole sounding"));  // the built-in rows are gone
    EXPECT_TRUE(has(r.out, "Surface")) << r.out;
    EXPECT_TRUE(has(r.out, std::string(30, 'n')));
    EXPECT_FALSE(has(r.out, std::string(31, 'n')));  // the name is cut to its field
    EXPECT_TRUE(has(r.out, "level 1 ")) << r.out;     // row 3 is the surface
}

// The same file read in process, without the tool.
TEST(UpaSelect, StationsAreReadInTurnAndListed)
{
    TempDir dir;
    const std::string path = stations(dir);
    // UPA_open_file returns 1 when the file opens, and 0 for a missing file, as checked at the
    // end.
    ASSERT_EQ(UPA_open_file(path.c_str()), 1);
    Date d;
    UPA_get_date(&d);
    EXPECT_EQ(d.month, 3);
    EXPECT_STREQ(UPA_get_datim(), "12Z 15 MAR 96");
    UPA_report r;
    const char *ids[] = {"PIT", "KPIT", "ABC", "BUF"};
    // UPA_read_station returns the next station in file order and 0 on success.
    for (const char *id : ids) {
        ASSERT_EQ(UPA_read_station(&r), 0);
        EXPECT_STREQ(r.id, id);
    }
    // Past the last station it returns -1 and keeps returning -1 until UPA_rewind_file, after
    // which reading starts again at PIT.
    EXPECT_EQ(UPA_read_station(&r), -1);
    EXPECT_EQ(UPA_read_station(&r), -1);  // the counter went on
    EXPECT_EQ(UPA_rewind_file(), 0);
    ASSERT_EQ(UPA_read_station(&r), 0);
    EXPECT_STREQ(r.id, "PIT");
    // UPA_get_station matches an identifier without regard to case, or a WMO number given as text.
    // It returns 1 and fills the report when found, and 0 when no station matches.
    EXPECT_EQ(UPA_get_station("buf", &r), 1);
    EXPECT_STREQ(r.id, "BUF");
    EXPECT_EQ(r.numsig, 6);
    EXPECT_EQ(UPA_get_station("72521", &r), 1);
    EXPECT_STREQ(r.id, "KPIT");
    EXPECT_EQ(UPA_get_station("NONE", &r), 0);
    EXPECT_EQ(UPA_close_file(), 0);
    EXPECT_EQ(UPA_open_file(dir.file("absent").c_str()), 0);
}

}  // namespace upa_select_test
