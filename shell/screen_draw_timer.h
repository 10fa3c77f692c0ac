#pragma once
// The time from a chapter event that switches screens to the new screen's
// first full draw: from the event on, the parts presented are gathered, and
// once they cover the whole client the screen is drawn. A screen that never
// covers it before the next event counts the last part it presented, marked
// not full. Times are the caller's (microseconds of real time): for the
// record's figures, never for comparing runs.
#include <cstdint>
#include <optional>
#include <string>

class ScreenDrawTimer {
public:
    struct Drawn {
        int32_t id = 0;
        std::string className;
        bool placeholder = false;
        uint64_t drawUs = 0;
        bool full = false;
    };

    ScreenDrawTimer(int32_t clientWidth, int32_t clientHeight) : m_width(clientWidth), m_height(clientHeight) {}

    // A chapter event starts at nowUs on chapter fromId. A screen still
    // waiting for its full draw is finished first (not full).
    std::optional<Drawn> EventStarts(int32_t fromId, uint64_t nowUs);
    // The event has been handled: the current chapter is toId. Nothing is
    // measured when the chapter stayed; a screen that was already drawn
    // whole during the event is finished at once.
    std::optional<Drawn> EventEnds(int32_t toId, const std::string& className, bool placeholder);
    // A part of the client was presented at nowUs.
    std::optional<Drawn> Presented(int32_t left, int32_t top, int32_t right, int32_t bottom, uint64_t nowUs);

    // The run ends: a screen still waiting is finished (not full; no time
    // when it presented nothing).
    std::optional<Drawn> Flush();

private:
    std::optional<Drawn> Finish(bool full);

    int32_t m_width, m_height;
    enum class State { kIdle, kInEvent, kWaiting } m_state = State::kIdle;
    int32_t m_fromId = 0;
    uint64_t m_startUs = 0;
    uint64_t m_lastPartUs = 0;   // 0: nothing presented since the event
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;   // the union of the parts
    bool m_covered = false;
    uint64_t m_coveredUs = 0;
    Drawn m_pending;
};
