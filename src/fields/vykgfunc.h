// vykgfunc.h: the names of the grid functions (grd_func.cpp), classified before anything is
// computed: the variable language asks about them while it parses, the data-plotting driver and
// the grid calculator before they compute.  The classes are the variable language's plot-type
// codes; the functions themselves are the grid calculations' (vykcalc.h, which includes this
// header).
//
// Results: the tests return 1 or 0, the classification a plot-type code or 0 for a name it does
// not know.
#ifndef VYKGFUNC_H
#define VYKGFUNC_H

/// Longest function name, and longest type, of a grid-function text ("name-type").
constexpr int GRD_FUNC_NAME_MAX = 9;

/// 1 when the name of a grid-function text ("name" or "name-type") is a function with two
/// output grids ("grad", "vdiff"), else 0.
int GRD_is_vect_func(const char *str);
/// The plot-type code of a grid-function text's name: 20 "wind", 21 "vect", 23 "stream" or
/// "strm", 10 for the other classified calculator functions, 0 for any other name.
int GRD_is_math_func(const char *str);
/// 1 when the name of a grid-function text is a plotting marker ("wind", "vect", "stream",
/// "strm": the two arguments are drawn as a vector field and nothing is computed), else 0.
int GRD_is_plot_func(const char *str);

#endif
