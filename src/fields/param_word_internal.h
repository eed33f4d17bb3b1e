// param_word_internal.h: the plot_param words of the contour and vector layers, each with the
// setting it makes; a word matches whole or as a prefix (a word that carries a value).
#ifndef PARAM_WORD_INTERNAL_H
#define PARAM_WORD_INTERNAL_H

#include "vykresrc.h"
#include "vykstr.h"

#include <cstring>
#include <iterator>

struct ParamWord {
    const char *word;
    bool whole;  // the word matches whole, else it begins the typed word
    void (*apply)(const char *w);
};

/// The row of table for the typed word w, or NULL when it is none of the table's.
template <size_t N>
const ParamWord *param_word_of(const ParamWord (&table)[N], const char *w)
{
    for (const ParamWord &p : table)
        if (p.whole ? stricmp(w, p.word) == 0
                    : strnicmp(w, p.word, static_cast<int>(std::strlen(p.word))) == 0)
            return &p;
    return nullptr;
}

/// 1 when the typed word w is one of table's, else 0 (the layers' *_param_known).
template <size_t N>
int param_word_known(const ParamWord (&table)[N], const char *w)
{
    return w && param_word_of(table, w) ? 1 : 0;
}

/// Applies, in order, every word of the `plot_param` resource that is one of table's (the
/// layers' *_param_decode); 0.
template <size_t N>
int param_words_decode(const ParamWord (&table)[N])
{
    const word_list words = RES_word_list("plot_param");
    for (int i = 0; i < words.count; i++)
        if (const ParamWord *p = param_word_of(table, words[i])) p->apply(words[i]);
    return 0;
}

#endif
