// The named colour table: up to 256 named colours loaded from colour-table files, colour codes
// that add entries as they are named, and the reserved colour words.
//
// A colour-table file is plain text read one line of at most 100 characters at a time.  A line
// beginning '#' is a comment, a line "END" (any case) closes the fill colours, and every other
// line is an entry "[slot] name red green blue" (floats 0..1) or "[slot] name #RRGGBB".  Lines
// are numbered by a running position from 0; an entry is stored at its position plus the
// number of entries the earlier files of the list gave, and a leading slot number moves the
// position first.  Nothing is ever stored outside the 256 slots.
#include "vykgks.h"
#include "vyk.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

/// One entry of the table.
struct RGB {
    char name[CLR_NAME_MAX + 1];
    float red;
    float grn;
    float blu;
};

/// Longest line of a colour-table file.
constexpr int LINE_MAX_LEN = 100;
/// Slots 0 to BASE_SLOTS - 1 keep their names across loads until a file overwrites them.
constexpr int BASE_SLOTS = 16;

/// The default colour table.
constexpr const char *DEFAULT_TABLE = "vyk.clr";

/// The table: its entries, how many are in use and how many of them the fills take.
struct State {
    RGB colors[CLR_MAX]{};
    int num_colors = 0;
    int num_fill = 0;
};
State &state() { return vyk::state_record<State>(); }

/// What the loads have reported (a table is loaded for every plot: each is said once).
struct ClrReports {
    std::string reported_list;      // the last list named by the user whose failure was said
    bool default_reported = false;  // the default table was not found, and that was said
};
ClrReports &clr_reports()
{
    return vyk::state_record<ClrReports>();
}

struct Word {
    const char *word;
    int ind;
};

/// The print-only pens.
constexpr Word pens[] = {
    {"pblk", 500}, {"pbblk", 501}, {"ptblk", 502}, {"pwht", 503}, {"pbwht", 504},
    {"ptwht", 505}, {"pgry", 506}, {"pbgry", 507}, {"ptgry", 508},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// A colour component brought into 0..1 (a value that is not a number reads as 0), so that
/// nothing downstream scales a value beyond its range.
float unit(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

/// Reads two hexadecimal digits; -1 when either is not one.
int hex_pair(const char *p)
{
    const int hi = hex_value(p[0]), lo = hi < 0 ? -1 : hex_value(p[1]);
    return lo < 0 ? -1 : hi * 16 + lo;
}

/// Reads three decimal digits, larger values standing for 255; -1 when one is not a digit.
int dec_triple(const char *p)
{
    if (!is_digit(p[0]) || !is_digit(p[1]) || !is_digit(p[2])) return -1;
    const int v = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    return v > 255 ? 255 : v;
}

/// The leading decimal number of a text that begins with a digit, INT_MAX when it is larger.
int leading_number(const char *p)
{
    long long v = 0;
    for (; is_digit(*p); p++) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

/// The entry whose colour lies nearest to (r, g, b) by summed component differences; the
/// lowest such index.
int nearest(float r, float g, float b)
{
    State &st = state();
    int best = 0;
    float best_d = HUGE_VALF;
    for (int i = 0; i < st.num_colors; i++) {
        const float d = std::fabs(r - st.colors[i].red) + std::fabs(g - st.colors[i].grn) +
                        std::fabs(b - st.colors[i].blu);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

/// The entry of an index as the lookups read it: past the last entry the last one; NULL for an
/// empty table or a negative index.
const RGB *entry_of(int ind)
{
    State &st = state();
    if (ind >= st.num_colors) ind = st.num_colors - 1;
    return ind < 0 ? nullptr : &st.colors[ind];
}

/// Reads the entry text after the optional slot number: the name and either three floats or
/// '#' and six hexadecimal digits.  Returns false (entry untouched) when neither form fits.
bool parse_entry(const char *p, RGB &entry)
{
    while (is_blank(*p)) p++;
    const char *name = p;
    while (*p && !is_blank(*p)) p++;
    const size_t name_len = static_cast<size_t>(p - name);
    if (name_len == 0) return false;

    // Three floats, each read as a number where it starts; whatever follows them is ignored.
    float v[3];
    const char *q = p;
    int got = 0;
    for (; got < 3; got++) {
        char *end;
        v[got] = std::strtof(q, &end);
        if (end == q) break;
        q = end;
    }
    if (got < 3) {
        // '#' and exactly six hexadecimal digits, divided by 255.
        while (is_blank(*p)) p++;
        if (p[0] != '#') return false;
        for (int k = 0; k < 3; k++) {
            const int c = hex_pair(p + 1 + 2 * k);
            if (c < 0) return false;
            v[k] = static_cast<float>(c) / 255.0f;
        }
        if (p[7] != '\0' && !is_blank(p[7])) return false;
    }
    strfcpy(entry.name, name, name_len);
    entry.red = unit(v[0]);
    entry.grn = unit(v[1]);
    entry.blu = unit(v[2]);
    return true;
}

/// Reads one colour-table file into the slots from offset on (first: the first file of its
/// list, whose "END" line gives the fill count); highest is raised to the last slot reached.
/// Returns the position of the "END" line, or -1.
int read_file(FILE *fp, bool first, int offset, int &highest)
{
    State &st = state();
    int position = 0, end = -1;
    char line[LINE_MAX_LEN + 1];
    while (fgetnline(fp, line, LINE_MAX_LEN) >= 0) {
        // Past the last slot every further line is ignored, a slot number included, so
        // there is nothing left to read.
        if (position + offset >= CLR_MAX) break;
        trim_cr_string(line);
        trim_string(line);

        if (line[0] == '#') {
            highest = std::max(highest, position + offset);
            continue;
        }
        if (stricmp(line, "END") == 0) {
            highest = std::max(highest, position + offset);
            if (first) end = position;
            continue;
        }

        // An entry, optionally led by the slot number at which it is stored.
        const char *p = line;
        while (is_blank(*p)) p++;
        int at = position;
        if (is_digit(*p)) {
            const char *digits = p;
            while (is_digit(*p)) p++;
            if (*p == '\0' || is_blank(*p)) {
                at = leading_number(digits);
                // A slot number past the table ignores the line altogether.
                if (at >= CLR_MAX - offset) continue;
            } else {
                p = digits;  // a name that begins with digits
            }
        }
        highest = std::max(highest, position + offset);
        position = at;
        RGB &entry = st.colors[position + offset];
        if (!parse_entry(p, entry)) {
            // A line of neither form still takes its slot: an unnamed black entry.
            entry = RGB{};
        }
        // The slot stored is part of the table even when the file ends here.
        highest = std::max(highest, position + offset);
        position++;
    }
    return end;
}

/// Loads the ','-separated list of colour-table files found along the file path, each after
/// the entries of the ones before it (fill_count: the first file sets the fill count).  The
/// names that could not be read are added to missing (', '-separated); returns the number of
/// files read.
int load_list(const char *list_text, bool fill_count, std::string &missing)
{
    State &st = state();
    const word_list files(list_text, ',');
    int highest = 0, offset = 0, loaded = 0;
    for (int f = 0; f < files.count; f++) {
        char full[FILE_NAME_MAX + 1];
        // An empty name would complete to the directory itself, which is no table.
        if (files[f][0] == '\0') continue;
        FILE_add_path(RES_lookup_dir(files[f]), files[f], full);
        FILE *fp = FILE_is_dir(full) ? nullptr : FILE_open_lookup(full, "CLR_read_table");
        if (fp == nullptr) {
            missing += (missing.empty() ? "" : ", ") + std::string(full);
            continue;
        }
        const int end = read_file(fp, f == 0, offset, highest);
        st.num_colors = highest + 1;
        if (f == 0 && fill_count) st.num_fill = end >= 0 ? end : highest;
        offset = st.num_colors;
        FILE_close(fp);
        loaded++;
    }
    return loaded;
}

/// What a colour name stands for: an index, or a colour code to append; known is false for a
/// name that is none of the words, entries and codes, and for a number of no entry or pen.
struct Resolved {
    int ind = CLR_NONE;
    bool known = true;
    bool code = false;
    int rgb[3] = {0, 0, 0};
};

Resolved resolve(const char *name)
{
    State &st = state();
    Resolved r;
    if (name == nullptr || name[0] == '\0') return r;
    if (stricmp(name, "end") == 0) return r.ind = CLR_END, r;
    if (stricmp(name, "none") == 0 || stricmp(name, "off") == 0 || stricmp(name, "back") == 0)
        return r;
    for (const Word &pen : pens)
        if (stricmp(name, pen.word) == 0) return r.ind = pen.ind, r;
    for (int i = 0; i < st.num_colors; i++)
        if (stricmp(name, st.colors[i].name) == 0) return r.ind = i, r;

    const size_t len = std::strlen(name);
    if (name[0] == '#' && (len == 7 || len == 10)) {
        // A colour code: appended under its own text, so naming it again finds the entry.
        // A code with anything but digits of its kind names no colour.
        for (int k = 0; k < 3; k++) {
            r.rgb[k] = len == 7 ? hex_pair(name + 1 + 2 * k) : dec_triple(name + 1 + 3 * k);
            if (r.rgb[k] < 0) return r.known = false, r;
        }
        r.code = true;
        return r;
    }
    if (is_digit(name[0])) {
        // A number is a colour of the table, or a print pen; any other names none (before a
        // table is loaded, any number may come to be one).
        r.ind = leading_number(name);
        r.known = st.num_colors == 0 || r.ind < st.num_colors || std::any_of(std::begin(pens), std::end(pens),
                                                    [&r](const Word &p) { return p.ind == r.ind; });
        return r;
    }
    r.known = false;
    return r;
}

}  // namespace

int CLR_read_table(const char *filename)
{
    State &st = state();
    ClrReports &reports = clr_reports();
    const bool given = filename != nullptr && filename[0] != '\0';
    const char *resource = RES_get("color_table");
    const bool by_resource = !given && resource != nullptr && resource[0] != '\0';
    const char *list_text = given ? filename : by_resource ? resource : DEFAULT_TABLE;

    for (int i = BASE_SLOTS; i < CLR_MAX; i++) st.colors[i].name[0] = '\0';

    // A table the user named that cannot be read is reported once.  When none of the tables
    // named can be read the default table is loaded instead, so that the plot's colours exist;
    // without the default table nothing could be drawn in colour, which is said once.
    std::string missing;
    const bool named = given || by_resource;
    const bool report = named && reports.reported_list != list_text;
    if (named) reports.reported_list = list_text;
    const int loaded = load_list(list_text, by_resource, missing);
    if (loaded > 0 && !missing.empty() && report)
        MESS_print(M_WARN, "CLR_read_table: unable to read the colour table %s; its colours are "
                           "not loaded\n", missing.c_str());
    if (loaded > 0) return 0;
    if (named) {
        if (report)
            MESS_print(M_WARN, "CLR_read_table: unable to read the colour table %s; the default "
                               "table %s is used\n", missing.c_str(), DEFAULT_TABLE);
        missing.clear();
        if (load_list(DEFAULT_TABLE, false, missing) > 0) return 0;
    }
    if (!reports.default_reported) {
        reports.default_reported = true;
        const char *path = RES_get("file_path");
        MESS_print(M_WARN, "CLR_read_table: no colour table %s in the file path %s (set it with "
                           "-fp)\n", DEFAULT_TABLE,
                   path != nullptr ? path : "(not set)");
    }
    return 0;
}

int CLR_clear_table()
{
    State &st = state();
    st.num_colors = 0;
    return 0;
}

int CLR_add(const char *name, float red, float grn, float blu)
{
    State &st = state();
    if (name == nullptr) name = "";
    red = unit(red);
    grn = unit(grn);
    blu = unit(blu);
    if (st.num_colors >= CLR_MAX) {
        // No slot is left: the nearest colour of the table stands in for the new one.
        const int ind = nearest(red, grn, blu);
        MESS_print(M_WARN_C, "CLR_add: colour table full, %s drawn as %s\n", name, st.colors[ind].name);
        return ind;
    }
    const int ind = st.num_colors;
    strfcpy(st.colors[ind].name, name);
    st.colors[ind].red = red;
    st.colors[ind].grn = grn;
    st.colors[ind].blu = blu;
    GPH_set_color(ind, red, grn, blu);
    st.num_colors++;
    return ind;
}

int CLR_get_ind(const char *name)
{
    const Resolved r = resolve(name);
    if (!r.code) return r.ind;
    const auto part = [&r](int k) { return static_cast<float>(r.rgb[k]) / 255.0f; };
    return CLR_add(name, part(0), part(1), part(2));
}

int CLR_known(const char *name)
{
    return resolve(name).known ? 1 : 0;
}

const char *CLR_get_name(int ind)
{
    const RGB *entry = entry_of(ind);
    return entry ? entry->name : "";
}

int CLR_get_rgb(int ind, float *red, float *grn, float *blu)
{
    const RGB *entry = entry_of(ind);
    if (red) *red = entry ? entry->red : 0.0f;
    if (grn) *grn = entry ? entry->grn : 0.0f;
    if (blu) *blu = entry ? entry->blu : 0.0f;
    return 0;
}

int CLR_get_num()
{
    State &st = state();
    return st.num_colors;
}

int CLR_get_num_fill()
{
    State &st = state();
    return st.num_fill;
}
