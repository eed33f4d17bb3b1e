// plt_layout.h: the plot frame's layout settings (plt_layout.cpp): the margins around the data
// area (view offsets), the border, the labels inside the data area, and the data area itself,
// which the plot frame (plt_frame.cpp, in the plot folder) lays out by them on every open,
// reset and panel.  They draw nothing: the image files read the margin, contouring the data
// area and the labels-inside setting.
//
// Results: 0; the getters their value.
#ifndef PLT_LAYOUT_H
#define PLT_LAYOUT_H

#include "gks.h"  // Glim

/// Border around the data area: 1 drawn (the start value), 0 not.  0.
int PLT_border(int val);
int PLT_get_border();
/// One margin on the top and bottom (the sides get none).  0.
int PLT_set_view_offset(float offset);
/// The margin last given to PLT_set_view_offset (0 when never set).
float PLT_get_view_offset();
/// The four margins (left, right, bottom, top) as fractions of the view.  0.
int PLT_set_view_offsets(float xn, float xx, float yn, float yx);
int PLT_get_view_offsets(Glim *view);
/// Labels inside the data area: 1 when set (plot parameter "fullab").  0.
int PLT_set_full_lab(int val);
int PLT_get_full_lab();
/// The data area of the last open, reset or panel in normalized device coordinates.  0.
int PLT_get_view(Glim *view);

#endif
