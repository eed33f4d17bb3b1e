// Attribute sets and attribute strings.
//
// An attribute string is a ':'-separated list of items that sets some fields of a Gattribs and
// leaves the others as they are: a first item without '=' names the colour; keyed items
// "co=", "wi=", "st=", "fo=", "fi=" or "fp=", "sc=" or "hi=", "te=" (keys in any case) and the
// one-letter forms w, s, t, f, h, e (lower case only) followed by their number.  For example
// "magenta:s4" is magenta in line style 4.  The fill-pattern and marker words used in such
// strings and in plot formats are mapped here too.
#include "vykgks.h"
#include "vyk.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// The leading integer of a text (blanks, a sign and digits); 0 when there is none, and the
/// nearest int for a number beyond the int range.
int leading_int(const char *p)
{
    if (p == nullptr) return 0;
    while (is_space(*p)) p++;
    const bool neg = *p == '-';
    if (*p == '+' || *p == '-') p++;
    long long v = 0;
    for (; is_digit(*p); p++)
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

/// The leading decimal number of a text; 0 when there is none.  Words such as "inf" and "nan"
/// and numbers too large for a float are not numbers here.
float leading_float(const char *p)
{
    if (p == nullptr) return 0.0f;
    while (is_space(*p)) p++;
    const char *s = p;
    if (*s == '+' || *s == '-') s++;
    if (!is_digit(*s) && !(*s == '.' && is_digit(s[1]))) return 0.0f;
    const float v = std::strtof(p, nullptr);
    return std::isfinite(v) ? v : 0.0f;
}

/// Line styles by name.
int parse_style(const char *value)
{
    static constexpr const char *names[] = {"sol", "dsh", "lsdsh", "llsdsh", "dot"};
    for (int i = 0; i < 5; i++)
        if (stricmp(value, names[i]) == 0) return i + 1;
    return leading_int(value);
}

/// Applies one item after the leading colour name; colour, when given, receives the name of
/// a colour item.
void apply_item(const char *item, Gattribs *attrib, std::string *colour)
{
    const char *value = item + 3;
    if (strnicmp(item, "co=", 3) == 0) {
        attrib->color = CLR_get_ind(value);
        if (colour) *colour = value;
    }
    else if (strnicmp(item, "wi=", 3) == 0) attrib->width = leading_float(value);
    else if (strnicmp(item, "st=", 3) == 0) attrib->style = parse_style(value);
    else if (strnicmp(item, "fo=", 3) == 0) attrib->font = gget_font_index(value);
    else if (strnicmp(item, "fi=", 3) == 0 || strnicmp(item, "fp=", 3) == 0)
        attrib->fill_pat = ATTR_parse_fill_pat(value);
    else if (strnicmp(item, "sc=", 3) == 0 || strnicmp(item, "hi=", 3) == 0)
        attrib->height = leading_float(value);
    else if (strnicmp(item, "te=", 3) == 0) attrib->expan = leading_float(value);
    else {
        const char *rest = item[0] != '\0' ? item + 1 : item;
        switch (item[0]) {
        case 'w': attrib->width = leading_float(rest); break;
        case 's': attrib->style = leading_int(rest); break;
        case 't': attrib->font = leading_int(rest); break;
        case 'f': attrib->fill_pat = rest[0] == 'M' ? VYK_MISS : leading_int(rest); break;
        case 'h': attrib->height = leading_float(rest); break;
        case 'e': attrib->expan = leading_float(rest); break;
        default: break;  // not an item of an attribute string
        }
    }
}

// A word of a table and the number it stands for.
struct Word {
    const char *word;
    int number;
};

// The number of the first word that matches str, else the number str begins with (0 for
// none).
template <size_t N, class Match>
int word_number(const Word (&words)[N], const char *str, Match match)
{
    if (str == nullptr) return 0;
    for (const Word &w : words)
        if (match(str, w.word)) return w.number;
    return leading_int(str);
}

/// Applies an attribute string; colour, when given, receives the name of the item that set
/// the colour last (empty when none did).
void parse(const char *str, Gattribs *attrib, std::string *colour)
{
    if (str == nullptr || str[0] == '\0' || attrib == nullptr) return;
    const word_list items(str, ':');
    if (items.count == 0) return;
    int first = 0;
    if (items[0][0] != '\0' && std::strchr(items[0], '=') == nullptr) {
        attrib->color = CLR_get_ind(items[0]);
        if (colour) *colour = items[0];
        first = 1;
    }
    for (int i = first; i < items.count; i++) apply_item(items[i], attrib, colour);
}

/// The component's state: the resources whose unknown colour was reported, each with the
/// colour, so that each is named once however often the plots read it.
struct AttribState {
    std::set<std::string> reported;
};
AttribState &attrib_state()
{
    return vyk::state_record<AttribState>();
}

void warn_unknown_colour(const char *resrc, const std::string &colour, int def_color)
{
    AttribState &st = attrib_state();
    if (!st.reported.insert(std::string(resrc) + '\n' + colour).second) return;
    std::string used = "nothing";
    if (def_color >= 0 && def_color < CLR_get_num()) used = CLR_get_name(def_color);
    else if (def_color >= 0) used = "colour " + std::to_string(def_color);
    MESS_print(M_WARN, "ATTRIB_get: colour %s of %s is not in the colour table; the default "
                       "(%s) is used\n", colour.c_str(), resrc, used.c_str());
}

/// The colours the plots draw in by default, for a colour table that does not hold them.
struct BasicColour {
    const char *name;
    float red, grn, blu;
};
constexpr BasicColour BASIC_COLOURS[] = {
    {"white", 1, 1, 1}, {"black", 0, 0, 0},   {"red", 1, 0, 0},    {"green", 0, 1, 0},
    {"blue", 0, 0, 1},  {"magenta", 1, 0, 1}, {"yellow", 1, 1, 0}, {"cyan", 0, 1, 1},
};

/// The default colour of a resource that the colour table does not hold (a table of the user's
/// own without it): added to the table under its name, said once, so that what is drawn in it
/// shows instead of nothing; CLR_NONE for a default that is no basic colour.
int missing_default(const char *resrc, const std::string &colour)
{
    AttribState &st = attrib_state();
    for (const BasicColour &c : BASIC_COLOURS) {
        if (stricmp(colour.c_str(), c.name) != 0) continue;
        if (st.reported.insert(std::string("\n") + c.name).second)
            MESS_print(M_WARN, "ATTRIB_get: the colour table holds no %s, the default colour of "
                               "%s; it is added\n", c.name, resrc ? resrc : "a plot");
        return CLR_add(c.name, c.red, c.grn, c.blu);
    }
    return CLR_NONE;
}

/// Least contrast ratio (of relative luminances, as the web's accessibility rules measure it)
/// of a colour drawn by default against the background: that of graphics and large text.
constexpr float CONTRAST_MIN = 3.0f;

/// Relative luminance of a colour of components 0..1 (sRGB).
float luminance(float r, float g, float b)
{
    const auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
}

float contrast(float la, float lb)
{
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

/// The background's luminance: the kernel's background colour where it agrees with the video
/// mode (a light background in inverse video), else the mode's white or black.
float background_luminance()
{
    float r = 0, g = 0, b = 0;
    gget_color_rgb(-1, &r, &g, &b);
    const float l = luminance(r, g, b);
    const bool light = gget_inverse() != 0;
    if (light == (l > 0.18f)) return l;
    return light ? 1.0f : 0.0f;
}

/// A colour of the table drawn by default, made to stand out against the background: as it is
/// when it does, else the nearest shade of it (darker on a light background, lighter on a dark
/// one) that does, added to the table by its code.  Greys are left as they are: the plots
/// choose black or white by the video mode, and a black box behind a label is meant to be the
/// background's.
int standing_out(int color)
{
    if (color < 0 || color >= CLR_get_num()) return color;
    float r = 0, g = 0, b = 0;
    CLR_get_rgb(color, &r, &g, &b);
    if (r == g && g == b) return color;
    const float back = background_luminance();
    if (contrast(luminance(r, g, b), back) >= CONTRAST_MIN) return color;
    const bool darker = back > 0.18f;
    // Shades in steps of a twentieth towards black or white, each as the code of 8-bit
    // components that names it.
    int sr = 0, sg = 0, sb = 0;
    for (int step = 1; step <= 20; step++) {
        const float t = static_cast<float>(step) / 20;
        const auto shade = [&](float c) {
            return static_cast<int>(std::lround((darker ? c * (1 - t) : c + (1 - c) * t) * 255));
        };
        sr = shade(r), sg = shade(g), sb = shade(b);
        if (contrast(luminance(sr / 255.0f, sg / 255.0f, sb / 255.0f), back) >= CONTRAST_MIN)
            break;
    }
    char code[8];
    std::snprintf(code, sizeof code, "#%02X%02X%02X", sr, sg, sb);
    const int shade = CLR_get_ind(code);
    return shade >= 0 ? shade : color;
}

}  // namespace

int ATTR_parse_fill_pat(const char *str)
{
    static constexpr Word patterns[] = {
        {"sol", 0}, {"st", 1},  {"ost", 2},   {"rst", 3},  {"lst", 4},  {"vln", 5},
        {"||", 5},  {"dlr", 6}, {"\\\\", 6},  {"drl", 7},  {"//", 7},   {"hln", 8},
        {"--", 8},  {"hat", 9}, {"XX", 9},    {"clr", 10}, {"0%", 10},  {"1%", 11},
        {"2%", 12}, {"3%", 13}, {"4%", 14},   {"5%", 15},  {"6%", 16},  {"7%", 17},
        {"8%", 18}, {"9%", 19},
    };
    return word_number(patterns, str,
                       [](const char *s, const char *word) { return stricmp(s, word) == 0; });
}

int ATTR_parse_marker(const char *str)
{
    static constexpr Word markers[] = {
        {"pnt", 1},  {".", 1},      {"plus", 2}, {"+", 2},   {"star", 3},   {"*", 3},
        {"crcl", 4}, {"circle", 4}, {"o", 4},    {"x", 5},   {"sqr", 6},    {"square", 6},
        {"#", 6},    {"tri", 7},    {"^", 7},    {"itri", 9}, {"v", 9},     {"dot", 8},
    };
    // A word counts at the start of the text.
    return word_number(markers, str, [](const char *s, const char *word) {
        return strnicmp(s, word, static_cast<int>(std::strlen(word))) == 0;
    });
}

int ATTRIB_init(Gattribs *attrib)
{
    if (attrib == nullptr) return -1;
    attrib->color = VYK_MISS;
    attrib->width = VYK_MISS;
    attrib->height = VYK_MISS;
    attrib->expan = VYK_MISS;
    attrib->style = VYK_MISS;
    attrib->fill_pat = VYK_MISS;
    attrib->font = VYK_MISS;
    return 0;
}

int ATTRIB_parse(const char *str, Gattribs *attrib)
{
    parse(str, attrib, nullptr);
    return 0;
}

std::string ATTRIB_unknown_color(const char *str)
{
    Gattribs scratch;
    ATTRIB_init(&scratch);
    std::string colour;
    parse(str, &scratch, &colour);
    return colour.empty() || CLR_known(colour.c_str()) ? std::string() : colour;
}

namespace {

/// ATTRIB_get, the default colour shaded to stand out against the background when asked.
int get_attrib(const char *resrc, const char *def, Gattribs *attrib, bool shade)
{
    ATTRIB_parse(def, attrib);
    if (attrib != nullptr && CLR_get_num() > 0) {
        const std::string missing = ATTRIB_unknown_color(def);
        if (!missing.empty()) attrib->color = missing_default(resrc, missing);
        if (shade) attrib->color = standing_out(attrib->color);
    }
    const char *value = resrc != nullptr ? RES_get(resrc) : nullptr;
    if (value == nullptr || attrib == nullptr) return 0;
    const int def_color = attrib->color;
    ATTRIB_parse(value, attrib);
    const std::string colour = ATTRIB_unknown_color(value);
    if (!colour.empty()) {
        // A colour the table does not hold (a typo) draws in the default colour instead of
        // nothing.
        attrib->color = def_color;
        warn_unknown_colour(resrc, colour, def_color);
    }
    return 1;
}

}  // namespace

int ATTRIB_get(const char *resrc, const char *def, Gattribs *attrib)
{
    return get_attrib(resrc, def, attrib, false);
}

int ATTRIB_get_standing_out(const char *resrc, const char *def, Gattribs *attrib)
{
    return get_attrib(resrc, def, attrib, true);
}

int ATTRIB_color_named(const char *who, const char *name)
{
    AttribState &st = attrib_state();
    const int color = CLR_get_ind(name);
    if (name == nullptr || CLR_get_num() == 0 || CLR_known(name)) return color;
    if (st.reported.insert(std::string(who) + '\n' + name).second)
        MESS_print(M_WARN, "%s: colour %s is not in the colour table; what is drawn in it is not "
                           "drawn\n", who, name);
    return CLR_NONE;
}

int ATTRIB_update(Gattribs *attr1, const Gattribs *attr2)
{
    if (attr1 == nullptr || attr2 == nullptr) return -1;
    if (attr2->color != VYK_MISS) attr1->color = attr2->color;
    if (!VYK_is_miss(attr2->width)) attr1->width = attr2->width;
    if (!VYK_is_miss(attr2->height)) attr1->height = attr2->height;
    if (attr2->font != VYK_MISS) attr1->font = attr2->font;
    if (!VYK_is_miss(attr2->expan)) attr1->expan = attr2->expan;
    if (attr2->style != VYK_MISS) attr1->style = attr2->style;
    if (attr2->fill_pat != VYK_MISS) attr1->fill_pat = attr2->fill_pat;
    return 0;
}

int ATTRIB_print(const Gattribs *attrib)
{
    if (attrib == nullptr) return -1;
    MESS_print(M_PRINT, "Color: %d\n", attrib->color);
    MESS_print(M_PRINT, "Style: %d\n", attrib->style);
    MESS_print(M_PRINT, "Height: %5.2f\n", attrib->height);
    MESS_print(M_PRINT, "Width: %5.2f\n", attrib->width);
    MESS_print(M_PRINT, "Expansion: %5.2f\n", attrib->expan);
    MESS_print(M_PRINT, "Fill: %d\n", attrib->fill_pat);
    MESS_print(M_PRINT, "Font: %d\n", attrib->font);
    return 0;
}
