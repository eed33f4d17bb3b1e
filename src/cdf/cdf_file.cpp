// The files of the netCDF access layer: files opened for reading (screened by their form,
// classic ones of a size that memory holds easily served to the library from memory) and the
// new outputs the library builds in memory, written through the file layer's output at their
// close.
#include "vykfile.h"
#include "vykmess.h"
#include "vykcdf.h"
#include "cdf_internal.h"
#include "proc_internal.h"
#include "first_use_internal.h"
#include "vyk_state_internal.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// Classic files up to this size are read whole through the caller's descriptor and handed to
/// the library from memory; larger ones the library opens through this process's link to the
/// descriptor (never by name) and reads as it needs.  Without /proc there is no such link: a
/// file of any size within the cap of an image (cdf_image_max) is then read from memory too.
constexpr off_t IMAGE_LIMIT = off_t{16} << 20;

/// The smallest classic file (no records, dimensions, attributes or variables).  One stays open
/// from memory for the life of the process: the library frees its table of open files (half a
/// megabyte) when the last one closes and clears a fresh one at the next open, which in a
/// series of files read one after the other would be paid at every file.
unsigned char empty_classic[32] = {'C', 'D', 'F', 1};

/// A file written through this layer: the library keeps it in memory, and the close hands its
/// bytes to the stream, which puts them in the file's place only when they all reach it (the
/// library's own writes, the last of them at its close, would fail unseen on a full disk).
struct Output {
    FILE *file = nullptr;
};

// The component's state; the member initialisers are the start values.  Lasts: each output
// is its caller's to close.
struct State {
    /// The files written through CDF_create_output and not closed yet, by netCDF id.
    std::map<int, Output> outputs;
};
/// The netCDF ids open in this process, outputs and inputs (the held table's aside): each
/// named (and closed when close is set, an output given up, a file changed in place put back).
int left_open(State &st, std::string &what, bool close);
State &state()
{
    return vyk::lasting_record<State>();
}

/// Keeps the library's table of open files from being freed between files (see empty_classic):
/// an empty file of its own, opened at the first use and held open for the whole process.
struct HeldTable {
    int id = -1;
    HeldTable() { nc_open_mem("empty", NC_NOWRITE, sizeof empty_classic, empty_classic, &id); }
};
int hold_file_table() { return vyk::first_use<HeldTable>().id; }

/// The library numbers the files it has open from 1 up, taking the lowest number free, and
/// makes a file's id of its number shifted by 16 bits; the first numbers are looked at.
constexpr int ID_SHIFT = 16;
constexpr int IDS_LOOKED_AT = 1024;

int left_open(State &, std::string &what, bool close)
{
    const int held = hold_file_table();
    int left = 0;
    for (int n = 1; n < IDS_LOOKED_AT; n++) {
        const int id = n << ID_SHIFT;
        int format;
        if (id == held || nc_inq_format(id, &format) != NC_NOERR) continue;
        what += "  netCDF id " + std::to_string(id) + " open: " + cdf_file_name(id) + "\n";
        left++;
        if (close) CDF_close_output(id, 1);
    }
    return left;
}

/// Zero bytes after a file served from memory: the library reads the header in blocks of up
/// to 4096 bytes and refuses a block that passes the end of the memory, where a file on disk
/// reads short.  What lies past the file's own end is never read as data (see cdf_within_file).
constexpr size_t IMAGE_PAD = 4096;

/// The whole of a file of size bytes open on fd, read from its start, with IMAGE_PAD zero
/// bytes after it; empty when it cannot be read whole.
std::vector<unsigned char> read_image(int fd, size_t size)
{
    std::vector<unsigned char> image;
    try {
        image.resize(size + IMAGE_PAD);
    } catch (const std::bad_alloc &) {
        return {};
    }
    if (!cdf_read_at(fd, 0, image.data(), size))
        return {};
    return image;
}

/// Whether a classic file of size bytes is read whole into memory (see IMAGE_LIMIT).
bool read_whole(off_t size)
{
    return size <= IMAGE_LIMIT ||
           (!proc_mounted() && static_cast<uint64_t>(size) <= cdf_image_max());
}

/// The stream that an output of filename is written through at its close; NULL, with "WHO:
/// cannot WHAT NAME: cause" while errors are printed, when it cannot be opened.
FILE *output_stream(const char *filename, const char *who, const char *what)
{
    FILE *fp = FILE_open_file(filename, "wb");
    if (fp == nullptr && (ncopts & NC_VERBOSE))
        MESS_print(M_WARN, "%s: cannot %s %s: %s\n", who, what, filename, std::strerror(errno));
    return fp;
}

/// Enters the output id that the library made in memory (status: its result), written to fp at
/// its close; -1, with fp closed leaving nothing, when the library could not make it.
int adopt_output(int status, int id, FILE *fp)
{
    State &st = state();
    if (status != NC_NOERR) {
        FILE_close_output(fp, -1, 1);
        return -1;
    }
    cdf_drop_layout(id);
    st.outputs[id] = Output{fp};
    return id;
}

/// Hands the file open on fd (regular, screened) to the library for reading through this
/// process's own link to it: the id, or -1 with "WHO: cannot open NAME: cause" while errors
/// are printed.  A sound classic header (layout) keeps a descriptor of its own of the file, by
/// which a read that needs more than the file had measures it again.
int open_through_link(const char *filename, int fd, CdfFileLayout *layout, bool classic,
                      const char *who)
{
    if (!proc_mounted()) {
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN,
                       "%s: cannot open %s: /proc is not mounted, through which a file too "
                       "large to be read into memory is read\n",
                       who, filename);
        return -1;
    }
    CdfHeldFd held(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    int id = -1;
    const int status = held.fd() < 0 ? NC_ENFILE
                                     : nc_open(cdf_own_link(held.fd()).c_str(), NC_NOWRITE, &id);
    if (status != NC_NOERR) {
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN, "%s: cannot open %s: %s\n", who, filename,
                       held.fd() < 0 ? std::strerror(errno) : nc_strerror(status));
        return -1;
    }
    if (classic) {
        layout->name = filename;
        layout->file = std::move(held);
    }
    return id;
}

}  // namespace

std::string cdf_own_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int cdf_close_or_abort(int id, NC_memio *memio)
{
    // A close that fails in some of its steps leaves the file open in the library (its
    // descriptor and buffers kept), in others forgets it half way (an abort would then find
    // nothing).  So the steps that can fail are taken here first, where a failure leaves the
    // file whole in the library for nc_abort: the end of the definitions, then the writes it
    // holds.  The close itself then has nothing left to write.
    int status = nc_enddef(id);
    if (status == NC_ENOTINDEFINE)
        status = NC_NOERR;
    if (status == NC_NOERR && memio == nullptr)
        status = nc_sync(id);
    if (status != NC_NOERR) {
        nc_abort(id);
        return status;
    }
    return memio != nullptr ? nc_close_memio(id, memio) : nc_close(id);
}

bool cdf_read_at(int fd, uint64_t at, void *buf, size_t n)
{
    auto *p = static_cast<unsigned char *>(buf);
    while (n > 0) {
        const ssize_t got = pread(fd, p, n, static_cast<off_t>(at));
        if (got <= 0)
            return false;
        p += got;
        at += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

int cdf_checked_header(const char *filename, int fd, std::vector<unsigned char> *image,
                       CdfFileLayout *layout, const char *who)
{
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode))
        return -1;
    auto size = static_cast<size_t>(sb.st_size);
    uint64_t at = CDF_NO_OFFSET;
    std::vector<CdfLeftOut> left_out;
    if (!cdf_classic_magic(fd) && (at = cdf_hdf5_offset(fd, size)) != CDF_NO_OFFSET) {
        // A netCDF-4 file: its superblock is screened; read for its values, it is copied into
        // a classic image by a child process, and the image is read as a classic file.
        if (cdf_hdf5_header(filename, fd, at, size, who) == 0 ||
            !cdf_hdf5_image(filename, fd, who, IMAGE_PAD, image, &size, &left_out))
            return 0;
        if (image == nullptr)
            return -1;
    } else if (image != nullptr && read_whole(sb.st_size)) {
        *image = read_image(fd, size);
    }
    const bool whole = image != nullptr && !image->empty();
    const int r = whole ? cdf_check_classic(*image, size, layout)
                        : cdf_check_classic(fd, static_cast<uint64_t>(size), layout);
    if (r == 0 && (ncopts & NC_VERBOSE))
        MESS_print(M_WARN, "%s: %s: damaged netCDF header\n", who, filename);
    if (at != CDF_NO_OFFSET) {
        layout->converted = true;
        layout->left_out = std::move(left_out);
    }
    if (r == 1 && !cdf_records_fit(filename, whole ? image : nullptr, *layout, who))
        return 0;
    return r;
}

int cdf_open_for_reading(const char *filename, int fd, CdfFileLayout *layout,
                         const char *who)
{
    // The library starts before the header check: a child process that reads a netCDF-4 file
    // then finds it started, instead of starting it again for every file.
    hold_file_table();
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        MESS_print(M_WARN, "%s: not a regular file, not read: %s\n", who, filename);
        return -1;
    }
    std::vector<unsigned char> image;
    const int r = cdf_checked_header(filename, fd, &image, layout, who);
    if (r == 0)
        return -1;
    int id = -1;
    if (r == 1 && !image.empty() &&
        nc_open_mem(filename, NC_NOWRITE, image.size(), image.data(), &id) == NC_NOERR) {
        layout->image = std::move(image);  // the buffer moves with it: the library's view stays
        return id;
    }
    if (layout->recounted || layout->converted)
        return -1;  // the file itself still counts the records it lacks, or is no classic file
    return open_through_link(filename, fd, layout, r == 1, who);
}

int cdf_open_named_input(const char *filename, CdfFileLayout *layout, const char *who)
{
    const int fd = open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd == -1) {
        if (ncopts & NC_VERBOSE)
            MESS_print(M_WARN, "%s: cannot open %s: %s\n", who, filename, std::strerror(errno));
        return -1;
    }
    const int id = cdf_open_for_reading(filename, fd, layout, who);
    close(fd);
    return id;
}

int CDF_create_output(const char *filename)
{
    if (filename == nullptr)
        return -1;
    cdf_start_library();
    // A device, a FIFO or a directory under the name is never replaced.
    struct stat sb;
    if (stat(filename, &sb) == 0 && !S_ISREG(sb.st_mode)) {
        MESS_print(M_WARN, "CDF_create_output: not a regular file, left as it is: %s\n",
                   filename);
        return -1;
    }
    FILE *fp = output_stream(filename, "CDF_create_output", "create");
    if (fp == nullptr)
        return -1;
    int id = -1;
    const int status = nc_create_mem(filename, NC_CLOBBER, 0, &id);
    return adopt_output(status, id, fp);
}

bool cdf_is_output(int id)
{
    State &st = state();
    return st.outputs.count(id) != 0;
}

int cdf_finish_output(int id, int failed)
{
    State &st = state();
    const auto it = st.outputs.find(id);
    if (it == st.outputs.end())
        return -1;
    FILE *fp = it->second.file;
    st.outputs.erase(it);
    NC_memio memio = {0, nullptr, 0};
    const bool closed = cdf_close_or_abort(id, &memio) == NC_NOERR;
    const bool written = closed && failed == 0 && memio.memory != nullptr &&
                         std::fwrite(memio.memory, 1, memio.size, fp) == memio.size;
    if (closed)
        std::free(memio.memory);
    return FILE_close_output(fp, -1, !written) == 0 ? 0 : -1;
}
