// The plot-parameter keywords as a table: each row sets plot_param (and out_file) and checks
// the component that its keywords set, through its getters (the contouring layer's skips,
// offsets and bar range through its state record, which has none).  Every row runs in a
// process of its own, since the settings accumulate.
#include <gtest/gtest.h>

#include "test_util.h"
#include "gks_internal.h"
#include "grd_file.h"
#include "vykgks.h"
#include "grib.h"
#include "grd_tool.h"
#include "cont.h"
#include "cont_internal.h"
#include "cty.h"
#include "vykplot.h"
#include "vykresrc.h"

#include <functional>
#include <string>

using vyktest::CaptureStdio;

namespace {

using vyktest::count;
using vyktest::has;

// One table entry: the keyword strings put into the plot_param and out_file resources before
// decoding, and a check that reads the decoded settings back through the components' getters, with
// the captured stderr passed in for the rows that expect a warning.
struct Row {
    const char *name;
    const char *plot_param;
    const char *out_file;  // NULL: not set
    // Gets the whole captured stderr of the decode, so a check can search it for its warning text.
    std::function<void(const std::string &err)> check;
};

// Builds the bit set that PLT_get_dump() is compared with, one bit per dump kind; e.g. kinds {1,
// 3} give 2 | 8 = 10, and a kind given twice sets its bit only once.
int dumps(std::initializer_list<int> kinds)
{
    int bits = 0;
    for (int k : kinds) bits |= 1 << k;
    return bits;
}

// The rows each run in their own process (see the header comment), so every check can assume that
// only its own keywords have changed the settings.
const Row rows[] = {
    {"FullNopageGif", "full,nopage,gif", nullptr,
     [](const std::string &) {
         // "full" is expected to leave every view offset at 0, and "nopage" and "gif" to touch
         // neither the full label nor any dump other than GIF.
         Glim off;
         PLT_get_view_offsets(&off);
         EXPECT_EQ(off.x_min, 0);
         EXPECT_EQ(off.x_max, 0);
         EXPECT_EQ(off.y_min, 0);
         EXPECT_EQ(off.y_max, 0);
         EXPECT_EQ(PLT_get_full_lab(), 0);
         EXPECT_EQ(PLT_get_dump(), dumps({PLT_DUMP_GIF}));
     }},
    {"CaseDoesNotMatter", "FULLAB,NoReDraw", nullptr,
     [](const std::string &) {
         // The uppercase and mixed-case words are matched as their lowercase forms would be.
         EXPECT_EQ(PLT_get_view_offset(), 0);
         EXPECT_EQ(PLT_get_full_lab(), 1);
         EXPECT_EQ(gget_redraw(), 0);
     }},
    {"TimeZone", "tz=EST:-5", nullptr,
     [](const std::string &) {
         // The zone name is kept with a leading blank, and -5 hours is stored as -5 * 3600 =
         // -18000 seconds.
         EXPECT_STREQ(DATE_get_tz_str(), " EST");
         EXPECT_EQ(DATE_get_tz_off(), -5 * 3600);
     }},
    {"Overlays", "over=2:4", nullptr,
     [](const std::string &) {
         EXPECT_EQ(PLT_get_overlay_base(), 2);
         EXPECT_EQ(PLT_get_num_over(), 4);
     }},
    {"OverlayBaseAlone", "overlay=1,over=3", nullptr,
     [](const std::string &err) {
         // The misspelt "overlay" is rejected as a number, yet the following "over=3" still
         // decodes, and its single value sets both the base and the count.
         EXPECT_TRUE(has(err, "overlay=1: the value is not a number")) << err;
         EXPECT_EQ(PLT_get_overlay_base(), 3);
         EXPECT_EQ(PLT_get_num_over(), 3);
     }},
    {"ValuesMissingAreWarnedAbout", "tz,over,lalo,plt_skip,plt_off,vp_size,font,font=", nullptr,
     [](const std::string &err) {
         // Each keyword that needs a value is warned about by its bare name, and "font=" with an
         // empty value is warned about as written.
         for (const char *k : {"tz", "over", "lalo", "plt_skip", "plt_off", "vp_size", "font"})
             EXPECT_TRUE(has(err, std::string(k) + ": a value is needed")) << k << err;
         EXPECT_TRUE(has(err, "font=: a value is needed")) << err;
         // Since every "over" lacked its value, the overlay base stays at 0.
         EXPECT_EQ(PLT_get_overlay_base(), 0);
     }},
    // "gridx" takes its number without a separator.
    {"NumbersThatAreNot", "lalo=x,plt_skip=a:2,plt_off=:1,loc_pr=z,gridx=3,plt_grid=q,gridx4", nullptr,
     [](const std::string &err) {
         // "gridx=3" is rejected because gridx reads the characters right after its name, which
         // here start with '='; "gridx4" reads 4.
         for (const char *k : {"lalo=x", "plt_skip=a:2", "plt_off=:1", "loc_pr=z", "plt_grid=q",
                               "gridx=3"})
             EXPECT_TRUE(has(err, std::string(k) + ": the value is not a number")) << k << err;
         // What reads no number sets nothing.
         float lat = -1, lon = -1;
         // Filled with -1 first, so a read-back of 0 shows the getter wrote its values.
         MAP_get_latlon(&lat, &lon);
         EXPECT_EQ(lat, 0);
         EXPECT_EQ(lon, 0);
         // The contouring layer has no getters for these, so its state record is read directly;
         // its skips default to 1 and its offsets to 0.
         const ContState &cont = cont_state();
         EXPECT_EQ(cont.x_skip, 1);
         EXPECT_EQ(cont.y_skip, 1);
         EXPECT_EQ(cont.x_off, 0);
         EXPECT_EQ(cont.y_off, 0);
         // Only the well-formed "gridx4" took effect.
         EXPECT_EQ(GRD_get_grid_factor(), 4);
     }},
    {"LatLonLines", "lalo=10", nullptr,
     [](const std::string &) {
         // A single lalo value serves for both the latitude and the longitude spacing.
         float lat = 0, lon = 0;
         MAP_get_latlon(&lat, &lon);
         EXPECT_EQ(lat, 10);
         EXPECT_EQ(lon, 10);
     }},
    {"LatLonLinesOfTheirOwn", "lalo=1:-2000", nullptr,
     [](const std::string &) {
         float lat = 0, lon = 0;
         MAP_get_latlon(&lat, &lon);
         EXPECT_EQ(lat, 1);
         EXPECT_EQ(lon, -2000);
     }},
    {"Bar", "bar=0:50", nullptr,
     [](const std::string &) {
         // A bar with a MIN:MAX range is expected to set bar mode 2 and store the range.
         EXPECT_EQ(CONT_get_bar(), 2);
         EXPECT_EQ(cont_state().bar_min, 0);
         EXPECT_EQ(cont_state().bar_max, 50);
     }},
    {"BarWithoutARange", "bar,barbs,bar=5", nullptr,
     [](const std::string &err) {
         // The bare "bar" sets the mode, but "bar=5" has no colon, so it is refused and the range
         // stays missing.
         EXPECT_TRUE(has(err, "bar=5: the bar range needs MIN:MAX")) << err;
         EXPECT_EQ(CONT_get_bar(), 2);
         EXPECT_EQ(cont_state().bar_min, VYK_MISS);
         EXPECT_EQ(cont_state().bar_max, VYK_MISS);
     }},
    // One number serves for both directions.
    {"GridValues", "plt_skip=2,plt_off=0.5", nullptr,
     [](const std::string &) {
         // A single value is copied to both x and y, for the skips and the offsets alike.
         const ContState &cont = cont_state();
         EXPECT_EQ(cont.x_skip, 2);
         EXPECT_EQ(cont.y_skip, 2);
         EXPECT_EQ(cont.x_off, 0.5f);
         EXPECT_EQ(cont.y_off, 0.5f);
     }},
    {"GridValuesByDirection", "plt_skip=3:4,plt_off=-1:0.25", nullptr,
     [](const std::string &) {
         const ContState &cont = cont_state();
         EXPECT_EQ(cont.x_skip, 3);
         EXPECT_EQ(cont.y_skip, 4);
         EXPECT_EQ(cont.x_off, -1);
         EXPECT_EQ(cont.y_off, 0.25f);
     }},
    {"StationKeys", "wmo,id,cod_wmo", nullptr,
     [](const std::string &) { EXPECT_EQ(CTY_get_id_type(), CTY_ID_CODED); }},
    {"StationKeyWmo", "cod_wmo,wmo", nullptr,
     [](const std::string &) { EXPECT_EQ(CTY_get_id_type(), CTY_ID_WMO); }},
    {"LocationPriority", "loc_pr=7,loc_pr", nullptr,
     [](const std::string &) { EXPECT_EQ(DOM_get_loc_prior(), 7); }},
    {"PanelGeometry", "vp_size=2x2+1+1", nullptr,
     [](const std::string &) {
         // For "2x2+1+1" the check reads only two corners of the view, x_min and y_max, each 0.5.
         Glim v;
         GPH_get_view_size(&v);
         EXPECT_FLOAT_EQ(v.x_min, 0.5f);
         EXPECT_FLOAT_EQ(v.y_max, 0.5f);
     }},
    {"PanelGeometryRefused", "vp_size=big", nullptr,
     [](const std::string &err) { EXPECT_TRUE(has(err, "vp_size=big: not a panel geometry")) << err; }},
    {"LongFontName", "font=a_font_name_much_longer_than_twenty", nullptr,
     [](const std::string &err) { EXPECT_TRUE(has(err, "font name cut to 19 characters")) << err; }},
    {"InverseAndColourPostScript", "pscolor", nullptr,
     [](const std::string &) {
         // pscolor is expected to switch on inverse video along with colour PostScript.
         EXPECT_EQ(gps_get_colorPS(), 1);
         EXPECT_EQ(gget_inverse(), 1);
     }},
    {"Inverse", "inv", nullptr, [](const std::string &) { EXPECT_EQ(gget_inverse(), 1); }},
    {"LoopWindowModes", "kill,clear", nullptr, [](const std::string &) { EXPECT_EQ(gget_pix_mode(), 1); }},
    {"LoopWindowNew", "new", nullptr, [](const std::string &) { EXPECT_EQ(gget_pix_mode(), 2); }},
    {"ShadowDefault", "shadow=0", nullptr, [](const std::string &) { EXPECT_EQ(gget_font_drop(), 4); }},
    {"ShadowAlone", "shadow", nullptr, [](const std::string &) { EXPECT_EQ(gget_font_drop(), 4); }},
    {"Shadow", "shadow=2", nullptr, [](const std::string &) { EXPECT_EQ(gget_font_drop(), 2); }},
    {"MaxBad", "max_bad=-1", nullptr, [](const std::string &) { EXPECT_EQ(GRIB_get_max_bad(), 5); }},
    {"MaxBadValue", "max_bad=12", nullptr, [](const std::string &) { EXPECT_EQ(GRIB_get_max_bad(), 12); }},
    {"MinSize", "min_size=-1", nullptr, [](const std::string &) { EXPECT_EQ(FILE_get_min_size(), 0); }},
    {"MinSizeValue", "min_size=2048", nullptr,
     [](const std::string &) { EXPECT_EQ(FILE_get_min_size(), 2048); }},
    {"IndexFiles", "nohdr", nullptr, [](const std::string &) { EXPECT_EQ(GRD_get_use_hdr_file(), 0); }},
    {"GridFormat", "grdfmt=%8.2f", nullptr,
     [](const std::string &) { EXPECT_STREQ(GRD_get_format(), "%8.2f"); }},
    {"GridFormatTooShort", "grdfmt=", nullptr,
     [](const std::string &) { EXPECT_STREQ(GRD_get_format(), GRD_DEF_FORMAT); }},
    {"GridFormatRefused", "grdfmt=%s%s%n", nullptr,
     [](const std::string &err) {
         // A format with more than one conversion, or with %n, is refused, and the default format
         // is kept.
         EXPECT_STREQ(GRD_get_format(), GRD_DEF_FORMAT);
         EXPECT_TRUE(has(err, "GRD_set_format: not one numeric conversion")) << err;
     }},
    {"DumpWords", "png,xwd=a.xwd,img,gif_big", nullptr,
     [](const std::string &) {
         // "gif_big" counts as a GIF dump and "xwd=a.xwd" as an XWD dump; the file name after '='
         // does not change the kind.
         EXPECT_EQ(PLT_get_dump(), dumps({PLT_DUMP_PNG, PLT_DUMP_XWD, PLT_DUMP_IMG, PLT_DUMP_GIF}));
     }},
    {"GifSettingsAreNoDumps", "gif_inter,gif_norm,gif_trans", nullptr,
     [](const std::string &) { EXPECT_EQ(PLT_get_dump(), 0); }},
    {"OutFileOverridesPlotParam", "gif", "png=out.png",
     [](const std::string &) { EXPECT_EQ(PLT_get_dump(), dumps({PLT_DUMP_PNG})); }},
    {"OutFileDumpsEveryKind", nullptr, "vyk,png=a.png,gif=a.gif,xwd=a.xwd,cdf",
     [](const std::string &) {
         // With no plot_param, only the image entries of out_file set dump bits; "vyk" and "cdf"
         // add none.
         EXPECT_EQ(PLT_get_dump(), dumps({PLT_DUMP_PNG, PLT_DUMP_GIF, PLT_DUMP_XWD}));
     }},
    {"OutFileWithoutImagesKeepsPlotParam", "xwd", "cdf,vyk",
     [](const std::string &) { EXPECT_EQ(PLT_get_dump(), dumps({PLT_DUMP_XWD})); }},
    {"UnknownWordsArePassedOver", "lower,labcomp,,nothing", nullptr,
     [](const std::string &err) {
         // Unknown or empty words produce no message prefixed by the decoder's name and set no
         // dump.
         EXPECT_FALSE(has(err, "PLT_param_decode")) << err;
         EXPECT_EQ(PLT_get_dump(), 0);
     }},
};

// Holds no state; each test instance takes its Row from GetParam().
class PltParam : public testing::TestWithParam<Row> {};

TEST_P(PltParam, KeywordsSetTheirComponents)
{
    const Row &r = GetParam();
    // Each resource is set only when the row gives one, so a null field leaves that resource
    // unset.
    if (r.plot_param) RES_put("plot_param", r.plot_param);
    if (r.out_file) RES_put("out_file", r.out_file);
    // Decoding runs inside the capture so that its warnings land in cap.err(); finish() must be
    // called before err() is read.
    CaptureStdio cap;
    // Decoding is expected to return 0 even for the rows that warn.
    EXPECT_EQ(PLT_param_decode(), 0);
    cap.finish();
    r.check(cap.err());
}

// Test names come from Row::name, so each name must be unique and a valid test identifier.
INSTANTIATE_TEST_SUITE_P(Rows, PltParam, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row> &info) { return info.param.name; });

// What a program asks before it draws: whether a word is a keyword of the frame, and which
// dump an out_file entry asks for (none for the entries of other writers or of no type).
TEST(PltParamWords, KeywordsAndImageEntriesAreKnownByName)
{
    // "grdfmt_x" and "xwdfile" count as known words, while "ful", "gi" and "fullabx" below do not.
    for (const char *word : {"full", "FULLAB", "tz=EST:-5", "lalo=5", "gif", "png=a.png",
                             "grdfmt_x", "xwdfile"})
        EXPECT_EQ(PLT_param_known(word), 1) << word;
    for (const char *word : {"lowwer", "ful", "fullabx", "", "gi"})
        EXPECT_EQ(PLT_param_known(word), 0) << word;
    // A null word is expected to be unknown (0).
    EXPECT_EQ(PLT_param_known(nullptr), 0);
    // Entries paired with the dump kind that PLT_out_file_dump should return; writers other than
    // the image ones map to PLT_DUMP_NONE.
    const struct {
        const char *entry;
        int kind;
    } entries[] = {
        {"png=x.png", PLT_DUMP_PNG}, {"GIF", PLT_DUMP_GIF}, {"xwd:x", PLT_DUMP_XWD},
        {"img", PLT_DUMP_IMG},       {"jpg=x.jpg", PLT_DUMP_NONE}, {"cdf", PLT_DUMP_NONE},
        {"pn", PLT_DUMP_NONE},       {"", PLT_DUMP_NONE},
    };
    // "GIF" matches in any case and "xwd:x" accepts ':' as its separator, but the truncated "pn"
    // and the empty entry give no dump.
    for (const auto &e : entries) EXPECT_EQ(PLT_out_file_dump(e.entry), e.kind) << e.entry;
    EXPECT_EQ(PLT_out_file_dump(nullptr), PLT_DUMP_NONE);
    // The image types are listed in this fixed order, separated by a comma and a blank.
    EXPECT_STREQ(PLT_image_types(), "png, gif, xwd, img");
}

}  // namespace
