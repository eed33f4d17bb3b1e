// Point-data arithmetic: a constant applied to every value of a file, files combined station by
// station through a station table (sum, max, min, copy, merge, add, sub, mul, div ...), one column
// extracted, and one column of several files in series; and the small command language that
// runs them.
//
// Stations are keyed by their whole identifier.  File words are user text (a command line); the
// identifiers and values read from the files only ever go into the output's lines.
#include "dadodu.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Bucket count handed to TAB_create in RAW_make_table, together with the record size of stat_data.
constexpr int TABLE_BUCKETS = 800;
constexpr int STAT_ID_LEN = RAW_ID_LEN;  // the whole identifier a file can hold
// Longest series label. RAW_series keeps at most 10 characters after the colon of a file word, so
// "a.dat:north_sector" labels its stations "north_sect"; the buffer adds one byte for the
// terminator.
constexpr int SERIES_LABEL_MAX = 10;
constexpr M_type M_CMD = M_DEBUG_C;      // the command's words (0x40000000)
constexpr M_type M_TRACE = M_OUT3;       // what each station gets

/// One station of a station table.
struct stat_data {
    char id[STAT_ID_LEN];
    float lat, lon;
    float value;
    int flag;  // 0 loaded from the first file, else the pass that last touched it + 1
};

// Shared by every function here through vyk::state_record, so settings, header texts and the pass
// count carry over from one command to the next. A miss_val equal to VYK_MISS means no
// substitution is configured.
struct State {
    float miss_val = VYK_MISS;
    bool out_miss = false;
    bool noattr = false;
    word_list ids;  // the `identifier` entries
    // Header written to every output. RAW_make_table replaces it whole with the first file's
    // header; RAW_set_info and set_header_texts change only its info and datim texts and its date.
    RAW_info info{};
    // Counts RAW_math_table calls; nothing shown resets it, so stat_data::flag values keep growing
    // across commands.
    int pass = 0;
};

State &state()
{
    return vyk::state_record<State>();
}

// RAW_set_miss_val(VYK_MISS) switches the substitution off again.
bool miss_set() { return state().miss_val != VYK_MISS; }

void read_identifiers()
{
    State &st = state();
    st.ids = RES_word_list("identifier");
}

// An empty identifier list lets every station through. Otherwise only an exact, case-sensitive
// match of the whole identifier counts, and null entries are skipped.
bool station_wanted(const char *id)
{
    State &st = state();
    if (st.ids.count == 0) return true;
    for (int i = 0; i < st.ids.count; i++)
        if (st.ids[i] && std::strcmp(st.ids[i], id) == 0) return true;
    return false;
}

// The datum's value after the missing-value substitution.
float value_of(const RAW_report &r)
{
    State &st = state();
    // Only the first value of a datum is used. Once a missing value is set, it replaces VYK_MISS,
    // so each_value drops missing data only while no replacement is set.
    if (r.value[0] == VYK_MISS && miss_set()) return st.miss_val;
    return r.value[0];
}

// The resolved name of a file word; the designator of its column points into it.
typedef char Word_name[FILE_NAME_MAX + 1];

// Resolves a file word into name and opens it (mode RAW_READ or RAW_WRITE): the slot, -1 on
// failure.
int open_word(const char *word, int mode, Word_name &name, const char **designator = nullptr)
{
    if (!word) return -1;
    // An exit word is refused with a warning instead of being resolved as a file name.
    if (FILE_is_exit_word(word)) {
        MESS_print(M_WARN, "RAW_math_command: %.40s is no point-data file (a file of that name is ./%.40s)\n",
                   word, word);
        return -1;
    }
    // The save/restore pair brackets the word-specific name setting. A non-empty "current"
    // resource resolves the word through FILE_set_current, otherwise through FILE_set_file.
    FILE_save_name_conv();
    FILE_set_name(word);
    const char *current = RES_get("current");
    if (current && current[0]) FILE_set_current(current, name);
    else FILE_set_file(word, name);
    FILE_restore_name_conv();
    const char *des = nullptr, *fmt = nullptr;
    const int slot = RAW_file_open(name, &des, &fmt, mode);
    if (designator) *designator = des;
    return slot;
}

// An input file and an output file opened together; the input is closed again when the
// output cannot be opened, so a caller sees both or neither.
struct File_pair {
    // Both slots stay -1 until open succeeds. des belongs to the input and lives beside in_name,
    // so it is used only while the pair object exists.
    int in = -1, out = -1;
    const char *des = nullptr;
    Word_name in_name, out_name;
    bool open(const char *ifile, const char *ofile)
    {
        in = open_word(ifile, RAW_READ, in_name, &des);
        if (in < 0) return false;
        out = open_word(ofile, RAW_WRITE, out_name);
        if (out >= 0) return true;
        RAW_close(in);
        in = -1;
        return false;
    }
};

// Reads every datum of a slot with its designator, calling func for each; stops when func
// returns false.
template <typename Func> void each_datum(int slot, const char *designator, Func func)
{
    // The designator is compared by pointer with RAW_field(RAW_FIELD_EACH). In that mode a read
    // returning 0 moves to the next line, and a positive result leaves line unchanged for the next
    // call. In every other mode line advances after each read. Any negative result ends the loop.
    const bool each = designator == RAW_field(RAW_FIELD_EACH);
    RAW_report r{};
    for (int line = 0;;) {
        const int got = RAW_read(slot, &r, designator, &line);
        if (got < 0) break;
        if (each) {
            if (got == 0) {
                line++;
                continue;
            }
            if (r.type == VYK_MISS) continue;  // a line without values
        } else {
            line++;
        }
        if (!func(r)) break;
    }
}

// Calls func(r, v) for every datum of a wanted station that has a value, v after the
// missing-value substitution; stops when func returns false.
template <typename Func> void each_value(int slot, const char *designator, Func func)
{
    // Unwanted stations and values still missing after substitution return true, so reading goes
    // on past them.
    each_datum(slot, designator, [&](const RAW_report &r) {
        if (!station_wanted(r.id)) return true;
        const float v = value_of(r);
        if (v == VYK_MISS) return true;
        return func(r, v);
    });
}

// Only empty texts are filled, so texts already set from the command words take priority over the
// file's header. The date is copied only together with datim.
void set_header_texts(const RAW_info &from)
{
    State &st = state();
    if (st.info.info[0] == '\0') strfcpy(st.info.info, from.info);
    if (st.info.datim[0] == '\0') {
        strfcpy(st.info.datim, from.datim);
        st.info.date = from.date;
    }
}

// Changes r itself, which is why callers pass a copy of the datum they read.
void write_value(int out, RAW_report &r, float v)
{
    r.type = VAR_T_VALUE;
    r.value[0] = v;
    r.value[1] = VYK_MISS;
    RAW_write(out, &r, RAW_LINE, nullptr);
}

stat_data *find(TAB_table *tbl, const char *id) { return static_cast<stat_data *>(TAB_search(tbl, 1, id)); }

// The table operation; false for an operator that only keeps the file's value.
float combine(const char *oper, float t, float v)
{
    // t is the table's value and v the file's value, e.g. max with t=3, v=5 gives 5. Any word
    // without a branch here, such as copy or merge, returns v, so the file's value replaces the
    // table's.
    if (stricmp(oper, "sum") == 0 || stricmp(oper, "add") == 0) return t + v;
    if (stricmp(oper, "sub") == 0) return t - v;
    if (stricmp(oper, "mul") == 0 || stricmp(oper, "scale") == 0) return t * v;
    if (stricmp(oper, "div") == 0) return t / v;
    if (stricmp(oper, "max") == 0) return std::max(t, v);
    if (stricmp(oper, "min") == 0) return std::min(t, v);
    return v;
}

// A constant c on value v; missing (-9999) where "ge" and "le" cut.
float apply_constant(const char *oper, float v, float c)
{
    // a is the datum's value and b the constant. The p forms swap the operands: psub with c=10
    // turns v=3 into 7. "ge" turns a value above c into VYK_MISS_F (c=5: 7 becomes missing, 5
    // stays) and "le" does the same for values below c. An unknown word returns v unchanged.
    struct Op {
        const char *name;
        float (*f)(float, float);
    };
    static const Op ops[] = {
        {"sum", [](float a, float b) { return a + b; }},
        {"add", [](float a, float b) { return a + b; }},
        {"psub", [](float a, float b) { return b - a; }},
        {"sub", [](float a, float b) { return a - b; }},
        {"mul", [](float a, float b) { return a * b; }},
        {"scale", [](float a, float b) { return a * b; }},
        {"div", [](float a, float b) { return a / b; }},
        {"pdiv", [](float a, float b) { return b / a; }},
        {"mod", [](float a, float b) { return std::fmod(a, b); }},
        {"pmod", [](float a, float b) { return std::fmod(b, a); }},
        {"ge", [](float a, float b) { return a > b ? VYK_MISS_F : a; }},
        {"le", [](float a, float b) { return a < b ? VYK_MISS_F : a; }},
    };
    for (const Op &op : ops)
        if (stricmp(oper, op.name) == 0) return op.f(v, c);
    return v;
}

bool read_constant(const char *text, float &c)
{
    char *end;
    const double v = std::strtod(text, &end);
    // Rejects text without a leading number, infinities, NaN and magnitudes beyond float range.
    // Trailing text is ignored, so "2.5x" reads as 2.5.
    if (end == text || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    c = static_cast<float>(v);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The command language
// ---------------------------------------------------------------------------------------------

constexpr const char *table_ops[] = {"sum", "max", "min", "copy", "merge"};
// Second words allowed in the five-word forms. A '#' on the first or third word selects the
// constant form, otherwise the two-file form.
constexpr const char *pair_ops[] = {"add", "sub", "mul", "div", "mod", "ge", "le"};

template <size_t N> bool one_of(const char *word, const char *const (&list)[N])
{
    for (const char *w : list)
        if (stricmp(word, w) == 0) return true;
    return false;
}

// Returns num when there is no "=". Example: {"sum","a","b","c","=","out"} gives 4.
int find_equals(int num, char **cmd, int from)
{
    for (int i = from; i < num; i++)
        if (std::strcmp(cmd[i], "=") == 0) return i;
    return num;
}

// The station table of a file, cleared when it goes.
struct File_table {
    // The destructor clears the table whether or not RAW_make_table succeeded. Copying is deleted
    // so the clear happens only once.
    TAB_table tbl;
    bool made;
    explicit File_table(const char *file)
    {
        TAB_init(&tbl);
        made = RAW_make_table(&tbl, file) == 1;
    }
    ~File_table() { TAB_clear(&tbl); }
    File_table(const File_table &) = delete;
    File_table &operator=(const File_table &) = delete;
};

// Example "sum a b c = out info label": the table is built from a, then b and c are each combined
// with sum. The info text comes from cmd[6] and the date label from cmd[7]. The table is saved to
// out with flag 0, so touched and untouched stations alike are written. Without "=" nothing is
// saved and 1 is returned. RAW_math_table's result is ignored here.
int table_command(int num, char **cmd)
{
    File_table t(cmd[1]);
    if (!t.made) return 0;
    const int eq = find_equals(num, cmd, 2);
    for (int i = 2; i < eq; i++) RAW_math_table(&t.tbl, cmd[0], cmd[i]);
    RAW_set_info(cmd, num, eq + 2);
    int status = 1;
    if (eq + 1 < num && RAW_save_table(&t.tbl, cmd[eq + 1], 0) != 1) status = 0;
    return status;
}

void empty_header_texts()
{
    State &st = state();
    st.info.info[0] = '\0';
    st.info.datim[0] = '\0';
    DATE_init(&st.info.date);
}

int constant_command(int num, char **cmd)
{
    // A leading '#' marks the constant. When the constant comes first, the file is cmd[2], and
    // sub, div and mod become psub, pdiv and pmod because the constant is the left operand. "#10
    // sub a.dat = out" writes 10 - v. cmd[3] is not checked, and cmd[4] is the output.
    const bool first = cmd[0][0] == '#';
    const char *file = first ? cmd[2] : cmd[0];
    const char *c = first ? cmd[0] + 1 : cmd[2] + 1;
    std::string op = cmd[1];
    if (first && (stricmp(cmd[1], "sub") == 0 || stricmp(cmd[1], "div") == 0 || stricmp(cmd[1], "mod") == 0))
        op = "p" + op;
    // Clearing first keeps texts from an earlier command out of this output. cmd[5] and cmd[6]
    // then set them, and RAW_math fills whatever is still empty from the input header.
    empty_header_texts();
    RAW_set_info(cmd, num, 5);
    return RAW_math(op.c_str(), file, c, cmd[4]);
}

int pair_command(int num, char **cmd)
{
    // The table is built from cmd[0], combined with cmd[2] using cmd[1], and saved to cmd[4] with
    // flag 1. Without a missing value, only stations that cmd[2] updated are written. A failed
    // combination still saves the table but returns 0.
    File_table t(cmd[0]);
    if (!t.made) return 0;
    int status = RAW_math_table(&t.tbl, cmd[1], cmd[2]) == 1 ? 1 : 0;
    RAW_set_info(cmd, num, 5);
    if (RAW_save_table(&t.tbl, cmd[4], 1) != 1) status = 0;
    return status;
}

int invalid()
{
    MESS_print(M_WARN, "RAW_math_command: Invalid operation\n");
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

int RAW_parameter()
{
    // Settings are only ever set here, never cleared, so outmiss and noattr stay on once seen. For
    // "miss=-99" the number is read from the sixth character on, giving -99; the word must be
    // longer than five characters.
    State &st = state();
    const word_list list = RES_word_list("parameter");
    for (int i = 0; i < list.count; i++) {
        const char *w = list[i];
        if (!w) continue;
        float v;
        if (strnicmp(w, "miss", 4) == 0) {
            if (std::strlen(w) > 5 && read_constant(w + 5, v)) st.miss_val = v;
            else MESS_print(M_WARN, "RAW_parameter: %s: the missing value needs a number\n", w);
        } else if (stricmp(w, "outmiss") == 0) {
            st.out_miss = true;
        } else if (stricmp(w, "noattr") == 0) {
            st.noattr = true;
        }
    }
    return 0;
}

int RAW_set_miss_val(float val)
{
    State &st = state();
    st.miss_val = val;
    return 0;
}

// cmd[ind] gives the info text and cmd[ind+1] a date label that is decoded into date. A missing,
// empty or "-" word leaves the current text as it is. Always returns 0.
int RAW_set_info(char **cmd, int num, int ind)
{
    State &st = state();
    if (!cmd) return 0;
    auto usable = [](const char *w) { return w && w[0] && std::strcmp(w, "-") != 0; };
    if (ind >= 0 && ind < num && usable(cmd[ind])) strfcpy(st.info.info, cmd[ind]);
    if (ind + 1 >= 0 && ind + 1 < num && usable(cmd[ind + 1])) {
        strfcpy(st.info.datim, cmd[ind + 1]);
        DATE_init(&st.info.date);
        DATE_decode_label(st.info.datim, &st.info.date);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Station tables
// ---------------------------------------------------------------------------------------------

int RAW_make_table(TAB_table *tbl, const char *file)
{
    State &st = state();
    // On failure to open the file, the created table is still left to the caller to clear
    // (File_table does this).
    if (!tbl || TAB_create(tbl, TABLE_BUCKETS, static_cast<int>(sizeof(stat_data)), 1) != 0) {
        MESS_print(M_WARN, "RAW_make_table: Unable to create search table\n");
        return 0;
    }
    Word_name name;
    const char *des;
    const int in = open_word(file, RAW_READ, name, &des);
    if (in < 0) return 0;
    // Replaces the whole shared header, which is why table commands need no empty_header_texts.
    RAW_getinfo(in, &st.info);
    each_value(in, des, [&](const RAW_report &r, float v) {
        // The first datum of a station wins; later data with the same identifier are ignored.
        // Entered stations keep flag 0 from the zeroed record.
        if (find(tbl, r.id)) return true;
        stat_data s{};
        strfcpy(s.id, r.id);
        s.lat = r.lat;
        s.lon = r.lon;
        s.value = v;
        // A failed TAB_enter stops the reading; the table keeps what was entered and 1 is still
        // returned.
        if (TAB_enter(tbl, &s, s.id) != 0) return false;
        MESS_print(M_TRACE, "Entered: %s %f\n", s.id, static_cast<double>(v));
        return true;
    });
    RAW_close(in);
    return 1;
}

int RAW_math_table(TAB_table *tbl, const char *oper, const char *file)
{
    State &st = state();
    if (!tbl || !oper) return 0;
    Word_name name;
    const char *des;
    const int in = open_word(file, RAW_READ, name, &des);
    if (in < 0) return 0;
    RAW_info info{};
    RAW_getinfo(in, &info);
    const int p = st.pass;
    each_value(in, des, [&](const RAW_report &r, float v) {
        stat_data *s = find(tbl, r.id);
        // Example: on pass 0 a station updated by this file gets flag 1 > 0, so a second datum for
        // it in the same file is skipped. On the next file's pass (p=1), flag 1 is not above 1, so
        // the station is updated again.
        if (s && s->flag > p) return true;  // this file has already updated it
        // A station not yet in the table starts from the missing value when one is set, e.g. 0
        // with sum gives 0 + v. Otherwise it starts from VYK_MISS_F and is not combined.
        const float t = s ? s->value : (miss_set() ? st.miss_val : VYK_MISS_F);
        if (t != VYK_MISS) v = combine(oper, t, v);
        if (s) {
            s->value = v;
            s->flag = p + 1;
            MESS_print(M_TRACE, "Updated: %s %f\n", r.id, static_cast<double>(v));
            return true;
        }
        // New stations enter the table only when a missing value is set; otherwise a station must
        // already come from the first file.
        if (!miss_set()) return true;
        stat_data add{};
        strfcpy(add.id, r.id);
        add.lat = r.lat;
        add.lon = r.lon;
        add.value = v;
        add.flag = p + 1;
        if (TAB_enter(tbl, &add, add.id) != 0) return false;
        MESS_print(M_TRACE, "Added: %s %f\n", add.id, static_cast<double>(v));
        return true;
    });
    RAW_close(in);
    st.pass++;
    return 1;
}

// With no missing value set, stations whose flag is below flag are skipped, so flag 1 drops those
// never touched by RAW_math_table. VYK_MISS is never written, and a value equal to the missing
// value is written only with outmiss. Returns 1 when closing the output succeeds.
int RAW_save_table(TAB_table *tbl, const char *file, int flag)
{
    State &st = state();
    if (!tbl) return 0;
    Word_name name;
    const int out = open_word(file, RAW_WRITE, name);
    if (out < 0) return 0;
    RAW_putinfo(out, &st.info);
    TAB_first(tbl);
    while (const stat_data *s = static_cast<const stat_data *>(TAB_next(tbl))) {
        if (!miss_set() && s->flag < flag) continue;
        if (s->value == VYK_MISS || (!st.out_miss && miss_set() && s->value == st.miss_val)) continue;
        RAW_report r{};
        strfcpy(r.id, s->id);
        r.lat = s->lat;
        r.lon = s->lon;
        write_value(out, r, s->value);
        MESS_print(M_TRACE, "Saved: %s %d %f\n", s->id, s->flag, static_cast<double>(s->value));
    }
    return RAW_close(out) == 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------------------------

int RAW_math(const char *oper, const char *ifile, const char *valstr, const char *ofile)
{
    // Each wanted datum is written with the constant applied. A value cut by ge or le is written
    // as VYK_MISS_F. A null ifile fails in open_word and returns 0.
    State &st = state();
    if (!oper || !valstr) return 0;
    MESS_print(M_CMD, "ifile: %s\n", ifile ? ifile : "");
    File_pair files;
    if (!files.open(ifile, ofile)) return 0;
    const int in = files.in, out = files.out;
    const char *des = files.des;
    RAW_info info{};
    RAW_getinfo(in, &info);
    set_header_texts(info);
    RAW_putinfo(out, &st.info);
    float c = 0;
    // An unreadable constant only warns, and 0 is used in its place.
    if (!read_constant(valstr, c)) MESS_print(M_WARN, "RAW_math: %s is not a number; 0 is used\n", valstr);
    each_value(in, des, [&](const RAW_report &r, float v) {
        RAW_report w = r;
        const float res = apply_constant(oper, v, c);
        MESS_print(M_TRACE, "Updated: %s %f\n", w.id, static_cast<double>(res));
        write_value(out, w, res);
        return true;
    });
    RAW_close(in);
    return RAW_close(out) == 0 ? 1 : 0;
}

int RAW_extract(const char *ifile, const char *ofile)
{
    State &st = state();
    File_pair files;
    if (!files.open(ifile, ofile)) return 0;
    const int in = files.in, out = files.out;
    const char *des = files.des;
    RAW_info info{};
    RAW_getinfo(in, &info);
    // With noattr, the input's field format for des is set to an empty text before the column info
    // is read.
    if (st.noattr) RAW_set_field_fmt(in, des, "");
    const bool named = des && !RAW_field_is_num(des);
    const char *column = RAW_get_field_info(in, des);
    char text[RAW_INFO_LEN * 2 + RAW_FIELD_INFO_LEN];
    if (column) {
        std::snprintf(text, sizeof text, "%s-%s", info.info, column);
        strfcpy(st.info.info, text);
    } else if (named) {
        std::snprintf(text, sizeof text, "%s-%s", info.info, des);
        strfcpy(st.info.info, text);
    }
    set_header_texts(info);
    RAW_putinfo(out, &st.info);
    each_value(in, des, [&](const RAW_report &r, float v) {
        RAW_report w = r;
        MESS_print(M_TRACE, "Saved: %s %f\n", w.id, static_cast<double>(v));
        write_value(out, w, v);
        return true;
    });
    RAW_close(in);
    return RAW_close(out) == 0 ? 1 : 0;
}

int RAW_series(char **cmd, int num)
{
    State &st = state();
    if (!cmd) return 0;
    // cmd[0] is the command word. The list of files ends at the first word starting with '=', the
    // output is the next word or "-" when there is none, and the two words after that set the
    // header texts.
    int end = num;
    for (int i = 1; i < num; i++)
        if (cmd[i][0] == '=') {
            end = i;
            break;
        }
    const char *outname = end + 1 < num ? cmd[end + 1] : "-";
    Word_name out_name;
    const int out = open_word(outname, RAW_WRITE, out_name);
    if (out < 0) return 0;
    for (int i = 1; i < end; i++) {
        MESS_print(M_TRACE, "Opening file: %s\n", cmd[i]);
        Word_name in_name;
        const char *des;
        const int in = open_word(cmd[i], RAW_READ, in_name, &des);
        if (in < 0) {
            RAW_abandon(out);  // a series without this file is not the one asked for
            return 0;
        }
        RAW_info info{};
        RAW_getinfo(in, &info);
        // Header texts are taken only from the first file: its column info, then the command
        // words, then its own header for whatever is still empty.
        if (i == 1) {
            if (const char *column = RAW_get_field_info(in, des)) strfcpy(st.info.info, column);
            RAW_set_info(cmd, num, end + 2);
            set_header_texts(info);
            RAW_putinfo(out, &st.info);
        }
        char label[SERIES_LABEL_MAX + 1];
        // Every station of a file gets the same identifier: the text after the colon, or else the
        // file's position. "series a.dat:jan b.dat = out" writes "jan" and then "2". The whole
        // word, colon part included, is what open_word receives.
        const char *colon = std::strchr(cmd[i], ':');
        if (colon) std::snprintf(label, sizeof label, "%.10s", colon + 1);
        else std::snprintf(label, sizeof label, "%d", i);
        each_value(in, des, [&](const RAW_report &r, float v) {
            RAW_report w = r;
            strfcpy(w.id, label);
            MESS_print(M_TRACE, "Saved: %s %f\n", w.id, static_cast<double>(v));
            write_value(out, w, v);
            return true;
        });
        RAW_close(in);
    }
    return RAW_close(out) == 0 ? 1 : 0;
}

int RAW_math_command(int num, char **cmd)
{
    // Parameters and the identifier list are reread on every command, so changed resources apply
    // at once. "ext in x out" reads cmd[1] and writes cmd[3], and cmd[2] is not used. Every
    // invalid form warns and returns 0.
    if (!cmd || num < 1) return invalid();
    for (int i = 0; i < num; i++)
        if (!cmd[i]) return invalid();
    RAW_parameter();
    read_identifiers();
    for (int i = 0; i < num; i++) MESS_print(M_CMD, "Cmd: %d %s\n", i, cmd[i]);
    if (one_of(cmd[0], table_ops)) return num >= 2 ? table_command(num, cmd) : invalid();
    if (stricmp(cmd[0], "ext") == 0) {
        if (num < 4) return invalid();
        return RAW_extract(cmd[1], cmd[3]);
    }
    if (stricmp(cmd[0], "series") == 0) return RAW_series(cmd, num);
    if (num < 5 || !one_of(cmd[1], pair_ops)) return invalid();
    if (cmd[0][0] == '#' || cmd[2][0] == '#') return constant_command(num, cmd);
    return pair_command(num, cmd);
}
