// vect_param.h: the settings of the vector plots (vect_param.cpp): type, interval, base,
// cut-off, scale, legend and format of the arrows, barbs and streamlines that the plot folder
// draws (vect_plot.h), and the vector words of `plot_param`.
//
// Vector types are plot-type codes: 21 arrows, 22 barbs, 23 streamlines, 99 none; 20 (plain
// wind) and 10 (grid) leave the choice to the plot type or a prompt.  -9999 marks a value that
// is not set.
//
// Results: 0; the getters their value.
#ifndef VECT_PARAM_H
#define VECT_PARAM_H

#include "vykgks.h"

/// Resets the type (unless fixed with VECT_set_type), interval, base and cut-offs.  0.
int VECT_init();
int VECT_set_scale(float scale);
int VECT_set_intrvl(float value);
float VECT_get_intrvl();
int VECT_set_max(float max);
/// Fixes the type until the next type decision.  0.
int VECT_set_type(int type);
int VECT_get_type();
/// The reference-vector legend: on (1) or off (0).
int VECT_set_vect(int value);
int VECT_get_vect();
/// Drawn length of a vector at the maximum speed, set by the last drawing.
float VECT_get_vector_size();
int VECT_set_base(float value);
/// The slot's format text (NULL: empty) and its plot type.  0.
int VECT_set_format(int type, const char *form);
/// Applies the ':'-separated words of the format text.  0.
int VECT_format_decode_type();
/// Applies the co=, wi= and st= items of the format text to attr.  0.
int VECT_format_decode_attrib(Gattribs *attr);
/// Applies the vector words of the plot_param resource.  0.
int VECT_param_decode();
/// 1 when a word of `plot_param` is one that the vector plots take (VECT_param_decode), else 0.
int VECT_param_known(const char *word);
/// The vector type, from the type set, the plot type or the console ("Vectors (V) or
/// Streamlines (S): ").
int VECT_prompt_type();

#endif
