// The display list: while recording is on, every drawing call and attribute change on the own
// window is kept as an object (its code, one value and a copy of its data) in a singly linked
// list, which can be replayed onto the window, into PostScript or into a metafile, and from which
// segments can be removed.  The count of objects requested paces the event handling of long
// drawings: every 500th request handles the queued events, whether it is recorded or not.
#include "gks.h"
#include "gks_internal.h"
#include "vyk.h"
#include "vyk_state_internal.h"

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int EVENT_PACE = 500;
// The request count starts again here (a multiple of the pace) long before it could overflow.
constexpr int COUNT_WRAP = EVENT_PACE * 2000000;

// An object and its data live in one block: the data follows the object at this offset.
constexpr size_t DATA_OFFSET =
    (sizeof(drawobj) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

// The list hangs off root and is appended to at last, which points into the record: the record
// is never copied.
struct State {
    drawobj root{0, nullptr, 0, nullptr};  // the head; root.next is the first object
    drawobj *last = &root;        // the append point; none after an allocation failure
    int num_objects = 0;          // requests since the list was initialised
    int redraw = 1;               // recording
    int action = 1;               // event processing
    int redrawn = 0;              // a replay has finished
    int replaying = 0;            // a replay walks the list
    bool clear_pending = false;   // the list was cleared while a replay walked it

    constexpr State() = default;
    State(const State &) = delete;
    State &operator=(const State &) = delete;
};

void release(drawobj *obj)
{
    if (obj->type == GOBJ_CALLBACK && obj->data)
        std::free(static_cast<redraw_func *>(obj->data)->data);
    obj->~drawobj();
    std::free(obj);
}

// A fresh record, the objects of the list freed.
void reset_record(State &st)
{
    for (drawobj *obj = st.root.next, *next; obj; obj = next) {
        next = obj->next;
        release(obj);
    }
    vyk::fresh(st);
}
State &state() { return vyk::state_record<State>(); }

void release_all()
{
    State &st = state();
    drawobj *obj = st.root.next;
    while (obj) {
        drawobj *next = obj->next;
        release(obj);
        obj = next;
    }
    st.root.next = nullptr;
    st.last = &st.root;
}

// Data of an object as a value of type T (the blocks hold copies of plain records).
template <class T> T value_of(const drawobj *obj)
{
    T v;
    std::memcpy(&v, obj->data, sizeof v);
    return v;
}

// The objects that carry a value only, and the calls that replay them.
struct ValueCall {
    int code;
    Gint (*call)(Gint);
};
constexpr ValueCall value_calls[] = {
    {GOBJ_NORM_TRAN, gsel_norm_tran},
    {GOBJ_LINETYPE, gset_linetype},
    {GOBJ_LINE_COLR, gset_line_colr_ind},
    {GOBJ_LINE_BOLD, gset_line_print_bold},
    {GOBJ_MARKER_TYPE, gset_marker_type},
    {GOBJ_MARKER_COLR, gset_marker_colr_ind},
    {GOBJ_TEXT_COLR, gset_text_colr_ind},
    {GOBJ_FILL_STYLE, [](Gint v) { return gset_fill_int_style(static_cast<Gfill_int_style>(v)); }},
    {GOBJ_FILL_STYLE_IND, gset_fill_style_ind},
    {GOBJ_FILL_COLR, gset_fill_colr_ind},
    {GOBJ_FILL_SOLID, gset_fill_print_solid},
};

// Replays an object that carries data.
void replay_data(const drawobj &obj)
{
    const int v = obj.values;
    const auto *points = static_cast<const Gpt *>(obj.data);
    switch (obj.type) {
    case GOBJ_MESSAGE: gmessage(1, static_cast<const char *>(obj.data)); break;
    case GOBJ_WS_VP: {
        const Glim lim = value_of<Glim>(&obj);
        gset_ws_vp(1, &lim);
        break;
    }
    case GOBJ_WS_WIN: {
        const Glim lim = value_of<Glim>(&obj);
        gset_ws_win(1, &lim);
        break;
    }
    case GOBJ_VP: {
        const Glim lim = value_of<Glim>(&obj);
        gset_vp(v, &lim);
        break;
    }
    case GOBJ_WIN: {
        const Glim lim = value_of<Glim>(&obj);
        gset_win(v, &lim);
        break;
    }
    case GOBJ_COLR_REP: {
        const Gcolr_rep rep = value_of<Gcolr_rep>(&obj);
        gset_colr_rep(1, v, &rep);
        break;
    }
    case GOBJ_CLEAR_REGION: {
        const Glim lim = value_of<Glim>(&obj);
        gclear_region(&lim);
        break;
    }
    case GOBJ_POLYLINE: gpolyline(v, points); break;
    case GOBJ_LINEWIDTH: gset_linewidth(value_of<float>(&obj)); break;
    case GOBJ_POLYMARKER: gpolymarker(v, points); break;
    case GOBJ_MARKER_SIZE: gset_marker_size(value_of<float>(&obj)); break;
    case GOBJ_MARKER_WIDTH: gset_marker_width(value_of<float>(&obj)); break;
    case GOBJ_TEXT: {
        const Gpt pos = value_of<Gpt>(&obj);
        gtext(&pos, static_cast<const char *>(obj.data) + sizeof(Gpt));
        break;
    }
    case GOBJ_SPACE: gset_space(value_of<float>(&obj)); break;
    case GOBJ_CHAR_SPACE: gset_char_space(value_of<float>(&obj)); break;
    case GOBJ_EXPAN: gset_expan(value_of<float>(&obj)); break;
    case GOBJ_CHAR_HT: gset_char_ht(value_of<float>(&obj)); break;
    case GOBJ_CHAR_UP_VEC: {
        const Gpt up = value_of<Gpt>(&obj);
        gset_char_up_vec(&up);
        break;
    }
    case GOBJ_FONTPREC: {
        const Gfontprec font = value_of<Gfontprec>(&obj);
        gset_fontprec(&font);
        break;
    }
    case GOBJ_TEXT_ALIGN: {
        const Gtext_align align = value_of<Gtext_align>(&obj);
        gset_text_align(&align);
        break;
    }
    case GOBJ_TEXT_WIDTH: gset_text_width(value_of<float>(&obj)); break;
    case GOBJ_FILL_AREA: gfill_area(v, points); break;
    case GOBJ_CALLBACK: {
        const redraw_func record = value_of<redraw_func>(&obj);
        if (record.func) record.func(record.data);
        break;
    }
    default: break;  // segment brackets and unknown codes draw nothing
    }
}

// A replay of the list into a page device's output: the file of the first environment
// variable that is set, else the default name.
struct Print {
    Gws_type type;
    const char *env1, *env2, *fallback;
    const char *func, *open_error;  // the report when the output cannot be opened
    const char *empty;              // the warning of an empty list
    bool page;                      // the kernel starts on a page of its own
};

// Replays the list onto the print's device and comes back to the workstation as it was:
// type, cursor, recording, event processing and (after a page) device size.
int print_list(const Print &p)
{
    State &st = state();
    const Gws_type type = gget_win_type();
    const int recording = st.redraw;
    const int events = st.action;
    int width, height;
    gget_win_size(&width, &height);
    // The default name is the program's own: it is written in the current directory and
    // never through a symbolic link (one that came with the data there).
    std::string name;
    FILE_from from;
    FILE_set_from(&from, gpage_output(0, nullptr, {p.env1, p.env2}, p.fallback, name) ==
                                 GOUT_DEFAULT
                             ? FILE_DEFAULT
                             : FILE_TYPED);
    if (!FILE_name_allowed(name.c_str(), &from, 1, p.func)) {
        gerr_printf(p.func, "%s", p.open_error);
        return -1;
    }
    const int cursor = gset_cursor(8);
    gset_win_type(p.type);
    const Gdevice &dev = gdev();
    if (dev.open_file(name.c_str()) != 0) {
        gerr_printf(p.func, "%s", p.open_error);
        gset_win_type(type);
        gset_cursor(cursor);
        return -1;
    }
    if (p.page) {
        gset_win_size(757, 577);
        ginit_plot(dev.init_kind);
    }
    st.redraw = 0;
    if (!st.root.next) MESS_print(M_WARN, "%s", p.empty);
    gobj_replay();
    dev.close();
    gset_win_type(type);
    gset_cursor(cursor);
    st.redraw = recording;
    st.action = events;
    if (p.page) gset_win_size(width, height);
    gcheck_event();
    gbell(50);
    st.redrawn = 1;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------------------------

int ginit_objs()
{
    State &st = state();
    st.num_objects = 0;
    // A list left by an earlier workstation is released, not lost.
    gclear_objs();
    const char *setting = std::getenv("vykredraw");
    if (!setting) setting = gx_get_default("redraw");
    if (setting && stricmp(setting, "no") == 0) st.redraw = 0;
    return 0;
}

void *gnew_obj(int type, int values, int size, const void *data)
{
    State &st = state();
    if (++st.num_objects % EVENT_PACE == 0) {
        if (st.num_objects >= COUNT_WRAP) st.num_objects = 0;
        gcheck_event();
    }
    if (!st.redraw || !st.last) return nullptr;
    const size_t bytes = size > 0 ? static_cast<size_t>(size) : 0;
    void *block = std::malloc(DATA_OFFSET + bytes);
    if (!block) {
        if (bytes > 0) {
            // Dropped: an object without its data could not be replayed.
            gerr_printf("newobj", "data malloc error\n");
        } else {
            gerr_printf("newobj", "malloc error\n");
            st.last = nullptr;
        }
        return nullptr;
    }
    void *own = bytes > 0 ? static_cast<char *>(block) + DATA_OFFSET : nullptr;
    if (own && data) std::memcpy(own, data, bytes);
    drawobj *obj = new (block) drawobj{type, nullptr, values, own};
    st.last->next = obj;
    st.last = obj;
    return own;
}

void gnew_points(int type, Gint n, const Gpt *points)
{
    const bool fits = n <= INT_MAX / static_cast<Gint>(sizeof(Gpt));
    gnew_obj(type, n, fits ? n * static_cast<int>(sizeof(Gpt)) : 0, fits ? points : nullptr);
}

int gclear_objs()
{
    State &st = state();
    // A callback run by a replay must not pull the list from under the walk: the list is
    // released when the walk ends.
    if (st.replaying) {
        st.clear_pending = true;
        return 0;
    }
    release_all();
    return 0;
}

int gdel_seg_objs(Gint seg_name)
{
    State &st = state();
    if (!st.redraw) return -1;
    st.action = 0;
    st.redraw = 0;
    drawobj *prev = &st.root;
    while (drawobj *obj = prev->next) {
        if (obj->type != GOBJ_SEG_START || obj->values != seg_name) {
            prev = obj;
            continue;
        }
        // The run: from the start object up to and including the matching end object.
        drawobj *after = obj;
        for (;;) {
            drawobj *next = after->next;
            const bool end = after->type == GOBJ_SEG_END && after->values == seg_name;
            if (after == st.last) st.last = prev;
            release(after);
            after = next;
            if (end || !after) break;
        }
        prev->next = after;
    }
    st.action = 1;
    st.redraw = 1;
    return 0;
}

int gset_redraw(int val)
{
    State &st = state();
    const int previous = st.redraw;
    st.redraw = val;
    return previous;
}

int gget_redraw() { return state().redraw; }

int gset_cache(int val)
{
    State &st = state();
    st.action = val;
    return 0;
}

int gget_cache() { return state().action; }

int gset_redraw_func(void (*func)(void *), void *data)
{
    void *block = gnew_obj(GOBJ_CALLBACK, 1, sizeof(redraw_func), nullptr);
    if (!block) {
        std::free(data);
        return 0;
    }
    const redraw_func record{func, data};
    std::memcpy(block, &record, sizeof record);
    return 0;
}

const drawobj *gobj_first() { return state().root.next; }

// ---------------------------------------------------------------------------------------------
// Replays
// ---------------------------------------------------------------------------------------------

int gobj_redraw_funcs(const drawobj *ptr)
{
    if (!ptr) return 0;
    for (const ValueCall &row : value_calls)
        if (row.code == ptr->type) {
            row.call(ptr->values);
            return 0;
        }
    // Every other code carries data; an object without it is skipped.
    if (ptr->data) replay_data(*ptr);
    return 0;
}

int gobj_replay()
{
    State &st = state();
    int count = 0;
    st.replaying++;
    for (const drawobj *obj = st.root.next; obj && !st.clear_pending; obj = obj->next) {
        st.action = 0;
        st.redraw = 0;
        gobj_redraw_funcs(obj);
        count++;
    }
    st.action = 0;
    st.redraw = 0;
    if (--st.replaying == 0 && st.clear_pending) {
        st.clear_pending = false;
        release_all();
    }
    return count;
}

int gobj_redraw_plot()
{
    State &st = state();
    if (!st.redraw) return -1;
    gresize_window(0, 0);
    const int cursor = gset_cursor(8);
    ginit_plot(GINIT_REDRAW);
    st.redrawn = 0;
    gobj_replay();
    st.action = 1;
    st.redraw = 1;
    gset_cursor(cursor);
    gcheck_event();
    st.redrawn = 1;
    return 0;
}

int gobj_print_plot()
{
    // The page of a print: 757 x 577 points.
    return print_list({GWS_PS, "vykps_print", "PSPRINT", "vyk.ps", "gprint_plot",
                       "unable to open postscript file\n",
                       "gobj_print_plot: No redraw data to make Postscript file from\n", true});
}

int gobj_print_meta()
{
    return print_list({GWS_META, "METAOUT", nullptr, "vyk.meta", "gprint_meta",
                       "unable to open metafile\n",
                       "gobj_print_meta: No redraw data to make metafile from\n", false});
}
