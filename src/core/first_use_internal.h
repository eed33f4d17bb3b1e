// Room for a record that holds strings or containers: made at its first use and never
// destroyed.  A namespace-scope object of such a type would need code at start-up (and a
// destructor run at exit, after which a late caller, an atexit handler or a signal path would
// meet a dead record); a record reached through first_use<T>() is built the first time it is
// asked for, in room that lives as long as the process, and is never torn down.
//
// A component's state is reached through vyk::state_record (vyk_state_internal.h), which makes
// it the same way and enters its reset.  first_use itself holds only what no reset touches: a
// value computed once from the constant tables, the same in every process, and a record that
// lasts for the whole process (each says so beside it).  A component with two such records of
// one type tells them apart by a tag type of its own (first_use<Names, struct Papers>()).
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
