/*
 * ScreenDrawTimer is a three-state machine. EventStarts enters kInEvent and clears the gathered
 * area. EventEnds enters kWaiting only when the chapter changed. Presented widens the union of
 * presented parts until it covers the client, and that finishes the wait. Any call can hand back a
 * finished Drawn for the caller to record.
 */
#include "shell/screen_draw_timer.h"

#include <algorithm>

std::optional<ScreenDrawTimer::Drawn> ScreenDrawTimer::EventStarts(int32_t fromId, uint64_t nowUs) {
    std::optional<Drawn> left;
    // A screen still waiting from the previous event is finished, marked not full, before this
    // event's state is cleared.
    if (m_state == State::kWaiting) left = Finish(false);
    m_state = State::kInEvent;
    m_fromId = fromId;
    m_startUs = nowUs;
    m_lastPartUs = 0;
    m_left = m_top = m_right = m_bottom = 0;
    m_covered = false;
    m_coveredUs = 0;
    return left;
}

std::optional<ScreenDrawTimer::Drawn> ScreenDrawTimer::EventEnds(int32_t toId, const std::string& className,
                                                                 bool placeholder) {
    if (m_state != State::kInEvent) return std::nullopt;
    if (toId == m_fromId) {
        m_state = State::kIdle;
        return std::nullopt;
    }
    m_pending = Drawn{toId, className, placeholder, 0, false};
    m_state = State::kWaiting;
    // The new screen was already drawn whole during the event: drawUs runs from the event start to
    // the covering part.
    if (m_covered) return Finish(true);
    return std::nullopt;
}

std::optional<ScreenDrawTimer::Drawn> ScreenDrawTimer::Presented(int32_t left, int32_t top, int32_t right,
                                                                 int32_t bottom, uint64_t nowUs) {
    // Parts presented while idle, empty rectangles and parts after full coverage change nothing.
    if (m_state == State::kIdle || m_covered || left >= right || top >= bottom) return std::nullopt;
    if (m_lastPartUs == 0) {
        m_left = left, m_top = top, m_right = right, m_bottom = bottom;
    } else {
        m_left = std::min(m_left, left), m_top = std::min(m_top, top);
        m_right = std::max(m_right, right), m_bottom = std::max(m_bottom, bottom);
    }
    // At least 1, so a part presented at time 0 still counts as "something presented".
    m_lastPartUs = std::max<uint64_t>(nowUs, 1);
    // With a client of 800x480, the parts (0,0,800,240) and (0,240,800,480) together cover it.
    if (m_left <= 0 && m_top <= 0 && m_right >= m_width && m_bottom >= m_height) {
        m_covered = true;
        m_coveredUs = nowUs;
        if (m_state == State::kWaiting) return Finish(true);
    }
    return std::nullopt;
}

std::optional<ScreenDrawTimer::Drawn> ScreenDrawTimer::Finish(bool full) {
    m_state = State::kIdle;
    Drawn done = m_pending;
    const uint64_t end = full ? m_coveredUs : m_lastPartUs;   // 0: nothing presented at all
    // drawUs is 0 when nothing was presented or the end time lies before the start.
    done.drawUs = end > m_startUs ? end - m_startUs : 0;
    done.full = full;
    return done;
}

std::optional<ScreenDrawTimer::Drawn> ScreenDrawTimer::Flush() {
    // From kInEvent too the timer goes idle with no result.
    if (m_state != State::kWaiting) {
        m_state = State::kIdle;
        return std::nullopt;
    }
    return Finish(false);
}
