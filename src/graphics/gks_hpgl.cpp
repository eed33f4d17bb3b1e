// HP-GL/2 output: one plot as an HP-GL/2 program for pen plotters, by default wrapped in the PCL
// sequences that switch a PCL printer into HP-GL/2 and back.
//
// Coordinates are plotter units (1015 to the inch on the drawing area) with the y axis upward,
// as the kernel's workstation transformation gives them.  Lines are black, white or grey by pen
// number only; fills are shaded from the PostScript driver's grey table.  Pen width, shade, fill
// shade and line type are written only when they change.
#include "gks.h"
#include "gks_internal.h"
#include "vyk_state_internal.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int GRAY_SIZE = 257;  // colour indices 0 to 255 and 256, the background

// The output as named (a file, or '|' and a command).
std::string &output_name()
{
    return vyk::state_record<std::string, struct HpglOutputName>();
}

// How the close names the driver and its output.
constexpr Gpage_words HPGL_WORDS = {"ghpgl_close_file", "the HPGL file", "HPGL file"};

// The page: its framing and what was last written; every page starts afresh.
struct Page {
    int pcl = 1;           // PCL framing: 0 none, 1 PCL, 2 PCL with a 90-degree rotation
    float gray_level = 0;  // line shade last written: 0 black, 1 white, 0.7 grey
    // A new page starts with the solid fill of the plotter's default; a shade remembered from
    // an earlier output would leave the first fill of that shade unwritten.
    float fill_level = 0;  // fill grey level last written (1 white)
    float line_width = 1;  // width multiplier last written
    float line_type = 1;   // line type last written
    int col_ind = -1;      // colour index cache (stored only)
};

// The settings of the output, kept from one output to the next.
struct Settings {
    int rot = 0;             // plot rotation in degrees
    float base_width = 0.2f; // base pen width in millimetres
    float scale = 1;         // scale factor (stored only)
    int color = 0;           // colour flag (stored only)
    int rev = 0;             // reverse flag (stored only)
};

struct State {
    Gpage_file out;           // the open output; a new output starts afresh
    Page page;
    Settings cfg;
    float gray[GRAY_SIZE]{};  // the driver's own grey table (stored only)
    int run_points = 0;       // points of the glyph stroke on the current line
};
State &state() { return vyk::state_record<State>(); }

constexpr float GREY_PEN = 0.7f;

// Every write goes through write or ghpgl_printf: into a print command that has ended it
// fails, and the close says so, instead of ending the program with SIGPIPE.
void write(const char *text)
{
    State &st = state();
    if (!st.out.file) return;
    Gpipe_write guard(st.out.pipe);
    std::fputs(text, st.out.file);
}

void pen(const char *cmd, float x, float y) { ghpgl_printf("%s%.0f,%.0f;", cmd, x, y); }

}  // namespace

int ghpgl_init()
{
    State &st = state();
    st.page = Page{};
    return 0;
}

FILE *ghpgl_open_file(const char *name)
{
    State &st = state();
    if (st.out.file) ghpgl_close_file();  // one output at a time: finish the previous one
    FILE *fp = gpage_open(st.out, output_name(), name, true);
    if (!name) return nullptr;
    if (std::getenv("PSCOLOR")) st.cfg.color = 1;
    return fp;
}

int ghpgl_set_pcl(int val)
{
    State &st = state();
    st.page.pcl = val;
    return 0;
}

int ghpgl_set_rotate(int val)
{
    State &st = state();
    st.cfg.rot = val;
    return 0;
}

// A keyword given without its number arrives as 0: a scale or pen width must be a positive
// number to replace the current one.
int ghpgl_set_scale(float val)
{
    State &st = state();
    if (val > 0 && std::isfinite(val)) st.cfg.scale = val;
    return 0;
}

int ghpgl_set_base_width(float val)
{
    State &st = state();
    if (val > 0 && std::isfinite(val)) st.cfg.base_width = val;
    return 0;
}

int ghpgl_init_file()
{
    State &st = state();
    if (!st.out.file) return 0;
    if (!st.out.append) {
        // Printer reset, enter HP-GL/2, landscape page.
        if (st.page.pcl != 0) write("\033E\033%1B\033&l1O\n");
        write("IN;SP1;PA;\n");
        if (st.page.pcl == 2) write("RO90;\n");
        if (st.cfg.rot == 90) write("RO90;\n");
        else if (st.cfg.rot == 180) write("RO180;\n");
        else if (st.cfg.rot == 270) write("RO270;\n");
    }
    ghpgl_printf("PW%.1f;SV;LT;\n", st.cfg.base_width);
    return 0;
}

int ghpgl_close_file()
{
    State &st = state();
    if (!st.out.file) return -1;
    if (!st.out.append) {
        write("SP;PG;");
        if (st.page.pcl != 0) write("\033%0A\033E");  // back to PCL, reset
    }
    return gpage_close(st.out, output_name(), 0, 0, HPGL_WORDS);
}

int ghpgl_printf(const char *mess, ...)
{
    State &st = state();
    if (!st.out.file || !mess) return 0;
    Gpipe_write guard(st.out.pipe);
    va_list args;
    va_start(args, mess);
    std::vfprintf(st.out.file, mess, args);
    va_end(args);
    return 0;
}

int ghpgl_set_color_rep(int ind, float red, float green, float blue)
{
    State &st = state();
    if (ind == -1) ind = GRAY_SIZE - 1;
    if (ind < 0 || ind >= GRAY_SIZE) return 0;  // no such entry: nothing stored
    const double level = (0.9 * red + green + 0.8 * blue) / 2.7;
    st.gray[ind] = static_cast<float>(st.cfg.rev ? 1 - level : level);
    return 0;
}

int ghpgl_set_color(int color)
{
    State &st = state();
    st.page.col_ind = color;
    const char *cmd = "SV;";
    float level = 0;
    if (color >= 503 && color <= 505) {
        cmd = "SV1,0;";
        level = 1;
    } else if (color >= 506 && color <= 508) {
        cmd = "SV1,30;";
        level = GREY_PEN;
    }
    if (level != st.page.gray_level) {
        write(cmd);
        st.page.gray_level = level;
    }
    return 0;
}

int ghpgl_set_fill_color(int color)
{
    State &st = state();
    if (gget_fill_print_solid()) {
        write("FT1;");
        st.page.fill_level = 0;
    } else if (color == -1) {
        if (st.page.fill_level != 1) write("FT10,0;");
        st.page.fill_level = 1;
    } else {
        const float g = gps_get_gray(color);
        if (g != st.page.fill_level) {
            ghpgl_printf("FT10,%.0f;", 100.0 - 100.0 * g);
            st.page.fill_level = g;
        }
    }
    return 0;
}

int ghpgl_set_width(int color, float width)
{
    State &st = state();
    if (width == 0) width = 1;
    float mult;
    if (color == 501 || color == 504 || color == 507) mult = 2;
    else if (color == 502 || color == 505 || color == 508) mult = 4;
    else mult = static_cast<float>(gget_line_print_bold());
    const float remembered = mult * width;
    if (remembered != st.page.line_width) {
        ghpgl_printf("PW%.1f;", st.cfg.base_width * mult * width);
        st.page.line_width = remembered;
    }
    return 0;
}

int ghpgl_set_type(int type)
{
    State &st = state();
    static constexpr const char *pattern[] = {"LT;", "LT2,5,1;", "LT5,8,1;", "LT6,10,1;",
                                              "LT2,1,1;"};
    if (static_cast<float>(type) == st.page.line_type) return 0;
    st.page.line_type = static_cast<float>(type);
    if (type >= 1 && type <= 5) write(pattern[type - 1]);
    return 0;
}

int ghpgl_move(float x, float y)
{
    pen("PU", xW_ps(x), yW_ps(y));
    return 0;
}

int ghpgl_line(float x, float y)
{
    pen("PD", xW_ps(x), yW_ps(y));
    return 0;
}

int ghpgl_move_abs(float x, float y)
{
    pen("PU", x, y);
    return 0;
}

int ghpgl_line_abs(float x, float y)
{
    pen("PD", x, y);
    return 0;
}

int ghpgl_set_colorPS(int val)
{
    State &st = state();
    st.cfg.color = val;
    return 1;
}

int ghpgl_set_reverse(int val)
{
    State &st = state();
    st.cfg.rev = val;
    return 1;
}

int ghpgl_get_colorPS() { return state().cfg.color; }

// ---------------------------------------------------------------------------------------------
// The back end
// ---------------------------------------------------------------------------------------------

namespace {

// The items of the connection and of vykhp_param (a roll only from vykhp_param), in the order
// they are tested; paper sizes and rolls set the page.
void hp_pcl(const Gdevice_item &, const char *, Gitem_setting &) { ghpgl_set_pcl(1); }
void hp_nopcl(const Gdevice_item &, const char *, Gitem_setting &) { ghpgl_set_pcl(0); }
void hp_lj(const Gdevice_item &, const char *, Gitem_setting &) { ghpgl_set_pcl(2); }
void hp_port(const Gdevice_item &, const char *, Gitem_setting &) { ghpgl_set_rotate(90); }
void hp_land(const Gdevice_item &, const char *, Gitem_setting &) { ghpgl_set_rotate(0); }
void hp_scale(const Gdevice_item &row, const char *item, Gitem_setting &)
{
    double value;
    if (gitem_value(row, item, value)) ghpgl_set_scale(static_cast<float>(value));
}
void hp_lwidth(const Gdevice_item &row, const char *item, Gitem_setting &)
{
    double value;
    if (gitem_value(row, item, value)) ghpgl_set_base_width(static_cast<float>(value));
}
void hp_rot(const Gdevice_item &row, const char *item, Gitem_setting &)
{
    // Whole degrees, as the integer part of the number reads.
    double value;
    if (gitem_value(row, item, value) && value > INT_MIN && value < INT_MAX)
        ghpgl_set_rotate(static_cast<int>(value));
}
void hp_roll(const Gdevice_item &row, const char *item, Gitem_setting &set)
{
    // A roll as wide as the page margin or less has no drawing area.
    double value;
    if (gitem_value(row, item, value) && value > 0.5 && value < 1e6) {
        set.width = static_cast<float>(value);
        set.height = 23.5f;
    }
}

constexpr Gdevice_item hpgl_items[] = {
    {"pcl", GITEM_WORD, "", "inside PCL, the default", hp_pcl, false},
    {"nopcl", GITEM_WORD, "", "without PCL", hp_nopcl, false},
    {"lj", GITEM_WORD, "", "inside PCL, turned for a LaserJet", hp_lj, false},
    {"port", GITEM_WORD, "", "a portrait page", hp_port, false},
    {"land", GITEM_WORD, "", "a landscape page, the default", hp_land, false},
    {"scale", GITEM_NUMBER, "F", "a scale factor F, kept but not applied", hp_scale, false},
    {"lwidth", GITEM_NUMBER, "MM", "lines MM millimetres wide", hp_lwidth, false},
    {"rot", GITEM_NUMBER, "DEG", "the plot turned by 90, 180 or 270 degrees", hp_rot, false},
    {"sz", GITEM_SIZE, "WxH", "a page of W by H inches", gitem_page_size, false},
    {"letter", GITEM_PAPER, "", "a page of that paper; without one 10.5 by 8 inches",
     gitem_page_paper, false},
    {"roll", GITEM_NUMBER, "W", "a roll W inches wide", hp_roll, true},
};

// A file, or '|' and a command: the connection, vykhp_out or "vyk.hpgl".
int hpgl_output(int count, char **items, std::string &name)
{
    return gpage_output(count, items, {"vykhp_out"}, "vyk.hpgl", name);
}

int hpgl_open(int count, char **items)
{
    gx_set_depth(10);
    std::string name;
    hpgl_output(count, items, name);
    errno = 0;
    if (!ghpgl_open_file(name.c_str())) {
        gerr_printf("gopen_ws", "unable to open HPGL file: %s: %s\n", name.c_str(),
                    std::strerror(errno));
        return -1;
    }
    Gitem_setting page;
    page.width = 10.5f;
    page.height = 8;
    ghpgl_init();
    gapply_items(gdev_hpgl, "vykhp_param", count, items, page);
    gx_set_device(static_cast<int>(1015 * (page.width - 0.5f)),
                  static_cast<int>(1015 * (page.height - 0.5f)), 10, 10);
    gset_page_geometry("vykhp_geometry", nullptr, {"%dx%d+%d+%d", "+%d+%d", 10.15f, 10.0f});
    ghpgl_init_file();
    return 0;
}

void hpgl_clip(const Gclip &c)
{
    ghpgl_printf("IW %.0f,%.0f,%.0f,%.0f;\n", c.x0 - 0.1, c.y0 - 0.1, c.x1 + 0.1, c.y1 + 0.1);
}

// The pen of a primitive: its width and shade, and a line type.
void set_pen(int color, float width, int type, int pass_color)
{
    ghpgl_set_width(color, width);
    ghpgl_set_color(pass_color);
    ghpgl_set_type(type);
}

int hpgl_polyline(Gint n, const Gpt *points)
{
    const Gline_attr &line = gline_attr();
    set_pen(line.color, line.width, line.type, line.color);
    ghpgl_move(points[0].x, points[0].y);
    for (Gint i = 1; i < n; i++) {
        ghpgl_line(points[i].x, points[i].y);
        if (i % 10 == 9) ghpgl_printf("\n");
    }
    ghpgl_printf("\n");
    return 0;
}

// Every style is filled, in the shade of the fill colour.
int hpgl_fill_area(Gint n, const Gpt *points)
{
    ghpgl_set_fill_color(gfill_attr().color);
    ghpgl_move(points[0].x, points[0].y);
    ghpgl_printf("PM0;");
    for (Gint i = 1; i < n; i++) ghpgl_line(points[i].x, points[i].y);
    ghpgl_printf("PM1;PM2;FP;\n");
    return 0;
}

void hpgl_marker_begin(Gint)
{
    const Gmarker_attr &marker = gmarker_attr();
    set_pen(marker.color, marker.width, 1, marker.color);
}

// The shadow takes the black pen.
void hpgl_marker_shadow(bool on) { ghpgl_set_color(on ? 500 : gmarker_attr().color); }

// A stroke through points already in plotter units.
int hpgl_stroke(int n, const Gpt *points)
{
    ghpgl_move_abs(points[0].x, points[0].y);
    for (int i = 1; i < n; i++) ghpgl_line_abs(points[i].x, points[i].y);
    ghpgl_printf("\n");
    return 0;
}

// Glyph strokes: a line break after every STROKE_RUN points.
constexpr int STROKE_RUN = 30;

bool hpgl_text_begin(float, float, const char *, int color)
{
    const Gtext_attr &text = gtext_attr();
    set_pen(text.color, text.width, 1, color);
    return true;
}

void hpgl_glyph_start() { state().run_points = 0; }

void hpgl_glyph_point(bool move, float x, float y)
{
    State &st = state();
    if (move) {
        ghpgl_move(x, y);
        st.run_points = 1;
        return;
    }
    ghpgl_line(x, y);
    if (++st.run_points == STROKE_RUN) {
        ghpgl_printf("\n");
        st.run_points = 1;
    }
}

void hpgl_glyph_end()
{
    State &st = state();
    if (st.run_points >= 2) ghpgl_printf("\n");
    st.run_points = 0;
}

}  // namespace

const Gdevice gdev_hpgl = {
    .type = GWS_HPGL,
    .name = "HP-GL/2",
    .letters = "HQ",
    .items = hpgl_items,
    .caps = GDEV_PENS,
    .init_kind = GINIT_HPGL,
    .units = GUNITS_PAGE,
    .marker_scale = 10.15,
    .open = hpgl_open,
    .output = hpgl_output,
    .close = ghpgl_close_file,
    .clip = hpgl_clip,
    .polyline = hpgl_polyline,
    .polymarker = gstroke_markers,
    .fill_area = hpgl_fill_area,
    .text = gstroke_text,
    .marker_begin = hpgl_marker_begin,
    .marker_shadow = hpgl_marker_shadow,
    .stroke = hpgl_stroke,
    .text_begin = hpgl_text_begin,
    .glyph_start = hpgl_glyph_start,
    .glyph_point = hpgl_glyph_point,
    .glyph_end = hpgl_glyph_end,
};
