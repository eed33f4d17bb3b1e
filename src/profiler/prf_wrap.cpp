// The profiler display's one open profiler file: the wrappers the plot reads through, the
// header and date of a file, what keeps a file from being read, and the station listing.
#include "prf_disp_internal.h"
#include "prf_internal.h"
#include "vykcdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// Station identifiers per line of the listing.
constexpr int STATIONS_PER_LINE = 13;

PrfState &st() { return prf_state(); }

}  // namespace

/// Opens a profiler file of any kind and reads its header into info: the handle, or -1.
int prf_open_with_header(const char *filename)
{
    int type = 0;
    const int fd = PRF_open(filename, 0, &type);
    if (fd == -1)
        return -1;
    st().info = PRF_info{};
    PRF_getinfo(fd, &st().info);
    return fd;
}

/// The date of a file's header (of its first report for a bulletin file); year -9999 when it
/// has none or cannot be read.
Date prf_header_date(const char *filename)
{
    Date date;
    DATE_init(&date);
    const int fd = prf_open_with_header(filename);
    if (fd == -1)
        return date;
    if (!VYK_is_miss(st().info.date.year) && st().info.date.year != 0)
        date = st().info.date;
    PRF_close(fd);
    return date;
}

/// The date of a file whose name carries none: that of its header, when it has one.
void prf_date_from_header(const char *filename)
{
    const Date date = prf_header_date(filename);
    if (VYK_is_miss(date.year))
        return;
    st().file_date = st().named_date = date;
    // The series steps by the period of the naming convention, which the file layer learns
    // from a name it makes.
    char name[FILE_NAME_MAX + 1];
    FILE_set_date(&st().file_date, name);
}

std::string prf_file_problem(const char *filename)
{
    const std::string name = filename != nullptr ? filename : "";
    const auto cannot_open = [&](const char *why) { return "cannot open " + name + ": " + why; };
    const auto not_profiler = [&](const char *why) {
        return "not a profiler file: " + name + " (" + why + ")";
    };
    if (!FILE_exist(filename))
        return cannot_open("no such file");
    if (FILE_is_dir(filename))
        return cannot_open("a directory");
    if (!FILE_is_file(filename))
        return cannot_open("not a regular file");
    // Opened once and without waiting: what was opened is what is judged (the name may have
    // come to stand for a FIFO or a device since it was looked at).
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1)
        return cannot_open(std::strerror(errno));
    struct stat sb;
    const bool regular = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
    close(fd);
    if (!regular)
        return cannot_open("not a regular file");
    if (sb.st_size == 0)
        return not_profiler("empty");
    // A netCDF-4 file that could not be read is named by that failure, before the file is looked
    // at again: a failure it did not cause (a reader stopped or killed from outside, a limit
    // left short by earlier files) is not kept against it, and a second look would read it.
    char why[256];
    if (CDF_hdf5_failure(filename, why, sizeof why))
        return name + ": the netCDF-4 file could not be read (" + why + ")";
    if (PRF_chktype(filename) == -1) {
        // A netCDF file whose header the screening refuses is named so.
        const CDF_quiet quiet;
        const bool damaged = CDF_header_ok(filename, "PRF_open") == 0;
        return not_profiler(damaged ? "a damaged netCDF file"
                                    : "neither a bulletin nor a netCDF file");
    }
    return prf_nothing_read(filename);
}

std::string prf_nothing_read(const char *filename)
{
    if (!PRF_refuses_every_message(filename))
        return "";
    return std::string(filename) + " gives no report: every message of it was skipped";
}

std::string prf_station_lines(const char *filename)
{
    // The header of the file stays in info.
    std::string lines;
    if (!PRF_open_file(filename))
        return lines;
    PRF_report report;
    int n = 0;
    char id[PRF_ID_LEN + 2];
    while (PRF_read_next(&report) > 0) {
        std::snprintf(id, sizeof id, "%5s ", report.id);
        lines += id;
        if (++n % STATIONS_PER_LINE == 0)
            lines += '\n';
    }
    if (n == 0 || n % STATIONS_PER_LINE != 0)
        lines += '\n';
    PRF_close_file();
    return lines;
}

int PRF_list_stations(const char *filename)
{
    const std::string lines = prf_station_lines(filename);
    if (lines.empty())
        return 0;  // the file cannot be opened
    MESS_print(M_MESS, "\nDate: %s\n", st().info.datim);
    MESS_print(M_MESS, "\nAvailable stations:\n");
    MESS_print(M_MESS, "%s", lines.c_str());
    return 0;
}

int PRF_open_file(const char *filename)
{
    st().prf_fd = prf_open_with_header(filename);
    st().stat_num = 0;
    return st().prf_fd == -1 ? 0 : 1;
}

int PRF_read_next(PRF_report *report)
{
    const int r = PRF_read(st().prf_fd, report, 0, &st().stat_num);
    st().stat_num++;
    return r;
}

int PRF_rewind_file()
{
    st().stat_num = 0;  // the wrappers read by their own counter: it starts again too
    return PRF_rewind(st().prf_fd);
}

void PRF_close_file()
{
    PRF_close(st().prf_fd);
    st().prf_fd = -1;
}

int PRF_read_station(const char *filename, const char *id, PRF_report *report)
{
    const int fd = prf_open_with_header(filename);
    if (fd == -1)
        return 0;
    int counter = 0;
    while (PRF_read(fd, report, 0, &counter) > 0) {
        if (stricmp(report->id, id) == 0) {
            PRF_print_report(M_OUT4, report);
            PRF_close(fd);
            return 1;
        }
        counter++;
    }
    PRF_close(fd);
    return 0;
}
