#include "platform/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {
namespace {

constexpr uintptr_t kHugePageBytes = uintptr_t{2} << 20;
constexpr int kLargeBlockBytes = 4 << 20;
// The heap's usual growth step once the start-up's extension is in place.
constexpr int kDefaultTopPadBytes = 128 << 10;

}  // namespace

void PrepareMainHeap(size_t bytes) {
    if (bytes == 0 || bytes > (size_t{1} << 30)) return;
    const int padBytes = static_cast<int>(bytes);
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * padBytes);
    // One extension of the heap by the whole amount: a block taken and given
    // back with the extra room asked for. The room stays (the trim limit
    // above it), and later extensions go back to the usual step.
    mallopt(M_TOP_PAD, padBytes);
    char* const before = static_cast<char*>(sbrk(0));
    void* volatile probe = std::malloc(1 << 20);
    std::free(probe);
    char* const after = static_cast<char*>(sbrk(0));
    mallopt(M_TOP_PAD, kDefaultTopPadBytes);
    if (before == reinterpret_cast<char*>(-1) || after == reinterpret_cast<char*>(-1) || after <= before) return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(before) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(after);
    // Only a hint: refused or ignored, the heap works as before.
    if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace platform
