#pragma once
// The base of the driving screens: what every driving screen needs while
// guidance runs. The subclasses call these steps from their 150 ms update.
#include <cstdint>

#include "settings/route_point_set.h"
#include "shell/chapter_base.h"

// Re-route decisions (CheckReroute).
inline constexpr int32_t kRerouteOffRoute = 1;
inline constexpr int32_t kRerouteTraffic = 2;
inline constexpr int32_t kRerouteAlternativeDropped = 3;
inline constexpr int32_t kRerouteArrived = 4;
inline constexpr int32_t kRerouteNothing = 5;

class BaseChapterDrive : public BaseChapterMU {
public:
    explicit BaseChapterDrive(int32_t chapterId);

    void ActiveChapter() override;
    void DeActiveChapter() override;

    int32_t RerouteDecision() const { return m_rerouteDecision; }

protected:
    int32_t m_firstFrame = 0;
    int32_t m_updateState = 0;
    int32_t m_rerouteDecision = kRerouteNothing;
    RouteRequest m_routeRequest;
};
