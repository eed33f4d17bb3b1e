// vect_param.cpp: the settings of vector plots: the vector type, interval, base, cut-offs,
// scales and skips, from the slot's format text, the plot parameters and the console.
//
// The module's one state (vect_internal.h) lives here; the streamlines and the plot routine
// reach it through vect_state().
#include "vect_internal.h"
#include "param_word_internal.h"

#include "vyk.h"
#include "cont.h"
#include "vykresrc.h"
#include "vyk_state_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

float item_float(const char *item) { return std::strtof(item + 3, nullptr); }

/// One format item or plot-parameter word that fixes a vector type; VYK_MISS for none.
int type_word(const char *w)
{
    if (stricmp(w, "vect") == 0) return VT_ARROW;
    if (stricmp(w, "stream") == 0 || stricmp(w, "strm") == 0) return VT_STREAM;
    if (stricmp(w, "barb") == 0) return VT_BARB;
    return VYK_MISS;
}

int skip_of(int n) { return n > 0 ? n : 1; }

/// One item of the format text; *type gets a type the item chooses.
void format_item(const char *it, int *type)
{
    VectState &st = vect_state();
    const int t = type_word(it);
    if (t != VYK_MISS) *type = t;
    else if (stricmp(it, "vbar") == 0) VECT_set_vect(1);
    else if (stricmp(it, "nolr") == 0) FLAG_setplot(PLOT_TEXT_LR, 0);
    else if (strnicmp(it, "sk=", 3) == 0) st.xskip = st.yskip = skip_of(std::atoi(it + 3));
    else if (strnicmp(it, "sc=", 3) == 0) st.scale = item_float(it);
    else if (strnicmp(it, "ss=", 3) == 0) st.arrow_scale = item_float(it);
    else if (strnicmp(it, "in=", 3) == 0) st.intrvl = item_float(it);
    else if (strnicmp(it, "cb=", 3) == 0) st.base = item_float(it);
    else if (strnicmp(it, "mn=", 3) == 0) st.min_cut = item_float(it);
    else if (strnicmp(it, "mx=", 3) == 0) st.max_cut = item_float(it);
}

/// The words of plot_param the vector plots take, in this order, the first match taking a
/// word: a word equal to a whole keyword, or beginning with a prefix keyword.
const ParamWord PARAM_WORDS[] = {
    {"vect", true, [](const char *) { VECT_set_vect(1); }},
    {"vbar", true, [](const char *) { VECT_set_vect(1); }},
    {"uvgrid", true, [](const char *) { vect_state().uvgrid = 1; }},
    {"uvew", true, [](const char *) { vect_state().uvgrid = 0; }},
    {"strm_sc", false,
     [](const char *w) {
         VectState &st = vect_state();
         if (const char *eq = std::strchr(w, '=')) st.arrow_scale = std::strtof(eq + 1, nullptr);
         if (!(st.arrow_scale > 0)) st.arrow_scale = 1;
     }},
    {"wv_skip", false,
     [](const char *w) {
         VectState &st = vect_state();
         const char *eq = std::strchr(w, '=');
         if (!eq) return;
         int x = 1, y = 1;
         const int n = std::sscanf(eq + 1, "%d:%d", &x, &y);
         if (n < 1) return;
         if (n == 1) y = x;
         st.xskip = skip_of(x);
         st.yskip = skip_of(y);
     }},
    {"bar", true, [](const char *) { CONT_set_bar(1); }},
    {"nobar", true, [](const char *) { CONT_set_bar(-1); }},
};

}  // namespace

// A fresh record, the plot positions it holds freed.
static void reset_record(VectState &st)
{
    std::free(st.grdx);
    std::free(st.grdy);
    vyk::fresh(st);
}

VectState &vect_state() { return vyk::state_record<VectState>(); }

int VECT_init()
{
    VectState &st = vect_state();
    const VectState fresh;
    if (!st.type_set) st.vect_type = fresh.vect_type;
    st.intrvl = fresh.intrvl;
    st.base = fresh.base;
    st.min_cut = fresh.min_cut;
    st.max_cut = fresh.max_cut;
    return 0;
}

int VECT_set_scale(float scale)
{
    VectState &st = vect_state();
    st.scale = scale;
    return 0;
}

int VECT_set_intrvl(float value)
{
    VectState &st = vect_state();
    st.intrvl = value;
    return 0;
}

float VECT_get_intrvl() { return vect_state().intrvl; }

int VECT_set_max(float max)
{
    VectState &st = vect_state();
    st.grid_max = max;
    return 0;
}

int VECT_set_type(int type)
{
    VectState &st = vect_state();
    st.vect_type = type;
    st.type_set = 1;
    return 0;
}

int VECT_get_type() { return vect_state().vect_type; }

int VECT_set_vect(int value)
{
    VectState &st = vect_state();
    st.plt_vect = value;
    return 0;
}

int VECT_get_vect() { return vect_state().plt_vect; }

float VECT_get_vector_size() { return vect_state().vect_size; }

int VECT_set_base(float value)
{
    VectState &st = vect_state();
    st.base = value;
    return 0;
}

int VECT_set_format(int type, const char *form)
{
    VectState &st = vect_state();
    strfcpy(st.format, form ? form : "");
    st.plot_type = type;
    return 0;
}

int VECT_format_decode_type()
{
    VectState &st = vect_state();
    int type = st.plot_type == VT_ARROW || st.plot_type == VT_STREAM ? st.plot_type : VYK_MISS;
    const word_list items(st.format, ':');
    for (int i = 0; i < items.count; i++) format_item(items[i], &type);
    if (type != VYK_MISS) VECT_set_type(type);
    return 0;
}

int VECT_format_decode_attrib(Gattribs *attr)
{
    VectState &st = vect_state();
    return CONT_format_attrib_items(st.format, attr, false);
}

int VECT_param_known(const char *word) { return param_word_known(PARAM_WORDS, word); }

int VECT_param_decode() { return param_words_decode(PARAM_WORDS); }

int VECT_prompt_type()
{
    VectState &st = vect_state();
    int type = st.vect_type;
    if (VYK_is_miss(type) || type == VT_WIND || type == VT_GRID) {
        type = FLAG_get(FLAG_PLOT_TYPE);
        if (type <= 0 && FLAG_batch()) type = VT_ARROW;
    }
    if (type != VT_ARROW && type != VT_BARB && type != VT_STREAM) {
        char answer[12] = "";  // up to 10 characters
        VYK_prompts("Vectors (V) or Streamlines (S): ", answer, 11);
        const int word = type_word(answer);
        if (stricmp(answer, "none") == 0) type = VT_NONE;
        else if (word != VYK_MISS) type = word;
        else if (answer[0] && std::strchr("sSyY", answer[0])) type = VT_STREAM;
        else if (answer[0] && std::strchr("bB", answer[0])) type = VT_BARB;
        else type = VT_ARROW;
    }
    VECT_set_type(type);
    st.type_set = 0;
    return type;
}
