#pragma once
// The voice service as the guidance step drives it: what it is told (the
// guidance state of each update, items of the small services, queued
// sentence ids, the pending notice of an alternative route) and the
// sentence it hands back for the drive service to play.
//
// The announcement decisions (turns, lanes, cameras, the sentence
// building) are not here yet: this service says the queued sentence ids
// and the items of the small services, one sentence per update, in the
// order they came. Main thread only.
#include <cstdint>
#include <cstddef>
#include <deque>

#include "settings/guide_state.h"

class CMgrVoiceService {
public:
    static constexpr int kPendingSlots = 2;
    static constexpr size_t kItemQueueMax = 16;

    int Init();
    void Release();
    // Forgets what was said and what waits (a new guidance, a suspension).
    void Reset();

    // The notice of an alternative route (its parting index; 0 none).
    void SetPendingNotice(int32_t value) { m_pendingNotice = value; }
    int32_t GetPendingNotice() const { return m_pendingNotice; }
    // Into the first free of the two pending slots (free: negative);
    // ignored when both are taken.
    void PushVoiceId(int32_t id);
    // A sentence id of the user point, theme or slogan services.
    void PushItem(int32_t id);
    // Nothing waits to be said.
    int IsIdle() const;

    // 1 with the next sentence for this update, 0 when there is none.
    int NextSentence(const tagSVCGUIDESTATE& state, SvcPendingVoice* out);
    // 1 with the last sentence again, 0 when none was said.
    int RepeatSentence(const tagSVCGUIDESTATE& state, SvcPendingVoice* out);

private:
    int32_t m_pending[kPendingSlots] = {-1, -1};
    std::deque<int32_t> m_items;
    int32_t m_pendingNotice = 0;
    SvcPendingVoice m_last;
    bool m_haveLast = false;
};
