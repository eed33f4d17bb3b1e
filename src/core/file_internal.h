// file_internal.h: what the file layer's parts share (file.cpp names and opens files,
// file_output.cpp writes them, file_name.cpp keeps the naming conventions whose templates
// file_template.cpp evaluates); not for callers of the file layer.
#ifndef FILE_INTERNAL_H
#define FILE_INTERNAL_H

#include "vykdate.h"
#include "vykfile.h"
#include "vykfname.h"

#include <cstdio>
#include <cstring>
#include <string>

/// Opens the file that the system calls full (no standard stream, no command; '~' expanded and
/// directories made) for writing with an fopen mode beginning 'w' or 'a', by the output rule of
/// file_output.cpp.  NULL, with errno, when it cannot be opened.
FILE *output_open(const std::string &full, const char *mode);

/// Opens full in place with the mode as the system always did (logs, devices, FIFOs with a
/// reader): NULL with errno when it cannot be opened.
FILE *output_open_plain(const std::string &full, const char *mode);

/// Sets the most bytes an output in place holds in memory, what it wrote and the old bytes it
/// keeps of its file together (for tests; 64 MiB at start).
void output_set_held_max(size_t bytes);

// ---------------------------------------------------------------------------------------------
// File-name templates (file_template.cpp), evaluated with the naming conventions' state
// ---------------------------------------------------------------------------------------------

/// The part of the naming conventions' state that a template reads and writes.
struct Template_state {
    const Date &set;         // the forced date
    Date &file_date;         // the fields of the last name built
    int &late_off;           // the period, set by the time directives
    const char (&keys)[256][FILE_KEY_MAX + 1];  // key texts by key character
    const std::string &ext;  // the extension written by %e
    const FILE_from &conv_from;  // where the template came from
};

/// A name under construction, at most FILE_NAME_MAX characters; anything beyond marks it too
/// long instead of being cut.
class Name_buffer {
public:
    /// Where the text put next comes from; with counts, it counts for the whole name (a key
    /// does not: it can neither leave the directory nor be a directory).
    void from(const FILE_from &f, bool counts = true)
    {
        cur_ = f;
        counts_ = counts;
    }
    void put(char c)
    {
        if (len_ == 0)
            first_ = cur_;
        if (counts_)
            FILE_worse_from(&all_, &cur_);
        if (len_ < static_cast<size_t>(FILE_NAME_MAX))
            buf_[len_++] = c;
        else
            too_long_ = true;
    }
    void put(const char *s, size_t n)
    {
        for (size_t i = 0; i < n && s[i] != '\0'; ++i)
            put(s[i]);
    }
    void put(const char *s) { put(s, std::strlen(s)); }
    /// A number of at least `width` digits; a missing (negative) value is written as zeros.
    void put_num(int v, int width)
    {
        char tmp[24];
        if (v < 0)
            std::snprintf(tmp, sizeof tmp, "%0*d", width, 0);
        else
            std::snprintf(tmp, sizeof tmp, "%0*d", width, v);
        put(tmp);
    }
    bool too_long() const { return too_long_; }
    /// Marks the name as not to be built (a key that could lead it into another directory).
    void refuse() { refused_ = true; }
    bool refused() const { return refused_; }
    /// Where the first character came from (what decides whether the name is a command), and
    /// where the name as a whole came from.
    const FILE_from &first_from() const { return first_; }
    const FILE_from &name_from() const { return all_; }
    const char *text()
    {
        buf_[len_] = '\0';
        return buf_;
    }

private:
    char buf_[FILE_NAME_MAX + 1];
    size_t len_ = 0;
    bool too_long_ = false;
    bool refused_ = false;
    FILE_from cur_, first_, all_;
    bool counts_ = true;
};

/// A resource's text, NULL when the resource is unset or has no text.
const char *file_resource_text(const char *name);
/// The period rule of one time directive of step n (FILE_period_rule); returns the period.
int file_period_rule(Template_state &st, int directive, int n);
/// Evaluates template t for the input date into out, storing the fields used in st.file_date
/// and the period in st.late_off; with have_path the directories are path, the user's own.
void file_template_name(Template_state &st, const std::string &t, const Date &in, bool have_path,
                        const std::string &path, Name_buffer &out);
/// The glob pattern of the files that template t can name.
std::string file_template_pattern(const Template_state &st, const std::string &t);

#endif
