// cont.cpp: contour settings and levels.
//
// The module's one state (cont_internal.h) lives here; the contour plot, the colour table, the
// drawing gate, the cell contouring and the labels reach it through cont_state().
#include "cont_internal.h"
#include "param_word_internal.h"

#include "vyk.h"
#include "grd_record.h"
#include "map.h"
#include "vykframe.h"
#include "vykresrc.h"
#include "vykvar.h"
#include "vyk_state_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Subtracting |q| times this before the ceiling lets a step that float input pushed just past a
// multiple stay on it. For example, 0.3f widened to double is 0.30000001, so q = 3.0000001; a
// plain ceiling would give 0.4, but 3.0000001 - 0.000003 rounds up to 3, giving 0.3.
constexpr float CALC_TOL = 1e-6f;   // relative tolerance of the interval rounding
// cont_layout truncates the level count to int, so this slack keeps a quotient such as 9.9999 from
// losing a level. For example, conlo 0, conhi 10 and interval 1 give (10 + 0.01) / 1 = 10.01,
// which truncates to 10.
constexpr double LEVEL_SLACK = 0.01; // fraction of an interval by which the level count rounds up

/// Applies the init column of the state: a fresh state's values for these fields.
void reset_init()
{
    // Only the fields listed here are reset; the plot positions, offsets, bar, label rotation,
    // grid drawing and the others keep their values. A default-constructed ContState supplies the
    // defaults that are not spelled out.
    ContState &st = cont_state();
    const ContState fresh;
    st.cont_type = fresh.cont_type;
    st.intrvl = fresh.intrvl;
    st.base = fresh.base;
    // The explicit level list ends at its first VYK_MISS, as CONT_set_values writes it, so marking
    // element 0 empties the list.
    st.cont_value[0] = VYK_MISS;
    for (auto &l : st.cont_label) l[0] = '\0';
    st.color_fill_set = 0;
    st.min_cut = st.max_cut = VYK_MISS;
    st.grid_min = st.grid_max = VYK_MISS;
    st.label_skip = fresh.label_skip;
    st.ext_radius = fresh.ext_radius;
    st.x_label_space = st.y_label_space = VYK_MISS;
    st.over = 0;
    st.dash = CONT_DASH_NONE;
    st.scale = 1;
    st.x_skip = st.y_skip = 1;
    st.fill_pat = VYK_MISS;
    st.format[0] = '\0';
    st.num_form[0] = '\0';
}

/// x rounded up to a multiple of step, within the relative tolerance (so that 0.3 stays 0.3).
double round_up(double x, double step)
{
    // The step is applied to a relative tolerance on the quotient (see CALC_TOL), so the result is
    // the smallest multiple of step not below x within that tolerance.
    const double q = x / step;
    return std::ceil(q - std::fabs(q) * CALC_TOL) * step;
}

/// The number after a prefix of len characters.
float item_float(const char *item, size_t len) { return std::strtof(item + len, nullptr); }

/// "lab=" numbers: one number a gives skip a/10 and radius a mod 10; two or more give skip and
/// radius, the third and fourth the label spacings.
void apply_lab(int n, const int *v)
{
    ContState &st = cont_state();
    // n comes from sscanf, so both EOF (-1) and no match (0) leave the settings alone.
    if (n <= 0) return;
    // A single number packs both values into its digits: "lab=34" gives a skip of 3 and a radius
    // of 4. With exactly two numbers the label spacings are kept; with three, both spacings take
    // the third.
    if (n == 1) {
        st.label_skip = v[0] / 10;
        st.ext_radius = v[0] % 10;
        return;
    }
    st.label_skip = v[0];
    st.ext_radius = v[1];
    if (n == 3) st.x_label_space = st.y_label_space = v[2];
    if (n >= 4) {
        st.x_label_space = v[2];
        st.y_label_space = v[3];
    }
}

/// One word of a format text; *type gets a contour type the word chooses.
void decode_word(char *item, int *type)
{
    // Words of the table must match whole, ignoring case. The rest are tried in order as prefixes,
    // so "rlabel" also sets the rotation. When several words choose a type, the later ones
    // overwrite *type.
    ContState &st = cont_state();
    struct Word {
        const char *name;
        int type;
        int dash;  // VYK_MISS: unchanged
    };
    static constexpr Word words[] = {
        {"value", CONT_VALUE, VYK_MISS}, {"gvalue", CONT_VALUE, VYK_MISS},
        {"cf", CONT_FILL, VYK_MISS},     {"lcf", CONT_LFILL, VYK_MISS},
        {"ln", CONT_LINE, VYK_MISS},     {"dln", CONT_LINE, CONT_DASH_ALL},
        {"ndln", CONT_LINE, CONT_DASH_NEG},
    };
    for (const Word &w : words) {
        if (stricmp(item, w.name) != 0) continue;
        *type = w.type;
        if (w.dash != VYK_MISS) st.dash = w.dash;
        return;
    }
    if (stricmp(item, "nolr") == 0) FLAG_setplot(PLOT_TEXT_LR, 0);
    else if (stricmp(item, "bar") == 0) st.plt_bar = 3;
    else if (stricmp(item, "nobar") == 0) st.plt_bar = -2;
    else if (strnicmp(item, "rlab", 4) == 0) st.rot_label = 1;
    else if (strnicmp(item, "hlab", 4) == 0) st.rot_label = 0;
    else if (strnicmp(item, "labs", 4) == 0) PLT_set_label_type(PLT_LABEL_SIMPLE);
    else if (strnicmp(item, "in=", 3) == 0) st.intrvl = item_float(item, 3);
    else if (strnicmp(item, "cb=", 3) == 0) st.base = item_float(item, 3);
    else if (strnicmp(item, "mn=", 3) == 0) st.min_cut = item_float(item, 3);
    else if (strnicmp(item, "mx=", 3) == 0) st.max_cut = item_float(item, 3);
    else if (strnicmp(item, "sc=", 3) == 0) st.scale = item_float(item, 3);
    else if (strnicmp(item, "xy=", 3) == 0) {
        float x = 0, y = 0;
        // With only one number, y stays 0; each offset is its number times a fixed factor.
        if (std::sscanf(item + 3, "%f%f", &x, &y) >= 1) {
            st.x_off = 0.012f * x;
            st.y_off = 0.02f * y;
        }
    } else if (strnicmp(item, "sk=", 3) == 0) {
        int x = 1, y = 1;
        // "sk=2" reads one number, so both skips become 2. CONT_set_skip turns a zero or negative
        // skip into 1.
        const int n = std::sscanf(item + 3, "%d:%d", &x, &y);
        if (n == 1) y = x;
        if (n >= 1) CONT_set_skip(x, y);
    } else if (strnicmp(item, "cof=", 4) == 0) {
        CONT_set_fill_colors(item + 4, 1);
    } else if (strnicmp(item, "fi=", 3) == 0) {
        st.fill_pat = std::atoi(item + 3);
    } else if (item[0] == '%') {
        // Any word starting with '%' is taken as the number format and cut to fit num_form.
        strfcpy(st.num_form, item);
    } else if (strnicmp(item, "lab=", 4) == 0) {
        int v[4] = {0, 0, 0, 0};
        apply_lab(std::sscanf(item + 4, "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]), v);
    }
}

/// The text after the first '=' of a word, NULL when it has none.
const char *after_equals(const char *w)
{
    const char *eq = std::strchr(w, '=');
    return eq ? eq + 1 : nullptr;
}

/// The words of plot_param the contours take, in this order, the first match taking a word: a
/// word equal to a whole keyword, or beginning with a prefix keyword.
const ParamWord PARAM_WORDS[] = {
    {"fill", false,
     [](const char *w) {
         // The table order decides which entry takes a word.
         ContState &st = cont_state();
         if (const char *v = after_equals(w)) st.fill_pat = ATTR_parse_fill_pat(v);
     }},
    {"rlab", false, [](const char *) { cont_state().rot_label = 1; }},
    {"hlab", false, [](const char *) { cont_state().rot_label = 0; }},
    {"lab", false,
     [](const char *w) {
         const char *v = after_equals(w);
         if (!v) return;
         int n4[4] = {0, 0, 0, 0};
         // Colons are tried first. If only one number is read, the dot form is tried: "lab=2.3"
         // reads 2 with colons but 2 and 3 with dots, while "lab=23" reads 23 either way and
         // apply_lab splits it into a skip of 2 and a radius of 3.
         int n = std::sscanf(v, "%d:%d:%d:%d", &n4[0], &n4[1], &n4[2], &n4[3]);
         if (n == 1) n = std::sscanf(v, "%d.%d.%d.%d", &n4[0], &n4[1], &n4[2], &n4[3]);
         apply_lab(n, n4);
     }},
    {"maxl", false,
     [](const char *w) {
         ContState &st = cont_state();
         if (const char *v = after_equals(w)) st.max_line_fact = std::atoi(v);
     }},
    {"conmin", false,
     [](const char *w) {
         ContState &st = cont_state();
         if (const char *v = after_equals(w)) st.min_cut = std::strtof(v, nullptr);
     }},
    {"conmax", false,
     [](const char *w) {
         ContState &st = cont_state();
         if (const char *v = after_equals(w)) st.max_cut = std::strtof(v, nullptr);
     }},
    {"grid", true, [](const char *) { cont_state().draw_grid = 1; }},
    {"mapcon", true, [](const char *) { cont_state().mapcon = 1; }},
    {"conmap", true, [](const char *) { cont_state().mapcon = 0; }},
};

}  // namespace

// A fresh record, the plot positions it holds freed.
static void reset_record(ContState &st)
{
    // The position arrays are freed before the record is renewed, because the fresh record no
    // longer holds the pointers.
    std::free(st.grdx);
    std::free(st.grdy);
    vyk::fresh(st);
}

ContState &cont_state() { return vyk::state_record<ContState>(); }

int cont_band_offset(const ContState &s, float lo, float cbase)
{
    // A zero, negative, NaN or infinite interval gives band 0 rather than dividing by it.
    if (!(s.intrvl > 0) || !std::isfinite(s.intrvl)) return 0;
    const float q = (lo - cbase) / s.intrvl;
    // This is the count of whole intervals from cbase to lo, with a slack of 0.01 so that 2.999
    // counts as 3. For example, lo 25, cbase 0 and interval 10 give q = 2.5 and k = 2. Quotients
    // beyond 1e15 give 0 so that the cast to long stays in range.
    const double k = std::floor(static_cast<double>(q) + 0.01);
    if (!std::isfinite(k) || std::fabs(k) > 1e15) return 0;
    return cont_wrap(static_cast<long>(k), cont_colors(s));
}

int cont_layout(ContState &s, float max, float min)
{
    // With explicit levels only conlo changes; the list fixes everything else.
    if (cont_explicit(s)) {
        s.conlo = s.cont_value[0];
        return 0;
    }
    if (VYK_is_miss(max)) return -1;
    // A non-positive interval is derived from the range, one step fewer than the number of
    // colours.
    if (s.intrvl <= 0) {
        s.num_cont = cont_colors(s) - 1;
        s.intrvl = CONT_calc_intrvl(max, min, cont_colors(s) - 1);
    }
    const float b = VYK_is_miss(s.base) ? 0.0f : s.base;
    // The levels are snapped to base plus multiples of the interval. For example, min 3, max 27,
    // base 0 and interval 10 give conlo 0 and conhi 30, so n = (30 + 0.1) / 10 gives 3 levels. A
    // reversed range (max below min) is used as given.
    if (max >= min) {
        const float qlo = (min - b) / s.intrvl;
        const float qhi = (max - b) / s.intrvl;
        s.conlo = static_cast<float>(b + s.intrvl * std::floor(static_cast<double>(qlo)));
        s.conhi = static_cast<float>(b + s.intrvl * std::floor(1.0 + qhi));
        if (max - b == s.conhi) s.conhi = static_cast<float>(s.conhi + static_cast<double>(s.intrvl));
    } else {
        s.conlo = max;
        s.conhi = min;
    }
    const double n = (static_cast<double>(s.conhi) - s.conlo + LEVEL_SLACK * s.intrvl) / s.intrvl;
    // A range of values that are not numbers or a vanishing interval gives no levels.
    s.num_cont = std::isfinite(n) && n >= 0 && n < 1e9 ? static_cast<int>(n) : 0;
    return 0;
}

int CONT_init()
{
    reset_init();
    return 0;
}

int CONT_grid(float *grx, float *gry)
{
    ContState &st = cont_state();
    // The previous arrays are freed unless the same pointer is passed again, so repeating a call
    // cannot free arrays that are still in use. The state then owns the new arrays.
    if (st.grdx != grx) std::free(st.grdx);
    if (st.grdy != gry) std::free(st.grdy);
    st.grdx = grx;
    st.grdy = gry;
    return 0;
}

int CONT_draw_grid(int value)
{
    ContState &st = cont_state();
    st.draw_grid = value;
    return 0;
}

int CONT_set_scale(float scale)
{
    ContState &st = cont_state();
    st.scale = scale;
    return 0;
}

int CONT_set_skip(int x, int y)
{
    ContState &st = cont_state();
    st.x_skip = x > 0 ? x : 1;
    st.y_skip = y > 0 ? y : 1;
    return 0;
}

int CONT_set_plot_offset(float x, float y)
{
    ContState &st = cont_state();
    st.x_off = x;
    st.y_off = y;
    return 0;
}

int CONT_set_values(const float *values, int num)
{
    ContState &st = cont_state();
    // Levels are refused (-1) while a colour fill set is in force.
    if (st.color_fill_set) return -1;
    int n = 0;
    if (values) {
        // Copying stops at num, at CONT_LEVELS or at the first VYK_MISS. The terminator is then
        // written at index n, which can be CONT_LEVELS.
        while (n < num && n < CONT_LEVELS && !VYK_is_miss(values[n])) {
            st.cont_value[n] = values[n];
            n++;
        }
    }
    st.cont_value[n] = VYK_MISS;
    st.num_cont = n;
    if (n == 0) return 0;
    // The interval is taken from the first two values, so {0, 5, 10} gives interval 5 and a range
    // of 0 to 10. A single value keeps the previous interval.
    if (n >= 2) st.intrvl = values[1] - values[0];
    st.grid_min = values[0];
    st.grid_max = values[n - 1];
    return 0;
}

int CONT_reset_values()
{
    ContState &st = cont_state();
    if (!cont_explicit(st)) return 0;
    // The interval and range are cleared as well, so that the next CONT_set_cont_ext derives them
    // from the grid again.
    st.intrvl = st.grid_min = st.grid_max = VYK_MISS;
    st.cont_value[0] = VYK_MISS;
    return 0;
}

int CONT_get_values(float *values)
{
    ContState &st = cont_state();
    if (!cont_explicit(st)) return 0;
    // values may be NULL to ask only for the count, which is capped at CONT_LEVELS and is 0 when
    // there is no explicit list.
    const int n = st.num_cont > 0 ? std::min(st.num_cont, CONT_LEVELS) : 0;
    if (values)
        for (int k = 0; k < n; k++) values[k] = st.cont_value[k];
    return n;
}

int CONT_get_num_cont() { return cont_state().num_cont; }

int CONT_set_dash(int ind)
{
    ContState &st = cont_state();
    st.dash = ind;
    return 0;
}

int CONT_set_intrvl(float value)
{
    ContState &st = cont_state();
    st.intrvl = value;
    return 0;
}

float CONT_get_intrvl() { return cont_state().intrvl; }

int CONT_set_range(float max, float min)
{
    ContState &st = cont_state();
    st.grid_max = max;
    st.grid_min = min;
    return 0;
}

int CONT_set_cutoff(float max, float min)
{
    ContState &st = cont_state();
    // VYK_MISS leaves a bound unchanged, so one cutoff can be set alone.
    if (!VYK_is_miss(max)) st.max_cut = max;
    if (!VYK_is_miss(min)) st.min_cut = min;
    return 0;
}

int CONT_set_type(int type)
{
    ContState &st = cont_state();
    st.cont_type = type == CONT_FILL_ALT ? CONT_FILL : type;
    return 0;
}

int CONT_get_type() { return cont_state().cont_type; }

int CONT_set_label_type(int skip, int rad)
{
    ContState &st = cont_state();
    st.label_skip = skip;
    st.ext_radius = rad;
    return 0;
}

int CONT_set_format(int type, const char *form)
{
    ContState &st = cont_state();
    // The format text is always stored. The dashed types become CONT_LINE plus a dash mode, and
    // other unknown types leave the contour type as it was.
    strfcpy(st.format, form);
    switch (type) {
    case CONT_LINE: case CONT_FILL: case CONT_LFILL: case CONT_VALUE:
        st.cont_type = type;
        break;
    case CONT_LINE_DASH:
        st.cont_type = CONT_LINE;
        st.dash = CONT_DASH_ALL;
        break;
    case CONT_LINE_NDASH:
        st.cont_type = CONT_LINE;
        st.dash = CONT_DASH_NEG;
        break;
    default:
        break;
    }
    return 0;
}

int CONT_set_over(int ind)
{
    ContState &st = cont_state();
    st.over = ind;
    return 0;
}

int CONT_set_label_space(int x, int y)
{
    ContState &st = cont_state();
    st.x_label_space = x;
    st.y_label_space = y;
    return 0;
}

int CONT_set_base(float value)
{
    ContState &st = cont_state();
    st.base = value;
    return 0;
}

float CONT_get_base() { return cont_state().base; }

float CONT_calc_intrvl(float max, float min, int num)
{
    // A count of 0 counts as 1. The raw step is rounded up within its decade: max 100, min 0 and
    // num 7 give 14.29, then 20. Steps below 0.0001 are returned unrounded, a zero range gives 1,
    // and a negative step (max below min) passes every test and is returned as it is.
    if (num == 0) num = 1;
    const float x = (max - min) / static_cast<float>(num);
    const double xd = x;
    if (xd >= 1000) return static_cast<float>(round_up(xd, 1000));
    if (xd >= 100) return static_cast<float>(round_up(xd, 100));
    if (xd >= 10) return static_cast<float>(round_up(xd, 10));
    if (xd >= 1) return static_cast<float>(round_up(xd, 1));
    if (xd >= 0.1) return static_cast<float>(round_up(xd, 0.1));
    if (xd >= 0.01) return static_cast<float>(round_up(xd, 0.01));
    if (xd >= 0.001) return static_cast<float>(round_up(xd, 0.001));
    if (xd >= 0.0001) return static_cast<float>(round_up(xd, 0.0001));
    if (x == 0) return 1;
    return x;
}

int CONT_set_cont_ext(const GRD_report *grid)
{
    ContState &st = cont_state();
    if (cont_explicit(st)) {
        st.conlo = st.cont_value[0];
    } else {
        // The grid's extremes are read only when no range was set. Without a range or grid there
        // is nothing to lay out, and the function returns -1.
        if (grid && VYK_is_miss(st.grid_max)) GRD_maxmin(grid, &st.grid_max, &st.grid_min);
        if (VYK_is_miss(st.grid_max)) return -1;
        // The "con_interval" resource fills a missing interval. Failing that, 0 asks cont_layout
        // to derive one, except for CONT_VALUE plots, which skip the layout.
        if (VYK_is_miss(st.intrvl)) RES_getval("con_interval", &st.intrvl, CV_float);
        if (VYK_is_miss(st.intrvl) && st.cont_type != CONT_VALUE) st.intrvl = 0;
        if (!VYK_is_miss(st.intrvl)) cont_layout(st, st.grid_max, st.grid_min);
    }
    // The colour base is the set base, or else the lowest level.
    st.cbase = VYK_is_miss(st.base) ? st.conlo : st.base;
    return 0;
}

int CONT_format_decode_type(const char *format)
{
    if (!format) return -1;
    // The words are split at ':'. Other settings apply as each word is met, but the type is set
    // once, to the last type word, and only if some word chose one.
    const word_list items(format, ':');
    int type = VYK_MISS;
    for (int i = 0; i < items.count; i++) decode_word(items[i], &type);
    if (type != VYK_MISS) CONT_set_type(type);
    return 0;
}

int CONT_format_attrib_items(const char *format, Gattribs *attr, bool fill_pattern)
{
    if (!format || !attr) return 0;
    const word_list items(format, ':');
    for (int i = 0; i < items.count; i++) {
        const char *it = items[i];
        // "fp=" is read only when fill_pattern is set; other words are ignored.
        if (strnicmp(it, "co=", 3) == 0) attr->color = CLR_get_ind(it + 3);
        else if (strnicmp(it, "wi=", 3) == 0) attr->width = std::strtof(it + 3, nullptr);
        else if (strnicmp(it, "st=", 3) == 0) attr->style = std::atoi(it + 3);
        else if (fill_pattern && strnicmp(it, "fp=", 3) == 0)
            attr->fill_pat = ATTR_parse_fill_pat(it + 3);
    }
    return 0;
}

int CONT_format_decode_attrib(Gattribs *attr)
{
    ContState &st = cont_state();
    return CONT_format_attrib_items(st.format, attr, true);
}

int CONT_param_known(const char *word) { return param_word_known(PARAM_WORDS, word); }

int CONT_param_decode() { return param_words_decode(PARAM_WORDS); }

void CONT_base_items(const std::function<void(char kind, float value)> &item)
{
    const word_list items = RES_word_list("con_base");
    for (int i = 0; i < items.count; i++) {
        const char *it = items[i];
        while (*it == ' ') it++;
        if (*it == '>' || *it == '<') item(*it, std::strtof(it + 1, nullptr));
        else if (*it) item('=', std::strtof(it, nullptr));
    }
}

float CONT_prompt_intrvl()
{
    float value = 0;
    // The prompt is shown only when the resource is absent and the run is not in batch mode.
    if (!RES_getval("con_interval", &value, CV_float) && !FLAG_batch())
        value = VYK_promptf("Enter the contour interval: ");
    // The test !(value >= 0) also catches NaN, so a negative, NaN or missing answer becomes 0,
    // which later means a derived interval.
    if (!(value >= 0) || VYK_is_miss(value)) value = 0;
    CONT_set_intrvl(value);
    return value;
}

int CONT_prompt_type()
{
    ContState &st = cont_state();
    // A type that is already set is returned without prompting.
    if (st.cont_type != VYK_MISS) return st.cont_type;
    const int ptype = FLAG_get(FLAG_PLOT_TYPE);
    int type = CONT_LINE;
    if (ptype == CONT_LINE_DASH || ptype == CONT_LINE_NDASH) {
        // Storing the current format again (strfcpy allows the same buffer) only sets the dash
        // mode; the type stays CONT_LINE.
        CONT_set_format(ptype, st.format);
        type = CONT_LINE;
    } else if (ptype > 0) {
        type = ptype;
    } else if (FLAG_batch()) {
        type = CONT_FILL;
    } else {
        char answer[12] = "";  // up to 10 characters
        VYK_prompts("Color fill (C) or Line (L) contours: ", answer, 11);
        // "dln" and "ndln" set only the dash mode and keep the line type.
        if (stricmp(answer, "none") == 0) type = CONT_NONE;
        else if (stricmp(answer, "value") == 0 || stricmp(answer, "gvalue") == 0) type = CONT_VALUE;
        else if (stricmp(answer, "cf") == 0) type = CONT_FILL;
        else if (stricmp(answer, "lcf") == 0) type = CONT_LFILL;
        else if (stricmp(answer, "ln") == 0) type = CONT_LINE;
        else if (stricmp(answer, "dln") == 0) st.dash = CONT_DASH_ALL;
        else if (stricmp(answer, "ndln") == 0) st.dash = CONT_DASH_NEG;
        else if (std::strchr("cCyY", answer[0]) && answer[0]) type = CONT_FILL;
    }
    CONT_set_type(type);
    return st.cont_type;
}
