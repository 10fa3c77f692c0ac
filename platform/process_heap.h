#pragma once
// The main thread's heap as the program's start-up wants it.
//
// Starting touches every page of memory the program takes for the first
// time, and on a virtual machine each first touch of a 4 KB page can cost
// tens of microseconds: the screens' pictures, the toolkit's buffers and
// the UI tables are thousands of pages, which made up much of the time to
// the first screen. Backed by 2 MB pages, the same memory costs a few
// hundred first touches.
#include <cstddef>

namespace platform {

// Sets aside the next `bytes` of the main thread's heap and asks the system
// to back them by huge pages where it offers them on request (transparent
// huge pages in "madvise" mode; elsewhere nothing changes). The threads
// started later take their blocks from the same heap. Blocks below
// 4 MB come from the heap rather than from mappings of their own, and the
// heap keeps its free top part (up to twice `bytes`) for later blocks
// instead of handing it back: the choices the C library's own adaptive
// limits reach after the first large blocks were freed. Call first thing in
// main, before the program's threads start. Without effect under the
// sanitizers, whose allocators keep no such heap.
void PrepareMainHeap(size_t bytes);

}  // namespace platform
