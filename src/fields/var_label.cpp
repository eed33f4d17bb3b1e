// var_label.cpp: time, level and variable codes written as the short texts of file keys and
// listings and as the long texts of plot labels.  How much a label says depends on the plot's
// label type: types -1 to 1 write the time statistic and the level before the variable, types
// below 0 the variable's abbreviation instead of its description, types above 0 the slot's
// format after it.
#include "var_internal.h"
#include "vykframe.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using std::optional;
using std::string;

string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
string fmt(const char *format, ...)
{
    char buf[128];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

char *put(char *str, size_t size, const string &text)
{
    if (str && size > 0) strfcpy(str, size, text.c_str());
    return str;
}

const char *stat_word(int stat)
{
    switch (stat) {
    case 2: return "rng ";
    case 3: return "avg ";
    case 4: return "acc ";
    case 5: return "dif ";
    case 6: return "max ";
    case 7: return "min ";
    case 13: return "iavg ";
    case 18: return "var ";
    case 23: return "uavg ";
    default: return "";
    }
}

/// The pieces of a time code: statistic, start P1, end P2 and the length N of its range.
struct TimeCode {
    int stat, p1, p2, n;
    explicit TimeCode(int time)
        : stat(time / 1000000), p1(time % 1000000 / 1000), p2(time % 1000),
          n(stat <= 9 ? std::abs(p2 - p1) : p2)
    {
    }
};

/// How the level of a level type is written: the number (or numbers) it takes from the level
/// code, put before the type's words.
enum class Shape {
    none,             // nothing: the level is not written
    named,            // the words alone
    surface,          // the words, then "[n]" for a numbered surface
    whole,            // the level
    fraction,         // the level in ten-thousandths ("%3.2f")
    pair,             // bottom-top, the code's two parts as they are
    pair_hundreds,    // bottom-top in hundreds
    pair_hundredths,  // bottom-top in hundredths ("%3.2f")
    pair_whole,       // bottom-top as "%3.0f"
    height_layer,     // pair_hundreds; the long text names layers about the tropopause
    pressure_layer,   // a layer of pressures in tens, or about the surface or the tropopause
};

/// The words of one level type: the short text of file keys and listings (VAR_level) and the
/// long text of plot labels (VAR_make_datalevel).
struct LevelWords {
    int type;
    Shape shape;
    const char *brief;
    const char *full;
};

constexpr LevelWords LEVELS[] = {
    {0, Shape::none, "", ""},
    {1, Shape::surface, "sfc", "Surface"},
    {2, Shape::named, "cld_bot", "Cloud base"},
    {3, Shape::named, "cld_top", "Cloud top"},
    {4, Shape::named, "frz", "Frz level"},
    {5, Shape::named, "lcl", "LCL"},
    {6, Shape::named, "mwnd", "Max wind"},
    {7, Shape::named, "trop", "Tropopause"},
    {8, Shape::named, "top", "Top"},
    {9, Shape::none, "", ""},
    {10, Shape::none, "", ""},
    {100, Shape::whole, "mb", " mb"},
    {101, Shape::pressure_layer, "mb", " mb"},
    {102, Shape::named, "sl", "Sea level"},
    {103, Shape::whole, "m", " m"},
    {104, Shape::height_layer, "m", " m"},
    {105, Shape::whole, "m_ag", " m AG"},
    {106, Shape::pair_hundreds, "m_ag", " m AG"},
    {107, Shape::fraction, "sig", " sigma"},
    {108, Shape::pair_hundredths, "sig", " sigma"},
    {109, Shape::whole, "lev", " lev"},
    {111, Shape::whole, "cm_bg", " cm BG"},
    {112, Shape::pair, "cm_bg", " cm BG"},
    {113, Shape::whole, "K", " K"},
    {114, Shape::pair_whole, "K", " K"},
    {115, Shape::whole, "mb_ag", " mb AG"},
    {116, Shape::pair, "mb_ag", " mb AG"},
    {117, Shape::whole, "*10^-6Km2/kgs", "*10^-6 Km2/kgs"},
    {119, Shape::fraction, "eta", " Eta"},
    {120, Shape::pair_hundredths, "eta", " Eta"},
    {200, Shape::named, "whole", "Whole atms"},
    {204, Shape::named, "top_frz", "Top frz level"},
    {206, Shape::named, "gscld_bot", "Grid cld bot lvl"},
    {207, Shape::named, "gscld_top", "Grid cld top lvl"},
    {209, Shape::named, "blcld_bot", "Bound lyr cld bot"},
    {210, Shape::named, "blcld_top", "Bound lyr cld top"},
    {211, Shape::named, "blcld_lyr", "Bound lyr cld lyr"},
    {212, Shape::named, "lcld_bot", "Low cld bot lvl"},
    {213, Shape::named, "lcld_top", "Low cld top lvl"},
    {214, Shape::named, "lcld_lyr", "Low cld lyr"},
    {215, Shape::named, "cld_ceil", "Cld ceiling"},
    {222, Shape::named, "mcld_bot", "Mid cld bot lvl"},
    {223, Shape::named, "mcld_top", "Mid cld top lvl"},
    {224, Shape::named, "mcld_lyr", "Mid cld lyr"},
    {232, Shape::named, "hcld_bot", "High cld bot lvl"},
    {233, Shape::named, "hcld_top", "High cld top lvl"},
    {234, Shape::named, "hcld_lyr", "High cld lyr"},
    {242, Shape::named, "conv_bot", "Conv cld bot lvl"},
    {243, Shape::named, "conv_top", "Conv cld top lvl"},
    {244, Shape::named, "conv_lyr", "Conv cld lyr"},
    {245, Shape::named, "wbzero", "Wet bulb zero lvl"},
    {246, Shape::named, "maxepot", "Max eq pot temp lvl"},
    {247, Shape::named, "equilib", "Equilibrium lvl"},
    {248, Shape::named, "sccld_bot", "Shal Conv cld bot lvl"},
    {249, Shape::named, "sccld_top", "Shal Conv cld top lvl"},
    {251, Shape::named, "dccld_bot", "Deep Conv cld bot lvl"},
    {252, Shape::named, "dccld_top", "Deep Conv cld top lvl"},
    {253, Shape::named, "sclw_bot", "Supercool liq wat bot"},
    {254, Shape::named, "sclw_top", "Supercool liq wat top"},
};

const LevelWords *level_words(int ltype)
{
    for (const LevelWords &w : LEVELS)
        if (w.type == ltype) return &w;
    return nullptr;
}

// Markers in the units part of a layer, as written.
constexpr int SFC_BOTTOM = 1900, SFC_OFFSET = 2000, TROP_BOTTOM = 1950;
constexpr int TROP_ABOVE = 995, TROP_BELOW = 996;

/// A layer of pressures (level = top * 1000 + bottom, both in tens of mb): the long text names
/// three common layers and layers from the tropopause, and writes the bottom first; the short
/// text writes the top first.
string pressure_layer(int level, bool full, const char *words)
{
    if (full) {
        if (level == 510) return "1000-500 mb";
        if (level == 508) return "850-500 mb";
        if (level == 599) return "SFC-500 mb";
    }
    if (level <= 1000) return "";
    const int bottom = 10 * (level % 1000), top = 10 * (level / 1000);
    if (bottom == SFC_BOTTOM || bottom == SFC_OFFSET) return fmt("sfc-%d", top) + words;
    if (full && bottom == TROP_BOTTOM) return fmt("trop-%d", top) + words;
    if (bottom > SFC_OFFSET) return fmt("sfc[%d]-%d", bottom - SFC_OFFSET, top) + words;
    return (full ? fmt("%d-%d", bottom, top) : fmt("%d-%d", top, bottom)) + words;
}

/// The level text of w: the long one of labels (full) or the short one.
string level_text(const LevelWords &w, int level, bool full)
{
    const char *words = full ? w.full : w.brief;
    const int t = level / 1000, b = level % 1000;
    switch (w.shape) {
    case Shape::none: return "";
    case Shape::named: return words;
    case Shape::surface:
        if (level > SFC_OFFSET) return words + fmt("[%d]", level - SFC_OFFSET);
        if (level >= 1) return words + fmt("[%d]", level);
        return words;
    case Shape::whole: return fmt("%d", level) + words;
    case Shape::fraction: return fmt("%3.2f", level / 10000.0) + words;
    case Shape::pair: return fmt("%d-%d", b, t) + words;
    case Shape::height_layer:
        if (full && b == TROP_ABOVE) return fmt("trop+%d", 100 * t) + words;
        if (full && b == TROP_BELOW) return fmt("trop-%d", 100 * t) + words;
        return fmt("%d-%d", 100 * b, 100 * t) + words;
    case Shape::pair_hundreds: return fmt("%d-%d", 100 * b, 100 * t) + words;
    case Shape::pair_hundredths: return fmt("%3.2f-%3.2f", b / 100.0, t / 100.0) + words;
    case Shape::pair_whole:
        return fmt("%3.0f-%3.0f", static_cast<double>(b), static_cast<double>(t)) + words;
    case Shape::pressure_layer: return pressure_layer(level, full, words);
    }
    return "";
}

/// The short level text; nothing for a level type without one (the caller's text stays).
optional<string> brief_level(int ltype, int level)
{
    if (const LevelWords *w = level_words(ltype)) return level_text(*w, level, false);
    if (ltype > 0) MESS_print(M_WARN, "VAR_make_datatype: no ltype: %d\n", ltype);
    return std::nullopt;
}

/// The long level text of a label.
string full_level(int ltype, int level)
{
    if (const LevelWords *w = level_words(ltype)) return level_text(*w, level, true);
    if (ltype > 0) MESS_print(M_WARN, "VAR_make_datatype: no ltype: %d\n", ltype);
    return "";
}

/// The time statistic and level of a label.
string data_level(int time, int ltype, int level)
{
    string text;
    const TimeCode tc(time);
    if (tc.stat > 1) {
        const char *unit = tc.p2 < 800 ? "%d hour " : tc.p2 < 900 ? "%d day " : "%d month ";
        text = fmt(unit, tc.n);
        text += stat_word(tc.stat);
    }
    return text + full_level(ltype, level);
}

bool with_level(int lab_type) { return lab_type >= -1 && lab_type <= 1; }

string data_type(int time, int ltype, int level, int variable, const char *units)
{
    string text;
    if (with_level(PLT_get_label_type())) {
        text = data_level(time, ltype, level);
        if (!text.empty()) text += ' ';
    }
    char var[VAR_LABEL_LEN];
    return text + VAR_str(var, variable, units);
}

string form_data_type(const VAR_data &d)
{
    string text = data_type(d.time, d.ltype, d.level, d.var[0], d.units);
    if (d.format[0] && PLT_get_label_type() > 0) text += string(" - ") + d.format;
    return text;
}

}  // namespace

char *VAR_time(char *str, size_t size, int time)
{
    if (time == VYK_MISS) return put(str, size, "miss");
    const TimeCode tc(time);
    if (tc.stat < 2) return put(str, size, tc.p2 == 0 ? string("init") : fmt("%dhr", tc.p2));
    return put(str, size, fmt("%dhr-%d", tc.p2, tc.n) + stat_word(tc.stat));
}

char *VAR_level(char *str, size_t size, int ltype, int level)
{
    const optional<string> text = brief_level(ltype, level);
    return text ? put(str, size, *text) : str;
}

int VAR_level_named(int ltype) { return ltype <= 0 || level_words(ltype) ? 1 : 0; }

int VAR_make_datalevel(int time, int ltype, int level, char *str, size_t size)
{
    put(str, size, data_level(time, ltype, level));
    return 0;
}

int VAR_make_datatype(int time, int ltype, int level, int variable, const char *units, char *str,
                      size_t size)
{
    put(str, size, data_type(time, ltype, level, variable, units));
    return 0;
}

int VAR_make_var_datatype(int ind, char *str, size_t size)
{
    const VAR_data *d = VAR_get_var(ind);
    put(str, size, data_type(d->time, d->ltype, d->level, d->var[0], d->units));
    return 0;
}

int VAR_make_var_form_datatype(int ind, char *str, size_t size)
{
    put(str, size, form_data_type(*VAR_get_var(ind)));
    return 0;
}

int VAR_make_vardata_form_datatype(const VAR_data *var, char *str, size_t size)
{
    if (var) put(str, size, form_data_type(*var));
    return 0;
}

int VAR_make_devtype(int time, int ltype, int level, const char *variable, const char *units,
                     char *str, size_t size)
{
    string text;
    if (with_level(PLT_get_label_type())) {
        text = data_level(time, ltype, level);
        if (!text.empty()) text += ' ';
    }
    text += string(variable ? variable : "") + " (" + (units ? units : "") + ")";
    put(str, size, text);
    return 0;
}

int VAR_print_info(M_type lev, const VAR_data *data)
{
    if (!data) return 0;
    const string text = data_type(data->time, data->ltype, data->level, data->var[0], data->units);
    MESS_print(lev, "%s\n", text.c_str());
    return 0;
}

namespace {

/// The label-type words of plot_param, each a prefix of four characters.
struct LabelWord {
    const char *word;
    int type;
};
constexpr LabelWord LABEL_WORDS[] = {{"labm", PLT_LABEL_MIN},
                                     {"labs", PLT_LABEL_SIMPLE},
                                     {"labn", PLT_LABEL_NORMAL},
                                     {"labc", PLT_LABEL_COMPLETE}};

const LabelWord *label_word(const char *word)
{
    for (const LabelWord &t : LABEL_WORDS)
        if (strnicmp(word, t.word, 4) == 0) return &t;
    return nullptr;
}

}  // namespace

int VAR_param_known(const char *word) { return word && label_word(word) ? 1 : 0; }

int VAR_param_decode()
{
    const word_list words = RES_word_list("plot_param");
    for (int i = 0; i < words.count; i++)
        if (const LabelWord *t = label_word(words[i])) PLT_set_label_type(t->type);
    return 0;
}
