// The plot frame's layout settings: the margins around the data area (view offsets), the
// border and the labels inside the data area; and the data area itself, which the frame
// (plt_frame.cpp, in the plot folder) lays out by them.  They draw nothing, so the image files
// can read the margin from here.
#include "plt_layout.h"
#include "plt_internal.h"
#include "vyk_state_internal.h"

namespace {

struct State {
    Glim view_off = {0, 0, 0.04f, 0.04f};  // margins: left, right, bottom, top
    float view_offset = 0;                 // the margin last given to PLT_set_view_offset
    int border = 1;
    int full_lab = 0;
    Glim dis_view = {0, 1, 0, 1};          // the data area (NDC)
};

State &state() { return vyk::state_record<State>(); }

}  // namespace

int PLT_border(int val)
{
    State &st = state();
    st.border = val;
    return 0;
}

int PLT_get_border() { return state().border; }

int PLT_set_view_offset(float offset)
{
    State &st = state();
    st.view_offset = offset;
    st.view_off = {0, 0, offset, offset};
    return 0;
}

float PLT_get_view_offset() { return state().view_offset; }

int PLT_set_view_offsets(float xn, float xx, float yn, float yx)
{
    State &st = state();
    st.view_off = {xn, xx, yn, yx};
    return 0;
}

int PLT_get_view_offsets(Glim *view)
{
    State &st = state();
    if (view) *view = st.view_off;
    return 0;
}

int PLT_set_full_lab(int val)
{
    State &st = state();
    st.full_lab = val;
    return 0;
}

int PLT_get_full_lab() { return state().full_lab; }

Glim *plt_data_area() { return &state().dis_view; }

int PLT_get_view(Glim *view)
{
    State &st = state();
    if (view) *view = st.dis_view;
    return 0;
}
