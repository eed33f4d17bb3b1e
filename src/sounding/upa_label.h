// upa_label.h: the plot label that the sounding selection writes (upa_select.cpp): the upper
// right label of a plot.  It belongs to the plot folder's label store (plt_label.cpp), above
// sounding; sounding declares exactly this here, as an exception to the layering listed with
// the folder layout, and the label store's header includes this one.
//
// Results: 0.
#ifndef UPA_LABEL_H
#define UPA_LABEL_H

/// Writes str to the upper right label: appended to line 0 on later overlays of a negative
/// label type, else stored on the current overlay line.  0.
int PLT_label_up_right(const char *str);

#endif
