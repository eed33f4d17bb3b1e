// cdf_internal.h: what the files of the netCDF access layer share.  The public calls on the
// current file stand in cdf.cpp; the files opened for reading (screened, served from memory)
// and the outputs built in memory in cdf_file.cpp; the classic header reader and the data
// layout of classic files in cdf_classic.cpp; netCDF-4 (HDF5) files, screened in
// cdf_hdf5_screen.cpp and read in a child process (what a file may cost and what its failure
// means in cdf_hdf5.cpp, the child itself in cdf_hdf5_reader.cpp and cdf_hdf5_wire.cpp), and
// their copy into a classic image, which the child makes, in cdf_hdf5_copy.cpp; the attributes
// that say how numbers are stored in cdf_pack.cpp; the files changed in place in
// cdf_update.cpp; the units of values and times in cdf_units.cpp; variables read by their
// dimensions, in whatever order they are stored, in cdf_axes.cpp.
#ifndef CDF_INTERNAL_H
#define CDF_INTERNAL_H

#include "own_fd_internal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------------
// cdf.cpp: the library's options
// ---------------------------------------------------------------------------------------------

/// The netCDF id of the current file, -1 when none.
int cdf_current_fd();
/// Makes library errors non-fatal before the first library call; the library's verbosity stays.
void cdf_start_library();
/// Messages of this layer follow the library's error option: "FUNC: FILE: variable NAME WHAT"
/// of the current file.
void cdf_complain(const char *func, const char *what, int var);
/// The name of the file id for messages: the name it was opened or created by.
std::string cdf_file_name(int id);
/// Reads the block start/count of var of the current file (nd entries: every dimension of var),
/// after checking its type and number of dimensions and that the file holds the block: values of
/// exactly the external type given in their memory form, or (cdf_read_numbers) numbers of any
/// numeric type as doubles, as stored.  false when var is of another kind or the read fails
/// (with the layer's message); out is then not to be used.
bool cdf_read_typed(const char *func, int var, int type, int nd, const long *start,
                    const long *count, void *out);
bool cdf_read_numbers(const char *func, int var, int nd, const long *start, const long *count,
                      double *out);

// ---------------------------------------------------------------------------------------------
// cdf_pack.cpp: how numbers are stored
// ---------------------------------------------------------------------------------------------

/// What went wrong with an attribute, into why (size bytes): returns -1.
int cdf_fault(char *why, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------------------------
// cdf_classic.cpp: the data layout of classic files opened for reading
// ---------------------------------------------------------------------------------------------

/// Where a variable of a classic file keeps its values.
struct CdfVarLayout {
    std::vector<uint64_t> shape;  // dimension lengths (the record dimension's is not used)
    bool record = false;          // the first dimension is the record dimension
    uint64_t value_size = 0;      // bytes per value
    uint64_t begin = 0;           // offset of the first value (of the first record)
};

/// What the classic copy of a netCDF-4 file does not hold although the file does: a variable
/// (kind 'v': of a type a classic file cannot hold), an attribute (kind 'a': of var, empty for
/// a global one), or a variable or dimension of a group other than the root (kind 'g': name,
/// in group; an empty name is the group itself).
struct CdfLeftOut {
    char kind = 'v';
    std::string var, att, group, why;
};

/// A descriptor the layer made, held across the caller's calls (own_fd_internal.h): it closes
/// with its holder (moved, never copied), and only while its number still leads to the file it
/// was made for (a caller that closed it and opened a file of its own under that number keeps
/// its file).
class CdfHeldFd {
public:
    CdfHeldFd() = default;
    explicit CdfHeldFd(int fd) : own_(own_fd_made(fd)) {}
    CdfHeldFd(CdfHeldFd &&other) noexcept : own_(std::exchange(other.own_, OwnFd{})) {}
    CdfHeldFd &operator=(CdfHeldFd &&other) noexcept
    {
        if (this != &other) {
            own_fd_close(&own_);
            own_ = std::exchange(other.own_, OwnFd{});
        }
        return *this;
    }
    ~CdfHeldFd() { own_fd_close(&own_); }
    /// The descriptor while it is still the one made (else -1).
    int fd() const { return own_fd_still(own_) ? own_.fd : -1; }

private:
    OwnFd own_;
};

/// The data layout of a classic file opened for reading, from its header, and its size: a read
/// that needs bytes past the end of a file cut short fails instead of giving zeros.
struct CdfFileLayout {
    std::string name;             // empty for a file served from memory (it cannot grow)
    CdfHeldFd file;               // the file the library reads through its link, measured
                                  // again when a read needs more than it had (with name)
    uint64_t size = 0;
    uint64_t record_size = 0;
    uint64_t claimed = 0;         // records the header counts
    uint64_t records = 0;         // records that begin within the file
    unsigned count_bytes = 4;     // bytes of the header's record count (after the magic)
    bool recounted = false;       // the image's record count was set to the records held
    bool converted = false;       // the image is the classic copy of a netCDF-4 file: the file
                                  // itself never goes to the library
    std::vector<CdfVarLayout> vars;
    std::vector<unsigned char> image;  // the whole file, when the library reads it from here
    std::vector<CdfLeftOut> left_out;  // of the netCDF-4 file whose copy this is
};

/// Bytes per value of an external type that a classic file of the given version (1, 2 or 5)
/// holds: the six classic types, and in version 5 the unsigned and 64-bit integers too; 0 for
/// any other type.
size_t cdf_value_size(int type, int version);
/// Where the header of a classic file holds its record count (after the magic number).
constexpr size_t CDF_COUNT_AT = 4;

/// Whether the file open on fd begins with the magic number of a classic file.
bool cdf_classic_magic(int fd);
/// The header check of a classic file open on fd (of size bytes), from its start: 1 a sound
/// header (its layout into *layout), 0 a damaged one, -1 not a classic file (left to the
/// library).
int cdf_check_classic(int fd, uint64_t size, CdfFileLayout *layout);
/// The same check on a whole file of size bytes in memory.
int cdf_check_classic(std::vector<unsigned char> &image, size_t size, CdfFileLayout *layout);
/// A classic file whose header counts more records than begin within the file (a file cut
/// short, or a count that would walk a reader through millions of records that are not there):
/// a file served from memory (a non-empty image) gets the count of the records it holds, with
/// a warning naming both counts; any other is refused with the warning, as the library would
/// read the header's count.  True when the file may be read.
bool cdf_records_fit(const char *filename, std::vector<unsigned char> *image,
                     CdfFileLayout &layout, const char *who);

/// Keeps the layout of id (a file just opened, or -1), a file opened for reading (a file open
/// for writing grows by its own writes: only a read-only one is measured).  Returns id.
int cdf_keep_layout(int id, CdfFileLayout *layout);
/// Forgets the layout of id (closed, or opened for writing).
void cdf_drop_layout(int id);
/// Whether the file id leaves out what it holds (a netCDF-4 file read through its classic copy):
/// the variable or dimension var (att null), the attribute att of var (var empty or null: a
/// global attribute), or (both null) any group.  True with why: "is of a compound type",
/// "holds 2 strings", "lies in group /obs, which is not read", "its groups /obs are not read".
bool cdf_left_out(int id, const char *var, const char *att, std::string *why);
/// The same for attribute att of variable var (NC_GLOBAL too) of the file id, its name looked up.
bool cdf_att_left_out(int id, int var, const char *att, std::string *why);

/// The name that the file id was opened by, when the library reads it through this process's
/// link to it (see cdf_own_link); NULL for any other file.
const std::string *cdf_kept_name(int id);
/// Whether the file id holds every byte that reading the block at start and count (count null:
/// one value) of var needs; a file read by name that is still being written is measured again
/// before the read is refused.  Files other than classic ones opened for reading are left to
/// the library.
bool cdf_within_file(int id, const char *func, int var, const long *start, const long *count);

// ---------------------------------------------------------------------------------------------
// cdf_hdf5_screen.cpp, cdf_hdf5.cpp: netCDF-4 files
//
// netCDF-4 files (HDF5) are never opened by the library in the program itself: they are read in
// a child process with default signal actions, nothing printed, no file written, its data size
// allowed to grow by the image's cap and half a gigabyte (the cap: half the machine's memory,
// or half of what this process's data and address-space limits still allow, never below 1 GiB;
// the parent takes no answer larger), 20 s of processor time for each file (then SIGXCPU) and
// 20 s of wall-clock time for each file (then the parent kills it); a file whose variables read
// hold more values than 4 MiB a second reads in that time has the time that rate gives them,
// up to 10 minutes (the child states them once it knows them, before it reads them).  Values
// the file never wrote (chunks it does not store, read as their fill value) take the file's
// time too: the child reads as fill at most what that time fills at 32 MiB a second (the
// shorter of its wall-clock and processor limits, as they stand once it has stated what it
// stores), so that a file of a few kB that states billions of values is refused before it fills
// memory, and one whose steps were partly written by a model run still reads.  One
// child serves the process: started at its first netCDF-4 file, it is handed each file's
// descriptor in turn over a socket (SCM_RIGHTS), dies with its parent (PR_SET_PDEATHSIG, then a
// check that the parent that started it is still its parent) and keeps none of the parent's
// descriptors.  The socket
// is checked to be the one made before each use: a caller that closed it (and perhaps opened a
// descriptor of its own under its number) keeps what it opened, and a new child is started.
// For each file the child copies the root group into a classic image (CDF-5 where unsigned or
// 64-bit integers need it) and hands it back; a reader that names the variables it reads has
// those alone copied, with the coordinate variables of their dimensions, so that the cap counts
// only what is read.  The parent checks the answer (a mark, the result, a size within the
// limit, nothing after it) and reads the image as a classic file.  A child that dies or passes a
// limit is a file that could not be read, named with the reason, and the next file starts
// another child; a child ended by a signal that no file can cause (a kill from outside, also in
// the middle of its answer) has the file read once more by a new one.  A file that passes a
// time limit is charged its limit on the run's account, and a file read whole gives the account
// back; while the account holds 60 s, each file has a short limit (2 s of wall-clock and
// processor time), so that files that stall one after the other cost the run a bounded time and
// a valid file after them still reads.  A file that failed by its own doing is remembered and
// refused at once while unchanged; one that failed at a limit it did not cause (the short limit
// of a spent account, a child stopped or killed from outside) is only named, and read again,
// with the limits the run then gives, when it is asked for again.
// Without /proc (a chroot, a container) the child reads a file through its descriptor into
// memory, up to 256 MiB; a larger one is refused naming /proc.  The reader is one for the
// process, which is single-threaded (vykcdf.h).  netCDF-4 files are never written.
// ---------------------------------------------------------------------------------------------

/// No HDF5 signature in the file.
constexpr uint64_t CDF_NO_OFFSET = UINT64_MAX;
/// The offset of the HDF5 signature in the file open on fd (of size bytes), or CDF_NO_OFFSET.
uint64_t cdf_hdf5_offset(int fd, uint64_t size);
/// The screening of a file that holds the HDF5 signature at offset at: -1 a superblock that may
/// be handed to the library, 0 a damaged one (with a message while errors are printed).
int cdf_hdf5_header(const char *filename, int fd, uint64_t at, uint64_t size, const char *who);
/// Reads the netCDF-4 file filename, open on fd, in a child process, which copies it into a
/// classic image: true with the image in *image (its size in *size, followed by pad zero
/// bytes) and what the image leaves out of the file in *left_out; false when the child could
/// not, died, or passed its limits of memory, time or answer (with "WHO: NAME: the netCDF-4
/// file could not be read (WHY)" while errors are printed).  A file that failed so by its own
/// doing is remembered while it stays unchanged and fails again at once.  With no image asked
/// for (image null) only that memory is looked at: false for the file that failed, else true
/// with nothing read.
bool cdf_hdf5_image(const char *filename, int fd, const char *who, size_t pad,
                    std::vector<unsigned char> *image, size_t *size,
                    std::vector<CdfLeftOut> *left_out);
/// Where the tests' stalled reader stalls on a file (CdfReaderLimits): before it reads it,
/// once it has stated what it stores for the variables it reads, or after the start of its
/// answer.
enum CdfStall { CDF_STALL_NONE, CDF_STALL_BEFORE, CDF_STALL_STATED, CDF_STALL_ANSWER };
/// The limits of the netCDF-4 reader: the wall-clock milliseconds of one file; the
/// milliseconds a run may lose to files whose reading passed a time limit (each charged its
/// limit, a file read whole giving them back) before each file has the short limits; the
/// wall-clock milliseconds of one file then.  A file's limits (but the short ones) grow with
/// what the file stores for the variables read (their chunks written, at most the file's size;
/// not the values it states, which a file of a few kB can state by the billion), by a second
/// for each stored_per_second bytes, up to most_ms.  Values the file never wrote are read as
/// fill up to what its time limit (the shorter of wall-clock and processor time, the short ones
/// too) fills at unwritten_per_second bytes a second: a modest rate, so that the fill takes a
/// fraction of the time and a file that states far more than it stores is refused before it
/// takes the memory.  stall_fd is for tests: while it is set, a reader handed a
/// file whose name holds stall_name (every file when it is null) stalls at stall_at: it writes
/// its process id (4 bytes) there, goes on once a byte comes back, and ends when the other end
/// closes.  image_max is the largest classic image in bytes (the values copied and their
/// header), 0 for the cap that the memory the machine and this process can give allows
/// (cdf_image_cap); the reader's memory limit follows it.
struct CdfReaderLimits {
    int wall_ms = 20000;
    long long budget_ms = 60000;
    int stall_fd = -1;
    uint64_t image_max = 0;
    int spent_wall_ms = 2000;
    const char *stall_name = nullptr;
    CdfStall stall_at = CDF_STALL_BEFORE;
    uint64_t stored_per_second = uint64_t{4} << 20;
    int most_ms = 600000;
    uint64_t unwritten_per_second = uint64_t{32} << 20;
};
/// The smallest cap of a classic image, whatever the memory.
constexpr uint64_t CDF_IMAGE_MIN = uint64_t{1} << 30;
/// The cap of a classic image for a machine of phys bytes of memory (0: not known) and a process
/// with room bytes more to allocate within its own limits (UINT64_MAX: no limit): half of each,
/// as the program holds the image and what it reads from it, but never below CDF_IMAGE_MIN.
uint64_t cdf_image_cap(uint64_t phys, uint64_t room);
/// The cap of a classic image in force: the limits' image_max, else that of this machine and
/// process (their memory as they start the reader).
uint64_t cdf_image_max();
/// Sets the reader's limits (for tests), ends its reader child and starts the run's account
/// and the memory of the file that failed afresh.
void cdf_hdf5_set_limits(const CdfReaderLimits &limits);
/// The process id of the reader child that serves this process, -1 when none runs.
int cdf_hdf5_reader();
/// What the child's notes say is left out (lines of tab-separated fields: "v NAME WHY",
/// "a VAR ATT WHY", "g GROUP NAME"), checked as data: false for notes that are no notes.
bool cdf_read_notes(const std::string &notes, std::vector<CdfLeftOut> *left_out);
/// Whether the file open on fd is the netCDF-4 file that last failed cdf_hdf5_image, unchanged.
bool cdf_hdf5_failed(int fd);

// ---------------------------------------------------------------------------------------------
// cdf_hdf5_copy.cpp: the copy the child makes
// ---------------------------------------------------------------------------------------------

/// Results of the copy of a netCDF-4 file into a classic image.
enum CdfCopyResult {
    CDF_COPY_DONE = 0,
    CDF_COPY_UNREADABLE = 1,  // the library could not open or read the file
    CDF_COPY_CHUNKS = 2,      // a variable's chunks are far larger than its values
    CDF_COPY_TOO_LARGE = 3,   // the values pass the image's limit
    CDF_COPY_NO_IMAGE = 4,    // the library could not make the image
    CDF_COPY_NOTES = 5,       // more left out than the notes hold
    CDF_COPY_NO_MEMORY = 6,   // the memory for the image could not be had
    CDF_COPY_NO_PROC = 7,     // a file read only through /proc, which is not mounted
    CDF_COPY_UNWRITTEN = 8,   // more values were never written than the file's time fills
};
/// Bytes of a netCDF-4 file that the child reads into memory when /proc is not mounted (the
/// library then cannot open it through the descriptor's link).
constexpr uint64_t CDF_WHOLE_MAX_NO_PROC = uint64_t{256} << 20;
/// The most bytes of notes a child hands back, and the most entries they hold.
constexpr size_t CDF_NOTES_MAX = size_t{1} << 20;
constexpr size_t CDF_NOTES_ENTRIES = 10000;
/// Copies the root group of the netCDF-4 file open on fd into a classic image in memory: its
/// dimensions, its variables of the types a classic file holds (a CDF-5 image when one needs
/// the unsigned or 64-bit integers; strings as characters along one more dimension, enumerated
/// types as their integers) with their attributes (a string as text), and the global
/// attributes; each variable is read once, whole or in slabs of whole chunks.  The image (from
/// malloc) goes to *image, of at most limit bytes, and what it leaves out to *notes (see
/// cdf_read_notes); CDF_COPY_NO_MEMORY gives the bytes the image needed in *size, and
/// CDF_COPY_UNWRITTEN the bytes of values never written there.  With only given, the variables
/// of those names (in any case) and the coordinate variables of their dimensions alone are
/// copied (the others are not read, and the limit is theirs).  stated, when given, is told the
/// bytes that the file stores for the variables to be read (the chunks written, or the
/// variable's values where that cannot be told, at most the file's size) once they are known,
/// before they are read, and gives the most bytes of values never written (chunks the file
/// does not store, read as their fill value) that they may hold: more give CDF_COPY_UNWRITTEN
/// (without stated, they count against limit alone).  A file of up to 16 MiB is read into memory through fd and handed to the library from
/// there; a larger one the library opens through the descriptor's link in /proc (without
/// /proc, one of up to CDF_WHOLE_MAX_NO_PROC bytes is read into memory too, and a larger one
/// gives CDF_COPY_NO_PROC).  Runs in the child process of cdf_hdf5_image.
int cdf_hdf5_copy(int fd, uint64_t limit, void **image, size_t *size, std::string *notes,
                  const std::vector<std::string> *only = nullptr,
                  const std::function<uint64_t(uint64_t)> &stated = {});

// ---------------------------------------------------------------------------------------------
// cdf_file.cpp: files opened for reading and outputs built in memory
// ---------------------------------------------------------------------------------------------

/// The name under which the library opens the file open on fd: this process's own link to it,
/// so that the library reads or writes the very file that was screened, wherever its name
/// leads meanwhile (a file put at the name by a rename is never opened in this process).
std::string cdf_own_link(int fd);
/// Closes the library's file id (with nc_close_memio into *memio when memio is given, else
/// nc_close) after ending its definitions and (a file) writing what it holds: when either fails
/// the file is ended with nc_abort, so that the library keeps nothing of it (no descriptor, no
/// memory).  The library's status of the close.
int cdf_close_or_abort(int id, struct NC_memio *memio = nullptr);
/// Reads n bytes at offset at of the file open on fd: false when the file holds fewer.
bool cdf_read_at(int fd, uint64_t at, void *buf, size_t n);
/// The header check of a file open on fd: 1 a sound classic header (its layout in *layout,
/// and the whole file in *image when it was read so), 0 a damaged one (with a message while
/// errors are printed), -1 another kind of file or one that is not regular, left to the library.
/// A netCDF-4 file is screened by its superblock; with image given it is then copied into a
/// classic image by a child process (cdf_hdf5_image), whose header is checked so (the layout
/// marked converted), and a file the child could not read gives 0; without, it gives -1 unless
/// it is the file that last failed so.  A sound header that counts more records than the file
/// holds is taken as cdf_records_fit says.
int cdf_checked_header(const char *filename, int fd, std::vector<unsigned char> *image,
                       CdfFileLayout *layout, const char *who = "CDF_open");
/// Opens filename for reading through fd (see CDF_open_fd): the library's id, -1 on failure.
/// A classic file with a damaged header is refused; other files are left to the library.  The
/// layout of a sound classic file goes to *layout (else its variables stay empty), with the
/// memory the library reads it from.
int cdf_open_for_reading(const char *filename, int fd, CdfFileLayout *layout,
                         const char *who = "CDF_open");
/// Opens filename by name for reading as cdf_open_for_reading does; -1 on failure (a name
/// that cannot be opened is named while errors are printed).
int cdf_open_named_input(const char *filename, CdfFileLayout *layout, const char *who);
/// Whether id is an output of CDF_create_output not closed yet.
bool cdf_is_output(int id);
/// Closes the output id and writes it (see CDF_close_output).
int cdf_finish_output(int id, int failed);

// ---------------------------------------------------------------------------------------------
// cdf_update.cpp: files changed in place
// ---------------------------------------------------------------------------------------------

/// Whether id is a file of CDF_update_output not closed yet.
bool cdf_is_update(int id);
/// Closes the file id of CDF_update_output (see CDF_close_output).
int cdf_finish_update(int id, int failed);

#endif
