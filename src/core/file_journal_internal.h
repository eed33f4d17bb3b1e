// file_journal_internal.h: the undo journal of the outputs (file_journal.cpp), one record for
// each output that may have to be undone: a replacement (file_output.cpp), an output in place
// or an append (file_output.cpp), a netCDF file changed in place (cdf_update.cpp).  The record
// says what undoes the output, and the same record is what the exit and the handler of
// SIGTERM, SIGINT and SIGHUP walk: nothing is copied for them.  A record's phase is all there
// is to know of where its output stands:
//
//   held        the file found is as it was: what the output wrote is held apart (in memory,
//               or in a temporary file of its own), and the record keeps nothing.  Undoing
//               removes what the output made.
//   journalled  the output writes over its file, and the record keeps what puts the file back:
//               its size before and its old bytes from where the output writes over them (in
//               memory, the rest in an unnamed file of their own).  Undoing puts them back; a
//               file whose old bytes the writer may not read (kept as "size -1") is emptied
//               instead, and so is a file written over from its first byte that cannot be put
//               back whole, so that nobody takes what is left for a whole file.
//   written     the output is whole in its file: nothing is undone, and nothing is kept.
//   failed      a write or the close failed: the output was undone then, and nothing more of it
//               reaches the file (its writes fail).
//   abandoned   its writer gave it up, or the program ended before it did: the output was
//               undone then, and what it still writes is thrown away.
//   ended       the record is free.
//
//   start -> held -> journalled -> written -> ended
//              |          |
//              +----------+-----> failed, abandoned -> ended
//
// (a record may start journalled: an append, a file made and written at once).  A file that
// the output made (made: a replacement's temporary file, a new name written in place) is
// removed when the output is undone in either of the first two phases, while its name still
// leads to it.  An output keeps its record until it ends; the one exit step abandons the
// records of this process that are held or journalled, and the watched signals undo them.
// Records are changed only through these functions, which hold the watched signals while they
// change them and, in the Debug build, check each phase's rules before and after.
#ifndef FILE_JOURNAL_INTERNAL_H
#define FILE_JOURNAL_INTERNAL_H

#include "own_fd_internal.h"
#include "vykfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

/// The phases of a journal record (see above).
enum class JournalPhase : int { ended, held, journalled, written, failed, abandoned };

/// Longest name a record keeps (the name of a file written in place, or the temporary file of
/// a replacement in its directory); a longer name is not kept, and its file is then undone
/// through its descriptor alone.
constexpr size_t JOURNAL_NAME_MAX = 255;

/// What puts a file written over back as it was: its size and its old bytes from at, the first
/// count of them in memory, the keep_size after them in an unnamed file.  Plain data.
struct JournalKept {
    off_t size = -1;        // the file's size (-1: its old bytes could not be read: emptied)
    off_t at = 0;           // where the old bytes kept begin
    char *bytes = nullptr;  // the first of them in memory, count of them, ...
    size_t count = 0;
    int keep = -1;          // ... then those after them in an unnamed file of their own,
    off_t keep_size = 0;    // keep_size of them
    int reader = -1;        // a descriptor that reads the file (-1: the one that writes it)
};

/// One output's record.  Plain data: the signal handler reads it as it is.
struct Journal {
    volatile sig_atomic_t phase = 0;  // a JournalPhase
    pid_t owner = 0;   // the process that undoes it (at its exit or on a watched signal)
    int fd = -1;       // the file written, while it is open
    FileIdent id;      // what fd leads to
    int dir = AT_FDCWD;                    // name is looked up from here
    char name[JOURNAL_NAME_MAX + 1] = "";  // the file written, by name ("": not kept)
    bool made = false;                     // the output made it
    JournalKept kept;                      // journalled: what puts the file back
};

/// The watched signals (SIGTERM, SIGINT, SIGHUP) held for the life of the object, so that a
/// step of several calls (a temporary file made and entered in its record) is not cut by one.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t saved_;
};

/// Starts the record of an output of this process on the file open on fd (named name, looked
/// up from dir; made when the output made it) in phase held or journalled; the watched
/// signals undo it from then on.  A journalled record starts with the file's size and nothing
/// of its bytes kept (an output that only adds to its end, from where it is now:
/// journal_keep_bytes sets more).
Journal *journal_start(JournalPhase phase, int fd, int dir, const std::string &name, bool made);
JournalPhase journal_phase(const Journal &j);
/// Whether the record keeps the rules of its phase: true, or (in the Debug build) an assertion
/// that fails naming the rule.  Callers check their own state with it.
bool journal_consistent(const Journal &j);
/// Reads the file's size bytes (all of it) through from (a descriptor that reads it) into kept,
/// as what puts it back: the first room of them in memory, the rest in an unnamed file in the
/// directory of near (a file's name) or among the temporary files (TMPDIR, else /tmp), copied
/// by the kernel where it can.  kept takes from, through which the putting back reads what the
/// file holds.  False, with errno (ENOSPC where no room was found for the rest), when they
/// cannot be kept; kept is then empty, and from stays the caller's.
bool journal_keep_file(int from, off_t size, size_t room, const std::string &near,
                       JournalKept *kept);
/// Lets go of what kept holds (kept that never reached a record).
void journal_release(JournalKept *kept);
/// A held record's output begins writing over its file: journalled from now on, with what kept
/// holds (taken: kept is left empty; an empty one for a file whose old bytes cannot be read).
void journal_write_over(Journal *j, JournalKept *kept);
/// Keeps, as what puts a journalled record's file back, its size and the count bytes at
/// `bytes` that it held from offset at (an append's starting point and the trailer it writes
/// over, a header's field): a copy of them, in place of what it kept.  False (the record as it
/// was) when the memory for them cannot be had.
bool journal_keep_bytes(Journal *j, off_t size, off_t at, const void *bytes, size_t count);
/// The output's descriptor is about to close: the record reaches its file from then on through
/// through (a copy of that descriptor, which stays open), or by its name (-1).
void journal_closed(Journal *j, int through);
/// The output is whole in its file: written.
void journal_written(Journal *j);
/// The output failed (failed) or was given up (abandoned): it is undone now (through its
/// descriptor, or its name once that is closed, while the name still leads to the file), as
/// its phase says, and it enters that phase.  True when the file is as it was (or what the
/// output made is gone), false with errno when it could not be put back.  A record undone
/// already (failed or abandoned) stays as it is.
bool journal_fail(Journal *j);
bool journal_abandon(Journal *j);
/// Ends the record of an output that is written, failed or abandoned: it is free.
void journal_end(Journal *j);
/// The records of this process are process to's to undo (a detach hands them over).
void journal_give(pid_t to);

#endif
