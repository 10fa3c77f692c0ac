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
        Shared().current.store(this, std::memory_order_release);
        SetMgrUnregistSeamForTest(&HeldExit::Seam);
    }
    ~HeldExit() {
        SetMgrUnregistSeamForTest(nullptr);
        SeamState& state = Shared();
        state.current.store(nullptr);
        LetGo();
        // A thread still inside the seam leaves it before this object goes.
        std::unique_lock<std::mutex> lock(state.insideLock);
        state.left.wait_for(lock, std::chrono::seconds(120), [&state] { return state.inside.load() == 0; });
    }
    HeldExit(const HeldExit&) = delete;
    HeldExit& operator=(const HeldExit&) = delete;

    // True once the named thread is held (waits at most limitMs).
    bool WaitHeld(uint32_t limitMs = 30000) { return m_held.Wait(limitMs); }
    void LetGo() { m_letGo.Set(); }

private:
    // What the seam shares with the hold. Never destroyed: a thread may pass
    // through the seam while the process runs its exit handlers.
    struct SeamState {
        std::atomic<HeldExit*> current{nullptr};
        std::atomic<int> inside{0};
        std::mutex insideLock;
        std::condition_variable left;
    };
    static SeamState& Shared() {
        static SeamState* const state = new SeamState;
        return *state;
    }

    static void Seam(CMgrWorkThread& worker) {
        SeamState& state = Shared();
        state.inside.fetch_add(1);
        HeldExit* self = state.current.load();
        const char16_t* name = worker.GetThreadName();
        if (self != nullptr && name != nullptr && std::u16string(name) == self->m_name) {
            self->m_held.Set();
            // Bounded only so that a failing test cannot hang.
            self->m_letGo.Wait(120000);
        }
        {
            std::lock_guard<std::mutex> lock(state.insideLock);
            state.inside.fetch_sub(1);
        }
        state.left.notify_all();
    }

    std::u16string m_name;
    platform::Event m_held{true, false};
    platform::Event m_letGo{true, false};
};
