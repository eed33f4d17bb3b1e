// Paths, file tests and opening files.
//
// Every file of the system is named and opened here: a directory is joined to a name, a leading
// '~' becomes a home directory, the names "", "-", "std" and "stdn" stand for the standard
// streams, a name beginning '|' is a pipe to a shell command typed by the user, missing
// directories are made before writing, and the user is asked before an output file is
// overwritten.  Failures are results (NULL streams, -1 sizes and codes, 0 from the tests); only
// the refusals below say why.
//
// Where a name came from decides what it may do (FILE_name_allowed, the one rule): what the
// user typed may name a command or an output anywhere; a name from a defaults file found in the
// current directory, a lookup or template file, the loop window program or a data file names
// no command, and an output of it stays in the current directory or a data directory the user
// typed.  Lookup and defaults files are opened without waiting and only as regular files
// (FILE_open_lookup), so that a FIFO among downloaded files cannot hold the program.
//
// Files opened for writing or appending are written by the rule of file_output.cpp: a file is
// replaced by a rename only where that keeps everything about it, and written in place by the
// kernel's own open everywhere else; a stream's close, a plain fclose included, ends the output.
//
// Names handed to the operating system hold at most FILE_NAME_MAX (159) characters.  A name that
// is longer, before or after home-directory expansion or joining with a directory, is never cut
// down (that could name another file): the operation fails.  Where a joined name has to be
// returned in the caller's 160-byte buffer, the buffer receives FILE_NAME_TOO_LONG instead, a
// name that every operation of this file refuses and that no system can open.
#include "vykmess.h"
#include "vykflag.h"
#include "vykstr.h"
#include "vykfile.h"
#include "vykproc.h"
#include "vykfname.h"
#include "vykresrc.h"
#include "file_internal.h"
#include "own_fd_internal.h"
#include "vyk_state_internal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The component's state; the member initialisers are the start values.
struct State {
    /// Set by VYK_share; kept for callers that store it, read by nobody.
    int shared = 1;
    /// The streams opened by FILE_open through popen, so that FILE_close can pclose them.
    /// Lasts: each is its caller's to close.
    std::vector<FILE *> pipes;
};

/// A fresh record; the pipes open stay.
void reset_record(State &st) { vyk::fresh_keeping(st, &State::pipes); }

/// The pipes left open, each named (and closed when close is set).
int left_open_late(State &st, std::string &what, bool close)
{
    const std::vector<FILE *> left = st.pipes;
    for (FILE *fp : left) {
        what += "  a pipe to a command open (descriptor " + std::to_string(fileno(fp)) + ")\n";
        if (close) FILE_close(fp);
    }
    return static_cast<int>(left.size());
}

State &state()
{
    return vyk::state_record<State>();
}

/// Longest user name after '~'.
constexpr size_t USER_NAME_MAX = 19;

bool is_stdio(const char *name)
{
    return name[0] == '\0' || std::strcmp(name, "-") == 0 || stricmp(name, "std") == 0 ||
           stricmp(name, "stdn") == 0;
}

/// True for the marker that stands in for a name that did not fit (and names built on it).
bool is_too_long_marker(const char *name)
{
    return std::strncmp(name, FILE_NAME_TOO_LONG, std::strlen(FILE_NAME_TOO_LONG)) == 0;
}


/// Home directory of the current user: the password entry, else $HOME.  NULL when unknown.
const char *own_home()
{
    if (const passwd *pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return std::getenv("HOME");
}

/// Expands a leading '~' or '~user' of name into full.  Names without one, an unknown user and
/// a user name longer than USER_NAME_MAX give the name unchanged.
void expand_home(const char *name, std::string &full)
{
    full = name;
    if (name[0] != '~')
        return;
    const char *slash = std::strchr(name, '/');
    const size_t user_len = slash ? static_cast<size_t>(slash - name - 1) : std::strlen(name + 1);
    const char *home = nullptr;
    if (user_len == 0) {
        home = own_home();
    } else if (user_len <= USER_NAME_MAX) {
        const std::string user(name + 1, user_len);
        if (const passwd *pw = getpwnam(user.c_str()); pw != nullptr)
            home = pw->pw_dir;
    }
    if (home == nullptr)
        return;
    full = home;
    if (slash != nullptr)
        full += slash;
}

/// The name that the operating system is given for name: expanded, and no longer than
/// FILE_NAME_MAX.  False (and nothing to use) for NULL, a name that is too long, or the marker.
bool system_name(const char *name, std::string &full)
{
    if (name == nullptr || is_too_long_marker(name))
        return false;
    expand_home(name, full);
    return full.size() <= static_cast<size_t>(FILE_NAME_MAX);
}

bool stat_name(const char *name, struct stat &st)
{
    std::string full;
    return system_name(name, full) && stat(full.c_str(), &st) == 0;
}

/// Opens a plain file (never a standard stream or a pipe) for reading.
FILE *open_plain_for_reading(const char *name)
{
    if (name == nullptr || is_stdio(name) || name[0] == '|')
        return nullptr;
    struct stat st;
    // Reading the first characters of a FIFO would wait for a writer and eat its data.
    if (!stat_name(name, st) || S_ISFIFO(st.st_mode))
        return nullptr;
    std::string full;
    if (!system_name(name, full))
        return nullptr;
    return std::fopen(full.c_str(), "r");
}

void forget_pipe(FILE *fp)
{
    State &st = state();
    st.pipes.erase(std::remove(st.pipes.begin(), st.pipes.end(), fp), st.pipes.end());
}

/// What a source is called in messages when the caller names none.
const char *usual_source(int origin)
{
    switch (origin) {
    case FILE_FOLDER: return "the current directory's defaults file";
    case FILE_LOOKUP: return "a lookup file";
    case FILE_LOOP_WINDOW: return "the loop window program";
    case FILE_DATA: return "a data file";
    case FILE_DEFAULT: return "the program's default names";
    default: return "the user";
    }
}

/// The directory in which the file of an output name would be made, found as the system will
/// find it: every component that exists followed through its links, the missing ones (which
/// FILE_open makes) taken as written, "." and ".." applied where the system applies them.
/// link tells whether the file itself is a symbolic link.  False when the name names no file
/// in a directory (it ends in "." or "..") or the current directory cannot be had.
bool output_dir(const std::string &full, std::string &dir, bool &link)
{
    std::vector<std::string> parts;
    for (size_t start = 0; start <= full.size();) {
        const size_t slash = std::min(full.find('/', start), full.size());
        if (slash > start)
            parts.emplace_back(full, start, slash - start);
        start = slash + 1;
    }
    if (parts.empty() || parts.back() == "." || parts.back() == "..")
        return false;
    char real[PATH_MAX];
    if (full[0] == '/')
        dir.assign(1, '/');
    else if (realpath(".", real) != nullptr)
        dir.assign(real);
    else
        return false;
    auto join = [](const std::string &d, const std::string &p) {
        std::string joined = d;
        if (joined.back() != '/')
            joined += '/';
        joined += p;
        return joined;
    };
    bool made = false;  // a component is missing: so is everything below it
    struct stat sb;
    for (size_t i = 0; i + 1 < parts.size(); i++) {
        const std::string &p = parts[i];
        if (p == ".")
            continue;
        if (p == "..") {
            const size_t slash = dir.rfind('/');
            dir.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
            continue;
        }
        const std::string next = join(dir, p);
        if (!made && lstat(next.c_str(), &sb) == 0) {
            if (realpath(next.c_str(), real) == nullptr)
                return false;
            dir.assign(real);
            continue;
        }
        made = true;
        dir = next;
    }
    link = !made && lstat(join(dir, parts.back()).c_str(), &sb) == 0 && S_ISLNK(sb.st_mode);
    return true;
}

bool is_below(const std::string &dir, const std::string &base)
{
    if (base == "/")
        return true;
    return dir == base || (dir.size() > base.size() && dir.compare(0, base.size(), base) == 0 &&
                           dir[base.size()] == '/');
}

/// Whether an output directory lies in the current directory or in a directory of a data path
/// resource that the user typed (the file path, which holds the lookup files, is none).
bool in_output_area(const std::string &dir)
{
    char real[PATH_MAX];
    if (realpath(".", real) != nullptr && is_below(dir, real))
        return true;
    for (int c = 'A'; c <= 'Z'; c++) {
        const char *res = FILE_path_resource(c);
        if (res == nullptr || std::strcmp(res, "file_path") == 0 ||
            RES_get_origin(res) != FILE_TYPED)
            continue;
        const char *value = RES_get(res);
        std::string full, base;
        bool link;
        if (value != nullptr && value[0] != '\0' && system_name(value, full) &&
            output_dir(full + "/file", base, link) && is_below(dir, base))
            return true;
    }
    return false;
}

/// Opens the file that the system calls full: for writing or appending by the output rule
/// (written in place as always when replace is false), else with fopen.
FILE *open_system_file(const std::string &full, const char *mode, bool replace)
{
    FILE *fp = nullptr;
    if (mode[0] == 'w' || mode[0] == 'a')
        fp = replace ? output_open(full, mode) : output_open_plain(full, mode);
    else
        fp = std::fopen(full.c_str(), mode);
    if (fp != nullptr)
        forget_pipe(fp);  // a stream address left over from a pipe closed elsewhere
    return fp;
}

/// Opens the plain file name (not a standard stream, not a command) as FILE_open does: '~'
/// expanded and missing directories made for writing.
FILE *open_path(const char *name, const char *mode, bool replace)
{
    std::string full;
    if (!system_name(name, full))
        return nullptr;
    if (mode[0] == 'w' || mode[0] == 'a') {
        char dirs[FILE_NAME_MAX + 1];
        std::memcpy(dirs, full.c_str(), full.size() + 1);
        FILE_make_dir(dirs, 1);
    }
    return open_system_file(full, mode, replace);
}

struct Magic {
    const char *text;
    size_t length;
    int code;
};

constexpr Magic magics[] = {
    {"VYKSFC", 6, FILE_TYPE_SFC},  {"ZAZUDI", 6, FILE_TYPE_UPA},   {"DADODU", 6, FILE_TYPE_RAW},
    {"VYKGRID", 7, FILE_TYPE_GRID}, {"VYKMETA", 7, FILE_TYPE_META}, {"VYKIMG", 6, FILE_TYPE_IMAGE},
};

}  // namespace

int FILE_store_name(const char *name, char *out)
{
    if (name == nullptr) name = "";
    if (std::strlen(name) > static_cast<size_t>(FILE_NAME_MAX)) {
        std::strcpy(out, FILE_NAME_TOO_LONG);
        return -1;
    }
    strfcpy(out, FILE_NAME_MAX + 1, name);
    return 0;
}

int FILE_fullpath(const char *name)
{
    return name != nullptr && (name[0] == '/' || name[0] == '.' || name[0] == '~') ? 1 : 0;
}

char *FILE_add_path(const char *dir, const char *name, char *out)
{
    if (out == nullptr)
        return nullptr;
    if (name == nullptr || is_too_long_marker(name)) {
        std::strcpy(out, FILE_NAME_TOO_LONG);
        return out;
    }
    // Built aside first: out may be the same buffer as name or dir.
    std::string joined;
    if (!is_stdio(name) && !FILE_fullpath(name) && dir != nullptr && dir[0] != '\0') {
        joined = dir;
        if (joined.back() != '/')
            joined += '/';
    }
    joined += name;
    FILE_store_name(joined.c_str(), out);
    return out;
}

int FILE_add_path_delim(char *path)
{
    if (path == nullptr)
        return 0;
    const size_t len = std::strlen(path);
    if (len > 0 && path[len - 1] != '/') {
        path[len] = '/';
        path[len + 1] = '\0';
    }
    return 0;
}

int FILE_add_user_path(const char *name, char *out)
{
    if (out == nullptr)
        return -1;
    if (name == nullptr || is_too_long_marker(name)) {
        std::strcpy(out, FILE_NAME_TOO_LONG);
        return -1;
    }
    std::string full;
    expand_home(name, full);
    return FILE_store_name(full.c_str(), out);
}

int FILE_is_stdio(const char *name)
{
    return name != nullptr && is_stdio(name) ? 1 : 0;
}

int FILE_exist(const char *name)
{
    if (name == nullptr)
        return 0;
    if (is_stdio(name))
        return 1;
    struct stat st;
    return stat_name(name, st) ? 1 : 0;
}

int FILE_is_dir(const char *name)
{
    struct stat st;
    return stat_name(name, st) && S_ISDIR(st.st_mode) ? 1 : 0;
}

int FILE_is_file(const char *name)
{
    struct stat st;
    return stat_name(name, st) && S_ISREG(st.st_mode) ? 1 : 0;
}

int FILE_is_fifo(const char *name)
{
    struct stat st;
    return stat_name(name, st) && S_ISFIFO(st.st_mode) ? 1 : 0;
}

int FILE_is_device(const char *name)
{
    struct stat st;
    return stat_name(name, st) && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? 1 : 0;
}

int FILE_input_ok(const char *name, const char *who)
{
    if (name == nullptr || is_stdio(name) || name[0] == '|')
        return 1;
    if (who == nullptr)
        who = "FILE_input_ok";
    // A FIFO would hold the reader until a writer comes and lose what a first look took; a
    // directory or a device is no data file.  A name that is not there fails at its opening.
    // Every name is looked at, however long (the readers that get it do not all keep to
    // FILE_NAME_MAX); one that cannot be looked at is refused, since nothing says what it is.
    std::string full;
    expand_home(name, full);
    struct stat st;
    if (stat(full.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return 1;
        MESS_print(M_WARN, "%s: cannot be checked, not read: %s: %s\n", who, name,
                   std::strerror(errno));
        return 0;
    }
    if (S_ISREG(st.st_mode))
        return 1;
    MESS_print(M_WARN, "%s: not a regular file, not read: %s\n", who, name);
    return 0;
}

long FILE_size(const char *name)
{
    struct stat st;
    return stat_name(name, st) ? static_cast<long>(st.st_size) : -1;
}

int64_t FILE_modtime(const char *name)
{
    struct stat st;
    return stat_name(name, st) ? static_cast<int64_t>(st.st_mtime) : -1;
}

int FILE_delete(const char *name)
{
    // The standard-stream names stand for streams, not for files of those names.
    std::string full;
    if (name == nullptr || is_stdio(name) || !system_name(name, full))
        return -1;
    return unlink(full.c_str());
}

int FILE_make_dir(char *path, int flag)
{
    if (path == nullptr)
        return 0;
    for (char *p = path; *p != '\0'; p++)
        if (*p == '\\')
            *p = '/';
    const size_t len = std::strlen(path);
    if (len > static_cast<size_t>(FILE_NAME_MAX) || is_too_long_marker(path))
        return 0;

    // The parent is tested on disk: a parent called "-" or "std" is a directory to make, not a
    // standard stream.
    if (const char *last = std::strrchr(path, '/'); last != nullptr && last != path) {
        const std::string parent(path, static_cast<size_t>(last - path));
        struct stat st;
        if (stat_name(parent.c_str(), st))
            return 1;
    }

    const word_list list(path, '/');
    if (list.count == 0)
        return 0;
    const int keep = std::min(list.count, list.count - flag);
    std::string dir;
    for (int i = 0; i < keep; i++) {
        if (list[i][0] == '\0') {
            if (dir.empty() || dir.back() != '/')
                dir += '/';
            continue;
        }
        dir += list[i];
        dir += '/';
        // An existing directory or a failure shows at the open; a directory made is said, so
        // that the user knows where the output went.
        if (mkdir(dir.c_str(), 0755) == 0)
            MESS_print(M_PRINT, "Created directory: %s\n", dir.c_str());
    }
    return 0;
}

int FILE_overwrite(const char *name, int kind)
{
    if (!FILE_exist(name) || is_stdio(name))
        return FILE_WRITE;
    if (const int param = FLAG_get(FLAG_FILE_PARAM); param > 0)
        return param;
    if (FLAG_batch())
        return FILE_USE;
    if (kind != 1 && kind != 2)
        return FILE_NO_QUESTION;

    std::string prompt = name;
    prompt += kind == 2 ? ": exists overwrite (Y,N,Use,Over,App): " : ": exists overwrite (Y,N,Use,Over): ";
    char answer[16] = "";
    VYK_prompts(prompt.c_str(), answer, 9);
    switch (answer[0]) {
    case 'Y': case 'y': case 'O': case 'o':
        return FILE_WRITE;
    case 'A': case 'a':
        return kind == 2 ? FILE_APPEND : FILE_USE;
    default:
        return FILE_USE;
    }
}

FILE *FILE_open(const char *name, const char *mode)
{
    State &st = state();
    if (name == nullptr || mode == nullptr || is_too_long_marker(name))
        return nullptr;
    if (is_stdio(name))
        return mode[0] == 'r' ? stdin : stdout;

    if (name[0] == '|') {
        // The one place where a shell runs: a command the user typed after '|'.  The places
        // that take a name from a value check it with the value's origin (FILE_name_allowed);
        // as the last guard, a command that a value the user did not type (a defaults file of
        // the current directory, the loop window program) holds runs nothing either.  popen
        // knows only "r" and "w"; writing and appending both feed the command.
        FILE_from from;
        RES_untyped_holder(name, &from);
        if (!FILE_name_allowed(name, &from, 0, "FILE_open"))
            return nullptr;
        std::fflush(stdout);
        FILE *fp = popen(name + 1, mode[0] == 'r' ? "r" : "w");
        if (fp != nullptr)
            st.pipes.push_back(fp);
        return fp;
    }
    return open_path(name, mode, true);
}

FILE *FILE_open_file(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr || is_too_long_marker(name) || is_stdio(name) ||
        name[0] == '|')
        return nullptr;
    return open_system_file(name, mode, true);
}

FILE *FILE_open_log(const char *name, const char *mode)
{
    if (name == nullptr || mode == nullptr || is_too_long_marker(name) || is_stdio(name) ||
        name[0] == '|')
        return FILE_open(name, mode);
    return open_path(name, mode, false);
}

// Closes what FILE_open returned.  A pipe is closed with pclose and the result is the command's
// wait status as pclose gives it (0 for a command that exited with status 0, -1 when it cannot
// be collected); the standard streams are only flushed and stay open (0); any other stream is
// closed with fclose (0, or -1 on failure; an output's own close puts it in its file's place
// when it was written whole).  NULL gives -1.
int FILE_close(FILE *fp)
{
    State &st = state();
    if (fp == nullptr)
        return -1;
    if (fp == stdin || fp == stdout || fp == stderr) {
        if (fp != stdin)
            std::fflush(fp);
        return 0;
    }
    if (std::find(st.pipes.begin(), st.pipes.end(), fp) != st.pipes.end()) {
        forget_pipe(fp);
        return pclose(fp);
    }
    return std::fclose(fp) == 0 ? 0 : -1;
}

int FILE_type(const char *name)
{
    // Only plain files are looked at: a standard stream or a command would be read or run.
    if (name == nullptr || is_stdio(name) || name[0] == '|')
        return -1;
    FILE *fp = open_plain_for_reading(name);
    if (fp == nullptr) {
        const char *dash = std::strchr(name, '-');
        if (dash == nullptr)
            return -1;
        const std::string before(name, static_cast<size_t>(dash - name));
        fp = open_plain_for_reading(before.c_str());
        if (fp == nullptr)
            return -1;
    }
    char head[10];
    const size_t got = std::fread(head, 1, sizeof head, fp);
    std::fclose(fp);
    for (const Magic &m : magics)
        if (got >= m.length && std::memcmp(head, m.text, m.length) == 0)
            return m.code;
    return -1;
}

int VYK_share(int mode)
{
    State &st = state();
    st.shared = mode;
    return 0;
}

int FILE_is_home_dir(const char *dir)
{
    const char *home = own_home();
    struct stat a, b;
    return dir != nullptr && home != nullptr && stat_name(dir, a) && stat(home, &b) == 0 &&
                   S_ISDIR(a.st_mode) && file_ident_is(a, file_ident(b))
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------------------------
// Where names come from, and lookup files
// ---------------------------------------------------------------------------------------------

void FILE_set_from(FILE_from *from, int origin, const char *source)
{
    if (from == nullptr)
        return;
    from->origin = origin;
    strfcpy(from->source, sizeof from->source,
            source != nullptr && source[0] != '\0' ? source : usual_source(origin));
}

void FILE_worse_from(FILE_from *into, const FILE_from *other)
{
    if (into != nullptr && other != nullptr && into->origin == FILE_TYPED &&
        other->origin != FILE_TYPED)
        *into = *other;
}

int FILE_name_allowed(const char *name, const FILE_from *from, int output, const char *who)
{
    if (name == nullptr || from == nullptr || from->origin == FILE_TYPED)
        return 1;
    if (who == nullptr)
        who = "FILE_name_allowed";
    const char *source = from->source[0] != '\0' ? from->source : usual_source(from->origin);
    if (name[0] == '|') {
        MESS_print(M_WARN, "%s: %s from %s refused: no command is run from it\n", who, name,
                   source);
        return 0;
    }
    if (!output || is_stdio(name))
        return 1;
    std::string full, dir;
    bool link = false;
    if (!system_name(name, full) || !output_dir(full, dir, link) || !in_output_area(dir)) {
        MESS_print(M_WARN,
                   "%s: %s from %s refused: an output outside the current directory\n", who,
                   name, source);
        return 0;
    }
    if (link) {
        MESS_print(M_WARN, "%s: %s from %s refused: an output through a symbolic link\n", who,
                   name, source);
        return 0;
    }
    return 1;
}

FILE *FILE_open_lookup(const char *name, const char *who)
{
    // The name is a file's, whatever its first character: a lookup file is never a command or
    // a standard stream.
    std::string full;
    if (name == nullptr || name[0] == '\0' || !system_name(name, full))
        return nullptr;
    if (who == nullptr)
        who = "FILE_open_lookup";
    struct stat sb;
    if (stat(full.c_str(), &sb) != 0)
        return nullptr;
    // Asked before the opening (which could wait on a FIFO, or act on a device) and again of
    // what was opened, which cannot have changed under it.
    int fd = -1;
    if (S_ISREG(sb.st_mode))
        fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 && (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))) {
        close(fd);
        fd = -1;
        sb.st_mode = 0;
    }
    if (fd < 0) {
        if (!S_ISREG(sb.st_mode))
            MESS_print(M_WARN, "%s: not a regular file, not read: %s\n", who, name);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr)
        close(fd);
    else
        forget_pipe(fp);
    return fp;
}

FILE *FILE_open_input(const char *name, const char *who)
{
    if (name != nullptr && (is_stdio(name) || name[0] == '|'))
        return FILE_open(name, "r");
    return FILE_open_lookup(name, who);
}
