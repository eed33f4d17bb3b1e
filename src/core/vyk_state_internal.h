// The process-wide records of the library's components and the one way each is reached.
//
// A component keeps its state in one record whose member initialisers are the start values,
// reached through one accessor:
//
//     namespace {
//     struct State {
//         int wait_tries = 10;
//         std::string name;
//     };
//     State &state() { return vyk::state_record<State>(); }
//     }
//
// The first time a record is reached its reset enters a table (vyk_state.cpp), and
// vyk::state_reset_all gives every record entered its start values again: a program that runs
// one job after another in one process (the test programs run each test so) starts each from
// the state a fresh process has.  A record of literal members is constant-initialised in the
// accessor; one that holds strings or containers is made at its first use, in room that lasts
// as long as the process, and is never destroyed (a late caller, an exit handler or a signal
// path still finds it whole).  Neither needs code at start-up.  Each function takes the
// reference once, at its top (`State &st = state();`), never once a value in a loop.
//
// A reset destroys the record and makes it afresh in place (vyk::fresh).  A record that owns
// what its destructor does not free (a stream, memory of malloc) or that keeps a part across a
// reset declares, in its own anonymous namespace before its accessor, `void reset_record(State
// &st)`, which the reset calls instead: it frees what the record owns and makes the record
// afresh, moving over what must last (vyk::fresh_keeping).
//
// What must last is what a caller opened and has not closed (open file slots, netCDF ids,
// outputs and their undo journal, the X connection): a reset never drops it, which would leak
// it or leave it unfinished.  Its record says so beside its declaration, and may declare
// `int left_open(State &st, std::string &what, bool close)`: what the record holds open, one
// line each appended to what, closed too when close is set, and how many; a record that is
// reset may declare it too, for what a caller began and must end (the loop window waits,
// whose reset ends them as well).  The file layer, whose streams and undo records the others'
// closes end, declares `left_open_late` instead, asked after every left_open: it finds only
// what no other record holds.  A record that lasts whole is reached through
// vyk::lasting_record, which enters only that check.  A value computed once from the constant
// tables, the same in every process, stays in first_use (first_use_internal.h).
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

namespace vyk {

/// Gives a record its start values.
using state_reset_fn = void (*)();
/// What a lasting record holds open (see above).
using state_left_fn = int (*)(std::string &what, bool close);

/// Enters a record's reset and its check of what it holds open (either may be null; late: the
/// check is asked after the others).  The table has a fixed room; a record that finds it full
/// is not entered (state_table_full says so), and stays as it is across resets.
void state_register(state_reset_fn reset, state_left_fn left, bool late);

/// Resets every record entered, the last entered first; how many.
int state_reset_all();
/// Asks every lasting record what it holds open, the late checks last: one line each appended
/// to what, each closed too when close is set; how many.
int state_left_open(std::string &what, bool close);
/// How many records are entered, and whether one found the table full.
int state_records();
bool state_table_full();

/// Gives rec its start values in place: destroyed and made again (a record whose members point
/// into it is never copied).
template <class T>
void fresh(T &rec)
{
    std::destroy_at(&rec);
    std::construct_at(&rec);
}

/// A fresh record with the members kept moved over from rec: `vyk::fresh_keeping(st,
/// &State::slots)` gives st its start values except its slots.
template <class T, class... M>
void fresh_keeping(T &rec, M T::*...kept)
{
    T fresh;
    ((fresh.*kept = std::move(rec.*kept)), ...);
    rec = std::move(fresh);
}

namespace state_detail {

template <class T>
constexpr bool own_reset = requires(T &rec) { reset_record(rec); };
template <class T>
constexpr bool checks_left = requires(T &rec, std::string &what) { left_open(rec, what, true); };
template <class T>
constexpr bool checks_late =
    requires(T &rec, std::string &what) { left_open_late(rec, what, true); };

/// The record of T (and Tag), entered with reset and left (either may be null) on first use.
template <class T, class Tag>
T &made(state_reset_fn reset, state_left_fn left, bool late)
{
    if constexpr (std::is_trivially_destructible_v<T>) {
        // Literal members: constant-initialised, no guard (a record first reached by two
        // threads at once is entered once).
        static constinit T rec{};
        static constinit std::atomic<bool> entered = false;
        if (!entered.load(std::memory_order_relaxed)) [[unlikely]]
            if (!entered.exchange(true)) state_register(reset, left, late);
        return rec;
    } else {
        alignas(T) static unsigned char room[sizeof(T)];
        static T *const rec = [&] {
            T *made = ::new (static_cast<void *>(room)) T();
            state_register(reset, left, late);
            return made;
        }();
        return *rec;
    }
}

template <class T, class Tag, bool Lasting>
T &record();

template <class T, class Tag, bool Lasting>
void reset()
{
    T &rec = record<T, Tag, Lasting>();
    if constexpr (own_reset<T>)
        reset_record(rec);
    else
        fresh(rec);
}

template <class T, class Tag, bool Lasting>
int left(std::string &what, bool close)
{
    if constexpr (checks_late<T>)
        return left_open_late(record<T, Tag, Lasting>(), what, close);
    else
        return left_open(record<T, Tag, Lasting>(), what, close);
}

template <class T, class Tag, bool Lasting>
T &record()
{
    static_assert(!(checks_left<T> && checks_late<T>), "one check of what is left open");
    state_left_fn check = nullptr;
    if constexpr (checks_left<T> || checks_late<T>) check = &left<T, Tag, Lasting>;
    return made<T, Tag>(Lasting ? nullptr : &reset<T, Tag, Lasting>, check, checks_late<T>);
}

}  // namespace state_detail

/// The record of a component, reset with the others (see above).  A component with two records
/// of one type tells them apart by a tag type of its own.
template <class T, class Tag = T>
T &state_record()
{
    return state_detail::record<T, Tag, false>();
}

/// A record that lasts whole across resets, asked only what it holds open (see above).
template <class T, class Tag = T>
T &lasting_record()
{
    return state_detail::record<T, Tag, true>();
}

}  // namespace vyk
