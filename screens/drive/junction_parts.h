#pragma once
// Guidance panels over the full-map drive screen: the junction view with
// its distance bar, the junction pattern picture from the junction-pattern
// pack with its distance bar, and the destination box that shows distance
// and time to the destination or, alternating every 5 s, the next via
// point.
#include <cstdint>
#include <string>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/scene_handler.h"

inline constexpr uint32_t kDestSwitchMs = 5001;

// The scale of the distance bars: 1000 m on the primary road-sign kinds,
// else 300 m; and the bar position 0..100 and the distance shown.
int32_t JunctionBarScale(const RoadSignRecord& sign);
int32_t JunctionBarPos(int32_t distanceM, int32_t scale, int32_t* shownM);

class JunctionViewSceneHandler : public SceneHandler {
public:
    JunctionViewSceneHandler() : SceneHandler("JunctionViewSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
};

class JunctionPatternSceneHandler : public SceneHandler {
public:
    JunctionPatternSceneHandler() : SceneHandler("JunctionPatternSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    const std::string& ShownName() const { return m_name; }
    int32_t ImageLoads() const { return m_loads; }

private:
    std::string m_name;
    int32_t m_loads = 0;
};

class DestinationInfoSceneHandler : public SceneHandler {
public:
    DestinationInfoSceneHandler() : SceneHandler("DestinationInfoSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;
    // 1 the destination, 0 the next via point.
    int32_t Target() const { return m_target; }

private:
    uint32_t m_switchTick = 0;
    int32_t m_target = 1;
};
