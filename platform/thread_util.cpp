/*
 * Keeps a per-thread name and number, and implements events on a mutex and condition variable. An
 * Event holds its set flag under m_mutex. WaitAny attaches a stack Waiter to each event so that
 * Set on any of them wakes the one caller. PollNaps produces the doubling sleep lengths of a
 * bounded poll.
 */
#include "platform/thread_util.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace platform {
namespace {

thread_local char t_name[kThreadNameMax] = {};
thread_local uint32_t t_id = 0;
std::atomic<uint32_t> g_nextId{1};

}  // namespace

void SetCurrentThreadName(const char* name) {
    if (!name) name = "";
    // The name is cut to 63 bytes here and to 15 for the kernel, whose thread names hold at most
    // 16 bytes with the terminator.
    std::strncpy(t_name, name, kThreadNameMax - 1);
    t_name[kThreadNameMax - 1] = '\0';
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

const char* CurrentThreadName() { return t_name; }

uint32_t CurrentThreadId() {
    // The number is assigned on first use. The relaxed counter only has to give each thread a
    // distinct value, starting at 1.
    if (t_id == 0) t_id = g_nextId.fetch_add(1, std::memory_order_relaxed);
    return t_id;
}

Event::Event(bool manualReset, bool initialState) : m_manualReset(manualReset), m_set(initialState) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    m_cv.notify_all();
    // Waiters are woken under m_mutex: a waiter detaches under the same lock
    // before it goes away, so none is touched after it has left.
    for (Waiter* w : m_waiters) {
        std::lock_guard<std::mutex> wlock(w->mutex);
        w->woken = true;
        w->cv.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

// For an auto-reset event, consuming clears the flag, so only one of the threads that see it set
// gets true.
bool Event::TryConsume() {
    if (!m_set) return false;
    if (!m_manualReset) m_set = false;
    return true;
}

bool Event::Wait(uint32_t timeoutMs) { return WaitFor(std::chrono::milliseconds(timeoutMs)); }

bool Event::WaitFor(std::chrono::microseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // On a time-out the predicate is false and TryConsume returns false. A Set that lands before
    // the time-out is consumed here.
    m_cv.wait_for(lock, timeout, [this] { return m_set; });
    return TryConsume();
}

void Event::Attach(Waiter* w) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.push_back(w);
}

void Event::Detach(Waiter* w) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), w), m_waiters.end());
}

int Event::WaitAny(std::initializer_list<Event*> events, uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Waiter waiter;
    // The events are attached before the first check, so a Set between the check and the wait
    // still sets waiter.woken and cannot be missed.
    for (Event* e : events) e->Attach(&waiter);
    int result = -1;
    for (;;) {
        int index = 0;
        // Events are checked in list order, so when several are set, the lowest index wins and
        // only that one is consumed.
        for (Event* e : events) {
            std::lock_guard<std::mutex> lock(e->m_mutex);
            if (e->TryConsume()) {
                result = index;
                break;
            }
            ++index;
        }
        if (result >= 0) break;
        std::unique_lock<std::mutex> lock(waiter.mutex);
        if (!waiter.woken &&
            !waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
            break;
        }
        // A wake-up may come from an event that another thread consumes first, so woken is cleared
        // and the events are checked again until the common deadline.
        waiter.woken = false;
    }
    for (Event* e : events) e->Detach(&waiter);
    return result;
}

// A cap of 0 becomes 1 µs. With the 1 ms default, the naps are 50, 100, 200, 400, 800, 1000, 1000
// … µs.
PollNaps::PollNaps(std::chrono::microseconds cap)
    : m_cap(std::max(cap, std::chrono::microseconds(1))), m_next(std::min(kFirst, m_cap)) {}

std::chrono::microseconds PollNaps::Next() {
    const std::chrono::microseconds nap = m_next;
    m_next = std::min(m_next * 2, m_cap);
    return nap;
}

void PollNaps::Sleep() { std::this_thread::sleep_for(Next()); }

}  // namespace platform
