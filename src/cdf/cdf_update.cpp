// netCDF files changed in place: a classic file opened for writing through the library, locked
// against other programs writing it for as long as it is open, and put back as it was (its
// size and its header's record count) when the change fails or is given up, or when the
// program ends before it is closed (at its exit, or on SIGTERM, SIGINT or SIGHUP): the change
// keeps a record in the outputs' undo journal, as every output does.  Records added to a file,
// as the grid files add them, change nothing else: the file is then as it was before byte for
// byte.  Nothing is read into memory beyond what the library reads itself.
#include "vykfile.h"
#include "vykmess.h"
#include "vykcdf.h"
#include "cdf_internal.h"
#include "file_journal_internal.h"
#include "proc_internal.h"
#include "vyk_state_internal.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

/// A file being changed in place.
struct Update {
    int fd = -1;               // the file, locked
    std::string name;          // its name, for messages
    Journal *journal = nullptr;  // what puts it back: its size and its header's record count
};

// The component's state; the member initialisers are the start values.  Lasts: each update
// is its caller's to close (the access layer names the ids left open).
struct State {
    /// The files opened through CDF_update_output and not closed yet, by netCDF id.
    std::map<int, Update> updates;
};
State &state()
{
    return vyk::lasting_record<State>();
}

/// Whether the file of an update is whole after the library closed it: a sound header that
/// counts no record the file does not hold (a write lost at the close would leave one).
bool whole_after(const Update &u)
{
    struct stat sb;
    CdfFileLayout layout;
    return fstat(u.fd, &sb) == 0 &&
           cdf_check_classic(u.fd, static_cast<uint64_t>(sb.st_size), &layout) == 1 &&
           layout.claimed <= layout.records;
}

/// Whether every record variable of a classic file (its layout) keeps its values within the
/// file's records as the format lays them out: within one record of the record section, which
/// begins at the first record variable's values.  The library checks only that the variables
/// follow one another, so a header that places one far past the others would have each record
/// added written there (a file of a few kilobytes made gigabytes long).
bool records_laid_out(const CdfFileLayout &layout)
{
    using wide = unsigned __int128;
    std::vector<std::pair<uint64_t, wide>> vars;  // begin and bytes per record
    uint64_t first = UINT64_MAX;
    wide record = 0;
    for (const CdfVarLayout &v : layout.vars) {
        if (!v.record) continue;
        wide bytes = v.value_size;
        for (size_t k = 1; k < v.shape.size() && bytes <= UINT64_MAX; k++) bytes *= v.shape[k];
        if (bytes > UINT64_MAX) return false;
        vars.emplace_back(v.begin, bytes);
        first = std::min(first, v.begin);
        record += (bytes + 3) & ~wide{3};  // each padded to four bytes ...
    }
    if (vars.size() == 1) record = vars[0].second;  // ... unless it is the only one
    for (const auto &[begin, bytes] : vars)
        if (begin - first + bytes > record) return false;
    return true;
}

/// Refuses an update: the message, the file let go; -1.
int refuse(int fd, const char *who, const char *filename, const char *why)
{
    MESS_print(M_WARN, "%s: %s: %s\n", who, filename, why);
    FILE_close_locked(fd);
    return -1;
}

}  // namespace

int CDF_update_output(const char *filename, const char *who)
{
    State &st = state();
    if (filename == nullptr) return -1;
    if (who == nullptr) who = "CDF_update_output";
    cdf_start_library();
    // Opened as the kernel opens a name (a symbolic link followed under its protection), never
    // waiting on a FIFO.
    const int fd = open(filename, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        MESS_print(M_WARN, "%s: cannot open %s for writing: %s\n", who, filename,
                   std::strerror(errno));
        return -1;
    }
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        close(fd);
        MESS_print(M_WARN, "%s: not a regular file, left as it is: %s\n", who, filename);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (FILE_lock_output(fd, filename, who) != 0) {
        close(fd);
        return -1;
    }
    // Looked at once the lock is held: another program may have changed it meanwhile.
    const int form = CDF_file_form(fd);
    if (form == CDF_FORM_NONE) return refuse(fd, who, filename, "not a netCDF file");
    if (form == CDF_FORM_HDF5)
        return refuse(fd, who, filename,
                      "a netCDF-4 file; only classic netCDF files are changed in place");
    CdfFileLayout layout;
    if (fstat(fd, &sb) != 0) return refuse(fd, who, filename, std::strerror(errno));
    const int saved = ncopts;
    ncopts |= NC_VERBOSE;  // a header that cannot be used is named, whatever the option
    const int header = cdf_checked_header(filename, fd, nullptr, &layout, who);
    ncopts = saved;
    if (header != 1) {
        FILE_close_locked(fd);
        return -1;
    }
    if (!records_laid_out(layout))
        return refuse(fd, who, filename,
                      "the header places a variable's values outside the file's records");
    unsigned char count[8];
    if (!cdf_read_at(fd, CDF_COUNT_AT, count, layout.count_bytes))
        return refuse(fd, who, filename, "cannot read its record count");
    // The library changes the very file that was screened and locked, through this process's
    // link to it: never through its name again.
    if (!proc_mounted())
        return refuse(fd, who, filename,
                      "cannot be changed in place: /proc, through which the locked file is "
                      "handed to the library, is not mounted");
    Update u;
    u.fd = fd;
    u.name = filename;
    u.journal = journal_start(JournalPhase::journalled, fd, AT_FDCWD, filename, false);
    if (!journal_keep_bytes(u.journal, sb.st_size, CDF_COUNT_AT, count, layout.count_bytes)) {
        journal_fail(u.journal);
        journal_end(u.journal);
        return refuse(fd, who, filename, std::strerror(ENOMEM));
    }
    int id = -1;
    if (const int status = nc_open(cdf_own_link(fd).c_str(), NC_WRITE, &id); status != NC_NOERR) {
        MESS_print(M_WARN, "%s: cannot open %s for writing: %s\n", who, filename,
                   nc_strerror(status));
        journal_fail(u.journal);  // nothing was changed
        journal_end(u.journal);
        FILE_close_locked(fd);
        return -1;
    }
    cdf_drop_layout(id);
    st.updates[id] = u;
    return id;
}

bool cdf_is_update(int id) { return state().updates.count(id) != 0; }

int cdf_finish_update(int id, int failed)
{
    State &st = state();
    const auto it = st.updates.find(id);
    if (it == st.updates.end()) return -1;
    const Update u = it->second;
    st.updates.erase(it);
    const int status = failed ? nc_abort(id) : cdf_close_or_abort(id);
    const bool whole = failed == 0 && status == NC_NOERR && whole_after(u);
    if (!failed && status != NC_NOERR)
        MESS_print(M_WARN, "CDF_close_output: %s: %s\n", u.name.c_str(), nc_strerror(status));
    if (!whole && !journal_fail(u.journal))
        MESS_print(M_WARN, "CDF_close_output: %s could not be put back as it was: %s\n",
                   u.name.c_str(), std::strerror(errno));
    if (whole) journal_written(u.journal);
    journal_end(u.journal);
    FILE_close_locked(u.fd);
    return whole ? 0 : -1;
}
