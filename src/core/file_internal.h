// file_internal.h: what the file layer's parts share (file.cpp names and opens files,
// file_output.cpp writes them); not for callers of the file layer.
#ifndef FILE_INTERNAL_H
#define FILE_INTERNAL_H

#include <cstdio>
#include <string>

/// Opens the file that the system calls full (no standard stream, no command; '~' expanded and
/// directories made) for writing with an fopen mode beginning 'w' or 'a', by the output rule of
/// file_output.cpp.  NULL, with errno, when it cannot be opened.
FILE *output_open(const std::string &full, const char *mode);

/// Opens full in place with the mode as the system always did (logs, devices, FIFOs with a
/// reader): NULL with errno when it cannot be opened.
FILE *output_open_plain(const std::string &full, const char *mode);

#endif
