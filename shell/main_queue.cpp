/*
 * A bounded ring of main-thread messages behind one mutex: Post writes behind the oldest entry and
 * TryTake reads at the head, so messages come out in posting order. The wake-up sits under a
 * second lock and is called outside both, so a wake-up that itself posts does not block on the
 * queue's lock. PumpMainQueue and HandOnArrivals each read Size() first and take no more than that
 * many.
 */
#include "shell/main_queue.h"

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "shell/chapter_manager.h"

MainQueue::MainQueue() : m_ring(kCapacity) {}

MainQueue& MainQueue::Instance() {
    static MainQueue queue;
    return queue;
}

bool MainQueue::Post(const MainMessage& message) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_count == m_ring.size()) {
            DebugTrace(1, "[SHELL] main queue full: message %u (%llu) dropped\n", message.message,
                       static_cast<unsigned long long>(message.wParam));
            return false;
        }
        // The free slot follows the last entry: with the head at 1020 and 6 waiting, the message
        // goes to slot 1026 % 1024 = 2.
        m_ring[(m_head + m_count) % m_ring.size()] = message;
        ++m_count;
    }
    std::function<void()> wakeup;
    {
        std::lock_guard<std::mutex> hold(m_wakeupLock);
        // Copied so that the call runs without holding m_wakeupLock; a SetWakeup made meanwhile
        // does not disturb this call.
        wakeup = m_wakeup;
    }
    if (wakeup) wakeup();
    return true;
}

bool MainQueue::TryTake(MainMessage& out) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_count == 0) return false;
    out = m_ring[m_head];
    m_head = (m_head + 1) % m_ring.size();
    --m_count;
    return true;
}

void MainQueue::SetWakeup(std::function<void()> wakeup) {
    std::lock_guard<std::mutex> hold(m_wakeupLock);
    m_wakeup = std::move(wakeup);
}

size_t MainQueue::Size() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_count;
}

void MainQueue::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_head = 0;
    m_count = 0;
}

int PumpMainQueue(ChapterManager& manager) {
    MainQueue& queue = MainQueue::Instance();
    const size_t waiting = queue.Size();
    int taken = 0;
    MainMessage message;
    // With 3 waiting and a handler that posts 2 more, 3 are taken now and the 2 new ones wait for
    // the next call.
    for (size_t i = 0; i < waiting && queue.TryTake(message); ++i) {
        ++taken;
        if (message.message == kWmChapterEvent)
            manager.OnChapterEvent(static_cast<int32_t>(message.wParam));
        else if (message.message == kWmUpdateChapter)
            manager.UpdateCurrent();
        else
            manager.DispatchInput(message.message, message.wParam, message.lParam);
    }
    return taken;
}

void HandOnArrivals(const std::function<void(const LoopPost&)>& poll, MainQueue& queue,
                    const std::function<void(const LoopMessage&)>& deliver, const std::function<bool()>& stop) {
    // Input is stamped when it arrives, not when it is handled.
    std::vector<LoopMessage> arrived;
    // Poll runs to its end before anything is delivered, so each arrival's stamp is its poll time,
    // not its delivery time.
    poll([&](uint32_t message, uint64_t wParam, int64_t lParam) {
        arrived.push_back({{message, wParam, lParam}, false, platform::GetTickCount()});
    });
    // Only what waits when a round starts: a screen that posts on every
    // message cannot keep the loop here.
    auto postedFirst = [&] {
        const size_t waiting = queue.Size();
        LoopMessage posted;
        posted.queued = true;
        for (size_t i = 0; i < waiting && !stop() && queue.TryTake(posted.message); ++i) deliver(posted);
    };
    postedFirst();
    for (const LoopMessage& message : arrived) {
        // Once stop() holds, the rest of this round's arrivals are not handed on.
        if (stop()) return;
        deliver(message);
        postedFirst();
    }
}
