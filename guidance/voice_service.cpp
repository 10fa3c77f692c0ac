#include "guidance/voice_service.h"

int CMgrVoiceService::Init() {
    Reset();
    return 1;
}

void CMgrVoiceService::Release() { Reset(); }

void CMgrVoiceService::Reset() {
    m_pending[0] = m_pending[1] = -1;
    m_items.clear();
    m_pendingNotice = 0;
    m_last = SvcPendingVoice();
    m_haveLast = false;
}

void CMgrVoiceService::PushVoiceId(int32_t id) {
    for (int32_t& slot : m_pending) {
        if (slot < 0) {
            slot = id;
            return;
        }
    }
}

void CMgrVoiceService::PushItem(int32_t id) {
    if (id <= 0 || m_items.size() >= kItemQueueMax) return;
    m_items.push_back(id);
}

int CMgrVoiceService::IsIdle() const { return m_pending[0] < 0 && m_pending[1] < 0 && m_items.empty(); }

int CMgrVoiceService::NextSentence(const tagSVCGUIDESTATE&, SvcPendingVoice* out) {
    SvcPendingVoice s;
    // The queued ids first, as one sentence in slot order.
    for (int32_t& slot : m_pending) {
        if (slot >= 0 && s.count < kSvcSentenceMax) s.clips[s.count++] = slot;
        slot = -1;
    }
    if (s.count == 0 && !m_items.empty()) {
        s.clips[s.count++] = m_items.front();
        m_items.pop_front();
    }
    if (s.count == 0) return 0;
    m_last = s;
    m_haveLast = true;
    if (out) *out = s;
    return 1;
}

int CMgrVoiceService::RepeatSentence(const tagSVCGUIDESTATE&, SvcPendingVoice* out) {
    if (!m_haveLast) return 0;
    if (out) *out = m_last;
    return 1;
}
