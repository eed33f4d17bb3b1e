// vykgrd.h: grid records and grid files.
//
// The grid record GRD_report (core's vykrec.h, shared with contouring) carries every gridded field
// of the system: the grid-file readers fill it, the grid calculations compute into it,
// contouring and vector plots draw from it.  Its own operations are core's (grd_record.h).
#ifndef VYKGRD_H
#define VYKGRD_H

#include "vyk.h"
#include "vykdom.h"
#include "vykrec.h"
#include "grd_record.h"

#include <cstddef>

#endif
