// The numbered program flags and the plot-component switches shared by all subsystems.
#include "vykflag.h"
#include "vyk_state_internal.h"

namespace {

// The component's state; the member initialisers are the start values.
struct State {
    long flags[FLAG_NUM] = {};
    int plot_it[FLAG_PLOT_NUM] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};
// Built on first use through vyk::state_record, which also registers it for the library's reset to
// the start values above.
State &state() { return vyk::state_record<State>(); }

bool valid(int flag) { return flag >= 0 && flag < FLAG_NUM; }
bool valid_plot(int type) { return type >= 0 && type < FLAG_PLOT_NUM; }

}  // namespace

// Narrows the stored long to int; a flag number out of range reads as 0, the same as an unset
// flag.
int FLAG_get(int flag) { return valid(flag) ? static_cast<int>(state().flags[flag]) : 0; }

long FLAG_getl(int flag) { return valid(flag) ? state().flags[flag] : 0; }

int FLAG_set(int flag, int value) { return FLAG_setl(flag, value); }

// Returns -1 and writes nothing for a flag outside 0 to FLAG_NUM-1.
int FLAG_setl(int flag, long value)
{
    State &st = state();
    if (!valid(flag)) return -1;
    st.flags[flag] = value;
    return 0;
}

int FLAG_reset(int value) { return FLAG_resetl(value); }

int FLAG_resetl(long value)
{
    State &st = state();
    for (long &f : st.flags) f = value;
    return 0;
}

int FLAG_batch() { return state().flags[FLAG_BATCH] > 0 ? 1 : 0; }

// Stores val as given, with no range check; FLAG_batch only tests it for being above 0, so 0 and
// -1 both mean off.
int FLAG_set_batch(int val)
{
    State &st = state();
    st.flags[FLAG_BATCH] = val;
    return 0;
}

int FLAG_help() { return state().flags[FLAG_HELP] > 0 ? 1 : 0; }

int FLAG_setplot(int type, int val)
{
    State &st = state();
    if (!valid_plot(type)) return -1;
    st.plot_it[type] = val;
    // Setting PLOT_ALL to 0 zeroes entries 0 to 11, so both sums below then come out 0.
    if (type == PLOT_ALL)
        for (int i = PLOT_TEXT; i < PLOT_ALL; i++) st.plot_it[i] = val;
    if (type == PLOT_TEXT)
        for (int i = PLOT_TEXT; i <= PLOT_TEXT_LR; i++) st.plot_it[i] = val;
    // Entry 0 counts the text positions that are on; entry 12 counts entries 0 to 11.
    st.plot_it[PLOT_TEXT] = 0;
    for (int i = PLOT_TEXT_UL; i <= PLOT_TEXT_LR; i++) st.plot_it[PLOT_TEXT] += st.plot_it[i];
    // Summed after entry 0 so that the total includes the recomputed text count.
    st.plot_it[PLOT_ALL] = 0;
    for (int i = PLOT_TEXT; i < PLOT_ALL; i++) st.plot_it[PLOT_ALL] += st.plot_it[i];
    return 0;
}

int FLAG_getplot(int type) { return valid_plot(type) ? state().plot_it[type] : 0; }

// Also overwrites both count entries with val; they hold sums again only after the next
// FLAG_setplot.
int FLAG_resetplot(int val)
{
    State &st = state();
    for (int &p : st.plot_it) p = val;
    return 0;
}
