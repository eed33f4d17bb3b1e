// grib_state_internal.h: the GRIB decoder's two records: what it keeps for each open GRIB file
// (GRIB_state, hung off the file's slot record by the GRIB back end) and the message read last,
// of whichever file (GRIB_last, one for the process); not for callers of the grid files.
//
// Decoding reads the file's record alone: the framing finds a message into the file's record,
// and GRIB_next, the edition decoders and the back end take it from there, so that files read by
// turns each read as alone.  The record of the message read last is written as messages are
// found and read, and only the getters that take no slot read it (and edition 1's section
// readers of the interface, which work on the message read last).
#ifndef GRIB_STATE_INTERNAL_H
#define GRIB_STATE_INTERNAL_H

#include "grib1_internal.h"
#include "grib2_internal.h"

#include <functional>
#include <map>
#include <string>

/// The GRIB back end's state of one open file, made when the file opens and freed with its
/// record (grd_grib.cpp): files read by turns, or a file opened again in a slot, never decode
/// with another file's message, index, sections, packing or bit map.
struct GRIB_state : GRD_kind_state {
    GRIB_found found;    // the message its framing found last (grib_frame.cpp)
    GRIB_index index;    // the index file in use (grib_index.cpp)
    G2_carried carried;  // edition 2: what the message's later fields inherit (grib2.cpp)
    G2_cursor cursor;    // edition 2: the sections of the message being read (grib2.cpp)
    G2_unpack unpack;    // edition 2: the packing and bit map in force (grib2_unpack.cpp)
    GRIB_walks walks;    // where sections followed by their lengths lead (grib_frame.cpp)
    GRIB_octets octets;  // octets the length checks read (grib_frame.cpp)
    // refusals warned of, by kind (grib.cpp)
    std::map<std::string, int, std::less<>> refusals_named;
};
/// The GRIB state of a file, or of a slot's file; NULL for an empty slot or another kind.
GRIB_state *grib_state(const GRD_file *f);
GRIB_state *grib_state(int grd_fd);

/// The message read last, of whichever file: what the getters that take no slot answer for.
/// The framing writes what it found of each message, each edition what its read of one left.
struct GRIB_last {
    // The message found last (grib_frame.cpp): GRIB_get_edition, GRIB_get_type,
    // GRIB_get_version, GRIB_get_WMO_header.
    unsigned char ind[GRIB_IND_LEN_2] = {};  // its indicator section as read, the magic first
    char wmo_header[GRIB_HEADING_MAX + 1] = "";  // its WMO heading
    int version = -1;     // edition of the last message found: 1 or 2, 0 after a message whose
                          // end was scanned for, -1 before any (edition 0 leaves it)
    int discipline = -1;  // discipline octet of the last edition-2 message found; -1 before any
    // Edition 2 (grib2.cpp): the section header read last, GRIB_get_sect and GRIB_get_slen.
    int sect = 0;         // its number; -1 after the end section "7777"
    long slen = 0;        // its length
    // Edition 1 (grib1.cpp): the sections of the edition-1 message read last, which GRIB_PDB,
    // GRIB_GDB, GRIB_BMB, GRIB_BDB, GRIB_decode_PDB, GRIB_set_var, GRIB_bit_read and
    // GRIB_BMB_read work on.
    GRIB1_message ed1;
};
/// The one record of the message read last (grib.cpp).
GRIB_last &grib_last();

#endif
