// The profiler file reader: detection of the file kind, and open, header, read, rewind and
// close of the one open file, each handed to the back end of the file's kind.  Also the two
// small utilities of the report record (reset and print).
//
// Profiler files are data: their names are opened as plain files (never as a pipe or a
// standard stream), and what they hold is checked by the back ends before it reaches a report.
#include "prf_internal.h"
#include "vykcdf.h"
#include "vyk_state_internal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The back end of each file kind.
struct Kind_row {
    int kind;
    const PRF_backend *backend;
};
const Kind_row kinds[] = {
    {PRF_STATION, &PRF_cdf_station},
    {PRF_RECORD, &PRF_cdf_record},
    {PRF_BUFR, &PRF_bufr},
};

/// 'C' begins a classic netCDF file.  A netCDF-4 file is an HDF5 file, whose signature stands
/// at its start or after a user block of any content.
constexpr int NETCDF_MAGIC = 'C';

/// The dimension that only the station layout has.
constexpr const char *STATION_DIM = "station";

/// How a place is named before a warning's text, and in the count of later warnings of its
/// kind: "N more <one or many> like <the first place>"; NULL: every warning is printed.
struct Place_row {
    PRF_place where;
    const char *prefix;
    const char *one, *many;
    const char *like;
};
const Place_row places[] = {
    {PRF_AT_FILE, "", nullptr, nullptr, nullptr},
    {PRF_AT_MESSAGE, "message at offset %lld: ", "message", "messages", "the one at offset %lld"},
    {PRF_AT_OCTETS, "", "run of octets", "runs of octets", "the one at offset %lld"},
    {PRF_AT_RECORD, "record %lld: ", "record", "records", "record %lld"},
};

/// The warnings of one kind about the open file.
struct Warned {
    const char *format;     // the kind
    const char *func;
    PRF_place where;
    long long first = 0;    // place of the one printed
    long long last = 0;     // the furthest place counted
    long long more = 0;     // counted after the first
};

struct State {
    int kind = PRF_NONE;                 // kind of the open file
    const PRF_backend *backend = nullptr;
    int handle = -1;                     // what the open returned
    int access = 0;
    std::string name;                    // as the caller named the file
    std::vector<Warned> warned;          // in the order first met
    long long refused = 0;               // warnings about messages: each one skipped
    bool quiet = false;                  // warnings counted, not printed
};
// The record is the open file's: it lasts while the file is open (the caller's to close).
void reset_record(State &st)
{
    if (st.kind == PRF_NONE) vyk::fresh(st);
}
/// The file left open, named (and closed when close is set).
int left_open(State &st, std::string &what, bool close);
State &file_state()
{
    return vyk::state_record<State>();
}

const Place_row &place_row(PRF_place where)
{
    for (const Place_row &row : places)
        if (row.where == where)
            return row;
    return places[0];
}

/// Prints the count of the warnings of each kind beyond the first.
void print_counts()
{
    State &state = file_state();
    for (const Warned &w : state.warned) {
        if (state.quiet)
            break;
        const Place_row &row = place_row(w.where);
        if (w.more == 0 || row.like == nullptr)
            continue;
        char like[64];
        std::snprintf(like, sizeof like, row.like, w.first);
        MESS_print(M_WARN, "%s: %s: %lld more %s like %s\n", w.func, state.name.c_str(), w.more,
                   w.more == 1 ? row.one : row.many, like);
    }
    state.warned.clear();
}

const PRF_backend *backend_of(int kind)
{
    for (const Kind_row &row : kinds)
        if (row.kind == kind)
            return row.backend;
    return nullptr;
}

/// The netCDF layout of the file open on fd: 11 with a "station" dimension, 12 without, -1
/// when the netCDF layer cannot open it.  The file stays open for reading when keep is given
/// (its id in *keep), else it is closed.
int netcdf_layout(const char *filename, int fd, int *keep)
{
    PRF_quiet_cdf quiet;
    int n = 0;
    const char *const *read = PRF_cdf_names(&n);
    CDF_only_vars only(read, n);
    const int id = CDF_open_fd(filename, fd);
    if (id == -1)
        return -1;
    const int dim = CDF_get_dim(STATION_DIM);
    if (keep != nullptr)
        *keep = id;
    else
        CDF_close();
    return dim >= 0 ? PRF_STATION : PRF_RECORD;
}

/// The first octets (up to PRF_BUFR_HEAD) of the regular file open on fd into head: how many,
/// or -1 for a file of none or one that is not regular.
ssize_t read_head(int fd, unsigned char *head)
{
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
        return -1;
    const ssize_t n = pread(fd, head, PRF_BUFR_HEAD, 0);
    return n < 1 ? -1 : n;
}

/// Whether a file's first octets make it bulletins, as detect_on takes them (a classic
/// netCDF file first); the netCDF layer is not asked.
bool bulletins_by_head(const unsigned char *head, ssize_t n)
{
    return n >= 1 && head[0] != NETCDF_MAGIC && PRF_bufr_starts(head, static_cast<size_t>(n));
}

/// The kind of the regular file open on fd by its first octets: a classic netCDF file, then
/// bulletins, then a netCDF-4 file (whose user block might begin like bulletins).  A netCDF file
/// stays open as netcdf_layout leaves it.
int detect_on(const char *filename, int fd, int *keep)
{
    unsigned char head[PRF_BUFR_HEAD];
    const ssize_t n = read_head(fd, head);
    if (n < 1)
        return -1;
    if (head[0] == NETCDF_MAGIC)
        return netcdf_layout(filename, fd, keep);
    if (bulletins_by_head(head, n))
        return PRF_BUFR;
    if (CDF_file_form(fd) == CDF_FORM_HDF5)
        return netcdf_layout(filename, fd, keep);
    return -1;
}

/// The kind of a file, as PRF_chktype gives it.  The file is opened once: the kind is read
/// from the descriptor the netCDF layer then reads the file through (a device or a FIFO is
/// opened without waiting and refused).
int detect(const char *filename, int *keep)
{
    if (filename == nullptr || filename[0] == '\0')
        return -1;
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return -1;
    const int kind = detect_on(filename, fd, keep);
    close(fd);
    return kind;
}

}  // namespace

void PRF_warn(const char *func, PRF_place where, long long place, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    PRF_vwarn(func, where, place, format, ap);
    va_end(ap);
}

void PRF_vwarn(const char *func, PRF_place where, long long place, const char *format,
               va_list ap)
{
    State &state = file_state();
    if (where == PRF_AT_MESSAGE)
        state.refused++;
    if (state.quiet || !MESS_check(M_WARN))
        return;
    if (where != PRF_AT_FILE) {
        auto w = std::find_if(state.warned.begin(), state.warned.end(),
                              [format](const Warned &k) { return k.format == format; });
        if (w != state.warned.end()) {
            if (place > w->last) {
                w->last = place;
                w->more++;
            }
            return;
        }
        state.warned.push_back({format, func, where, place, place, 0});
    }
    char prefix[64], text[256];
    std::snprintf(prefix, sizeof prefix, place_row(where).prefix, place);
    std::vsnprintf(text, sizeof text, format, ap);
    MESS_print(M_WARN, "%s: %s: %s%s\n", func, state.name.c_str(), prefix, text);
}

PRF_quiet_cdf::PRF_quiet_cdf()
{
    CDF_print_errors(0);
}

PRF_quiet_cdf::~PRF_quiet_cdf()
{
    CDF_print_errors(1);
}

int PRF_chktype(const char *filename)
{
    return detect(filename, nullptr);
}

int PRF_open(const char *filename, int access, int *type)
{
    State &state = file_state();
    if (filename == nullptr || type == nullptr)
        return -1;
    // A netCDF file that the detection opened is read as it is, not opened again.
    int detected = -1;
    if (*type == 0) {
        if (access != 0)
            return -1;
        *type = detect(filename, &detected);
        if (*type == -1)
            return -1;
    }
    const PRF_backend *backend = backend_of(*type);
    if (backend == nullptr || (detected != -1 && backend->adopt == nullptr)) {
        if (detected != -1) {
            CDF_set_fd(detected);
            CDF_close();
        }
        return -1;
    }
    // One file at a time: a file still open is closed, not dropped.
    if (state.kind != PRF_NONE)
        PRF_close(state.handle);
    state.name = filename;
    const int handle =
        detected != -1 ? backend->adopt(detected) : backend->open(filename, access);
    if (handle == -1) {
        state = State();
        return -1;
    }
    state.kind = *type;
    state.backend = backend;
    state.handle = handle;
    state.access = access;
    return handle;
}

int PRF_getinfo(int, PRF_info *info)
{
    State &state = file_state();
    if (state.kind == PRF_NONE || info == nullptr)
        return -1;
    return state.backend->getinfo(info);
}

int PRF_read(int, PRF_report *report, int, int *statnum)
{
    State &state = file_state();
    if (state.kind == PRF_NONE || report == nullptr)
        return -1;
    return state.backend->read(report, statnum);
}

int PRF_rewind(int)
{
    State &state = file_state();
    if (state.kind == PRF_NONE)
        return -1;
    return state.backend->rewind();
}

namespace {

int left_open(State &st, std::string &what, bool close)
{
    if (st.kind == PRF_NONE) return 0;
    what += "  a profiler file open: " + st.name + "\n";
    if (close) PRF_close(st.handle);
    return 1;
}

}  // namespace

int PRF_close(int)
{
    State &state = file_state();
    if (state.kind == PRF_NONE)
        return -1;
    state.backend->close();
    print_counts();
    state = State();
    return 0;
}

bool PRF_refuses_every_message(const char *filename)
{
    State &state = file_state();
    // Only bulletins are made of messages: a netCDF file is not opened for it (nor read again
    // in a reader child).  The file open is not disturbed.
    if (state.kind != PRF_NONE || filename == nullptr)
        return false;
    const int head_fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (head_fd == -1)
        return false;
    unsigned char head[PRF_BUFR_HEAD];
    const ssize_t got = read_head(head_fd, head);
    close(head_fd);
    if (!bulletins_by_head(head, got))
        return false;
    int type = PRF_BUFR;
    const int fd = PRF_open(filename, 0, &type);
    if (fd == -1)
        return false;
    state.quiet = true;
    PRF_info info{};
    PRF_getinfo(fd, &info);
    PRF_report report;
    int n = 0;
    const bool none = PRF_read(fd, &report, 0, &n) != 1 && state.refused > 0;
    PRF_close(fd);
    return none;
}

int PRF_initialize(PRF_report *report)
{
    if (report == nullptr)
        return -1;
    report->id[0] = '\0';
    report->lat = report->lon = report->elev = VYK_MISS;
    report->pres = report->temp = report->dewp = VYK_MISS;
    report->dir = report->spd = report->rain = VYK_MISS;
    for (PRF_level &l : report->lev)
        l = PRF_NO_LEVEL;
    report->num_levels = 0;
    return 0;
}

int PRF_drop_levels_without_height(PRF_level *lev, int n)
{
    PRF_level *end =
        std::remove_if(lev, lev + n, [](const PRF_level &l) { return VYK_is_miss(l.h); });
    std::fill(end, lev + n, PRF_NO_LEVEL);
    return static_cast<int>(end - lev);
}

int PRF_print_report(M_type mask, const PRF_report *report)
{
    if (report == nullptr)
        return -1;
    if (!MESS_check(mask))
        return 0;
    MESS_print(mask, "ID: %s\n", report->id);
    MESS_print(mask, "LAT: %7.2f\n", report->lat);
    MESS_print(mask, "LON: %7.2f\n", report->lon);
    MESS_print(mask, "ELEV: %6.0f\n", report->elev);
    const int n = report->num_levels < PRF_MAX_LEVELS ? report->num_levels : PRF_MAX_LEVELS;
    for (int i = 0; i < n; i++) {
        const PRF_level &l = report->lev[i];
        MESS_print(mask, "Z: %6.0f  U: %7.2f V: %7.2f W: %7.2f ", l.h, l.u, l.v, l.w);
        MESS_print(mask, "HDev: %7.2f VDev: %7.2f %3d\n", l.hdev, l.vdev, l.q);
    }
    return 0;
}
