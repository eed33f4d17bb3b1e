// The output of the page devices (PostScript, HP-GL/2, the metafile): the name it has when the
// connection names none, and the one way they open it from its name, write over the trailer of
// a file they append to, keep a print command that has ended from ending the program, and
// finish it with the core's output closing and a word on how it went.  What a device writes
// into it, its trailers and its own notes stay with the device.
#include "gks_internal.h"
#include "vyk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

int gpage_output(int count, char **items, std::initializer_list<const char *> envs,
                 const char *fallback, std::string &name)
{
    if (count > 0 && items[0][0]) {
        name = items[0];
        return GOUT_ITEM;
    }
    for (const char *env : envs) {
        if (const char *value = env ? std::getenv(env) : nullptr) {
            name = value;
            return GOUT_ENV;
        }
    }
    name = fallback;
    return GOUT_DEFAULT;
}

void Gpipe_write::ignore()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    active_ = sigaction(SIGPIPE, &ignore, &saved_) == 0;
}

void Gpipe_write::restore() { sigaction(SIGPIPE, &saved_, nullptr); }

FILE *gpage_open(Gpage_file &out, std::string &name, const char *given, bool notes)
{
    out = Gpage_file{};
    name.clear();
    if (!given) return nullptr;
    FILE *fp;
    if (given[0] == '|') {
        // A print command the user typed.
        if (notes) MESS_print(M_MESS, "Spooling to: %s\n", given + 1);
        fp = FILE_open(given, "w");
        name = given + 1;
        out.pipe = true;
    } else if (given[0] == '+') {
        if (notes) MESS_print(M_MESS, "Appending to: %s\n", given + 1);
        fp = FILE_open(given + 1, "a");
        name = given + 1;
        out.pipe = given[1] == '|';
        out.append = 1;
    } else {
        if (notes) MESS_print(M_MESS, "Creating: %s\n", given);
        fp = FILE_open(given, "w");
        name = given;
    }
    out.file = fp;
    out.start = FILE_output_start(fp, out.append);
    return fp;
}

std::string_view gpage_append_over(const Gpage_file &out,
                                   std::initializer_list<std::string_view> trailers)
{
    if (!out.file || !out.append) return {};
    for (const std::string_view tail : trailers)
        if (FILE_append_over(out.file, tail.data(), tail.size()) == 1) return tail;
    return {};
}

int gpage_close(Gpage_file &out, const std::string &name, int failed, int error,
                const Gpage_words &words)
{
    bool bad = failed != 0;
    {
        // A file that could not be written whole is removed (or cut back to what it held); a
        // command started for a '|' name is waited for.
        Gpipe_write guard(out.pipe);
        if (FILE_close_output(out.file, out.start, failed) != 0) {
            if (!bad) error = errno;
            bad = true;
        }
    }
    out.file = nullptr;
    out.pipe = false;
    if (bad) {
        MESS_print(M_WARN, "%s: unable to write %s: %s: %s\n", words.who, words.what,
                   name.c_str(), std::strerror(error));
        return -1;
    }
    MESS_print(M_MESS, "Created %s: %s\n", words.made, name.c_str());
    return 0;
}
