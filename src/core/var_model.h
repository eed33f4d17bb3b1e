// var_model.h: model names (var_model.cpp) from the lookup file "mod_name.lup", which the date
// labels and the GRIB readers put in their texts.
//
// Results: the name written into the caller's buffer, or NULL when the table cannot be opened.
#ifndef VAR_MODEL_H
#define VAR_MODEL_H

#include <cstddef>

/// Buffer of VAR_model: a model name of up to 80 characters and the end.
constexpr size_t VAR_MODEL_LEN = 81;

/// The name of model rmod (above 1000: source * 1000 + model) from "mod_name.lup" on the
/// file_path resource, written into str (at most size bytes, cut to fit; empty when the table
/// has no such model); returns str, or NULL with str unchanged when the table cannot be opened.
char *VAR_model(char *str, int rmod, size_t size = VAR_MODEL_LEN);

#endif
