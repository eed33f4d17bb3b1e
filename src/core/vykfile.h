// vykfile.h: paths, file tests and opening files (file.cpp), line readers (line_read.cpp) and
// byte order (swap.cpp).
//
// Results: FILE_open (FILE_open_file, FILE_open_log) a stream or NULL; FILE_close,
// FILE_close_output and the name copies 0, or -1 for failure, printing nothing unless a call
// says so; the tests (FILE_exist, FILE_is_dir, ...) 1 or 0; the line readers the length read,
// or -1 at the end of the file.
#ifndef VYKFILE_H
#define VYKFILE_H

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Paths, file tests and opening files (file.cpp)
// ---------------------------------------------------------------------------------------------

/// Longest name handed to the operating system.
constexpr int FILE_NAME_MAX = 159;
/// What FILE_add_path and FILE_add_user_path leave in the caller's buffer (FILE_NAME_MAX + 1
/// bytes) when the name would be longer than FILE_NAME_MAX: every operation of the file layer
/// refuses it (also with text appended), and no system can open it.
constexpr const char *FILE_NAME_TOO_LONG = "/dev/null/name-too-long";

// Answers of FILE_overwrite (the values of the file-parameter flag 15).
enum { FILE_NO_QUESTION = 0, FILE_WRITE = 1, FILE_APPEND = 2, FILE_USE = 3 };

// Codes of FILE_type for the package's own data files.
enum {
    FILE_TYPE_RAW = 5, FILE_TYPE_GRID = 6, FILE_TYPE_META = 8, FILE_TYPE_IMAGE = 9,
    FILE_TYPE_SFC = 11, FILE_TYPE_UPA = 12
};

/// Copies name into out (FILE_NAME_MAX + 1 bytes): 0, or -1 when it is longer than
/// FILE_NAME_MAX (out then holds FILE_NAME_TOO_LONG).  A NULL name is empty.
int FILE_store_name(const char *name, char *out);
int FILE_fullpath(const char *name);
char *FILE_add_path(const char *dir, const char *name, char *out);
int FILE_add_path_delim(char *path);
int FILE_add_user_path(const char *name, char *out);
int FILE_is_stdio(const char *name);
int FILE_exist(const char *name);
int FILE_is_dir(const char *name);
int FILE_is_file(const char *name);
int FILE_is_fifo(const char *name);
int FILE_is_device(const char *name);
/// Whether name may be read as an input: 1 for a standard stream, a command ('|' first, which
/// only a user can name), a regular file, or a name that is not there (its opening fails).  0
/// for a directory, FIFO, device or socket, with the warning "WHO: not a regular file, not
/// read: NAME" (who: the caller's name).  Readers ask before their first look at a file.
int FILE_input_ok(const char *name, const char *who);
long FILE_size(const char *name);
int64_t FILE_modtime(const char *name);
int FILE_delete(const char *name);
int FILE_make_dir(char *path, int flag);
int FILE_overwrite(const char *name, int kind);
/// Opens a stream with an fopen mode.  A name opened for writing ("w") is replaced by a rename
/// only where the rename keeps everything about the file: a regular file of one name, the
/// user's own, without set-id bits, whose group, permissions and extended attributes a new file
/// can take, in a directory where the user can make files, not a mount point, not named through
/// a symbolic link (and a new name).  It is then written under a temporary name beside it
/// (".NAME.part-XXXXXX") and takes the name's place when the stream is closed with every byte
/// written: by FILE_close, FILE_close_output or a plain fclose.  An output that fails, that its
/// writer gives up (FILE_close_output), or that the program leaves unfinished at its exit or on
/// SIGTERM, SIGINT or SIGHUP is removed, and the file stays as it was.  Everywhere else the name
/// is opened in place by the kernel's own open (which follows a symbolic link under its own
/// protection), under the file's write lock from when it begins writing over the file
/// (FILE_lock_output: a second program writing the file then waits).  The file found keeps its
/// bytes while the output is held in memory (up to 64 MiB, until the stream reads or seeks),
/// so that an output given up by then leaves it as it was; before the output writes over the
/// file it keeps every byte of it (as many as fit in memory within the same 64 MiB, the rest
/// in an unnamed file beside it or among the temporary files), so that one that fails after,
/// or is left unfinished, puts the file back as it was (a file it made is removed).  Where
/// those bytes cannot be kept (no room for the rest) it fails before it changes the file, with
/// the warning "FILE_open: NAME is left as it was: no room to keep the bytes it would write
/// over".  Only a file the user may write but not read is written without them, where the disk
/// has room for what the output held, and a failure after empties it.
/// "a" appends in place under the file's lock: an append that fails, or is left unfinished, is
/// cut back to where it began.  A file-size limit that an output passes fails it (EFBIG), as a
/// full disk does: SIGXFSZ, where the caller left it at its default, is the layer's while it
/// has an output to undo.  Devices and FIFOs are written as they are.  A SIGKILL undoes
/// nothing (see the README's outputs).
/// An output stream has no descriptor of its own (fileno() gives -1): FILE_fileno gives its
/// file's.
FILE *FILE_open(const char *name, const char *mode);
/// Opens the file of that name as the system names it (no '~' expanded, no directory made),
/// writing and appending as FILE_open does; NULL for the names of the standard streams and
/// names beginning '|': for names built from data or lookup files, never a command.
FILE *FILE_open_file(const char *name, const char *mode);
/// FILE_open with "w" writing the file in place, truncated at once, and "a" appending without a
/// lock: for logs, which are read while the program runs, keep what was written when it ends
/// early, and are shared by programs running at once.
FILE *FILE_open_log(const char *name, const char *mode);
/// Closes what FILE_open returned: pclose for a pipe (the command's wait status), nothing for the
/// standard streams (0), fclose otherwise (0 or -1; an output takes its file's place when
/// written whole, see FILE_open).
int FILE_close(FILE *fp);
/// The descriptor of the file that a stream of FILE_open reads or writes (an output's file, the
/// temporary file of a replacement), for fstat and the like; it stays the stream's (it is
/// written, read and closed through the stream only).  fileno() for any other stream; -1 for
/// NULL.
int FILE_fileno(FILE *fp);
/// Where an output stream of FILE_open begins, for FILE_close_output: with append the size of
/// the regular file it appends to, else -1 (the file is made for this output).
long FILE_output_start(FILE *fp, int append);
/// Before anything is appended by an append stream of FILE_open: when its file ends with the
/// size bytes at tail (a trailer that must stay last, which the writer writes again at its
/// end), cuts them off, so that the output writes over them; an append undone puts them back.
/// 1 when cut off, 0 when the file does not end with them, -1 when it cannot be done (also for
/// a file larger than the file-size limit, which once cut could not be grown back).
int FILE_append_over(FILE *fp, const void *tail, size_t size);
/// Finishes an output stream of FILE_open: flushes it, closes it and checks both.  0 when every
/// byte reached its file and the writer did not report a failure of its own in failed (an
/// output then takes its file's place).  Otherwise -1, and a regular file is not left cut, so
/// that nobody takes it for a whole one: a replacement is removed (the replaced file stays as
/// it was), a file made for this output is removed, a file written in place is left or put
/// back as it was (emptied only where FILE_open says), a file appended to is cut back to its
/// start (with the trailer it wrote over put back).  Pipes, devices and the standard streams
/// are only closed; the status of a pipe's command is not a write failure.
int FILE_close_output(FILE *fp, long start, int failed);
/// Takes the write lock of the regular file open on fd (named name in messages) for as long as
/// fd stays open, so that programs changing one file take turns: while another program holds
/// it, says "WHO: waiting for another program writing NAME (at most 60 seconds)" (a warning,
/// on standard error, so that a batch run names it too) and waits, at most that long.  0, or
/// -1 with a message when it cannot be had (this program writes the file already, the other
/// program still holds it when the wait ends, or the lock failed).  A file system that has no
/// locks is written without one.  The descriptor ends with FILE_close_locked.
int FILE_lock_output(int fd, const char *name, const char *who);
/// Sets how long FILE_lock_output waits for another program's lock, in seconds (60 at start;
/// 0 does not wait).  Returns 0.
int FILE_set_lock_wait(int seconds);
/// Writes size bytes at buf to fd, again after an interrupted or short write: false when they
/// could not all be written (errno says why).
bool FILE_write_all(int fd, const void *buf, size_t size);
/// Closes a descriptor locked by FILE_lock_output: the result of close.
int FILE_close_locked(int fd);
/// After a detach into the background: the outputs that the parent began are this process's
/// to end (and to remove when it exits or is stopped by a signal before they end).
void FILE_take_outputs();
/// Before the foreground of a detach ends: the outputs this process began are the background
/// process pid's to end, and this one leaves them alone at its exit and on a signal.
void FILE_give_outputs(int pid);
int FILE_type(const char *name);
int VYK_share(int mode);

// ---------------------------------------------------------------------------------------------
// Where names come from, and lookup files (file.cpp)
// ---------------------------------------------------------------------------------------------

/// Where a text that may become a file name came from.  What the user typed (the command line,
/// the environment, the user's own defaults files, a prompt) and the program's own texts may
/// name a command or an output anywhere; the other origins may come with downloaded data.
enum FILE_origin {
    FILE_TYPED = 0,        // typed by the user, or the program's own text
    FILE_FOLDER = 1,       // a defaults file found in the current directory
    FILE_LOOKUP = 2,       // a lookup or template file (name conventions and the others)
    FILE_LOOP_WINDOW = 3,  // the loop window program
    FILE_DATA = 4,         // a data file (the keys of a file name)
    FILE_DEFAULT = 5,      // a name the program picks itself (vyk.ps, a dump's vyk.png)
};

/// Longest description of where a text came from.
constexpr int FILE_SOURCE_MAX = 199;

/// A text's origin and, for messages, what gave it ("the name convention file ./conv").
struct FILE_from {
    int origin = FILE_TYPED;
    char source[FILE_SOURCE_MAX + 1] = "";
};

/// Sets from to origin with source as the description (the usual description of the origin
/// when source is NULL or empty).
void FILE_set_from(FILE_from *from, int origin, const char *source = nullptr);
/// Keeps in into the less trusted of into and other (into when both are, or neither is, typed).
void FILE_worse_from(FILE_from *into, const FILE_from *other);
/// The rule for every name that the user did not type (from not FILE_TYPED), a default name
/// that the program picks included: it opens no command (a name beginning '|'), and an output
/// (output set) lies, once '..' and symbolic links are followed, in the current directory or in
/// a directory that the user typed as one of the data path resources (data_path, image_path,
/// ...), and is not itself a symbolic link.
/// 1 when name may be opened; 0 with the warning "WHO: NAME from SOURCE refused: ..." when not.
/// A typed name, a standard stream and NULL from are always allowed.
int FILE_name_allowed(const char *name, const FILE_from *from, int output, const char *who);
/// Opens a lookup or defaults file for reading: never a command nor a standard stream, and
/// without waiting, so that a FIFO cannot hold the program; anything but a regular file is
/// refused with the warning "WHO: not a regular file, not read: NAME".  NULL when it cannot be
/// opened (no message for a file that is not there); the stream is closed with FILE_close.
FILE *FILE_open_lookup(const char *name, const char *who);
/// Opens an input for reading: a standard stream or a command ('|' first) as FILE_open does,
/// any other name as FILE_open_lookup does (opened once, without waiting, and read only when
/// what was opened is a regular file, whatever the name was when it was checked).  NULL when
/// it cannot be opened; the stream is closed with FILE_close.
FILE *FILE_open_input(const char *name, const char *who);
/// 1 when dir is the user's own home directory (the password entry's, else $HOME), else 0.
int FILE_is_home_dir(const char *dir);

// ---------------------------------------------------------------------------------------------
// Line readers (line_read.cpp)
// ---------------------------------------------------------------------------------------------

/// Longest line of fgetline; its buffer holds FGETLINE_MAX + 1 characters.
constexpr int FGETLINE_MAX = 160;

int fgetline(FILE *fp, char *buf);
int fgetnline(FILE *fp, char *buf, int n);
int fgetstring(FILE *fp, char *buf, int n);
int fget_rawstring(FILE *fp, char *buf, int n);
int fskipline(FILE *fp);

// ---------------------------------------------------------------------------------------------
// Byte order (swap.cpp)
// ---------------------------------------------------------------------------------------------

int swap_setup(int flag);
int swap_short(void *p);
int swap_long(void *p);
int swap_double(void *p);
int swap_shorts(void *p, int n);
int swap_longs(void *p, int n);
int fread_short_swap(void *p, FILE *fp);
int fread_long_swap(void *p, FILE *fp);
int fread_double_swap(void *p, FILE *fp);
int fwrite_short_swap(void *p, FILE *fp);
int fwrite_long_swap(void *p, FILE *fp);

#endif
