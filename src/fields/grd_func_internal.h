// grd_func_internal.h: the table of grid-function names that the predicates of grd_func.cpp
// compare, for the tests that check it against the evaluator.
#ifndef GRD_FUNC_INTERNAL_H
#define GRD_FUNC_INTERNAL_H

#include <span>
#include <string_view>

/// One name of the table: what GRD_is_math_func answers for it, and whether it is a plotting
/// marker (nothing is computed) or a function with two output grids.
struct GrdFuncName {
    std::string_view name;
    int type;           // what GRD_is_math_func answers
    bool plot = false;  // a plotting marker: nothing is computed
    bool vect = false;  // two output grids
};

/// The table, in the order the names are compared.
std::span<const GrdFuncName> grd_func_names();

#endif
