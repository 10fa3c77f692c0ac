#pragma once
// Holds a work thread in its exit hook: module threads write their "ended"
// state word, then unregister, and the hold keeps the named thread inside
// UnregistThread until the test lets it go. Other threads pass through.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "foundation/work_thread.h"
#include "platform/thread_util.h"

class HeldExit {
public:
    explicit HeldExit(const char16_t* threadName) : m_name(threadName) {
        s_current.store(this, std::memory_order_release);
        SetMgrUnregistSeamForTest(&HeldExit::Seam);
    }
    ~HeldExit() {
        SetMgrUnregistSeamForTest(nullptr);
        s_current.store(nullptr);
        LetGo();
        // A thread still inside the seam leaves it before this object goes.
        std::unique_lock<std::mutex> lock(s_insideLock);
        s_left.wait_for(lock, std::chrono::seconds(120), [] { return s_inside.load() == 0; });
    }
    HeldExit(const HeldExit&) = delete;
    HeldExit& operator=(const HeldExit&) = delete;

    // True once the named thread is held (waits at most limitMs).
    bool WaitHeld(uint32_t limitMs = 30000) { return m_held.Wait(limitMs); }
    void LetGo() { m_letGo.Set(); }

private:
    static void Seam(CMgrWorkThread& worker) {
        s_inside.fetch_add(1);
        HeldExit* self = s_current.load();
        const char16_t* name = worker.GetThreadName();
        if (self != nullptr && name != nullptr && std::u16string(name) == self->m_name) {
            self->m_held.Set();
            // Bounded only so that a failing test cannot hang.
            self->m_letGo.Wait(120000);
        }
        {
            std::lock_guard<std::mutex> lock(s_insideLock);
            s_inside.fetch_sub(1);
        }
        s_left.notify_all();
    }

    inline static std::atomic<HeldExit*> s_current{nullptr};
    inline static std::atomic<int> s_inside{0};
    inline static std::mutex s_insideLock;
    inline static std::condition_variable s_left;
    std::u16string m_name;
    platform::Event m_held{true, false};
    platform::Event m_letGo{true, false};
};
