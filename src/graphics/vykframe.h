// vykframe.h: the plot-frame services that contouring and the variable language call: the data
// area and its labels-inside setting, the height of the map window, and the label type that
// the variables' label texts follow.  They belong to the plot folder (src/plot), above fields;
// fields declares exactly these here, as an exception to the layering listed with the folder
// layout, and the plot folder's headers include this one.
//
// Results: 0; the getters their value.
#ifndef VYKFRAME_H
#define VYKFRAME_H

#include "vykgks.h"  // Glim

/// The program's event callback: kind 2 keys and "size", 3 buttons; x, y in plot units.
typedef void (*PLT_callback)(int type, const char *event, float x, float y);

// Label types.  Each overlay moves a positive type one up and a negative one one down, so other
// values arise while overlays are labelled.
enum {
    PLT_LABEL_MIN = -2,    // abbreviations, no time or level
    PLT_LABEL_SIMPLE = -1, // abbreviations with time and level; later overlays on one line
    PLT_LABEL_NORMAL = 0,  // descriptions with time and level
    PLT_LABEL_COMPLETE = 1 // descriptions, time, level and the variable's format
};

/// Sets the label type; returns 0.
int PLT_set_label_type(int val);
/// The label type (PLT_LABEL_NORMAL until set).
int PLT_get_label_type();
/// The data area of the last open, reset or panel in normalized device coordinates.  0.
int PLT_get_view(Glim *view);
/// Labels inside the data area: 1 when set (plot parameter "fullab").
int PLT_get_full_lab();
/// The map window's height in plot units (100 km on map projections).
float MAP_get_vert();

#endif
