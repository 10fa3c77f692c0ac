#pragma once
// The row of buttons and trip figures along the edge of the drive screens:
// the route-option button, the re-route button, the panel button, the
// wide-view toggle, the speech and traffic buttons and the trip panel.
// Each screen has its own layout ids for the same roles.
#include <cstdint>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/scene_handler.h"

inline constexpr int32_t kWideViewZoomLevel = 13;
inline constexpr int32_t kWideViewRestoreMax = 12;

struct ButtonBarIds {
    int32_t routeOption, reroute, panel, tripImage, tripDistance, tripDelay, tripValue, wide, speech, traffic;
};
ButtonBarIds ButtonBarIdsFor(int32_t chapterId);

// The route-option text (UI text group 2) of a course route option; an
// unknown option gives 0 (the caller resets it to 1).
int32_t RouteOptionTextId(int32_t option);
// The trip panel's delay in minutes: a difference under one minute counts
// as 1 or -1, none as 0.
int32_t TripDelayMinutes(int32_t delayS);

class DriveButtonBarSceneHandler : public SceneHandler {
public:
    DriveButtonBarSceneHandler() : SceneHandler("DriveButtonBarSceneHandler") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

private:
    int32_t& WideZoomSetting(int32_t chapterId, bool* right);
    void TripPanel(const DriveGuideView& v);

    int32_t m_chapter = 16;
    ButtonBarIds m_ids{};
    BoardSection m_speechRect;
};
