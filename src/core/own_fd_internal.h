// own_fd_internal.h: a descriptor the library made and holds across a caller's calls (a socket to a
// child or a server, a file kept open for reading), known by its number and by the identity
// of what it led to when it was made.  A caller owns its process: one that closed every
// descriptor (as daemons do) may have opened its own under the same number, so the library
// checks the number still leads to what it made before it reads, writes or closes it, and
// never touches a descriptor it did not make.
#ifndef OWN_FD_INTERNAL_H
#define OWN_FD_INTERNAL_H

#include <sys/stat.h>
#include <unistd.h>

/// A descriptor the library made (fd -1: none).
struct OwnFd {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
};

/// The descriptor fd as it is now, its identity recorded: none (fd -1) when fd is -1 or
/// cannot be looked at.
inline OwnFd own_fd_made(int fd)
{
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0)
        return {};
    return {fd, sb.st_dev, sb.st_ino};
}

/// Whether the number of o still leads to what it was made for.
inline bool own_fd_still(const OwnFd &o)
{
    struct stat sb;
    return o.fd >= 0 && fstat(o.fd, &sb) == 0 && sb.st_dev == o.dev && sb.st_ino == o.ino;
}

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
