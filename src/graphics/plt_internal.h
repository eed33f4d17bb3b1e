// plt_internal.h: what the label store (plt_label.cpp) shares with the drawing of the labels
// (plt_label_draw.cpp, in the plot folder), and the data area that the layout settings
// (plt_layout.cpp) keep and the frame (plt_frame.cpp, in the plot folder) lays out.
#ifndef PLT_INTERNAL_H
#define PLT_INTERNAL_H

#include "plt_label.h"
#include "plt_layout.h"

/// Applies the `label` resource's items to the store: "ul:TEXT" fixes a position to one line
/// (marked in done), "ul2xTEXT" writes line 2 of the position; the write line is 0 afterwards.
void plt_label_resource(bool (&done)[PLT_LABEL_POS]);

/// The data area (normalized device coordinates) that the frame's open, reset and panel set;
/// PLT_get_view reads it.
Glim *plt_data_area();

#endif
