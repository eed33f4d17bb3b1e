// The profiler display program run from the shell as a user would (help, the station listing
// and prompt, batch mode, the file by name, by convention and through `current`), and its file
// wrappers in-process.
#include "image_util.h"
#include "test_util.h"
#include "vykprf.h"
#include "gks.h"
#include "img.h"
#include "plt_frame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vyktest::CaptureStdio;
using vyktest::quote;
using vyktest::read_file;
using vyktest::run;
using vyktest::RunResult;
using vyktest::TempDir;
using vyktest::write_file;

namespace {

/// Station layout with n stations S01, S02, ... and nothing but their identifiers and date.
std::string stations_cdl(int n)
{
    auto list = [n](auto value) {
        std::string s;
        for (int i = 1; i <= n; i++)
            s += (i > 1 ? ", " : "") + value(i);
        return s;
    };
    std::string cdl = "netcdf s {\ndimensions:\n station = UNLIMITED ;\n string_len = 6 ;\n"
                      "variables:\n char id(station, string_len) ;\n int year(station) ;\n"
                      " int month(station) ;\n int day(station) ;\n int hour(station) ;\n"
                      "data:\n";
    if (n > 0) {
        char id[16];  // room for any int
        cdl += " id = " + list([&](int i) {
                   snprintf(id, sizeof id, "\"S%02d\"", i);
                   return std::string(id);
               }) + " ;\n";
        for (const auto &[var, value] : {std::pair{"year", "2024"}, std::pair{"month", "5"},
                                         std::pair{"day", "14"}, std::pair{"hour", "6"}})
            cdl += std::string(" ") + var + " = " +
                   list([text = std::string(value)](int) { return text; }) + " ;\n";
    }
    return cdl + "}\n";
}

/// A metafile without the line of its creation date.
std::string undated(std::string meta)
{
    const size_t date = meta.find("\n#CreationDate:");
    if (date != std::string::npos)
        meta.erase(date, meta.find('\n', date + 1) - date);
    return meta;
}

class PrfDisp : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto r = run(quote(VYK_PRFGEN) + " " + quote(dir.file("data")));
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(system(("mkdir " + quote(dir.file("empty"))).c_str()), 0);
    }

    /// Runs prfdisp in the scratch directory with only the environment given (and the lookup
    /// files of etc/ on the file path); a plot goes to a PostScript file.
    RunResult prfdisp(const std::string &args, const std::string &input = "",
                      const std::string &env = "")
    {
        return prfdisp_asking(" -de p," + quote(dir.file("plot.ps")) + " " + args, input, env);
    }

    /// The same without a device: the program asks for one.
    RunResult prfdisp_asking(const std::string &args, const std::string &input,
                             const std::string &env = "")
    {
        return run("cd " + quote(dir.path()) + " && env -i HOME=" + quote(dir.path()) +
                       " PATH=/usr/bin:/bin vykfile=" + quote(std::string(VYK_SOURCE_DIR) + "/etc") +
                       " " + env + " " + quote(VYK_PRFDISP) + " " + args,
                   input);
    }

    std::string make_nc(const std::string &name, const std::string &cdl)
    {
        write_file(dir.file(name + ".cdl"), cdl);
        const auto r = run("ncgen -b -k nc3 -o " + quote(dir.file(name)) + " " +
                           quote(dir.file(name + ".cdl")));
        EXPECT_EQ(r.status, 0) << r.err;
        return dir.file(name);
    }

    /// The picture of a run (kept as before.ps) against the picture of a run after it (plot.ps),
    /// both rendered: they differ in many pixels, all of the colour of drawn ("... R,G,B").
    void expect_drawn(const std::string &drawn, const RunResult &without)
    {
        SCOPED_TRACE(drawn);
        const auto render = [](const std::string &ps) {
            const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 "
                                     "-sOutputFile=- " + quote(ps));
            EXPECT_EQ(gs.status, 0) << gs.err;
            return vyktest::parse_ppm(gs.out);
        };
        vyktest::Rgb colour{};
        ASSERT_EQ(std::sscanf(drawn.c_str() + drawn.rfind(' '), "%d,%d,%d", &colour.r, &colour.g,
                              &colour.b), 3);
        const vyktest::RgbImage with = render(dir.file("before.ps"));
        ASSERT_EQ(without.status, 0) << without.err;
        const vyktest::RgbImage none = render(dir.file("plot.ps"));
        ASSERT_EQ(with.width, none.width);
        ASSERT_EQ(with.height, none.height);
        int differ = 0, other = 0;
        for (int y = 0; y < with.height; y++)
            for (int x = 0; x < with.width; x++)
                if (!(with.at(x, y) == none.at(x, y))) {
                    differ++;
                    other += with.at(x, y) == colour ? 0 : 1;
                }
        EXPECT_GT(differ, 200);
        EXPECT_EQ(other, 0);
    }

    std::string banner() const
    {
        return std::string("      PROFILER DISPLAY PROGRAM (Ver ") + VYK_version() + ")\n\n";
    }

    TempDir dir;
};

TEST_F(PrfDisp, HelpPrintsTheUsageAndEnds)
{
    for (const char *args : {"-h", "-h data/station/2024051412.prf -ba"}) {
        SCOPED_TRACE(args);
        const RunResult r = prfdisp(args);
        EXPECT_EQ(r.status, 0);
        // The system's help of every option, then the program's own lines.
        EXPECT_EQ(r.out, "prfdisp: This program plots profiler data\n" +
                             read_file(vyktest::data("prfdisp_help.txt")) +
                             read_file(vyktest::data("prfdisp_help_own.txt")));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(PrfDisp, ListsTheStationsAndAsks)
{
    const std::string line13 = "  S01   S02   S03   S04   S05   S06   S07   S08   S09   S10   S11"
                               "   S12   S13 \n";
    const struct {
        int n;
        std::string list;
        const char *date;  // of an empty file: none
    } cases[] = {
        {1, "  S01 \n", "0600Z 14 MAY 24"},
        {13, line13, "0600Z 14 MAY 24"},
        {14, line13 + "  S14 \n", "0600Z 14 MAY 24"},
        {0, "\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const std::string path = make_nc("s" + std::to_string(c.n), stations_cdl(c.n));
        // An empty answer names no station: the end, as in batch mode.
        const RunResult r = prfdisp(quote(path), "\n");
        EXPECT_EQ(r.status, 31);
        EXPECT_EQ(r.out, banner() + "\nDate: " + c.date + "\n\nAvailable stations:\n" + c.list +
                             "Enter the stations: ");
        EXPECT_NE(r.err.find("No station specified!\n"), std::string::npos) << r.err;
    }
}

TEST_F(PrfDisp, ListsTheStationsOfEitherLayout)
{
    for (const char *layout : {"station", "record"}) {
        SCOPED_TRACE(layout);
        const RunResult r =
            prfdisp(std::string("data/") + layout + "/2024051412.prf", ",\nlmno2,pltc2\n");
        EXPECT_EQ(r.out, banner() + "\nDate: 1200Z 14 MAY 24\n\nAvailable stations:\n"
                                    "PLTC2 NLGN1 LMNO2 HKLO2 WNFL1 WSMN5 \n"
                                    "Enter the stations: ");
        // An answer of empty entries names none either.
        EXPECT_EQ(r.status, 31);
        // A station given: the program goes on to the plot.
        const RunResult go = prfdisp(std::string("data/") + layout + "/2024051412.prf", "lmno2,x\n");
        EXPECT_EQ(go.status, 0) << go.err;
        EXPECT_EQ(go.err.find("No station specified!"), std::string::npos);
    }
}

TEST_F(PrfDisp, ListsTheStationsOfABulletinFile)
{
    // Bulletin files carry no file header: the date is that of the first report.
    const RunResult r = prfdisp("data/bufr/2024051412.prf", "\n");
    EXPECT_EQ(r.out, banner() + "\nDate: 1200Z 14 MAY 24\n\nAvailable stations:\n"
                                "74531 74532 74533 74534 74535 74536 \n"
                                "Enter the stations: ");
    EXPECT_EQ(r.status, 31);
    const RunResult go = prfdisp("data/bufr/2024051412.prf", "74533\n");
    EXPECT_EQ(go.status, 0) << go.err;
    EXPECT_EQ(go.err.find("No station specified!"), std::string::npos);
    EXPECT_EQ(go.err.find("PRF_read"), std::string::npos) << go.err;
}

TEST_F(PrfDisp, BatchModeWithoutAStation)
{
    const RunResult r = prfdisp("-ba data/record/2024051403.prf");
    EXPECT_EQ(r.status, 31);
    EXPECT_EQ(r.out, "");  // the listing and the banner are progress notes
    EXPECT_NE(r.err.find("No station specified!\n"), std::string::npos) << r.err;
    const RunResult shown = prfdisp("-ba -me +mess data/record/2024051403.prf");
    EXPECT_EQ(shown.status, 31);
    EXPECT_NE(shown.out.find("Available stations:\nPLTC2 NLGN1"), std::string::npos) << shown.out;
}

TEST_F(PrfDisp, StationOrLevelGivenNeedsNoPrompt)
{
    for (const char *args : {"-ba -id WNFL1 data/station/2024051403.prf",
                             "-ba -le 500 -dp data/station 2024051403.prf",
                             "-le 500 -dp data/station 2024051403.prf",
                             "-id ,WNFL1 data/station/2024051403.prf"}) {
        SCOPED_TRACE(args);
        const RunResult r = prfdisp(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("Available stations:"), std::string::npos);
        EXPECT_EQ(r.out.find("Enter the stations:"), std::string::npos);
    }
}

TEST_F(PrfDisp, FileByConventionAndCurrent)
{
    const std::string now = "vykcurtime=2024051412";
    const std::string record = "'@" + dir.file("data/record") + "/%Y%m%d%h.prf'";
    struct Case {
        std::string args;
        int status;
        const char *date;  // of the file listed, NULL for none
    } cases[] = {
        // The default convention "prf_dat" in data_path: the latest file.
        {"-dp data/station -cu", 31, "1200Z 14 MAY 24"},
        // in_file given twice: the second one holds; and the last of a list.
        {"-if nosuch -if " + record + " -cu", 31, "1200Z 14 MAY 24"},
        {"-dp empty -if " + record + " -if prf_dat -cu", 10, nullptr},
        {"-dp empty -if " + record + ",prf_dat -cu", 10, nullptr},
        // No file through current, or as the latest file in batch mode.
        {"-dp empty -cu", 10, nullptr},
        {"-dp empty -ba", 10, nullptr},
        // A named file that does not exist: nothing listed, the prompt.
        {"data/none.prf", 31, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        const RunResult r = prfdisp(c.args, "\n", now);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.date)
            EXPECT_NE(r.out.find(std::string("\nDate: ") + c.date + "\n"), std::string::npos)
                << r.out;
        else
            EXPECT_EQ(r.out.find("Available stations:"), std::string::npos) << r.out;
    }
}

TEST_F(PrfDisp, SeriesStepThatMakesNoColumns)
{
    // A step of 0 would divide by zero when the section's columns are counted: hourly columns.
    const struct {
        const char *step, *seconds;
    } cases[] = {{"0", "0"}, {"-1", "-3600"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        const RunResult r =
            prfdisp(std::string("-ba -nh -12,") + c.step + " data/station/2024051403.prf");
        EXPECT_EQ(r.status, 31) << r.err;
        EXPECT_NE(r.err.find(std::string("prfdisp: series step of ") + c.seconds +
                             " s is not usable; hourly columns\n"),
                  std::string::npos)
            << r.err;
    }
}

// The table of mistakes runs in parts (each row in one of them), so that no part holds a
// single test for the several minutes the whole table takes under the sanitizers.
class PrfDispMistakes : public PrfDisp, public ::testing::WithParamInterface<int> {};
constexpr int MISTAKE_PARTS = 4;

TEST_P(PrfDispMistakes, UserMistakesEndWithAMessageAndAStatus)
{
    // The series as netCDF files named *.nc (no naming convention makes such names), an empty
    // file, a picture named as a profiler file, and a folder of lookup files without the
    // variable file.
    ASSERT_EQ(system(("mkdir " + quote(dir.file("nc")) + " " + quote(dir.file("lookup"))).c_str()), 0);
    for (int h = 0; h <= 12; h++) {
        char from[40], to[40];
        std::snprintf(from, sizeof from, "data/station/20240514%02d.prf", h);
        std::snprintf(to, sizeof to, "nc/20240514%02d.nc", h);
        write_file(dir.file(to), read_file(dir.file(from)));
    }
    write_file(dir.file("nothing.prf"), "");
    write_file(dir.file("picture.prf"), "\x89PNG\r\n\x1a\n");
    write_file(dir.file("small.clr"), "Red 1 0 0\nBlue 0 0 1\n");
    // A metafile of one red line across a section's data area.
    write_file(dir.file("line.meta"), "VYKMETA\nPL_CLR 12\nPL 2 0,-999 20,-980\n");
    write_file(dir.file("lookup/name_conv"),
               read_file(std::string(VYK_SOURCE_DIR) + "/etc/name_conv"));
    const std::string station = "data/station/2024051412.prf";
    const std::string etc = std::string(VYK_SOURCE_DIR) + "/etc";
    // The stations' latitudes off the earth: all of them, and the first only.
    const std::string cdl = run("ncdump " + quote(dir.file(station))).out;
    const std::string lat = " lat = 40.18, 42.21, 36.69, 35.68, 31.9, 32.4 ;";
    ASSERT_TRUE(vyktest::has(cdl, lat)) << cdl.substr(0, 400);
    for (const auto &[name, lats] : {std::pair{"nowhere.prf", " lat = 95, 95, 95, 95, 95, 1e30 ;"},
                                     std::pair{"one_off.prf", " lat = 95, 42.21, 36.69, 35.68, "
                                                              "31.9, 32.4 ;"}}) {
        std::string moved = cdl;
        moved.replace(moved.find(lat), lat.size(), lats);
        make_nc(name, moved);
    }
    // Folders of the lookup files without one of them.
    for (const char *missing : {"variable.lup", "units.lup", "modern.fnt", "vyk.reg"}) {
        const std::string folder = dir.file(std::string("without-") + missing);
        ASSERT_EQ(system(("mkdir " + quote(folder) + " && ln -s " + quote(etc) + "/* " +
                          quote(folder) + " && rm " + quote(folder + "/" + missing)).c_str()), 0);
    }
    const std::string no_window =
        "gopen_ws: -de P,file.ps draws PostScript without a window; the window and its image "
        "dumps (-of png=file.png) need an X server (xvfb-run runs one)\n";
    const struct {
        std::string args;
        int status;
        std::string message;  // in the standard error
        std::string env = "";  // the environment beside the file path
        // "OPTION OTHER R,G,B": the picture (rendered) holds what OPTION colours, drawn in that
        // colour: it differs from the picture drawn with OPTION OTHER in many pixels, all of
        // the colour.
        std::string drawn = "";
    } rows[] = {
        // The named file is read for its column; the other hours are named once.
        {"-id PLTC2 -dp nc 2024051412.nc", 0,
         "PRF_plot: 12 of the 13 files of the series not found: nc/2024051400.prf ... "
         "nc/2024051411.prf\nPRF_plot: the names follow the naming convention prf_dat "
         "(%D/%Y%m%d%h.prf); in_file (-if) selects another\n"},
        // A relative name with its own directory is the file as typed, not one under -dp.
        {"-id PLTC2 -dp nc nc/2024051412.nc", 0,
         "PRF_plot: 12 of the 13 files of the series not found: nc/2024051400.prf ... "
         "nc/2024051411.prf\n"},
        {"-id PLTC2 data/none.prf", 10, "PRF_plot: cannot open ./data/none.prf: no such file\n"},
        // A file named that gives nothing is no section of what was asked for, though the
        // other files of its series are there (a mistyped hour), and so is one of a list.
        {"-id PLTC2 -dp data/station 2024051413.prf", 10, "PRF_plot: cannot open "
         "data/station/2024051413.prf: no such file\nPRF_plot: the file named could not be "
         "read\n"},
        {"-id PLTC2 -dp data/station 2024051410.prf 2024051477.prf 2024051412.prf", 10,
         "PRF_plot: 1 of the 3 files of the series not found: data/station/2024051477.prf\n"
         "PRF_plot: the names follow the naming convention prf_dat (%D/%Y%m%d%h.prf); in_file "
         "(-if) selects another\nPRF_plot: 1 of the 3 files named could not be read\n"},
        {"-id PLTC2 empty", 10, "PRF_plot: cannot open ./empty: a directory\n"},
        {"-id PLTC2 nothing.prf", 10, "PRF_plot: not a profiler file: ./nothing.prf (empty)\n"},
        {"-id PLTC2 picture.prf", 10,
         "PRF_plot: not a profiler file: ./picture.prf (neither a bulletin nor a netCDF file)\n"},
        {"-id XXXX1 " + station, 31,
         "XXXX1 not found in any of the 13 files read; ./" + station +
             " has the stations:\nPLTC2 NLGN1 LMNO2 HKLO2 WNFL1 WSMN5 \n"},
        {"-id PLTC2 -va nosuch " + station, 44, "PRF_main: unknown variable: nosuch (the program "
         "plots city, temp, dewp, dewd, wdir, wspd, wbrbc, wbrb, wind, uwnd, vwnd, vvel, shear, "
         "hel)\n"},
        {"-le foo " + station, 44, "PRF_main: invalid level: foo ("},
        // A forced hour that is no hour of a day is refused before any file is looked for; an
        // hour of the day ends the section there.
        {"-id PLTC2 -ho 25 " + station, 44, "PRF_main: invalid hour (-ho): 25 (an hour of 0 to "
         "23, a step such as -6 or -306, or a date such as #2024051412)\n"},
        {"-id PLTC2 -ho 24 " + station, 44, "PRF_main: invalid hour (-ho): 24 ("},
        {"-id PLTC2 -ho abc " + station, 44, "PRF_main: invalid hour (-ho): abc ("},
        {"-id PLTC2 -ho '' " + station, 44, "PRF_main: invalid hour (-ho): \"\" ("},
        {"-id PLTC2 -ho 11 " + station, 0, "PRF_main: the hour forced by -ho 11 ends the section "
         "at 11Z 14 MAY 24, before the file named (1200Z 14 MAY 24)\nPRF_plot: 1 of the 13 files "
         "of the series not found: ./data/station/2024051323.prf\n"},
        {"-le 30000m_ag -va wspd " + station, 45, "PRF_plot: no station of ./" + station +
         " has a value of 30000 m AG Wind speed (knt)\n"},
        // A level map draws the stations at a valid position and names the others; with
        // none left there is no map.
        {"-le 3000m_ag -va wspd nowhere.prf", 31, "PRF_plot: stations of ./nowhere.prf without "
         "a valid position, not drawn: PLTC2 (latitude 95, longitude -104.73), NLGN1 (latitude "
         "95, longitude -97.79), LMNO2 (latitude 95, longitude -97.48), HKLO2 (latitude 95, "
         "longitude -95.86), WNFL1 (latitude 95, longitude -92.78), WSMN5 (latitude 1e+30, "
         "longitude -106.35)\nPRF_plot: no station of ./nowhere.prf has a valid position\n"},
        {"-le 3000m_ag -va wspd one_off.prf", 0, "PRF_plot: stations of ./one_off.prf without "
         "a valid position, not drawn: PLTC2 (latitude 95, longitude -104.73)\n"},
        {"-fp empty -id PLTC2 " + station, 10, "PRF_main: the naming convention prf_dat of "
         "profiler files is not known: no name_conv in the file path empty (set it with -fp)\n"},
        {"-fp lookup -id PLTC2 " + station, 10, "PRF_main: the variable file was not found in "
         "the file path lookup (set it with -fp)\n"},
        // An unknown option (a typo) is named with the usage and ends the run before anything
        // is drawn, also where it took the file name as its value; so does a defaults file
        // named that cannot be read.
        {"-zz 3 -id PLTC2 " + station, 44, "PRF_main: unknown option -zz (see -h for the "
         "options)\nusage: prfdisp [options...] [profiler file]\n"},
        {"-id PLTC2 -xyz " + station, 44, "PRF_main: unknown option -xyz (see -h for the "
         "options)\n"},
        {"-df nonexist.def -id PLTC2 " + station, 10, "RES_init: the defaults file nonexist.def "
         "(-df) could not be read: No such file or directory\n"},
        // A device word that names another output format: its first letter would choose the
        // window or PostScript.
        {"-id PLTC2 -de png,map.png " + station, 44, "PRF_main: -de png: png is an image type, "
         "not a device: an image dump of the window is -of png=FILE\n"},
        {"-id PLTC2 -de eps,out.eps " + station, 44, "PRF_main: -de eps: eps is an item of "
         "PostScript, not a device: -de P,FILE,eps\n"},
        {"-id PLTC2 -de CGM,out.cgm " + station, 44, "PRF_main: -de CGM: CGM is an item of the "
         "metafile, not a device: -de M,FILE,CGM\n"},
        {"-id PLTC2 -de jpg,out.jpg " + station, 44, "PRF_main: -de jpg: the program does not "
         "write jpg (it draws on a window and writes PostScript, EPS, HP-GL/2, metafiles and the "
         "images png, gif, xwd, img)\n"},
        // An item that the device does not take is named with the device's items (an EPS
        // asked for as "esp" would be plain PostScript).
        {"-id PLTC2 -de P,plot.ps,esp " + station, 44, "PRF_main: unknown item esp of -de P "
         "(PostScript takes port, land, eps, noeps, color, gray, scale=F, lwidth=N, sz=WxH, a "
         "paper (letter, legal, 11x17, a4, a3, a2, a1, b4, b3, b2, b1, ansid))\n"},
        {"-id PLTC2 -de P,plot.ps,png " + station, 44, "PRF_main: unknown item png of -de P "},
        {"-id PLTC2 -de H,plot.ps,eps " + station, 44, "PRF_main: unknown item eps of -de H "
         "(HP-GL/2 takes pcl, nopcl, lj, port, land, scale=F, lwidth=MM, rot=DEG, sz=WxH, a "
         "paper ("},
        {"-id PLTC2 -de M,plot.ps,port " + station, 44, "PRF_main: unknown item port of -de M "
         "(the metafile takes cgm, vyk)\n"},
        {"-id PLTC2 -de P,plot.ps,scale=big " + station, 44, "PRF_main: the item scale=big of -de "
         "P needs its value: scale=F\n"},
        // A value of an option the program reads that does not decode is named with what a
        // value is, before anything is drawn.
        {"-nh abc -id PLTC2 " + station, 44, "PRF_main: invalid num_hour (-nh): abc (hours back "
         "(negative) or on, H or H:MM, and a step after a comma: -12, -6,0:30)\n"},
        {"-nh -12,x -id PLTC2 " + station, 44, "PRF_main: invalid num_hour (-nh): -12,x ("},
        {"-sc abc -id PLTC2 " + station, 44, "PRF_main: invalid plot_scale (-sc): abc (a number "
         "above 0)\n"},
        {"-sc 0 -id PLTC2 " + station, 44, "PRF_main: invalid plot_scale (-sc): 0 ("},
        {"-ge 80x -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): 80x "
         "(WIDTHxHEIGHT, WIDTHxHEIGHT+X+Y or +X+Y, or a panel PCOLSxROWS+COL+ROW, or PWxH+X+Y in "
         "fractions of the page that keep the plot on it: X + W and Y + H up to 1)\n"},
        {"-ge 0x600 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): 0x600: a width "
         "of 0 leaves no room for the plot ("},
        // A panel off the page (the plot would be drawn beyond it, or not at all) is named by
        // its fraction.
        {"-ge P1x2+0+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): P1x2+0+0: "
         "a height fraction of 2 puts the plot off the page (WIDTHxHEIGHT, "},
        {"-ge P1x1+1+1 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): P1x1+1+1: "
         "an x offset fraction of 1 puts the plot off the page ("},
        {"-ge P0.5x0.5+0+1.5 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P0.5x0.5+0+1.5: a y offset fraction of 1.5 puts the plot off the page ("},
        {"-ge P2x2+2+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): P2x2+2+0: "
         "an x offset fraction of 1 (column 2 of 2) puts the plot off the page ("},
        {"-ge P2x3+0+3 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): P2x3+0+3: "
         "a y offset fraction of 1 (row 3 of 3, from the top) puts the plot off the page ("},
        // An offset and a size that end past the page, a negative offset (the page's panels
        // count from its corner), a size of nothing, a count of columns that is no whole
        // number (a width fraction above 1, as meant).
        {"-ge P0.8x0.8+0.5+0.5 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P0.8x0.8+0.5+0.5: an x offset fraction of 0.5 and a width fraction of 0.8 put the plot "
         "off the page (they end at 1.3) ("},
        {"-ge P0.5x0.7+0+0.5 -le 3000m_ag -re prf " + station, 44, "PRF_main: invalid geometry "
         "(-ge): P0.5x0.7+0+0.5: a y offset fraction of 0.5 and a height fraction of 0.7 put the "
         "plot off the page (they end at 1.2) ("},
        {"-ge P0.5x0.5+-0.1+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P0.5x0.5+-0.1+0: an x offset fraction of -0.1 puts the plot off the page ("},
        {"-ge P0.0x1+0+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P0.0x1+0+0: a width fraction of 0 leaves no room for the plot ("},
        {"-ge P1.2x1+0+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P1.2x1+0+0: a width fraction of 1.2 puts the plot off the page (and 1.2 is no whole "
         "number of columns) ("},
        {"-ge P2x2+1.5+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P2x2+1.5+0: an x offset fraction of 0.75 (column 1.5 of 2) and a width fraction of 0.5 "
         "put the plot off the page (they end at 1.25) ("},
        {"-ge P2x1.5+0+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P2x1.5+0+0: 1.5 is no whole number of rows ("},
        {"-ge P1xnan+0+0 -id PLTC2 " + station, 44, "PRF_main: invalid geometry (-ge): "
         "P1xnan+0+0 (WIDTHxHEIGHT, "},
        {"-pr high -id PLTC2 " + station, 44, "PRF_main: invalid stat_prior (-pr): high ("},
        {"-in abc -id PLTC2 " + station, 44, "PRF_main: invalid con_interval (-in): abc (a "
         "number)\n"},
        {"-cb '>-10,<3O' -id PLTC2 " + station, 44, "PRF_main: invalid con_base (-cb): <3O ("},
        {"-pl cff -id PLTC2 " + station, 44, "PRF_main: invalid plot_type (-pl): cff (one of raw, "
         "none, value, gvalue, cf, lcf, ln, "},
        {"-pf ovr -id PLTC2 " + station, 44, "PRF_main: invalid file_param (-pf): ovr (one of "
         "use, over, calc, reuse, recalc, app)\n"},
        {"-dr bogus -id PLTC2 " + station, 44, "PRF_main: invalid draw (-dr): bogus (one of all, "
         "none, text, text_ul, text_uc, text_ur, text_ll, text_lc, text_lr, data, map, grid, "
         "sum, bord; + before a word adds it, - takes it away)\n"},
        {"-dr text,-dta -id PLTC2 " + station, 44, "PRF_main: invalid draw (-dr): -dta ("},
        {"-la top:Winds -id PLTC2 " + station, 44, "PRF_main: invalid label (-la): top:Winds "
         "(ul:TEXT, "},
        // A run that would draw nothing.
        {"-dr none -id PLTC2 " + station, 44, "PRF_main: nothing to draw: draw (-dr) switches "
         "every plot component off; no picture is made\n"},
        {"-pl none -id PLTC2 " + station, 44, "PRF_main: nothing to draw: plot_type (-pl) none "
         "plots nothing; no picture is made\n"},
        {"-pl NONE -le 3000m_ag -re prf " + station, 44, "PRF_main: nothing to draw: plot_type "
         "(-pl) none plots nothing; no picture is made\n"},
        {"-pl none -id PLTC2 -de D -of png=keep.png " + station, 44, "PRF_main: nothing to draw: "
         "plot_type (-pl) none plots nothing; no picture is made\n", "DISPLAY=:4095"},
        // Components of which the program draws nothing alone.
        {"-dr sum -id PLTC2 " + station, 44, "PRF_main: nothing to draw: draw (-dr) switches on "
         "only sum (not drawn by this program); no picture is made\n"},
        {"-dr text_lc,grid -le 3000m_ag -re prf " + station, 44, "PRF_main: nothing to draw: draw "
         "(-dr) switches on only text_lc (drawn with a label, -la lc:TEXT), grid (drawn with "
         "map); no picture is made\n"},
        {"-dr map -id PLTC2 " + station, 44, "PRF_main: nothing to draw: draw (-dr) switches on "
         "only map (on a section drawn with grid); no picture is made\n"},
        {"-dr text_lc -la lc:Winds -id PLTC2 " + station, 0, ""},
        {"-dr map,grid -id PLTC2 " + station, 0, ""},
        {"-dr map -le 3000m_ag -re prf " + station, 0, ""},
        // A map list's items other than map files (a metafile here) are drawn on a section.
        {"-dr map -mf mf:line.meta -pp pscolor -id PLTC2 " + station, 0, "", "",
         "-mf none 255,0,0"},
        // A level map whose region holds none of the file's stations.
        {"-le 3000m_ag -re ne " + station, 31, "PRF_plot: no station in the region: none of the "
         "6 stations of ./" + station + " lies on the map\n"},
        // A lookup file missing is named (not a plot without values or a region that does not
        // decode).
        {"-fp without-variable.lup -id PLTC2 " + station, 10, "PRF_main: the lookup file "
         "variable.lup was not found in the file path without-variable.lup (set it with -fp)\n"},
        {"-fp without-units.lup -id PLTC2 " + station, 10, "PRF_main: the lookup file units.lup "
         "was not found in the file path without-units.lup (set it with -fp)\n"},
        {"-fp without-modern.fnt -id PLTC2 " + station, 10, "PRF_main: the lookup file "
         "modern.fnt was not found in the file path without-modern.fnt (set it with -fp)\n"},
        {"-fp without-vyk.reg -le 3000m_ag -re prf " + station, 10, "PRF_main: the lookup file "
         "vyk.reg was not found in the file path without-vyk.reg (set it with -fp)\n"},
        // An output that cannot be made names the system's reason.
        {"-id PLTC2 -de p,nothing.prf/keep.ps " + station, 4, "gopen_ws: unable to open "
         "postscript file: nothing.prf/keep.ps: Not a directory\n"},
        // The level map's domain: a text that is no region or domain string, or a domain that
        // cannot carry a map, is refused before anything is drawn.
        {"-le 3000m_ag -re nowhere " + station, 43, "PRF_main: -re nowhere is not a valid plot "
         "domain: not a region or a domain string (see -h for -pd and -re)\n"},
        {"-le 3000m_ag -pd zz,38,-98 " + station, 43, "PRF_main: -pd zz,38,-98 is not a valid "
         "plot domain: not a region or a domain string (see -h for -pd and -re)\n"},
        {"-le 3000m_ag -pd 1,38,-98 " + station, 43, "PRF_main: -pd 1,38,-98 is not a valid plot "
         "domain: its 25 x 17 points of -98 x -98 around 1, 38 make no area (nx and ny above 1, "
         "dx and dy above 0)"},
        {"-le 3000m_ag -pd gn,38,-98 " + station, 43, "PRF_main: -pd gn,38,-98 is not a valid "
         "plot domain: projection gnom is not a map projection that the program draws"},
        {"-le 3000m_ag -pd none " + station, 43, "PRF_main: -pd none is not a valid plot domain: "
         "no centre"},
        {"-le 3000m_ag -pd ps,95,-100 " + station, 43, "PRF_main: -pd ps,95,-100 is not a valid "
         "plot domain: its centre latitude 95 is past the pole (see -h for -pd and -re)\n"},
        // A dump of a type that does not exist is refused before anything is drawn (a run
        // asked for a dump never holds a window instead).
        {"-id PLTC2 -of jpg=x.jpg " + station, 44,
         "PRF_main: unknown image type jpg (png, gif, xwd, img)\n"},
        {"-id PLTC2 -of png=x.png,JPEG " + station, 44,
         "PRF_main: unknown image type JPEG (png, gif, xwd, img)\n"},
        // Without an X server the window cannot open: the display tried is named, and the way
        // to draw without one.
        {"-id PLTC2 -de D " + station, 4,
         "gopen_ws: unable to connect to display: the DISPLAY variable is not set\n" + no_window},
        {"-id PLTC2 -de D " + station, 4,
         "gopen_ws: unable to connect to display :4095 (the DISPLAY variable)\n" + no_window,
         "DISPLAY=:4095"},
        // Lookup names: the convention file named by -nc, a colour table and a font that are
        // not there, a plot_param word that nothing takes.
        {"-nc nosuchfile -id PLTC2 " + station, 10, "PRF_main: the naming convention prf_dat "
         "of profiler files is not known: the convention file " + etc + "/nosuchfile (-nc "
         "nosuchfile) does not exist\n"},
        {"-ct nosuch.clr -id PLTC2 " + station, 0, "CLR_read_table: unable to read the colour "
         "table " + etc + "/nosuch.clr; the default table vyk.clr is used\n", "",
         "-cowd none 0,0,0"},
        // A table of the user's without the colours drawn by default: they are added.
        {"-ct " + dir.file("small.clr") + " -id PLTC2 " + station, 0, "ATTRIB_get: the colour "
         "table holds no white, the default colour of color_", "", "-cowd none 0,0,0"},
        // A colour that the table does not hold (a typo) draws in the default colour, named:
        // the barbs (white, black on the page), the values, the map, the labels, the hours.
        {"-cowd yelow -id PLTC2 " + station, 0, "ATTRIB_get: colour yelow of color_wind is not "
         "in the colour table; the default (White) is used\n", "", "-cowd none 0,0,0"},
        {"-cowd 99 -id PLTC2 " + station, 0, "ATTRIB_get: colour 99 of color_wind is not in "
         "the colour table; the default (White) is used\n", "", "-cowd none 0,0,0"},
        // On the white page of colour PostScript the program's default green is shaded to
        // stand out (the library's default colours are the colours named).
        {"-cod nosuchcolour -pp pscolor -va wspd -id PLTC2 " + station, 0, "ATTRIB_get: colour "
         "nosuchcolour of color_data is not in the colour table; the default (Green) is used\n",
         "", "-cod none 0,166,0"},
        {"-com gren -pp pscolor -le 1750m_ag -re prf " + station, 0, "ATTRIB_get: colour gren of "
         "color_map is not in the colour table; the default (Red) is used\n", "",
         "-com none 255,0,0"},
        {"-cot whit -pp pscolor -id PLTC2 " + station, 0, "ATTRIB_get: colour whit of "
         "color_text is not in the colour table; the default (black) is used\n", "",
         "-cot blue 0,0,0"},
        {"-coln rd -pp pscolor -id PLTC2 " + station, 0, "ATTRIB_get: colour rd of color_line is "
         "not in the colour table; the default (Red) is used\n", "", "-coln blue 255,0,0"},
        // A fill colour that the table does not hold keeps its place (and its level), and its
        // band is not drawn.
        {"-cof red,gren -id PLTC2 " + station, 0, "CONT_set_fill_colors: colour gren of the "
         "fill colours red,gren is not in the colour table; its band is not drawn\n"},
        {"-cof 0:blue,10:green,20:yelow,30:red -va wspd -id PLTC2 " + station, 0,
         "CONT_set_fill_colors: colour yelow of the fill colours 0:blue,10:green,20:yelow,30:red "
         "is not in the colour table; its band is not drawn\n"},
        // Image dumps are made of the window: a page device has none (its file stays as it
        // was).
        {"-id PLTC2 -of png=keep.png " + station, 44, "PLT_open: PostScript has no window to "
         "dump (PNG keep.png): image dumps are made of the window's picture (a device other "
         "than -de P, H or M)\n"},
        {"-fl nosuch -id PLTC2 " + station, 0,
         "read_font: unable to load font file: " + etc + "/nosuch\n"},
        {"-pp lowwer -id PLTC2 " + station, 0,
         "PRF_main: unknown plot_param (-pp) word lowwer; ignored\n"},
        // No file of the convention within the hours the latest-file search looks back.
        {"-id PLTC2 -dp empty -cu la", 10, "File not found: no file of the naming convention "
         "%D/%Y%m%d%h.prf in empty/ within the 500 hours back from 1200Z 14 MAY 24\n",
         "vykcurtime=2024051412"},
    };
    for (size_t k = GetParam(); k < std::size(rows); k += MISTAKE_PARTS) {
        const auto &row = rows[k];
        for (const char *mode : {"-ba ", ""}) {
            SCOPED_TRACE(mode + row.args);
            // Interactive runs name a variable where the row does not, so that no menu asks.
            const bool var = vyktest::has(row.args, "-va") || vyktest::has(row.args, "-le");
            // Yesterday's picture at the output's name is replaced only by a picture of what
            // was asked for; a run that fails leaves it as it was, and nothing beside it.  The
            // picture has a second name, so that the output is written in place (never renamed
            // over): a run that fails after opening it would empty it.
            write_file(dir.file("plot.ps"), "yesterday\n");
            unlink(dir.file("plot.ps.2").c_str());
            ASSERT_EQ(link(dir.file("plot.ps").c_str(), dir.file("plot.ps.2").c_str()), 0);
            const RunResult r =
                prfdisp(mode + row.args + (*mode || var ? "" : " -va wbrb"), "", row.env);
            EXPECT_EQ(r.status, row.status) << r.err;
            const std::string ps = read_file(dir.file("plot.ps"));
            if (row.status == 0)
                EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
            else
                EXPECT_TRUE(ps == "yesterday\n") << ps.substr(0, 40);
            EXPECT_EQ(run("ls -A " + quote(dir.path()) + " | grep -c part").out, "0\n");
            EXPECT_TRUE(vyktest::has(r.err, row.message)) << r.err;
            EXPECT_EQ(vyktest::count(r.err, "not found"), vyktest::count(row.message, "not found"))
                << r.err;
            if (!row.drawn.empty() && *mode) {
                write_file(dir.file("before.ps"), ps);
                const std::string option = row.drawn.substr(0, row.drawn.rfind(' '));
                expect_drawn(row.drawn, prfdisp(mode + row.args + " " + option, "", row.env));
            }
        }
    }
    EXPECT_NE(access(dir.file("keep.png").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Part, PrfDispMistakes, ::testing::Range(0, MISTAKE_PARTS));

TEST_F(PrfDisp, PlotParamWordsOfEveryLayerAreKnown)
{
    // A word of each component the program draws with (the program's own, the frame's, the
    // labels', the contours', the vectors', the point plotter's and the station plot's) is
    // taken without a word; only the word that nothing takes is named.
    const RunResult r = prfdisp("-ba -id PLTC2 -pp LOWER,full,labs,mapcon,uvgrid,line,nzero,"
                                "lowwer,xy=1:2 data/station/2024051412.prf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "PRF_main: unknown plot_param (-pp) word lowwer; ignored\n");
}

TEST_F(PrfDisp, OutputDirectoriesMadeAreNamed)
{
    const RunResult r = prfdisp("-ba -id PLTC2 -de p,out/sub/x.ps data/station/2024051412.prf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Created directory: out/\nCreated directory: out/sub/\n");
    EXPECT_FALSE(read_file(dir.file("out/sub/x.ps")).empty());
}

TEST_F(PrfDisp, PortraitPageHoldsThePlot)
{
    // The drawing's bounding box (ghostscript's) inside the letter page, portrait and landscape.
    for (const char *items : {",port", ""}) {
        SCOPED_TRACE(items);
        const std::string ps = dir.file("page.ps");
        const RunResult r = prfdisp("-ba -id LMNO2 -de " + quote("P," + ps + items) +
                                    " data/station/2024051412.prf");
        ASSERT_EQ(r.status, 0) << r.err;
        const RunResult bbox = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + quote(ps));
        ASSERT_EQ(bbox.status, 0) << bbox.err;
        int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
        const size_t at = bbox.err.find("%%BoundingBox:");
        ASSERT_NE(at, std::string::npos) << bbox.err;
        ASSERT_EQ(std::sscanf(bbox.err.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &x0, &y0,
                              &x1, &y1), 4) << bbox.err;
        EXPECT_GE(x0, 0);
        EXPECT_GE(y0, 0);
        EXPECT_LE(x1, 612);
        EXPECT_LE(y1, 792);
        // The plot fills the page's width in portrait, its height in landscape.
        EXPECT_GT(*items ? x1 - x0 : y1 - y0, 500) << bbox.err;
    }
}

TEST_F(PrfDisp, PortraitPageKeepsEveryLabelOnThePage)
{
    // Every point written (the strokes of the labels included) lies within the drawing area,
    // which the clip path bounds: nothing of the plot is cut away, on the portrait page, the
    // portrait EPS and the landscape page.
    const struct {
        const char *items;
        double across, up;  // the drawing area, points
    } cases[] = {{",port", 576, 756}, {",eps,port", 576, 756}, {"", 756, 576}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        const std::string ps = dir.file("page.ps");
        const RunResult r = prfdisp("-ba -id PLTC2 -de " + quote("P," + ps + c.items) +
                                    " data/station/2024051412.prf");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = read_file(ps);
        ASSERT_TRUE(vyktest::has(text, " 16000\n")) << "the top height label";
        int points = 0, outside = 0;
        std::string first;
        bool clip_path = false;  // the points of a clip path are not drawn
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos;) {
            const size_t end = text.find('\n', ++at);
            const std::string line = text.substr(at, end - at);
            if (line == "initclip" || line == "clip")
                clip_path = line == "initclip";
            double x, y;
            char op[3] = "";
            if (clip_path || std::sscanf(line.c_str(), "%lf %lf %2s", &x, &y, op) != 3 ||
                (std::strcmp(op, "mv") != 0 && std::strcmp(op, "ln") != 0))
                continue;
            points++;
            if (x < -0.11 || y < -0.11 || x > c.across + 0.11 || y > c.up + 0.11) {
                if (first.empty())
                    first = line;
                outside++;
            }
        }
        EXPECT_GT(points, 1000);
        EXPECT_EQ(outside, 0) << "the first: " << first;
        const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + quote(ps));
        EXPECT_EQ(gs.status, 0) << gs.out << gs.err;
    }
}

TEST_F(PrfDisp, AppendedPlotJoinsThePageAndTheFilePrints)
{
    // The file as -h says: a plot appended (-de P,+FILE) is drawn onto the page of the file,
    // whose one trailer ends it; ghostscript prints it, both plots on the page.
    for (const char *items : {"", ",eps"}) {
        SCOPED_TRACE(items);
        const std::string ps = dir.file(*items ? "b.eps" : "b.ps");
        const RunResult first = prfdisp("-ba -id PLTC2 -de " + quote("P," + ps + items) +
                                        " data/station/2024051412.prf");
        ASSERT_EQ(first.status, 0) << first.err;
        const std::string alone = read_file(ps);
        const RunResult second = prfdisp("-ba -id PLTC2 -va wspd -de " + quote("P,+" + ps) +
                                         " data/station/2024051412.prf");
        ASSERT_EQ(second.status, 0) << second.err;
        const std::string both = read_file(ps);
        const std::string trailer =
            *items ? "showpage\n%%EOF\n" : "saveobj restore\nshowpage\nend\n%%EOF\n";
        EXPECT_EQ(both.substr(both.size() - trailer.size()), trailer);
        EXPECT_EQ(vyktest::count(both, "showpage\n"), 1);
        EXPECT_EQ(vyktest::count(both, "%%End of plot\n"), 2);
        EXPECT_EQ(both.substr(0, alone.size() - trailer.size()),
                  alone.substr(0, alone.size() - trailer.size()));
        const auto render = [this](const std::string &text) {
            write_file(dir.file("render.ps"), text);
            const RunResult gs = run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 "
                                     "-sOutputFile=- " + quote(dir.file("render.ps")));
            EXPECT_EQ(gs.status, 0) << gs.err;
            EXPECT_FALSE(vyktest::has(gs.out + gs.err, "Error")) << gs.err;
            return gs.out;
        };
        EXPECT_NE(render(both), render(alone));
    }
}

TEST_F(PrfDisp, DeviceWordsChooseByTheirFirstLetter)
{
    // Any word chooses the device of its first letter (ps, print: PostScript), and the items
    // every device takes are taken.
    const struct {
        std::string device;
        const char *file;
        std::string begins, env;
    } cases[] = {
        {"ps,out.ps", "out.ps", "%!PS", ""},
        {"print", "printed.ps", "%!PS", "vykps_print=printed.ps"},
        {"P,all.ps,port,color,gray,noeps,land,sz=8.5x11,a4,scale=0.8,lwidth=2", "all.ps", "%!PS",
         ""},
        {"P,e.eps,eps", "e.eps", "%!PS-Adobe-3.0 EPSF-3.0", ""},
        {"HPGL,out.hp,nopcl,rot=90,a4,lwidth=0.3", "out.hp", "IN;", ""},
        {"Q,q.hp,pcl", "q.hp", "\033E", ""},
        {"meta,out.cgm,cgm", "out.cgm", std::string("\0\x20", 2), ""},
        {"M,out.meta,vyk", "out.meta", "VYKMETA", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        const RunResult r = prfdisp("-ba -id PLTC2 -de " + quote(c.device) +
                                    " data/station/2024051412.prf", "", c.env);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = read_file(dir.file(c.file));
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text.substr(0, 20);
    }
}

TEST_F(PrfDisp, GeometriesOnThePageAreDrawn)
{
    // Every panel that the panel form places on the page is drawn as before: panels of a grid
    // (counted to 8, a larger grid taken as 8 by 8), fractions up to the whole page and panels
    // that end at its edges (in floats 0.6 + 0.4 is a little above 1), and the plain geometry
    // in hundredths of an inch.
    for (const char *geometry : {"P2x2+1+1", "p3x2+2+1", "P9x9+7+7", "P1x1+0+0",
                                 "P0.5x0.25+0.5+0", "P0.5x0.5+0.5+0.5", "P1x0.5+0+0.5",
                                 "P0.6x0.6+0.4+0.4", "P0.25x1+0.75+0", "P0.1x0.1+0.9+0.9",
                                 "600x400+10+10"}) {
        SCOPED_TRACE(geometry);
        const RunResult r = prfdisp(std::string("-ba -id PLTC2 -ge ") + geometry +
                                    " data/station/2024051412.prf");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir.file("plot.ps")).rfind("%!PS", 0), 0u);
    }
}

TEST_F(PrfDisp, DefaultsPathItemsThatCannotBeOpenedAreOptional)
{
    // A site's defaults path (vykdefault, or a path typed with -df) naming a file that is not
    // there is read as the built-in path is: the item contributes nothing, without a word.
    // Only the one file that -df names is wanted (the mistakes above).
    write_file(dir.file("site.cfg"), "*.identifier PLTC2\n");
    const std::string path = dir.file("site.cfg") + ":" + dir.file("optional.cfg");
    for (const std::string &how : {"-df " + quote(path), std::string()}) {
        SCOPED_TRACE(how);
        const RunResult r = prfdisp("-ba " + how + " data/station/2024051412.prf", "",
                                    how.empty() ? "vykdefault=" + quote(path) : "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(dir.file("plot.ps")).rfind("%!PS", 0), 0u);
    }
    const RunResult alone = prfdisp("-ba -id PLTC2 data/station/2024051412.prf", "",
                                    "vykdefault=" + quote(dir.file("optional.cfg")));
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");
}

TEST_F(PrfDisp, HelpNamesEveryDeviceItemAndImageType)
{
    // The help's device and image lines are made from the kernel's rows: every letter, every
    // item a device takes in -de and every image type is named.
    const RunResult r = prfdisp("-h");
    ASSERT_EQ(r.status, 0);
    // The help's lines as one text, each run of blanks and line ends one blank.
    std::string help;
    for (const char ch : r.out.substr(r.out.find("prfdisp's values...")))
        if (!(std::isspace(static_cast<unsigned char>(ch)) && !help.empty() && help.back() == ' '))
            help += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    for (const Gws_type type : gtype_list()) {
        // Each letter as a word of its own, the last one followed by the device's name.
        const std::string letters = gtype_letters(type);
        for (const char l : letters)
            EXPECT_TRUE(vyktest::has(help, std::string(" ") + l + " ") ||
                        vyktest::has(help, std::string(" ") + l + ",")) << l;
        EXPECT_TRUE(vyktest::has(help, letters.back() + std::string(" ") + gtype_name(type)))
            << letters;
        for (const Gdevice_item &row : gtype_items(type)) {
            if (row.env_only)
                continue;
            const std::string shown = row.form == GITEM_PAPER ? std::string(gpaper_names())
                                      : row.value[0] ? std::string(row.word) + "=" + row.value
                                                     : std::string(row.word);
            EXPECT_TRUE(vyktest::has(help, " " + shown + " (" + row.help + ")")) << shown;
        }
    }
    EXPECT_TRUE(vyktest::has(help, "-of TYPE=FILE[,...] Image dumps of the window, TYPE one of: " +
                                       std::string(PLT_image_types())));
    for (const IMG_format &kind : IMG_formats())
        EXPECT_TRUE(vyktest::has(help, kind.keyword)) << kind.keyword;
}

TEST_F(PrfDisp, UnknownMenuVariableIsAskedAgain)
{
    const RunResult r = prfdisp("-id PLTC2 data/station/2024051412.prf", "nosuch\n8\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vyktest::count(r.err, "PRF_main: unknown variable: nosuch"), 1) << r.err;
    EXPECT_EQ(vyktest::count(r.out, "Enter the variable: "), 2) << r.out;
}

TEST_F(PrfDisp, PromptAnswersAndTheEndOfTheInput)
{
    // Each prompt of the program with scripted answers; the end of the input (a script or a
    // cron job that forgot -ba) ends every prompt as batch mode would: the variable is wind
    // barbs, no station or no file is the end.  What is drawn goes to a metafile, compared with
    // the wind barbs asked for by name.
    const std::string station = "-id PLTC2 data/station/2024051412.prf";
    const std::string meta = dir.file("plot.meta");
    const RunResult named = prfdisp("-de M," + quote(meta) + " -va wbrb " + station);
    ASSERT_EQ(named.status, 0) << named.err;
    const std::string barbs = undated(read_file(meta));
    ASSERT_TRUE(vyktest::has(barbs, "Wind barbs")) << barbs.substr(0, 400);
    const struct {
        std::string args, input;
        int status;
        const char *prompt;  // and how often it is asked
        int asked;
        std::string message;  // in the standard error ("" none)
        bool drawn;           // the wind barbs are drawn
    } rows[] = {
        // The variable menu: a bare Return or the end of the input is the default; a number
        // past the menu's end or its "back" (there is no menu before it) is asked again.
        {station, "\n", 0, "Enter the variable: ", 1, "", true},
        {station, "", 0, "Enter the variable: ", 1, "", true},
        {station, "99\n", 0, "Enter the variable: ", 2,
         "VAR_menu: 99 is not a number of the menu (1 to 14)\n", true},
        {station, "0\n", 0, "Enter the variable: ", 2,
         "PRF_main: the variable menu is the first: no menu to return to (-1 ends the "
         "program)\n", true},
        {station, "nosuch\n", 0, "Enter the variable: ", 2, "PRF_main: unknown variable: nosuch",
         true},
        // The station and the file: nothing named is the end, at once.
        {"data/station/2024051412.prf", "", 31, "Enter the stations: ", 1,
         "No station specified!\n", false},
        {"-dp data/station", "\n", 10, "Enter the profiler filename: ", 1,
         "FILE_get_file: no file named\n", false},
        {"-dp data/station", "", 10, "Enter the profiler filename: ", 1,
         "FILE_get_file: no file named\n", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args + " <<" + row.input);
        std::remove(meta.c_str());
        const RunResult r = prfdisp("-de M," + quote(meta) + " " + row.args, row.input);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(vyktest::count(r.out, row.prompt), row.asked) << r.out;
        EXPECT_TRUE(vyktest::has(r.err, row.message)) << r.err;
        if (row.message.empty()) {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(vyktest::has(r.out, "Enter the stations: "),
                  std::string(row.prompt) == "Enter the stations: ");
        EXPECT_FALSE(vyktest::has(r.err, "Snow melt")) << r.err;
        if (row.drawn) {
            EXPECT_TRUE(undated(read_file(meta)) == barbs);
        } else {
            EXPECT_NE(access(meta.c_str(), F_OK), 0);
        }
    }
    // The device prompt: PostScript to the default file, named when it is done.
    const RunResult ps = prfdisp_asking("-va wbrb " + station, "P\n");
    EXPECT_EQ(ps.status, 0) << ps.err;
    EXPECT_EQ(vyktest::count(ps.out, "Display (D) or Postscript (P): "), 1);
    EXPECT_TRUE(vyktest::has(ps.out, "Created Postscript file: vyk.ps\n")) << ps.out;
    EXPECT_FALSE(read_file(dir.file("vyk.ps")).empty());
}

TEST_F(PrfDisp, LongVariableIsCutWithAWarning)
{
    const std::string var(200, 'w');
    const RunResult r = prfdisp("-ba -id PLTC2 -va " + var + " data/station/2024051403.prf");
    EXPECT_NE(r.err.find("PRF_prompt_variable: variable cut to 79 characters: " +
                         std::string(79, 'w') + "\n"),
              std::string::npos)
        << r.err;
    // What is left names no variable of the program.
    EXPECT_EQ(r.status, 44) << r.err;
    EXPECT_TRUE(vyktest::has(r.err, "PRF_main: unknown variable: " + std::string(19, 'w') + " ("))
        << r.err;  // a name holds 19 characters
}

TEST_F(PrfDisp, FileWrappersAndStationSearch)
{
    const std::string path = dir.file("data/station/2024051405.prf");
    PRF_report r;
    ASSERT_EQ(PRF_open_file(path.c_str()), 1);
    int n = 0;
    while (PRF_read_next(&r) == 1)
        n++;
    EXPECT_EQ(n, 6);
    EXPECT_EQ(PRF_rewind_file(), 0);
    ASSERT_EQ(PRF_read_next(&r), 1);  // from the first station again
    EXPECT_STREQ(r.id, "PLTC2");
    PRF_close_file();
    EXPECT_EQ(PRF_open_file(dir.file("none").c_str()), 0);

    MESS_set_str("+out4");  // the station found is printed as detail
    CaptureStdio cap;
    EXPECT_EQ(PRF_read_station(path.c_str(), "wnfl1", &r), 1);
    EXPECT_EQ(PRF_read_station(path.c_str(), "nosuch", &r), 0);
    EXPECT_EQ(PRF_read_station(dir.file("none").c_str(), "WNFL1", &r), 0);
    cap.finish();
    EXPECT_EQ(cap.out().find("ID: WNFL1\nLAT:   31.90\nLON:  -92.78\nELEV:     56\nZ:    500  U:"),
              0u)
        << cap.out();
}

/// A folder of downloaded data (the profiler files, a copy of etc/ and a script "mk" that makes
/// the file "marker" when something runs it), in which prfdisp runs as the README shows it; the
/// user's own file "notes.txt" and home directory stand beside it.
class DownloadedFolder : public PrfDisp {
protected:
    void SetUp() override
    {
        PrfDisp::SetUp();
        write_file(dir.file("notes.txt"), "my notes\n");
        ASSERT_EQ(system(("mkdir " + quote(dir.file("home"))).c_str()), 0);
        write_file(dir.file("home/.vykdef"), "*.device \"P,|cat > " + dir.file("home.ps") + "\"\n");
    }

    /// The folder NAME made afresh, with a .vykdef (none when empty) and a ./conv: etc's
    /// convention file whose line for PNG dumps holds conv (etc's own when empty, none when
    /// "-").  setup runs in it last (links, FIFOs).
    std::string make_folder(const std::string &name, const std::string &vykdef,
                            const std::string &conv, const std::string &setup)
    {
        const std::string f = dir.file(name);
        const std::string etc = std::string(VYK_SOURCE_DIR) + "/etc";
        const RunResult r = run("mkdir " + quote(f) + " && cp -r " + quote(etc) + " " + quote(f) +
                                " && cp " + quote(dir.path()) + "/data/station/*.prf " + quote(f) +
                                " && printf '#!/bin/sh\\ntouch marker\\ncat >/dev/null\\n' > " +
                                quote(f + "/mk") + " && chmod 755 " + quote(f + "/mk"));
        EXPECT_EQ(r.status, 0) << r.err;
        if (!vykdef.empty()) {
            write_file(f + "/.vykdef", vykdef);
            EXPECT_EQ(chmod((f + "/.vykdef").c_str(), 0644), 0);
        }
        std::string lines = read_file(etc + "/name_conv");
        if (!conv.empty()) {
            const size_t at = lines.find("\nvyk.png ") + 1;
            const size_t end = lines.find('\n', at);
            lines = lines.substr(0, at) + (conv == "-" ? "" : "vyk.png   " + conv + "   -") +
                    lines.substr(conv == "-" ? end + 1 : end);
        }
        write_file(f + "/conv", lines);
        if (!setup.empty()) {
            const RunResult s = run("cd " + quote(f) + " && " + setup);
            EXPECT_EQ(s.status, 0) << s.err;
        }
        return f;
    }

    /// prfdisp in the folder in batch mode for the station LMNO2 of the file 2024051412.prf,
    /// the lookup files from the folder's etc/, with the X server of the tests.  A run that
    /// would hang is ended after 120 seconds (status 124), so that it fails instead.
    RunResult prfdisp_in(const std::string &folder, const std::string &args,
                         const std::string &env = "")
    {
        std::string x;
        for (const char *v : {"DISPLAY", "XAUTHORITY"})
            if (const char *value = std::getenv(v)) x += std::string(" ") + v + "=" + quote(value);
        return run("cd " + quote(folder) + " && env -i HOME=" + quote(dir.file("home")) +
                   " PATH=/usr/bin:/bin" + x + " " + env + " timeout 120 " + quote(VYK_PRFDISP) +
                   " -ba -fp etc -id LMNO2 " + args + " 2024051412.prf");
    }

    /// text with every '@' replaced by the scratch directory.
    std::string at(std::string text) const
    {
        for (size_t p; (p = text.find('@')) != std::string::npos;)
            text.replace(p, 1, dir.path());
        return text;
    }
};

TEST_F(DownloadedFolder, NamesNotTypedRunNoCommandAndWriteOnlyHere)
{
    // Each row: what the folder's .vykdef and convention file hold, the command, and what the
    // run gives; '@' stands for the scratch directory, which holds the folder, the user's
    // notes.txt and home directory (whose .vykdef sends PostScript to a command).
    struct Case {
        const char *what;
        std::string vykdef;   // the folder's .vykdef
        std::string conv;     // the template of PNG dumps in the folder's ./conv
        std::string setup;    // run in the folder
        std::string args;
        std::string env;
        int status;
        std::string message;  // in the standard error
        std::string made;     // a file the run writes (under the folder unless it begins '@')
        std::string holds;    // a text that file holds
        std::string absent = "";  // a file the run does not make
    };
    const std::string outside = "an output outside the current directory";
    auto log_refused = [](const std::string &name, const std::string &why) {
        return "MESS_set_str: " + name + " from the current directory's defaults file refused: " +
               why + "\n";
    };
    const Case cases[] = {
        {"dump template is a command", "*.name_conv: ./conv\n", "|./mk", "", "-dp . -of png", "",
         4, "FILE_set_date: |./mk from the name convention file ./conv refused: no command is run "
            "from it\n", "", ""},
        {"dump template names a file elsewhere", "*.name_conv: ./conv\n", "@/notes.txt", "",
         "-dp . -of png", "", 4,
         "PLT_dump: @/notes.txt from the name convention file ./conv refused: an output outside "
         "the current directory\n", "", ""},
        {"dump template under the folder", "*.name_conv: ./conv\n", "shots/vyk_%i.png", "",
         "-dp . -of png", "", 0, "", "shots/vyk_win.png", ""},
        {"dump template in the data path typed", "*.name_conv: ./conv\n", "%D/shot_%i.png", "",
         "-dp @/data/station -of png", "", 0, "", "@/data/station/shot_win.png", ""},
        {"dump template in the folder's data path", "*.name_conv: ./conv\n*.data_path @/data/station\n",
         "%D/shot_%i.png", "", "-of png", "", 4,
         "PLT_dump: @/data/station/shot_win.png from the current directory's defaults file "
         "refused: an output outside the current directory\n", "", ""},
        {"device names a file elsewhere", "*.device P,@/notes.txt\n", "", "", "-dp .", "", 4,
         "GPH_setup: @/notes.txt from the current directory's defaults file refused: an output "
         "outside the current directory\n", "", ""},
        {"device is a command", "*.device \"P,|./mk\"\n", "", "", "-dp .", "", 4,
         "GPH_setup: |./mk from the current directory's defaults file refused: no command is run "
         "from it\n", "", ""},
        {"device appends to a file elsewhere", "*.device P,+@/notes.txt\n", "", "", "-dp .", "", 4,
         "refused: an output outside the current directory\n", "", ""},
        {"device above the folder", "*.device P,../notes.txt\n", "", "", "-dp .", "", 4,
         "refused: an output outside the current directory\n", "", ""},
        {"device through a linked directory", "*.device P,up/notes.txt\n", "", "ln -s .. up",
         "-dp .", "", 4, "refused: an output outside the current directory\n", "", ""},
        {"device is a link", "*.device P,out.ps\n", "", "ln -s ../notes.txt out.ps", "-dp .", "",
         4, "GPH_setup: out.ps from the current directory's defaults file refused: an output "
            "through a symbolic link\n", "", ""},
        {"message log elsewhere", "*.message -fi=@/notes.txt\n", "", "", "-dp . -de p,plot.ps", "",
         0, "MESS_set_str: @/notes.txt from the current directory's defaults file refused: an "
            "output outside the current directory\n", "plot.ps", ""},
        // A name is the user's only when the value it came from is: the same text typed in
        // another value (a station table, a label, a data directory it begins) makes it no
        // name the user typed.
        {"message log that a typed city file names", "*.message mess,-fi=@/notes.txt\n", "", "",
         "-dp . -de p,plot.ps -cf @/notes.txt", "", 0, log_refused("@/notes.txt", outside),
         "plot.ps", ""},
        {"message log command that a typed label holds", "*.message \"-fi=|./mk\"\n", "", "",
         "-dp . -de p,plot.ps -la 'ul:a|./mk'", "", 0,
         log_refused("|./mk", "no command is run from it"),
         "plot.ps", ""},
        {"message log that a typed data path begins with", "*.message -fi=@/data/st\n", "", "",
         "-dp @/data/station -de p,plot.ps", "", 0, log_refused("@/data/st", outside), "plot.ps",
         "", "@/data/st"},
        {"title with '|' and a device here", "*.title A|B\n*.device P,plot.ps\n", "", "", "-dp .",
         "", 0, "", "plot.ps", "%%Title: VYK Graphics Display: A|B\n"},
        {"typed command", "*.device P,@/notes.txt\n", "", "", "-dp . -de 'P,|cat > piped.ps'", "",
         0, "", "piped.ps", "%!PS"},
        {"typed file elsewhere", "", "", "", "-dp . -de P,@/typed.ps", "", 0, "", "@/typed.ps",
         "%!PS"},
        {"device of the environment", "", "", "", "-dp .", "vykdevice=P,@/env.ps", 0, "",
         "@/env.ps", "%!PS"},
        {"command of the user's own defaults", "*.device P,@/notes.txt\n", "", "",
         "-dp . -df @/home", "", 0, "", "@/home.ps", "%!PS"},
        {"defaults path the user named", "*.device \"P,|cat > df.ps\"\n", "", "", "-dp . -df .",
         "", 0, "", "df.ps", "%!PS"},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f =
            make_folder("f" + std::to_string(k++), at(c.vykdef), at(c.conv), c.setup);
        const RunResult r = prfdisp_in(f, at(c.args), at(c.env));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(vyktest::has(r.err, at(c.message))) << r.err;  // "" is in every text
        EXPECT_NE(access((f + "/marker").c_str(), F_OK), 0);  // nothing ran the script
        EXPECT_TRUE(read_file(dir.file("notes.txt")) == "my notes\n") << "notes.txt written";
        if (!c.made.empty()) {
            const std::string made = c.made[0] == '@' ? at(c.made) : f + "/" + c.made;
            const std::string content = read_file(made);
            EXPECT_FALSE(content.empty()) << made;
            EXPECT_TRUE(vyktest::has(content, c.holds)) << made;
        }
        if (!c.absent.empty()) {
            EXPECT_NE(access(at(c.absent).c_str(), F_OK), 0) << c.absent;
        }
    }
}

TEST_F(DownloadedFolder, DefaultNamesAreWrittenHereAndNeverThroughALink)
{
    // A name that the program picks itself (a device's vyk.ps, vyk.hpgl, vyk.meta or vyk.cgm, a
    // dump's vyk.png where the convention file has no line for it) is written in the current
    // directory and never through a symbolic link there, whether the folder's .vykdef or the
    // user asked for the device or dump: a typed name (-de P,FILE) is the way to write
    // elsewhere.  Each link leads to the user's notes.txt beside the folder.
    const std::string hint = "GPH_setup: name the output file after the device letter to write "
                             "another (-de P,FILE)\n";
    const std::string folder = "the current directory's defaults file";
    const std::string program = "the program's default names";
    auto refused = [](const std::string &who, const std::string &name, const std::string &from) {
        return who + ": " + name + " from " + from + " refused: an output through a symbolic link\n";
    };
    struct Case {
        const char *what;
        std::string vykdef;   // the folder's .vykdef
        std::string conv;     // "-": the folder's ./conv has no line for vyk.png
        std::string link;     // a link to ../notes.txt in the folder ("": none)
        std::string args;
        int status;
        std::string message;  // in the standard error
        std::string made;     // a file the run writes in the folder
        std::string holds;    // a text that file holds
    } cases[] = {
        {"folder's PostScript", "*.device P\n", "", "vyk.ps", "-dp .", 4,
         refused("GPH_setup", "vyk.ps", folder) + hint, "", ""},
        {"folder's HP-GL/2", "*.device H\n", "", "vyk.hpgl", "-dp .", 4,
         refused("GPH_setup", "vyk.hpgl", folder), "", ""},
        {"folder's metafile", "*.device M\n", "", "vyk.meta", "-dp .", 4,
         refused("GPH_setup", "vyk.meta", folder), "", ""},
        {"folder's CGM", "*.device M,,cgm\n", "", "vyk.cgm", "-dp .", 4,
         refused("GPH_setup", "vyk.cgm", folder), "", ""},
        {"folder's PNG dump", "*.name_conv ./conv\n*.out_file png\n", "-", "vyk.png", "-dp .", 4,
         refused("PLT_dump", "vyk.png", folder), "", ""},
        {"typed PostScript", "", "", "vyk.ps", "-dp . -de P", 4,
         refused("GPH_setup", "vyk.ps", program) + hint, "", ""},
        {"typed metafile", "", "", "vyk.meta", "-dp . -de M", 4,
         refused("GPH_setup", "vyk.meta", program), "", ""},
        {"typed PNG dump", "", "-", "vyk.png", "-dp . -nc ./conv -of png", 4,
         refused("PLT_dump", "vyk.png", program), "", ""},
        // Without a link the default names are written as before.
        {"folder's HP-GL/2 here", "*.device H\n", "", "", "-dp .", 0, "", "vyk.hpgl", "IN;"},
        {"typed PostScript here", "", "", "", "-dp . -de P", 0, "", "vyk.ps", "%!PS"},
        {"folder's PNG dump here", "*.name_conv ./conv\n*.out_file png\n", "-", "", "-dp .", 0,
         "", "vyk.png", "PNG"},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = make_folder("f" + std::to_string(k++), c.vykdef, c.conv,
                                          c.link.empty() ? "" : "ln -s ../notes.txt " + c.link);
        const RunResult r = prfdisp_in(f, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(vyktest::has(r.err, c.message)) << r.err;
        EXPECT_TRUE(read_file(dir.file("notes.txt")) == "my notes\n") << "notes.txt written";
        struct stat sb;
        if (!c.link.empty()) {
            EXPECT_TRUE(lstat((f + "/" + c.link).c_str(), &sb) == 0 && S_ISLNK(sb.st_mode));
        }
        if (!c.made.empty()) {
            ASSERT_TRUE(lstat((f + "/" + c.made).c_str(), &sb) == 0 && S_ISREG(sb.st_mode));
            EXPECT_TRUE(vyktest::has(read_file(f + "/" + c.made), c.holds)) << c.made;
        }
    }
}

TEST_F(DownloadedFolder, SpecialFilesAreRefusedWithoutWaiting)
{
    // A FIFO in place of a defaults file of the folder or of a lookup file on its file path is
    // refused with a message (nothing would ever write it): the run goes on without it, or ends
    // where the program cannot do without it.
    struct Case {
        const char *fifo;
        int status;
        const char *message;
    } cases[] = {
        {".vykdef", 0, "DEF_open: not a regular file, not read: ./.vykdef\n"},
        {"vyk.cfg", 0, "DEF_open: not a regular file, not read: ./vyk.cfg\n"},
        {"Vyk.res", 0, "DEF_open: not a regular file, not read: ./Vyk.res\n"},
        {"etc/name_conv", 10, "FILE_set_name: not a regular file, not read: etc/name_conv\n"},
        {"etc/prfdisp.var", 10, "VAR_setup: not a regular file, not read: etc/prfdisp.var\n"},
        // Without the units or the variable table no value is described: no picture.
        {"etc/units.lup", 10, "PRF_main: the lookup file etc/units.lup is not a regular file, "
         "not read\n"},
        {"etc/variable.lup", 10, "VAR_setup: not a regular file, not read: etc/variable.lup\n"
         "VAR_read_varfile: Unable to open file: etc/variable.lup\n"
         "PRF_main: the lookup file etc/variable.lup is not a regular file, not read\n"},
        // Without a colour table nothing would show: no picture.
        {"etc/vyk.clr", 10, "CLR_read_table: not a regular file, not read: etc/vyk.clr\n"
         "CLR_read_table: no colour table vyk.clr in the file path etc (set it with -fp)\n"
         "PRF_plot: no colour table was loaded: nothing would show; the plot is not drawn\n"},
    };
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fifo);
        const std::string f = make_folder("f" + std::to_string(k++), "", "",
                                          "rm -f " + quote(c.fifo) + " && mkfifo " + quote(c.fifo));
        // An output of two names is written in place: a run that fails leaves it as it was.
        write_file(f + "/plot.ps", "yesterday\n");
        ASSERT_EQ(link((f + "/plot.ps").c_str(), (f + "/plot.ps.2").c_str()), 0);
        const RunResult r = prfdisp_in(f, "-dp . -de p,plot.ps");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(vyktest::has(r.err, c.message)) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(read_file(f + "/plot.ps"), "yesterday\n");
        }
    }
}

}  // namespace

namespace {

[[noreturn]] void callers_end(int status) { std::_Exit(100 + status); }

}  // namespace

// prfdisp run inside a caller's process gives an end of the program back as its status and
// leaves the caller's own end handler in place, as it found it.
TEST(PrfDispInProcess, AnEndComesBackAsTheStatusAndTheCallersHandlerStays)
{
    VYK_set_exit_fn(callers_end);
    char program[] = "prfdisp", option[] = "-zz";
    char *argv[] = {program, option, nullptr};
    vyktest::CaptureStdio cap;
    const int status = PRF_main(2, argv);
    cap.finish();
    EXPECT_EQ(status, 44) << cap.err();
    EXPECT_EQ(VYK_set_exit_fn(nullptr), callers_end);
}

// A file whose wind variable has the level dimension twice, or a dimension besides those read,
// is read without that variable, and a batch run says why, not only that nothing was drawn.
TEST_F(PrfDisp, BatchRunNamesWhyAWindVariableIsNotRead)
{
    const std::string fixture = read_file(vyktest::data("profiler/station.cdl"));
    const struct Case {
        const char *name;
        const char *dims;
        const char *dimension;  // declared besides the fixture's
        int values;
    } cases[] = {
        {"twice", "(station, low_level, low_level)", "", 64},
        {"extra", "(station, low_level, extra)", "\textra = 2 ;\n", 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string cdl = fixture;
        const std::string decl = "float low_u_wind(station, low_level)";
        cdl.replace(cdl.find(decl), decl.size(), std::string("float low_u_wind") + c.dims);
        const std::string dims = "\tstring_len = 6 ;\n";
        cdl.insert(cdl.find(dims) + dims.size(), c.dimension);
        const size_t at = cdl.find(" low_u_wind = ");
        std::string values;
        for (int k = 0; k < c.values; k++) values += k ? ", 1" : "1";
        cdl.replace(at, cdl.find(';', at) - at, " low_u_wind = " + values + " ");
        make_nc(std::string(c.name) + ".nc", cdl);
        for (const std::string &mode : {std::string("-le 1000m_ag"), std::string("-id ST1")}) {
            const RunResult r = prfdisp("-ba " + mode + " " + c.name + ".nc");
            EXPECT_TRUE(vyktest::has(r.err, std::string("PRF_getinfo: ./") + c.name +
                                                 ".nc: variable low_u_wind is not usable (type "
                                                 "5, 3 dimensions)\n"))
                << mode << "\n" << r.err;
        }
    }
}

// The loop window program that stops answering ends prfdisp run inside a caller's process
// through the program's end: PRF_main gives status 7 back, and the caller's end handler, its
// SIGALRM action and its timer are as they were.  (A server that reads nothing: the connection
// is never answered; the socket transport, whose server leaves nothing behind when it is
// killed.)
TEST(PrfDispInProcess, ALoopWindowThatDoesNotAnswerComesBackAsStatus7)
{
    vyktest::ToolProcess stub(vyktest::tool("loopwin_stub"), {"-sock", "-mode", "silent"});
    const std::string ready = stub.wait_for("ready ");
    int number = -1, id = -1;
    ASSERT_EQ(std::sscanf(ready.c_str(), "ready %d %d", &number, &id), 2) << stub.output();
    TempDir dir;
    const vyktest::SavedEnv env{"HOME", "vykdefault"};
    setenv("HOME", dir.path().c_str(), 1);
    setenv("vykdefault", ("#" + std::to_string(number)).c_str(), 1);
    MQ_settype(1);
    MQ_timeout(1);
    VYK_set_exit_fn(callers_end);
    char program[] = "prfdisp", option[] = "-ba";
    char *argv[] = {program, option, nullptr};
    CaptureStdio cap;
    const int status = PRF_main(2, argv);
    cap.finish();
    EXPECT_EQ(status, 7) << cap.err();
    EXPECT_TRUE(vyktest::has(cap.err(), "Queue not responding!!\n")) << cap.err();
    EXPECT_EQ(VYK_set_exit_fn(nullptr), callers_end);
    struct sigaction now {};
    sigaction(SIGALRM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    EXPECT_EQ(alarm(0), 0u);
}

// A batch run on a window leaves it to a process of its own in the background; the foreground
// of prfdisp run inside a caller's process ends through the program's end: PRF_main gives 0
// back to the caller, whose end handler is in place again.  (The background holds the window
// until the test's X server goes.)
TEST_F(PrfDisp, DetachedRunComesBackToTheCallerInProcess)
{
    vyktest::PrivateX x;
    ASSERT_FALSE(x.name().empty());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text = "no folder";
        if (chdir(dir.path().c_str()) == 0) {
            setenv("HOME", dir.path().c_str(), 1);
            setenv("vykfile", (std::string(VYK_SOURCE_DIR) + "/etc").c_str(), 1);
            VYK_set_exit_fn(callers_end);
            char program[] = "prfdisp", batch[] = "-ba", de[] = "-de", window[] = "d",
                 id[] = "-id", station[] = "PLTC2", file[] = "data/station/2024051412.prf";
            char *argv[] = {program, batch, de, window, id, station, file, nullptr};
            const int status = PRF_main(7, argv);
            text = "status " + std::to_string(status) + ", handler " +
                   (VYK_set_exit_fn(nullptr) == callers_end ? "kept" : "lost");
        }
        text += "\n";
        const bool sent = write(fds[1], text.data(), text.size()) ==
                          static_cast<ssize_t>(text.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    // One line: the background has the pipe too, so its end is not awaited.
    std::string line;
    char c;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    close(fds[0]);
    if (line.empty()) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(line, "status 0, handler kept");
}
