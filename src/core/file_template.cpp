// File-name templates: the language that turns a template, a date and a few key texts into a
// file name, and a template into the pattern of the names it can make.
//
// A template holds date fields, %Y %y %m %b %d %j %h %n (a number between '%' and the letter is
// a step: the value is rounded down to a multiple of it), %e the extension, %% a '%', %C %D %F
// %R %G %W %I %T %M %S and %{resource} directories taken from resources, any other %c the text
// of key c (a number is then a width); braces outside a directive are dropped and a blank is
// written as '_'.  The forced date (the `hour` resource) overrides or steps the fields.
//
// Each evaluation of a template also sets the period, the time between two files of the series:
// the finest time directive decides it (a forced step of that field assigns it outright).
//
// A step of 0 has no meaning: it is taken as no step, with a warning.  A key refuses the whole
// name when it could take it into another directory.  The state a template is evaluated with
// (forced date, keys, extension, period) belongs to the naming conventions (file_name.cpp),
// which hand it over with each call.
#include "vykbase.h"
#include "vykmess.h"
#include "vykfile.h"
#include "vykfname.h"
#include "vykdate.h"
#include "vykresrc.h"
#include "file_internal.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

namespace {

/// Largest step or width read from a template; larger numbers are taken as this one.
constexpr int STEP_MAX = 99999;

/// Resources named by the path directives.
struct Path_directive {
    char letter;
    const char *resource;
};
constexpr Path_directive path_directives[] = {
    {'C', "con_path"},  {'D', "data_path"},  {'F', "file_path"},  {'R', "raw_path"},
    {'G', "grid_path"}, {'W', "watch_path"}, {'I', "image_path"}, {'T', "text_path"},
    {'M', "model_path"}, {'S', "sat_path"},
};

const char *path_resource(int c)
{
    for (const Path_directive &p : path_directives)
        if (p.letter == c)
            return p.resource;
    return nullptr;
}

int clamp_int(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

/// A forced date field: not forced, a fixed value, or a step of `step` units from `offset`.
struct Forced {
    enum Kind { NONE, FIXED, STEP } kind = NONE;
    int step = 0;
    int offset = 0;
    bool zero_step = false;  // a step code whose step is 0: taken as not forced
};

/// The forced day: -9999 not forced, 0 or more fixed, -k every k days.
Forced forced_day(int f)
{
    Forced r;
    if (f == VYK_MISS)
        return r;
    if (f >= 0) {
        r.kind = Forced::FIXED;
        return r;
    }
    r.kind = Forced::STEP;
    r.step = clamp_int(-int64_t{f});
    return r;
}

/// The forced hour or minute: -9999 not forced, 0 or more fixed, -(100 o + k) every k units
/// from o.  A code whose k is 0 is no step.
Forced forced_clock(int f)
{
    Forced r = forced_day(f);
    if (r.kind != Forced::STEP)
        return r;
    const int64_t code = -int64_t{f};
    if (code % 100 == 0) {
        r = Forced{};
        r.zero_step = true;
        return r;
    }
    r.step = static_cast<int>(code % 100);
    r.offset = static_cast<int>(code / 100);
    return r;
}

/// A directive read from a template at position i (the '%'): its step, whether a number was
/// given, the directive character and the position after it.  False for a '%' that ends the
/// template (alone or with its number).
struct Directive {
    int n = 1;
    bool given = false;
    char letter = '\0';
    size_t next = 0;
};

bool read_directive(const std::string &t, size_t i, Directive &d)
{
    size_t j = i + 1;
    int64_t acc = 0;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) {
        acc = std::min<int64_t>(acc * 10 + (t[j] - '0'), STEP_MAX);
        d.given = true;
        ++j;
    }
    if (j >= t.size())
        return false;
    d.n = d.given ? static_cast<int>(acc) : 1;
    d.letter = t[j];
    d.next = j + 1;
    return true;
}

bool is_date_directive(char c)
{
    return c != '\0' && std::strchr("Yymbdjhn", c) != nullptr;
}

/// A value rounded down to a multiple of n; -9999 for a missing (negative) value.
int round_down(int v, int n)
{
    return v < 0 ? VYK_MISS : (v / n) * n;
}

/// The hour or minute written for a field: fixed forced value rounded by n, a forced step, or
/// the input rounded by n.
int clock_value(const Forced &f, int forced, int input, int n)
{
    if (f.kind == Forced::FIXED)
        return (forced / n) * n;
    if (f.kind == Forced::STEP) {
        if (input < 0)
            return VYK_MISS;
        return clamp_int(int64_t{input / f.step} * f.step + f.offset);
    }
    return round_down(input, n);
}

/// The day written for %d (and used by %j): fixed forced day, forced step, or input by n.
int day_value(const Template_state &st, const Forced &f, int input, int n)
{
    if (f.kind == Forced::FIXED)
        return st.set.day;
    if (f.kind == Forced::STEP)
        return round_down(input, f.step);
    return round_down(input, n);
}

/// Whether a key text may stand in a file name: keys often come from data files (station
/// identifiers, names read from headers), and a '/' or a whole "." or ".." would take the name
/// into another directory.
bool key_is_safe(const std::string &text)
{
    return text.find('/') == std::string::npos && text != "." && text != "..";
}

/// Writes the text of key c; "0" when the key is empty; with a width at most that many
/// characters.  A key that is not safe refuses the whole name (with a warning).
void put_key(const Template_state &st, Name_buffer &out, unsigned char c, const Directive &d)
{
    const char *text = st.keys[c];
    FILE_from key;
    FILE_set_from(&key, FILE_DATA, "a file name key");
    out.from(key, false);
    const std::string piece = d.given ? std::string(text, strnlen(text, static_cast<size_t>(d.n)))
                                      : std::string(text);
    if (!key_is_safe(piece)) {
        MESS_print(M_WARN, "FILE_set_date: key %c refused in a file name: %s\n", c, text);
        out.refuse();
    } else if (piece.empty()) {
        out.put('0');
    } else {
        out.put(piece.c_str());
    }
}

/// A date directive (Y y m b d j h n) of step n: writes the field of the input date, or the
/// forced field that overrides or steps it, and stores it in the file date; the day, hour and
/// minute directives also set the period.
void put_date(Template_state &st, Name_buffer &out, char letter, int n, const Date &in)
{
    Date &file = st.file_date;
    const Date &set = st.set;
    switch (letter) {
    case 'Y': {
        const int v = set.year != VYK_MISS ? set.year : round_down(in.year, n);
        out.put_num(v, 4);
        file.year = v < 0 ? VYK_MISS : v;
        break;
    }
    case 'y':
        if (set.year != VYK_MISS) {
            out.put_num(((set.year % 100) + 100) % 100, 2);
            file.year = set.year;
        } else if (in.year < 0) {
            out.put("00");
            file.year = VYK_MISS;
        } else {
            const int yy = ((in.year % 100) / n) * n;
            out.put_num(yy, 2);
            file.year = yy + (in.year / 100) * 100;
        }
        break;
    case 'm':
    case 'b': {
        int v = set.month != VYK_MISS ? set.month : round_down(in.month, n);
        if (v < 0)
            v = VYK_MISS;
        if (letter == 'm')
            out.put_num(v, 2);
        else
            out.put(v >= 1 && v <= 12 ? DATE_month_lower(v) : "xxx");
        file.month = v;
        break;
    }
    case 'd': {
        const int v = day_value(st, forced_day(set.day), in.day, n);
        out.put_num(v, 2);
        file.day = v < 0 ? VYK_MISS : v;
        file_period_rule(st, 'd', n);
        break;
    }
    case 'j': {
        const Forced fday = forced_day(set.day);
        const int day = day_value(st, fday, in.day, n);
        int jday = VYK_MISS;
        if (in.year >= 0 && in.month >= 0 && day >= 0)
            DATE_monday_julian(in.year, in.month, day, &jday);
        out.put_num(jday, 3);
        file.month = in.month < 0 ? VYK_MISS : in.month;
        file.day = fday.kind == Forced::FIXED ? set.day : (in.day < 0 ? VYK_MISS : in.day);
        file.jday = jday;
        file_period_rule(st, 'j', n);
        break;
    }
    case 'h':
    case 'n': {
        const bool hour = letter == 'h';
        const Forced f = forced_clock(hour ? set.hour : set.min);
        if (f.zero_step)
            MESS_print(M_WARN, "FILE_set_date: Forced %s step 0 means no step\n",
                       hour ? "hour" : "minute");
        const int v = hour ? clock_value(f, set.hour, in.hour, n)
                           : clock_value(f, set.min, in.min, n);
        out.put_num(v, 2);
        (hour ? file.hour : file.min) = v < 0 ? VYK_MISS : v;
        file_period_rule(st, letter, n);
        break;
    }
    default:
        break;
    }
}

/// A directory of a path directive or of "%{resource}": the user's own directory when a series
/// continues in it, else the resource's text, else unset.
void put_dir(Name_buffer &out, const char *resource, const char *unset, bool have_path,
             const std::string &path)
{
    FILE_from dir;
    if (have_path) {
        out.from(dir);
        out.put(path.c_str());
    } else {
        const char *v = file_resource_text(resource);
        FILE_set_from(&dir, v ? RES_get_origin(resource) : FILE_TYPED);
        out.from(dir);
        out.put(v ? v : unset);
    }
}

/// Appends text to a glob pattern so that it matches itself only.
void put_literal(std::string &pattern, const char *text)
{
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '*' || *p == '?' || *p == '[' || *p == '\\')
            pattern += '\\';
        pattern += *p;
    }
}

}  // namespace

/// A resource value, NULL when the resource is unset or has no text.
const char *file_resource_text(const char *name)
{
    const char *v = RES_get(name);
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}

/// The period rule for one time directive of step n; returns the period.
int file_period_rule(Template_state &st, int directive, int n)
{
    if (n < 1)
        n = 1;
    int64_t unit;
    Forced f;
    switch (directive) {
    case 'd':
    case 'j':
        unit = 86400;
        f = forced_day(st.set.day);
        break;
    case 'h':
        unit = 3600;
        f = forced_clock(st.set.hour);
        break;
    case 'n':
        unit = 60;
        f = forced_clock(st.set.min);
        break;
    default:
        return st.late_off;
    }
    if (f.kind == Forced::STEP) {
        st.late_off = clamp_int(f.step * unit);
    } else {
        const int candidate = clamp_int(n * unit);
        if (st.late_off == VYK_MISS || candidate < st.late_off)
            st.late_off = candidate;
    }
    return st.late_off;
}

/// Evaluates a template for the input date into out, storing the fields used in the file date.
void file_template_name(Template_state &st, const std::string &t, const Date &in, bool have_path,
                        const std::string &path, Name_buffer &out)
{
    size_t i = 0;
    while (i < t.size()) {
        out.from(st.conv_from);  // the template's own text
        const char c = t[i];
        if (c != '%') {
            if (c == ' ')
                out.put('_');
            else if (c != '{' && c != '}')
                out.put(c);
            ++i;
            continue;
        }
        Directive d;
        if (!read_directive(t, i, d)) {
            out.put(t.c_str() + i);  // a '%' ending the template stands for itself
            break;
        }
        i = d.next;
        const char letter = d.letter;
        const char *dir = path_resource(letter);
        const bool is_key = letter != 'e' && letter != '%' && letter != '{' && !dir &&
                            !is_date_directive(letter);
        if (d.given && d.n == 0 && (is_key || is_date_directive(letter))) {
            MESS_print(M_WARN, "FILE_set_date: %%0%c: a step or width of 0 is taken as none\n",
                       letter);
            d.given = false;
            d.n = 1;
        }
        if (is_date_directive(letter)) {
            put_date(st, out, letter, d.n, in);
        } else if (letter == 'e') {
            out.put(st.ext.c_str());
        } else if (letter == '%') {
            out.put('%');
        } else if (letter == '{') {
            const size_t close = t.find('}', i);
            if (close == std::string::npos) {
                // No closing brace: the '%' stands for itself, the rest is read as usual.
                out.put('%');
                i = d.next - 1;
                continue;
            }
            const std::string name = t.substr(i, close - i);
            i = close + 1;
            put_dir(out, name.c_str(), "", have_path, path);
        } else if (dir) {
            put_dir(out, dir, ".", have_path, path);
        } else {
            put_key(st, out, static_cast<unsigned char>(letter), d);
        }
    }
}

/// The glob pattern of the candidate files of template t.
std::string file_template_pattern(const Template_state &st, const std::string &t)
{
    std::string pattern;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c != '%') {
            if (c != '{' && c != '}')
                pattern += c;
            ++i;
            continue;
        }
        Directive d;
        if (!read_directive(t, i, d)) {
            pattern += t.substr(i);
            break;
        }
        i = d.next;
        switch (d.letter) {
        case 'Y':
            pattern += "?[0-9]??";
            break;
        case 'y':
        case 'm':
        case 'd':
        case 'h':
        case 'n':
            pattern += "[0-9]?";
            break;
        case 'b':
            pattern += "?[a-z]?";
            break;
        case 'j':
            pattern += "?[0-9]?";
            break;
        case 'e':
            if (st.ext.empty())
                pattern += '*';
            else
                put_literal(pattern, st.ext.c_str());
            break;
        case '%':
            pattern += '%';
            break;
        case '{': {
            const size_t close = t.find('}', i);
            if (close == std::string::npos) {
                pattern += '%';
                i = d.next - 1;
                break;
            }
            const std::string name = t.substr(i, close - i);
            i = close + 1;
            if (const char *v = file_resource_text(name.c_str()))
                put_literal(pattern, v);
            break;
        }
        default:
            if (const char *res = path_resource(d.letter)) {
                const char *v = file_resource_text(res);
                put_literal(pattern, v ? v : ".");
            } else {
                const char *text = st.keys[static_cast<unsigned char>(d.letter)];
                if (text[0] != '\0')
                    put_literal(pattern, text);
                else if (d.given)
                    pattern.append(static_cast<size_t>(std::min(d.n, FILE_NAME_MAX)), '?');
                else
                    pattern += '*';
            }
            break;
        }
    }
    return pattern;
}

const char *FILE_path_resource(int directive)
{
    return path_resource(directive);
}
