// cdf_hdf5_internal.h: what the files of the netCDF-4 reader share.  cdf_hdf5.cpp decides what
// a file may cost and what its failure means; cdf_hdf5_reader.cpp starts, keeps and ends the
// reader child and runs the child's loop; cdf_hdf5_wire.cpp is what travels between the two
// over their socket (the request with the file's descriptor, the answer with the image).
#ifndef CDF_HDF5_INTERNAL_H
#define CDF_HDF5_INTERNAL_H

#include "cdf_internal.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// ---------------------------------------------------------------------------------------------
// cdf_hdf5.cpp: what a file may cost
// ---------------------------------------------------------------------------------------------

/// The time limit of a file in milliseconds: base_ms, or, when longer, the time that the bytes
/// it stores for the variables read take at rate bytes a second (a modest rate of reading), at
/// most most_ms (rate 0: base_ms).  What the reader states is untrusted: the file's size and
/// the most bound what a hostile file can cost.
long long cdf_file_limit_ms(long long base_ms, uint64_t stored, uint64_t rate, long long most_ms);
struct CdfRequest;
/// The processor seconds of a file's reader under request, once it stated that the file stores
/// stored bytes for the variables read: the request's seconds grown as cdf_file_limit_ms grows
/// them, in whole seconds.
long long cdf_file_cpu_seconds(const CdfRequest &request, uint64_t stored);
/// The time of a file in milliseconds under request, once it stated that it stores stored bytes
/// for the variables read: the shorter of its wall-clock limit and its processor time.
long long cdf_file_time_ms(const CdfRequest &request, uint64_t stored);
/// The most bytes of values never written (read as their fill value) that the variables read
/// of such a file may hold: what its time (cdf_file_time_ms) fills at the request's fill rate.
uint64_t cdf_unwritten_room(const CdfRequest &request, uint64_t stored);

// ---------------------------------------------------------------------------------------------
// cdf_hdf5_wire.cpp: the request and the answer
// ---------------------------------------------------------------------------------------------

/// The most variables a reader may name (CDF_read_vars).
constexpr uint32_t CDF_ONLY_NAMES_MAX = 1000;

/// What the program asks of its reader for one file, whose descriptor travels with it.  The
/// file's limits grow with what it stores for the variables read (cdf_file_limit_ms): the
/// reader states that to the program once it knows it, before it reads the values.
struct CdfRequest {
    uint32_t cpu_seconds = 20;      // processor time the file may take, before it states more
    uint32_t wall_ms = 20000;       // wall-clock time the file may take, before it states more
    uint64_t fill_rate = 0;         // bytes of values never written a second of its time fills
    uint64_t rate = 0;              // bytes stored a second its limits grow by (0: none)
    uint32_t most_ms = 0;           // the most its limits grow to
    CdfStall stall = CDF_STALL_NONE;  // tests: where the reader stalls on this file
    bool all = true;                // every variable is read, else those of only
    std::vector<std::string> only;
};

/// The result of an answer that is no answer (a wrong mark, bytes after it, a size past the
/// limit): besides the results of the copy.
constexpr uint32_t CDF_NO_ANSWER = UINT32_MAX;

/// An answer as the program took it from the reader.
struct CdfReply {
    bool spoke = false;  // the start of an answer came
    bool whole = false;  // read to its end: the reader may read the next file
    bool late = false;   // the deadline passed before it was read
    bool closed = false;  // the reader's end closed before the answer was whole
    bool stated = false;  // the reader stated what the file stores for the variables read
    uint64_t stored = 0;  // (in bytes, at most the file's size)
    long long limit_ms = 0;  // the wall-clock limit the file had in the end
    uint32_t result = CDF_NO_ANSWER;  // a CdfCopyResult, or CDF_NO_ANSWER
    uint64_t size = 0;   // the image's bytes (CDF_COPY_NO_MEMORY: those it needed;
                         // CDF_COPY_UNWRITTEN: those of the values never written)
    int limit_resource = -1;  // CDF_COPY_NO_MEMORY: the limit met (ProcMemoryLimit)
    uint64_t limit = 0;
};

/// The reader's side: the next request on sock, its descriptor returned (-1 when the program
/// closed its end or sent what is no request).
int cdf_wire_take_request(int sock, CdfRequest *request);
/// The reader's side: the answer for one file: its result, the image (size bytes) and the notes
/// after CDF_COPY_DONE; the bytes needed and the limit met after CDF_COPY_NO_MEMORY.  False when
/// the program is gone.
bool cdf_wire_answer(int sock, uint32_t result, const void *image, uint64_t size,
                     const std::string &notes, int limit_resource = -1, uint64_t limit = 0,
                     const std::function<void()> &after_start = {});
/// The reader's side: states the bytes that the file stores for the variables it is about to
/// read (before its answer).
bool cdf_wire_state(int sock, uint64_t stored);

/// The program's side: hands the file open on fd to the reader on sock with the request: false
/// when the reader is gone.
bool cdf_wire_send(int sock, int fd, const CdfRequest &request);
/// The program's side: the answer on sock to request, within wall_ms of start, or the limit
/// that the bytes stored the reader states give (cdf_file_limit_ms, counted up to stored_max,
/// the file's size); an image of at most image_max bytes into *image (with pad zero bytes
/// after it) and its notes into *notes.
CdfReply cdf_wire_take_answer(int sock, const CdfRequest &request, const timespec &start,
                              long long wall_ms, uint64_t image_max, uint64_t stored_max,
                              size_t pad, std::vector<unsigned char> *image, std::string *notes);
/// Whether nothing follows an answer read whole from sock (bytes after it are no answer).
bool cdf_wire_answer_ended(int sock);
/// Whether the reader on sock has ended (its end of the socket closed).
bool cdf_wire_reader_ended(int sock);

// ---------------------------------------------------------------------------------------------
// cdf_hdf5_reader.cpp: the reader child
// ---------------------------------------------------------------------------------------------

/// How a file fared with the reader (cdf_reader_read).
struct CdfReading {
    bool started = false;  // a reader took the file (else why says why none could)
    CdfReply reply;
    int status = -1;       // the wait status of a reader that ended with it, -1 when none
    bool stopped = false;  // the reader passed its time while stopped from outside
    uint64_t image_max = 0;  // the cap of the reader's images
};

/// Has this process's reader child (started when there is none, with the images capped at
/// cdf_image_max() and stall_fd for the tests' stalls) read the file open on fd for the
/// request, its answer taken within wall_ms or the limit that what it stores gives: the image
/// into *image (pad zero bytes after it) and the notes into *notes.  A reader that has ended or
/// lost its socket before the file is replaced once; one that fails with the file or passes a
/// limit is ended (whether it was stopped from outside meanwhile is told).  When no reader can
/// be started, why says why.
CdfReading cdf_reader_read(int fd, const CdfRequest &request, long long wall_ms, int stall_fd,
                           size_t pad, std::vector<unsigned char> *image, std::string *notes,
                           std::string *why);
/// Ends this process's reader child, when one runs.
void cdf_reader_end();

#endif
