// vykdom.h: the plot-frame services that the image files call (the label line of an image dump
// and the frame's margin), with the domain tools of the geometry folder that they use (the
// Domain record itself is core's, vykrec.h).  The two frame services belong to the plot folder,
// above graphics; graphics declares exactly these here, as an exception to the layering listed
// with the folder layout, and the plot folder's header includes this one.
//
// Results: 0 for success and -1 for failure; DOM_decode and the other lookups say theirs beside
// them.
#ifndef VYKDOM_H
#define VYKDOM_H

#include "vykmess.h"
#include "vykrec.h"
#include "vykup.h"


// The domain tools (DOM_decode, DOM_print, MAP_get_domain) are the geometry folder's, below
// graphics.
#include "dom.h"
#include "map.h"

/// The label text of position pos (0 to 5: upper left, centre, right, lower left, centre,
/// right) on overlay line line (0 to 5); at most 69 characters.
const char *PLT_get_label(int pos, int line);
/// The plot frame's view margin (0 when never set).
float PLT_get_view_offset();

#endif
