// Making room before changing anything.
//
// A computation that changes an instance in several steps must not run out
// of memory half-way: the instance would be left part old, part new. So it
// makes every allocation it can need first, and a failure there leaves the
// instance as it was (the export then reports the failure).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace frame {

// Room in `list` for `more` further elements, so that the next `more`
// push_backs cannot fail. The capacity grows geometrically, as push_back
// would grow it, so appending stays amortised constant time.
template <class T>
void roomFor(std::vector<T>& list, std::size_t more) {
    if (list.capacity() - list.size() >= more) return;
    list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

}  // namespace frame
