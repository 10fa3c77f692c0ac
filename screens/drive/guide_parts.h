#pragma once
// The guidance of the next manoeuvres over the drive screens: the turn
// panel (the next turn, the one after it or the target block, the road
// line with its road-number signs) and the two lane pictures that share
// four controls and one state word (LaneDrawState): the lanes of the next
// turns and the lane list of a junction.
#include <cstdint>

#include "screens/drive/drive_guide_view.h"
#include "screens/drive/part_digits.h"
#include "screens/drive/scene_handler.h"

// Images of the turn panel.
inline constexpr int32_t kTurnIconBase = 2648;        // + turn code
inline constexpr int32_t kSecondTurnIconBase = 2958;  // + turn code
inline constexpr int32_t kTargetDestImage = 2730;
inline constexpr int32_t kTargetViaImageBase = 2732;  // + via index
inline constexpr int32_t kUnitKmImage = 2711;
inline constexpr int32_t kUnitMImage = 2712;
inline constexpr int32_t kSecondUnitKmImage = 3021;
inline constexpr int32_t kSecondUnitMImage = 3022;
inline constexpr uint32_t kTargetBlinkMs = 5000;
inline constexpr int32_t kSecondTurnNearM = 300;

// 0 nothing drawn, 1 the lanes of the next turns, 2 the lane list.
extern int32_t LaneDrawState;

struct TurnPanelIds {
    int32_t panel, icon, digits, unit;
    int32_t icon2, digits2, unit2;
    int32_t roadLine, repeat, signs[3];
    int32_t target[5];  // icon, distance, unit, time, label; 0 none
};
TurnPanelIds TurnPanelIdsFor(int32_t chapterId);

class TurnPanelPart : public SceneHandler {
public:
    TurnPanelPart() : SceneHandler("TurnPanelPart") {}
    void Activate(int32_t chapterId) override;
    void OnDeactivate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int OnControlEvent(const SceneEventRecord& record) override;

    int32_t ShowTarget() const { return m_showTarget; }
    int32_t TargetBlink() const { return m_targetBlink; }

private:
    void FirstTurn(const DriveGuideView& v);
    void SecondTurn(const DriveGuideView& v);
    void TargetBlock(const DriveGuideView& v);
    void RoadLine(const DriveGuideView& v, int32_t mode);
    bool LoadImages();
    void ReleaseImages();

    int32_t m_chapter = 16;
    TurnPanelIds m_ids{};
    PartImage m_digits{2713}, m_small{2714}, m_point{2710};
    PartImage m_digits2{3023}, m_point2{3020};
    BoardSection m_roadLineRect;
    int32_t m_roadLineRectRead = 0;
    BoardSection m_signOrigin;
    int32_t m_signOriginRead = 0;
    int32_t m_showTarget = 0;
    int32_t m_targetBlink = 1;  // 0 waypoint, 1 destination
    uint32_t m_targetTick = 0;
};

class LaneHandlerBase : public SceneHandler {
public:
    using SceneHandler::SceneHandler;
    void Activate(int32_t chapterId) override;

protected:
    // The first picture's background for the panel mode: its own over
    // the map, drawn over a junction picture that lies under it.
    void DrawOverWhatLiesUnder(int32_t mode);
    int32_t m_ids[4] = {119, 120, 121, 122};
    bool m_overJunctions = true;  // the screen shows junction pictures
    int m_laidOutBackground = 0;
};

class LaneGuidePart : public LaneHandlerBase {
public:
    LaneGuidePart() : LaneHandlerBase("LaneGuidePart") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    // Pictures drawn since activation (a redraw of unchanged lanes is skipped).
    int32_t DrawCount() const { return m_drawCount; }

private:
    void Draw(const DriveGuideView& v, int32_t mode);
    int32_t m_chapter = 16;
    int32_t m_drawCount = 0;
    int32_t m_lastCount = -1;
    DriveLanePoint m_last[2];
    int32_t m_lastMode = -1;
    BoardSection m_ownPlace;  // the first picture's laid-out place
    int32_t m_ownPlaceRead = 0;
};

class LaneListPart : public LaneHandlerBase {
public:
    LaneListPart() : LaneHandlerBase("LaneListPart") {}
    void Activate(int32_t chapterId) override;
    void Update(const SceneDrawRecord& record) override;
    int32_t DrawCount() const { return m_drawCount; }

private:
    int32_t m_drawCount = 0;
    int32_t m_lastCount = -1;
    uint32_t m_last[kDriveLaneListMax] = {};
};

// The lane words drawn: held to 14, a word of 0 ends the lanes.
int32_t LaneWordsOf(const DriveLanePoint& point, uint32_t* out, int32_t max);
// The mark of a lane of the lane list (its icon is 3476 + the mark): 1 a
// way straight on, 2 to the left, 4 to the right, 8 a lane to follow.
int32_t LaneMarkOf(uint32_t code);
