// The one way the library keeps a record that holds strings or containers: made at its first
// use and never destroyed.  A namespace-scope object of such a type would need code at start-up
// (and a destructor run at exit, after which a late caller, an atexit handler or a signal path
// would meet a dead record); a record reached through first_use<T>() is built the first time it
// is asked for, in room that lives as long as the process, and is never torn down.  Plain
// records of literal members need none of this: they are constinit.
//
//     namespace {
//     struct State { std::string name; };
//     State &state() { return vyk::first_use<State>(); }
//     }
//
// A component with two records of one type tells them apart by a tag type of its own
// (first_use<Table, struct Inputs>()).  A reset assigns a fresh record through the reference.
#pragma once

#include <new>

namespace vyk {

template <class T, class Tag = T>
T &first_use()
{
    alignas(T) static unsigned char room[sizeof(T)];
    static T *const made = ::new (static_cast<void *>(room)) T();
    return *made;
}

}  // namespace vyk
