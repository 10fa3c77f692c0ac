/*
 * Keeps entries of one fixed key length in memory carved from a shared arena; each entry is a
 * header, then its key padded to 8 bytes, then the caller's data. Attach sizes three pointer
 * tables from the arena's free space: the index, sorted by key bytes for binary search; the reuse
 * list of expired entries, sorted by usable size; and scratch space for compaction. Insert
 * allocates from the arena and, when that fails, MakeRoom sweeps, reuses, evicts and finally
 * compacts. Lookup and Release count references, and an entry that is permanent or still
 * referenced is never evicted.
 */
#include "foundation/block_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/clock.h"

namespace {

// The key starts right after the header, and the data after the key rounded up to 8 bytes.
constexpr size_t kEntryHeaderBytes = sizeof(MgrCacheEntry);

// Rounds up to a multiple of 8: 1 gives 8, 8 stays 8, 13 gives 16.
size_t AlignUp8(size_t value) { return (value + 7) / 8 * 8; }

// Unsigned subtraction keeps the idle time right across a tick wrap: last 0xFFFFFFFE and now 5
// give 7.
uint32_t IdleMs(const MgrCacheEntry* e, uint32_t now) { return now - e->lastAccessTick; }

bool Evictable(const MgrCacheEntry* e) { return e->permanent == 0 && e->refCount <= 0; }

}  // namespace

// Enters the cache lock only when the caller asked for it.
class CMgrCache::MaybeLock {
public:
    // Any lock value but 1 leaves m_cs null, so neither the constructor nor the destructor touches
    // the lock.
    MaybeLock(CMgrCriticalSection& cs, int lock) : m_cs(lock == 1 ? &cs : nullptr) {
        if (m_cs) m_cs->Enter();
    }
    ~MaybeLock() {
        if (m_cs) m_cs->Leave();
    }
    MaybeLock(const MaybeLock&) = delete;
    MaybeLock& operator=(const MaybeLock&) = delete;

private:
    CMgrCriticalSection* m_cs;
};

CMgrCache::~CMgrCache() {
    if (IsAttached()) Detach();
}

// Returns 0 for a null arena, a key length of zero or less, an already attached cache, failed
// arena info or a failed table allocation; on success all three tables share one capacity.
int CMgrCache::Attach(MgrSharedBlock* arena, int keyLength) {
    MgrLock hold(m_lock);
    if (!arena || keyLength <= 0 || m_attached.load(std::memory_order_relaxed)) return 0;
    uint32_t freeBytes = 0;
    uint32_t unit = 0;
    if (!SharedBlockGetInfo(arena, &freeBytes, &unit)) return 0;
    // As many entries as the arena can hold.
    const size_t perEntry = kEntryHeaderBytes + AlignUp8(static_cast<size_t>(keyLength));
    // When an entry fits in one allocation unit, each entry costs a whole unit: with 6400 free
    // bytes and 64-byte units that is 100 slots; otherwise it is free bytes divided by the entry
    // size.
    const size_t slots = perEntry < unit ? freeBytes / unit : freeBytes / perEntry;
    if (slots > static_cast<size_t>(std::numeric_limits<int>::max() / 2)) return 0;
    // At least one slot, even for an arena too small for a single entry.
    const int n = std::max(static_cast<int>(slots), 1);
    const size_t tableBytes = static_cast<size_t>(n) * sizeof(MgrCacheEntry*);
    auto* index = static_cast<MgrCacheEntry**>(MgrAlloc(tableBytes));
    auto* reuse = static_cast<MgrCacheEntry**>(MgrAlloc(tableBytes));
    auto* scratch = static_cast<MgrCacheEntry**>(MgrAlloc(tableBytes));
    if (!index || !reuse || !scratch) {
        MgrFree(index);
        MgrFree(reuse);
        MgrFree(scratch);
        return 0;
    }
    // Only the slots below the counts are ever read, so the tables are not
    // cleared: a page of them is first touched when an entry reaches it.
    // Every cached map file attaches one cache as it opens, and clearing the
    // tables for the arena's largest count cost the start-up more than the
    // rest of the map opening.
    m_index = index;
    m_reuse = reuse;
    m_scratch = scratch;
    m_indexCapacity = m_reuseCapacity = m_scratchCapacity = n;
    m_indexCount = m_reuseCount = 0;
    m_keyLength = keyLength;
    m_arena = arena;
    // The flag is set last, with release order, once every table and count is in place.
    m_attached.store(true, std::memory_order_release);
    return 1;
}

// Gives every indexed and reusable entry back to the arena, frees the tables and hands the arena
// back to the caller; returns null if nothing was attached.
MgrSharedBlock* CMgrCache::Detach() {
    MgrLock hold(m_lock);
    if (!m_attached.load(std::memory_order_relaxed)) return nullptr;
    for (int i = 0; i < m_indexCount; ++i) FreeEntry(m_index[i]);
    for (int i = 0; i < m_reuseCount; ++i) FreeEntry(m_reuse[i]);
    MgrFree(m_index);
    MgrFree(m_reuse);
    MgrFree(m_scratch);
    m_index = m_reuse = m_scratch = nullptr;
    m_indexCapacity = m_indexCount = m_reuseCapacity = m_reuseCount = m_scratchCapacity = 0;
    m_keyLength = 0;
    MgrSharedBlock* arena = m_arena;
    m_arena = nullptr;
    m_attached.store(false, std::memory_order_release);
    return arena;
}

// Unlike Detach, keeps the tables and the arena, so the cache can be filled again at once.
int CMgrCache::Clear() {
    MgrLock hold(m_lock);
    if (!m_attached.load(std::memory_order_relaxed)) return 0;
    for (int i = 0; i < m_indexCount; ++i) FreeEntry(m_index[i]);
    for (int i = 0; i < m_reuseCount; ++i) FreeEntry(m_reuse[i]);
    m_indexCount = m_reuseCount = 0;
    return 1;
}

size_t CMgrCache::EntryBytes(size_t dataLength) const {
    const size_t head = kEntryHeaderBytes + AlignUp8(static_cast<size_t>(m_keyLength));
    if (dataLength > std::numeric_limits<uint32_t>::max() - head) return 0;   // never wraps
    return head + dataLength;
}

// Lower bound of the key in the index.
int CMgrCache::IndexPosition(const void* key, bool* found) const {
    // Finds the first position whose key is not below the given one, which is also where Insert
    // puts a new key: for keys A, C, E, looking up D gives 2 with found false, and C gives 1 with
    // found true.
    int low = 0;
    int high = m_indexCount;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (std::memcmp(m_index[mid]->Key(), key, static_cast<size_t>(m_keyLength)) < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    *found = low < m_indexCount && std::memcmp(m_index[low]->Key(), key, static_cast<size_t>(m_keyLength)) == 0;
    return low;
}

MgrCacheEntry* CMgrCache::Find(const void* key) {
    // Takes no lock of its own; a null key, or a cache never attached, finds nothing.
    if (!key || !m_index) return nullptr;
    bool found = false;
    const int at = IndexPosition(key, &found);
    return found ? m_index[at] : nullptr;
}

void* CMgrCache::Lookup(const void* key, int lock) {
    MaybeLock hold(m_lock, lock);
    MgrCacheEntry* e = Find(key);
    if (!e) return nullptr;
    // Permanent entries are not counted, so their count stays 0.
    if (e->permanent == 0) ++e->refCount;
    ++e->hits;
    e->lastAccessTick = platform::GetTickCount();
    return e->Data();
}

int CMgrCache::Release(const void* key, int lock) {
    MaybeLock hold(m_lock, lock);
    MgrCacheEntry* e = Find(key);
    if (!e) return 0;
    // An unmatched Release leaves the count at 0 instead of going negative.
    if (e->refCount > 0) --e->refCount;
    e->lastAccessTick = platform::GetTickCount();
    return 1;
}

int CMgrCache::Discard(const void* key, int lock) {
    MaybeLock hold(m_lock, lock);
    bool found = false;
    if (!key || !m_index) return 0;
    const int at = IndexPosition(key, &found);
    if (!found) return 0;
    MgrCacheEntry* e = m_index[at];
    // A count of 1 is the caller's own reference, so the entry is removed; a permanent entry is
    // removed whatever its count.
    if (e->permanent == 0 && e->refCount > 1) {
        --e->refCount;   // someone else still reads it; it ages out normally
        return 0;
    }
    RemoveFromIndex(at);
    FreeEntry(e);
    return 1;
}

// Shifts the later pointers down one place; the capacity stays as it was.
void CMgrCache::RemoveFromIndex(int position) {
    std::memmove(m_index + position, m_index + position + 1,
                 static_cast<size_t>(m_indexCount - position - 1) * sizeof(MgrCacheEntry*));
    --m_indexCount;
}

void CMgrCache::FreeEntry(MgrCacheEntry* entry) {
    // Clearing the magic marks the memory as no longer a live entry before it goes back to the
    // arena.
    entry->magic = 0;
    SharedBlockFree(entry);
}

// Grows by the fixed step only once, so callers ask for at most one slot more than their count;
// returns false when the capacity would pass INT_MAX or the reallocation fails.
bool CMgrCache::GrowTable(MgrCacheEntry**& table, int& capacity, int minCapacity) {
    if (capacity >= minCapacity) return true;
    if (capacity > std::numeric_limits<int>::max() - kMgrCacheTableGrowth) return false;
    const int grown = capacity + kMgrCacheTableGrowth;
    auto* fresh = static_cast<MgrCacheEntry**>(MgrRealloc(table, static_cast<size_t>(grown) * sizeof(MgrCacheEntry*)));
    if (!fresh) return false;   // the old table stays as it was
    table = fresh;
    capacity = grown;
    return true;
}

void CMgrCache::Sweep(int lock) {
    MaybeLock hold(m_lock, lock);
    if (m_attached.load(std::memory_order_relaxed)) SweepLocked();
}

// One pass compacts the index in place, so the kept entries keep their key order, while entries
// that are free to go and idle longer than kMgrCacheAgeMs, or already marked expired, move to the
// reuse list.
void CMgrCache::SweepLocked() {
    const uint32_t now = platform::GetTickCount();
    int kept = 0;
    for (int i = 0; i < m_indexCount; ++i) {
        MgrCacheEntry* e = m_index[i];
        if (Evictable(e) && IdleMs(e, now) > kMgrCacheAgeMs) e->expired = 1;
        if (!e->expired) {
            m_index[kept++] = e;
            continue;
        }
        if (!GrowTable(m_reuse, m_reuseCapacity, m_reuseCount + 1)) {
            FreeEntry(e);   // no room in the list: give the memory straight back
            continue;
        }
        // Keep the list in ascending usable size; equal sizes in arrival order.
        MgrCacheEntry** end = m_reuse + m_reuseCount;
        // upper_bound puts the entry after others of equal size: with sizes 16, 32, 32, 64, a new
        // 32 goes to position 3.
        MgrCacheEntry** at = std::upper_bound(m_reuse, end, e, [](const MgrCacheEntry* a, const MgrCacheEntry* b) {
            return a->usableSize < b->usableSize;
        });
        std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(MgrCacheEntry*));
        *at = e;
        ++m_reuseCount;
    }
    m_indexCount = kept;
}

// Expects the lock to be held; the caller writes the new header over whatever memory comes back.
void* CMgrCache::MakeRoom(size_t size) {
    SweepLocked();

    // Reuse an expired entry of a similar size.
    for (int i = 0; i < m_reuseCount;) {
        MgrCacheEntry* e = m_reuse[i];
        if (e->usableSize < size) {
            ++i;
            continue;
        }
        std::memmove(m_reuse + i, m_reuse + i + 1, static_cast<size_t>(m_reuseCount - i - 1) * sizeof(MgrCacheEntry*));
        --m_reuseCount;
        // An entry is reused only if it is at most 1.5 times the request: for 100 bytes, up to 150
        // is kept. A larger one is freed and a fresh allocation tried; if that fails, the loop
        // goes on at the same position with the next, larger entry.
        if (static_cast<uint64_t>(e->usableSize) * 2 <= static_cast<uint64_t>(size) * 3) {
            e->expired = 0;
            return e;
        }
        FreeEntry(e);
        if (void* fresh = SharedBlockAlloc(m_arena, size)) return fresh;
    }

    // Evict: in the index ordered by last access, oldest first (equal ages in
    // key order), the first entry among the oldest 30 percent that is free
    // to go and large enough. Found in two linear passes instead of a sort:
    // the oldest candidate, then its rank.
    const uint32_t now = platform::GetTickCount();
    // 10 entries give 3; with 3 entries or fewer the result is 0, and nothing is evicted.
    const int oldest = static_cast<int>(30LL * m_indexCount / 100);
    int candidate = -1;
    for (int i = 0; i < m_indexCount; ++i) {
        const MgrCacheEntry* e = m_index[i];
        if (!Evictable(e) || e->usableSize < size) continue;
        // Strictly greater keeps the lowest position among equal idle times, which matches the
        // key-order tie rule.
        if (candidate < 0 || IdleMs(e, now) > IdleMs(m_index[candidate], now)) candidate = i;
    }
    if (candidate >= 0) {
        const uint32_t idle = IdleMs(m_index[candidate], now);
        int rank = 0;
        for (int i = 0; i < m_indexCount && rank < oldest; ++i) {
            const uint32_t other = IdleMs(m_index[i], now);
            if (other > idle || (other == idle && i < candidate)) ++rank;
        }
        // With 10 entries the cut is 3: a candidate behind two older entries that are pinned or
        // too small has rank 2 and is evicted.
        if (rank < oldest) {
            MgrCacheEntry* e = m_index[candidate];
            RemoveFromIndex(candidate);
            // The memory is handed back without FreeEntry, and Insert writes a new header over it.
            return e;
        }
    }

    // Give every expired entry back to the arena.
    for (int i = 0; i < m_reuseCount; ++i) FreeEntry(m_reuse[i]);
    m_reuseCount = 0;
    if (void* fresh = SharedBlockAlloc(m_arena, size)) return fresh;

    // Compact: free unreferenced entries in address order until the freed
    // neighbours merge into a piece that is large enough.
    std::copy_n(m_index, m_indexCount, m_scratch);
    const int count = m_indexCount;
    std::sort(m_scratch, m_scratch + count, std::less<MgrCacheEntry*>());
    for (int i = 0; i < count; ++i) {
        MgrCacheEntry* e = m_scratch[i];
        if (!Evictable(e)) continue;
        bool found = false;
        // Scratch holds pointers, not positions, so each entry's place in the index is searched
        // for again by its key.
        const int at = IndexPosition(e->Key(), &found);
        if (found) RemoveFromIndex(at);
        FreeEntry(e);
        if (void* fresh = SharedBlockAlloc(m_arena, size)) return fresh;
    }
    return nullptr;
}

// Returns the data area of a new entry, or null when the key is already there, the cache is
// detached, the size overflows or no memory is found; a non-permanent entry starts with one
// reference that the caller gives back through Release.
void* CMgrCache::Insert(const void* key, size_t dataLength, int permanent, int lock) {
    MaybeLock hold(m_lock, lock);
    if (!key || !m_attached.load(std::memory_order_relaxed)) return nullptr;
    if (Find(key)) return nullptr;   // one entry per key
    const size_t size = EntryBytes(dataLength);
    if (size == 0) return nullptr;

    void* memory = SharedBlockAlloc(m_arena, size);
    if (!memory) memory = MakeRoom(size);
    if (!memory) return nullptr;
    // Scratch grows with the index so that compaction can always copy every index pointer.
    if (!GrowTable(m_index, m_indexCapacity, m_indexCount + 1) ||
        !GrowTable(m_scratch, m_scratchCapacity, m_indexCount + 1)) {
        SharedBlockFree(memory);
        return nullptr;
    }

    const uint32_t now = platform::GetTickCount();
    // The arena may give more than was asked for; recording the real size lets a later reuse
    // compare against it.
    const auto payload = static_cast<uint32_t>(SharedBlockPayloadSize(memory));
    auto* e = static_cast<MgrCacheEntry*>(memory);
    e->magic = kMgrCacheEntryMagic;
    e->refCount = permanent ? 0 : 1;
    e->permanent = permanent ? 1 : 0;
    e->expired = 0;
    e->allocSize = payload;
    e->usableSize = payload;
    e->hits = 0;
    e->createTick = now;
    e->lastAccessTick = now;
    e->keyOffset = static_cast<uint32_t>(kEntryHeaderBytes);
    e->dataOffset = static_cast<uint32_t>(kEntryHeaderBytes + AlignUp8(static_cast<size_t>(m_keyLength)));
    e->reserved = 0;
    std::memcpy(e->Key(), key, static_cast<size_t>(m_keyLength));

    bool found = false;
    // Searched again because MakeRoom may have removed entries; the key is known to be absent, so
    // this is its insertion point.
    const int at = IndexPosition(key, &found);
    std::memmove(m_index + at + 1, m_index + at, static_cast<size_t>(m_indexCount - at) * sizeof(MgrCacheEntry*));
    m_index[at] = e;
    ++m_indexCount;
    return e->Data();
}

int CMgrCache::GetEntryCount(int lock) {
    MaybeLock hold(m_lock, lock);
    return m_indexCount;
}

int CMgrCache::GetReuseCount(int lock) {
    MaybeLock hold(m_lock, lock);
    return m_reuseCount;
}
