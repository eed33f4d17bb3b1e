// File-name conventions: every data file is named by a template that turns a date and a few key
// texts into a file name.
//
// The naming-convention file (resource `name_conv`, default "name_conv", on the `file_path`
// resource) holds one line per data type: type, template, header template ("-" for none) and an
// optional minimum size; '#' starts a comment line.  FILE_set_name selects the line of a data
// type (exactly, or the first line whose type is a prefix of it, the rest after the type's last
// '_' becoming the extension); a type that no line names is a template of its own.
//
// The template language (date fields, key texts, directories from resources) and the period a
// template sets are file_template.cpp's.
//
// Limits: templates hold at most FILE_CONV_MAX characters and names FILE_NAME_MAX.  A template or
// name that would be longer is never cut down (that could name another file): it is replaced by
// FILE_NAME_TOO_LONG, which no file operation accepts, and the builders return -1.  Candidate
// files are listed in-process (glob), never through a shell.
//
// A template keeps where it came from: the convention file's lines are a lookup file's, a type
// standing as its own template comes from where the caller took it (the resource it is a word
// of, FILE_set_name_from; the caller's own text for FILE_set_name).  A
// name built remembers the least trusted of its template and the directories put in it
// (FILE_get_name_from), for the writers that check an output; a name whose first character came
// from anything but what the user typed (a key included) is refused as a command right here.
#include "vykbase.h"
#include "vykmess.h"
#include "vykstr.h"
#include "vykfile.h"
#include "vykfname.h"
#include "vykdate.h"
#include "vykresrc.h"
#include "file_internal.h"
#include "vyk_state_internal.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/// What the offset operations divide by when the period is not positive.
constexpr int NO_PERIOD = 100000;
/// Width of the listing of candidate files.
constexpr size_t LIST_WIDTH = 80;

// What a save slot keeps: the convention, its period and the current file name.
struct Convention {
    std::string conv;     // template; empty = no convention
    std::string hconv;    // header template; empty = none
    int late_off = 3600;  // period in seconds; VYK_MISS unknown
    char filename[FILE_NAME_MAX + 1] = "";  // the current file name
    int filename_type = 0;  // its origin: 1 user-given, 0 built or a standard stream
    FILE_from conv_from;    // where the template came from
    FILE_from name_from;    // where the last name built came from (its template, directories)
};

// The component's state; the member initialisers are the start values.
struct State : Convention {
    int min_size = 0;   // minimum size of the convention line
    int rmin_size = 0;  // minimum size set by the caller
    std::string ext;    // extension written by %e
    int header = 0;     // 1 while a header name is built
    // Key texts, indexed by the key character as an unsigned byte.
    char keys[256][FILE_KEY_MAX + 1] = {};
    bool keys_emptied = false;  // the first FILE_set_name empties them once
    // The forced date and the date of the last name built or matched.
    Date set = {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS, 0};
    Date file_date = {VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS,
                      VYK_MISS, VYK_MISS, VYK_MISS, VYK_MISS};
    Convention saved;  // the one save slot
};
State &state()
{
    return vyk::state_record<State>();
}

/// What a template is evaluated with.
Template_state template_state()
{
    State &st = state();
    return {st.set, st.file_date, st.late_off, st.keys, st.ext, st.conv_from};
}

/// Stores a template, or the too-long marker (with a warning) when it has more than
/// FILE_CONV_MAX characters.
void store_template(std::string &dst, const std::string &text, const char *func)
{
    if (text.size() > static_cast<size_t>(FILE_CONV_MAX)) {
        MESS_print(M_WARN, "%s: Template longer than %d characters: %.60s...\n", func,
                   FILE_CONV_MAX, text.c_str());
        dst = FILE_NAME_TOO_LONG;
        return;
    }
    dst = text;
}

/// The directory of the user's file in which a series continues: when the current name is
/// user-given and a full path, the part of it before as many '/' (or a ':' in the second place)
/// from its end as the template has '/' and ':' characters.
bool extract_path(std::string &path)
{
    State &st = state();
    if (st.filename_type != 1 || !FILE_fullpath(st.filename))
        return false;
    int count = static_cast<int>(std::count_if(st.conv.begin(), st.conv.end(),
                                               [](char c) { return c == '/' || c == ':'; }));
    long pos = -1;
    for (long i = static_cast<long>(std::strlen(st.filename)) - 1; i >= 0 && count > 0; --i) {
        if (st.filename[i] == '/' || (st.filename[i] == ':' && i == 1)) {
            --count;
            pos = i;
        }
    }
    if (pos < 0)
        return false;
    path.assign(st.filename, static_cast<size_t>(pos));
    MESS_print(M_DEBUG_C, "Extracted path: %s\n", path.c_str());
    return true;
}

/// Prints names across in columns as wide as their longest name and two blanks, as many
/// columns as fit in LIST_WIDTH.
void print_columns(const std::vector<std::string> &names)
{
    const size_t count = names.size();
    if (count == 0)
        return;
    constexpr size_t MIN_COLUMN = 3;
    const size_t max_cols = std::min(count, std::max<size_t>(1, LIST_WIDTH / MIN_COLUMN));
    size_t cols = 1;
    std::vector<size_t> widths;
    for (size_t c = max_cols; c >= 1; --c) {
        std::vector<size_t> w(c, MIN_COLUMN);
        size_t line = c * MIN_COLUMN;
        bool fits = true;
        for (size_t k = 0; k < count && fits; ++k) {
            const size_t col = k % c;
            const size_t len = names[k].size() + (col == c - 1 ? 0 : 2);
            if (len > w[col]) {
                line += len - w[col];
                w[col] = len;
                fits = line < LIST_WIDTH;
            }
        }
        if (fits || c == 1) {
            cols = c;
            widths = std::move(w);
            break;
        }
    }
    std::string row;
    for (size_t k = 0; k < count; ++k) {
        const size_t col = k % cols;
        row += names[k];
        if (col == cols - 1 || k == count - 1) {
            MESS_print(M_PRINT, "%s\n", row.c_str());
            row.clear();
        } else {
            row.append(widths[col] - names[k].size(), ' ');
        }
    }
}

/// Splits a line into at most max blank-separated words.
std::vector<std::string> split_words(const char *line, size_t max)
{
    std::vector<std::string> words;
    const char *p = line;
    while (words.size() < max) {
        while (*p == ' ' || *p == '\t' || *p == '\r')
            ++p;
        if (*p == '\0')
            break;
        const char *start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r')
            ++p;
        words.emplace_back(start, static_cast<size_t>(p - start));
    }
    return words;
}

/// A minimum size word: its number, 0 when it is absent, not a number or negative.
int size_word(const std::string &word)
{
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || v < 0)
        return 0;
    return static_cast<int>(std::min<long>(v, INT_MAX));
}

/// Skips the rest of a line that fgetnline returned in pieces; true when there was a rest.
bool skip_rest_of_line(FILE *fp)
{
    int c = getc(fp);
    if (c == EOF || c == '\n') {
        if (c == '\n')
            ungetc(c, fp);
        return false;
    }
    while ((c = getc(fp)) != EOF && c != '\n') {
    }
    if (c == '\n')
        ungetc(c, fp);
    return true;
}

/// Sets the keys of the groups ":c=value" in a type text; the type is the text before the
/// first group.
std::string take_keys(const char *type_text)
{
    std::string type = type_text;
    size_t cut = std::string::npos;
    for (size_t p = type.find(':'); p != std::string::npos; p = type.find(':', p + 1)) {
        if (p + 2 >= type.size() || type[p + 2] != '=')
            continue;
        const size_t end = type.find(':', p + 3);
        const std::string value =
            type.substr(p + 3, end == std::string::npos ? std::string::npos : end - (p + 3));
        FILE_set_key(static_cast<unsigned char>(type[p + 1]), value.c_str());
        MESS_print(M_DEBUG_D, "KEY: %c = %s\n", type[p + 1], value.c_str());
        cut = std::min(cut, p);
    }
    if (cut != std::string::npos)
        type.resize(cut);
    return type;
}

/// Reads the convention file fp (named path) up to the line of type: exactly its type, or a
/// type that begins it (the rest after the type's last '_' becoming the extension).  True when
/// found, the convention then being that line's; otherwise the last line read is left in it.
bool read_convention(FILE *fp, const char *path, const std::string &type)
{
    State &st = state();
    st.ext.clear();
    char line[FGETLINE_MAX + 1];
    int got;
    while ((got = fgetnline(fp, line, FGETLINE_MAX)) >= 0) {
        const bool long_line = got == FGETLINE_MAX && skip_rest_of_line(fp);
        if (line[0] == '#')
            continue;
        if (long_line) {
            // Read in pieces, its words would be wrong: the line is left out.
            MESS_print(M_WARN, "FILE_set_name: Line longer than %d characters in %s\n",
                       FGETLINE_MAX, path);
            continue;
        }
        st.conv.clear();
        st.hconv.clear();
        st.min_size = 0;
        const std::vector<std::string> words = split_words(got > 0 ? line : "", 4);
        if (words.empty())
            continue;
        if (words.size() > 1)
            st.conv = words[1];
        if (words.size() > 2 && words[2] != "-")
            st.hconv = words[2];
        if (words.size() > 3)
            st.min_size = size_word(words[3]);

        const std::string &line_type = words[0];
        if (stricmp(line_type.c_str(), type.c_str()) == 0) {
            MESS_print(M_DEBUG_A, "File name match for: %s\n", type.c_str());
            return true;
        }
        if (strnicmp(type.c_str(), line_type.c_str(), static_cast<int>(line_type.size())) == 0) {
            const size_t us = type.rfind('_');
            FILE_set_ext(us == std::string::npos ? "" : type.c_str() + us + 1);
            MESS_print(M_DEBUG_A, "File name partial match for: %s-%s ext: %s\n", type.c_str(),
                       line_type.c_str(), st.ext.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selecting a convention
// ---------------------------------------------------------------------------------------------

int FILE_set_name(const char *type_text)
{
    return FILE_set_name_from(type_text, nullptr);
}

int FILE_set_name_from(const char *type_text, const FILE_from *from)
{
    State &st = state();
    if (!st.keys_emptied) {
        std::memset(st.keys, 0, sizeof st.keys);
        st.keys_emptied = true;
    }
    st.filename[0] = '\0';
    if (type_text == nullptr || stricmp(type_text, "none") == 0) {
        st.conv.clear();
        st.conv_from = FILE_from{};
        return 0;
    }
    // A type that stands as its own template comes from where the caller took it.
    st.conv_from = from ? *from : FILE_from{};
    if (type_text[0] == '@') {
        store_template(st.conv, type_text + 1, "FILE_set_name");
        return 1;
    }
    const FILE_from type_from = st.conv_from;
    const std::string type = take_keys(type_text);

    const char *conv_name = file_resource_text("name_conv");
    char path[FILE_NAME_MAX + 1];
    FILE_add_path(RES_lookup_dir(conv_name ? conv_name : "name_conv"),
                  conv_name ? conv_name : "name_conv", path);
    // The convention file is a plain file: never the standard input, a command or a FIFO.
    FILE *fp = FILE_is_stdio(path) ? nullptr : FILE_open_lookup(path, "FILE_set_name");
    if (fp == nullptr) {
        MESS_print(M_WARN, "FILE_set_name: No file name convention file: %s\n", path);
        store_template(st.conv, type, "FILE_set_name");
        return 0;
    }
    MESS_print(M_DEBUG_A, "Opening name convention file: %s\n", path);
    const bool found = read_convention(fp, path, type);
    FILE_close(fp);
    if (found) {
        const std::string source = std::string("the name convention file ") + path;
        FILE_set_from(&st.conv_from, FILE_LOOKUP, source.c_str());
        return 1;
    }
    st.conv_from = type_from;
    store_template(st.conv, type, "FILE_set_name");
    st.hconv.clear();
    st.min_size = 0;
    MESS_print(M_DEBUG_A, "No file name conversion for: %s\n", type.c_str());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Building names
// ---------------------------------------------------------------------------------------------

int FILE_set_date(const Date *date, char *out)
{
    State &st = state();
    if (out == nullptr)
        return -1;
    st.name_from = FILE_from{};
    if (st.conv.empty()) {
        strfcpy(out, FILE_NAME_MAX + 1, st.filename[0] != '\0' ? st.filename : "filename");
        st.filename_type = 1;
        return 1;
    }
    if (FILE_is_stdio(st.conv.c_str())) {
        std::strcpy(out, "-");
        st.filename_type = 0;
        return 1;
    }

    std::string path;
    const bool have_path = extract_path(path);
    const std::string &tmpl = st.header ? st.hconv : st.conv;
    st.late_off = VYK_MISS;
    Date in;
    if (date != nullptr) {
        in = *date;
        st.file_date.year = st.file_date.month = st.file_date.day = VYK_MISS;
        st.file_date.hour = st.file_date.min = VYK_MISS;
    } else {
        in = st.file_date;
    }
    if (in.year == VYK_MISS && st.filename[0] != '\0') {
        strfcpy(out, FILE_NAME_MAX + 1, st.filename);
        st.filename_type = 1;
        return 1;
    }

    Name_buffer name;
    if (tmpl == FILE_NAME_TOO_LONG)
        name.put(FILE_NAME_TOO_LONG);
    else {
        Template_state ts = template_state();
        file_template_name(ts, tmpl, in, have_path, path, name);
    }
    st.name_from = name.name_from();
    // Only what the user typed may make the name a command.
    if (!name.too_long() && name.text()[0] == '|' &&
        !FILE_name_allowed(name.text(), &name.first_from(), 0, "FILE_set_date"))
        name.refuse();
    if (tmpl == FILE_NAME_TOO_LONG || name.too_long() || name.refused()) {
        if (name.too_long())
            MESS_print(M_WARN, "FILE_set_date: File name longer than %d characters\n",
                       FILE_NAME_MAX);
        std::strcpy(out, FILE_NAME_TOO_LONG);
        std::strcpy(st.filename, FILE_NAME_TOO_LONG);
        return -1;
    }
    strfcpy(out, FILE_NAME_MAX + 1, name.text());
    strfcpy(st.filename, out);
    return 0;
}

int FILE_hdr_set_date(const Date *date, char *out)
{
    State &st = state();
    if (out == nullptr)
        return 0;
    st.header = 1;
    const Date copy = date != nullptr ? *date : st.file_date;
    if (copy.year == VYK_MISS) {
        st.header = 0;
        return 0;
    }
    const int result = FILE_set_date(&copy, out);
    st.header = 0;
    if (result < 0)
        return -1;
    return out[0] != '\0' ? 1 : 0;
}

int FILE_set_date_off(const Date *date, int offset, char *out)
{
    State &st = state();
    Date d = date != nullptr ? *date : st.file_date;
    if (d.year != VYK_MISS) {
        const int64_t old_secs = DATE_num_sec(&d);
        const int64_t new_secs = old_secs + offset;
        DATE_get_gmdate(&new_secs, &d);
        MESS_print(M_DEBUG, "%lld %lld = %d %d %d %d\n", static_cast<long long>(old_secs),
                   static_cast<long long>(new_secs), d.year, d.day, d.hour, d.min);
    }
    FILE_set_date(&d, out);
    return offset / (st.late_off > 0 ? st.late_off : NO_PERIOD);
}

int FILE_get_offset()
{
    State &st = state();
    return st.late_off > 0 ? st.late_off : NO_PERIOD;
}

// ---------------------------------------------------------------------------------------------
// Listing candidate files
// ---------------------------------------------------------------------------------------------

int FILE_list_file()
{
    State &st = state();
    const std::string pattern = file_template_pattern(template_state(), st.conv);
    MESS_print(M_DEBUG, "SEARCH: %s\n", pattern.c_str());
    glob_t g{};
    const int status = glob(pattern.c_str(), 0, nullptr, &g);
    std::vector<std::string> names;
    if (status == 0)
        for (size_t k = 0; k < g.gl_pathc; ++k)
            names.emplace_back(g.gl_pathv[k]);
    globfree(&g);
    if (names.empty()) {
        MESS_print(M_WARN, "FILE_list_file: No files match: %s\n", pattern.c_str());
        return 0;
    }
    print_columns(names);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The convention state
// ---------------------------------------------------------------------------------------------

int FILE_set_filename(const char *name)
{
    State &st = state();
    if (name == nullptr)
        name = "";
    FILE_store_name(name, st.filename);
    st.filename_type = 1;
    return 0;
}

char *FILE_get_filename(char *out)
{
    State &st = state();
    if (out != nullptr)
        strfcpy(out, FILE_NAME_MAX + 1, st.filename);
    return st.filename;
}

int FILE_set_name_conv(const char *str)
{
    State &st = state();
    st.hconv.clear();
    if (str == nullptr)
        return 0;
    char *end = nullptr;
    const long period = std::strtol(str, &end, 10);
    if (end == str)
        return 0;
    st.late_off = static_cast<int>(std::clamp<long>(period, INT_MIN, INT_MAX));
    const std::vector<std::string> words = split_words(end, 2);
    // A template given back as FILE_get_name_conv wrote it keeps where it came from; another
    // is the caller's own.
    if (!words.empty() && words[0] != st.conv)
        st.conv_from = FILE_from{};
    if (!words.empty())
        store_template(st.conv, words[0], "FILE_set_name_conv");
    if (words.size() > 1)
        store_template(st.hconv, words[1], "FILE_set_name_conv");
    return 0;
}

int FILE_get_name_conv(char *out)
{
    State &st = state();
    if (out == nullptr)
        return -1;
    std::snprintf(out, FILE_NAME_CONV_LEN, "%d %s %s", st.late_off, st.conv.c_str(),
                  st.hconv.c_str());
    return 0;
}

int FILE_save_name_conv()
{
    State &st = state();
    st.saved = static_cast<const Convention &>(st);
    return 0;
}

int FILE_restore_name_conv()
{
    State &st = state();
    static_cast<Convention &>(st) = st.saved;
    return 0;
}

int FILE_set_late_off(int secs)
{
    State &st = state();
    st.late_off = secs;
    return 0;
}

int FILE_get_late_off()
{
    State &st = state();
    return st.late_off;
}

int FILE_set_min_size(int bytes)
{
    State &st = state();
    st.rmin_size = std::max(bytes, 0);
    return 0;
}

int FILE_get_min_size()
{
    State &st = state();
    return st.rmin_size != 0 ? st.rmin_size : st.min_size;
}

int FILE_set_time(const Date *date)
{
    State &st = state();
    if (date == nullptr)
        return -1;
    st.set = *date;
    return 0;
}

int FILE_get_time(Date *date)
{
    State &st = state();
    if (date == nullptr)
        return -1;
    *date = st.set;
    return 0;
}

int FILE_reset_time()
{
    State &st = state();
    st.set.year = st.set.month = st.set.day = st.set.hour = st.set.min = VYK_MISS;
    return 0;
}

int FILE_set_key(int key, const char *text)
{
    State &st = state();
    char *k = st.keys[static_cast<unsigned char>(key)];
    size_t n = 0;
    if (text != nullptr)
        for (; n < static_cast<size_t>(FILE_KEY_MAX) && text[n] != '\0'; ++n)
            k[n] = text[n] == ' ' ? '_' : text[n];
    k[n] = '\0';
    return 0;
}

int FILE_get_key(int key, char *out)
{
    State &st = state();
    if (out == nullptr)
        return -1;
    std::strcpy(out, st.keys[static_cast<unsigned char>(key)]);
    return 0;
}

int FILE_get_template_from(FILE_from *from)
{
    State &st = state();
    if (from == nullptr)
        return -1;
    *from = st.conv_from;
    return from->origin;
}

int FILE_get_name_from(FILE_from *from)
{
    State &st = state();
    if (from == nullptr)
        return -1;
    *from = st.name_from;
    return from->origin;
}

const char *FILE_get_conv()
{
    State &st = state();
    return st.conv.c_str();
}

const char *FILE_get_hconv()
{
    State &st = state();
    return st.hconv.c_str();
}

int FILE_get_header()
{
    State &st = state();
    return st.header;
}

const char *FILE_get_template()
{
    State &st = state();
    return st.header ? st.hconv.c_str() : st.conv.c_str();
}

int FILE_set_filename_type(int type)
{
    State &st = state();
    st.filename_type = type;
    return 0;
}

int FILE_get_filename_type()
{
    State &st = state();
    return st.filename_type;
}

int FILE_get_file_date(Date *date)
{
    State &st = state();
    if (date == nullptr)
        return -1;
    *date = st.file_date;
    return 0;
}

int FILE_set_file_date(const Date *date)
{
    State &st = state();
    if (date == nullptr)
        return -1;
    st.file_date = *date;
    return 0;
}

const char *FILE_get_ext()
{
    State &st = state();
    return st.ext.c_str();
}

int FILE_set_ext(const char *text)
{
    State &st = state();
    if (text == nullptr)
        text = "";
    // Kept whole: a longer text is held to one character more than a name may have, so that
    // every name built with it is refused as too long rather than cut.
    st.ext.assign(text, std::min(std::strlen(text), static_cast<size_t>(FILE_NAME_MAX) + 1));
    return 0;
}

int FILE_period_rule(int directive, int n)
{
    Template_state ts = template_state();
    return file_period_rule(ts, directive, n);
}
