// The table of the process-wide records (vyk_state_internal.h): each record's reset and its
// check of what it holds open, entered the first time the record is reached.
#include "vyk_state_internal.h"

#include <algorithm>
#include <atomic>

namespace {

/// Room for every record of the library, with some to spare.
constexpr int STATE_ROOM = 256;

struct Entry {
    vyk::state_reset_fn reset;
    vyk::state_left_fn left;
    bool late;  // left is asked after the others
};

// Lasts: it is the table itself.  Records may be first reached by two threads at once (the
// netCDF-4 readers' callers): each takes an entry of its own.
struct Table {
    Entry entries[STATE_ROOM] = {};
    std::atomic<int> taken = 0;  // entries taken, those past the room included
};
constinit Table table{};

int entered() { return std::min(table.taken.load(), STATE_ROOM); }

}  // namespace

void vyk::state_register(state_reset_fn reset, state_left_fn left, bool late)
{
    const int i = table.taken.fetch_add(1);
    if (i < STATE_ROOM) table.entries[i] = Entry{reset, left, late};
}

int vyk::state_reset_all()
{
    // The last entered first, as destructors run: a reset may reach a record entered before it.
    // A record a reset reaches for the first time is entered then, and is fresh already.
    int done = 0;
    for (int i = entered(); i-- > 0;)
        if (table.entries[i].reset != nullptr) {
            table.entries[i].reset();
            done++;
        }
    return done;
}

int vyk::state_left_open(std::string &what, bool close)
{
    int left = 0;
    for (const bool late : {false, true})
        for (int i = 0; i < entered(); i++)
            if (table.entries[i].left != nullptr && table.entries[i].late == late)
                left += table.entries[i].left(what, close);
    return left;
}

int vyk::state_records() { return entered(); }

bool vyk::state_table_full() { return table.taken.load() > STATE_ROOM; }
