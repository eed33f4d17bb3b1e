// vykdom.h: the domain record and the tools around it in one include: core's Domain record
// (vykrec.h), the domain strings, projection names and regions (dom.h) and the current map
// domain with its projections (map.h).  The image files, the grid files and the GRIB decoder
// include it for the georeference of what they read.
#ifndef VYKDOM_H
#define VYKDOM_H

#include "vykrec.h"
#include "dom.h"
#include "map.h"

#endif
