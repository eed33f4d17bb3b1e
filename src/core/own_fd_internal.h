// own_fd_internal.h: a descriptor the library made and holds across a caller's calls (a socket to a
// child or a server, a file kept open for reading), known by its number and by the identity
// of what it led to when it was made.  A caller owns its process: one that closed every
// descriptor (as daemons do) may have opened its own under the same number, so the library
// checks the number still leads to what it made before it reads, writes or closes it, and
// never touches a descriptor it did not make.  The identity check is the one the file layer
// also uses for the files it writes (a name that must still lead to the file written).  The
// checks call only fstat and stat, so a signal handler may use them.
#ifndef OWN_FD_INTERNAL_H
#define OWN_FD_INTERNAL_H

#include <sys/stat.h>
#include <unistd.h>

/// What a descriptor or a name led to when it was looked at: its device and inode.
struct FileIdent {
    dev_t dev = 0;
    ino_t ino = 0;
};

/// The identity of the file that sb describes.
inline FileIdent file_ident(const struct stat &sb) { return {sb.st_dev, sb.st_ino}; }

/// Whether sb describes the file id.
inline bool file_ident_is(const struct stat &sb, const FileIdent &id)
{
    return sb.st_dev == id.dev && sb.st_ino == id.ino;
}

/// Whether the descriptor fd leads to the file id.
inline bool fd_leads_to(int fd, const FileIdent &id)
{
    struct stat sb;
    return fd >= 0 && fstat(fd, &sb) == 0 && file_ident_is(sb, id);
}

/// Whether name, its symbolic links followed, leads to the file id.
inline bool name_leads_to(const char *name, const FileIdent &id)
{
    struct stat sb;
    return name != nullptr && name[0] != '\0' && stat(name, &sb) == 0 && file_ident_is(sb, id);
}

/// A descriptor the library made (fd -1: none).
struct OwnFd {
    int fd = -1;
    FileIdent id;
};

/// The descriptor fd as it is now, its identity recorded: none (fd -1) when fd is -1 or
/// cannot be looked at.
inline OwnFd own_fd_made(int fd)
{
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0)
        return {};
    return {fd, file_ident(sb)};
}

/// Whether the number of o still leads to what it was made for.
inline bool own_fd_still(const OwnFd &o) { return fd_leads_to(o.fd, o.id); }

/// The number of *o while it still leads to what it was made for; else *o is forgotten (the
/// number is the caller's now) and -1.
inline int own_fd_get(OwnFd *o)
{
    if (own_fd_still(*o))
        return o->fd;
    *o = OwnFd{};
    return -1;
}

/// Closes *o while it is still the one made, and forgets it either way.
inline void own_fd_close(OwnFd *o)
{
    if (own_fd_still(*o))
        close(o->fd);
    *o = OwnFd{};
}

#endif
