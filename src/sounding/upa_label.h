// upa_label.h: the plot label that the sounding selection writes (upa_select.cpp), the upper
// right label of a plot: PLT_label_up_right of the label store (plt_label.h, in graphics).
// Kept for callers that include it by name.
#ifndef UPA_LABEL_H
#define UPA_LABEL_H

#include "plt_label.h"

#endif
