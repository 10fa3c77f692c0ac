#include "platform/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
constexpr int kLargeBlockBytes = 4 << 20;
// The largest block the C library will take from the heap on request.
constexpr size_t kMaxHeapBlockBytes = size_t{32} << 20;
// What the probe block leaves of the amount for the heap's own headers.
constexpr size_t kProbeSlackBytes = size_t{64} << 10;
// The C library's size word before a block: a request of this much less
// than a multiple of 16 bytes takes exactly that multiple.
constexpr uintptr_t kHeaderBytes = sizeof(size_t);

// The block that keeps the heap's later blocks on huge pages (held for the
// life of the process).
void* s_heapFiller = nullptr;

}  // namespace

void PrepareMainHeap(size_t bytes) {
    if (bytes == 0 || bytes > (size_t{1} << 30)) return;
    // Every thread takes its blocks from this heap, as the device's threads
    // shared their one process heap: a heap of a thread's own is a fresh
    // mapping faulted in 4 KB at a time, and the start-up's threads (the
    // map files, the draw module, the fonts) took a thousand such faults,
    // some 15 ms on the way to the first screen. Small blocks still come
    // from each thread's own cache, without the heap's lock.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    // The heap grows by the whole amount for one block taken from it and
    // given back; the room stays (the trim limit above it). The block's own
    // pages are never touched: the C library writes only the headers at its
    // two ends, so the huge pages asked for below come on the first touch of
    // each 2 MB (a range with one 4 KB page in it stays in 4 KB pages).
    const size_t probeBytes = std::min(bytes, kMaxHeapBlockBytes) - kProbeSlackBytes;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxHeapBlockBytes));
    char* const before = static_cast<char*>(sbrk(0));
    char* volatile probe = static_cast<char*>(std::malloc(probeBytes));
    char* const after = static_cast<char*>(sbrk(0));
    const uintptr_t start = reinterpret_cast<uintptr_t>(probe);
    const uintptr_t probeEnd = start + probeBytes;
    std::free(probe);
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    // Under the sanitizers the block comes from their own allocator and the
    // heap does not move: nothing to ask for.
    if (start == 0 || before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) ||
        after <= before || start >= reinterpret_cast<uintptr_t>(after) || probeEnd > reinterpret_cast<uintptr_t>(after))
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t to = probeEnd & ~(kHugePageBytes - 1);
    if (to <= from) return;
    // Only a hint: refused or ignored, the heap works as before.
    (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    // The next blocks would come from where the probe was, below the first
    // 2 MB boundary, in 4 KB pages (the splash and the screen's frame are
    // 750 KB each): a block kept up to the boundary, never touched and so
    // costing no memory, makes them start on it.
    if (from - start <= kHeaderBytes) return;
    void* const filler = std::malloc(from - start - kHeaderBytes);
    if (reinterpret_cast<uintptr_t>(filler) == start) {
        s_heapFiller = filler;
    } else {
        std::free(filler);
    }
}

}  // namespace platform
