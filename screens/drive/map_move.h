#pragma once
// The map-move screen (chapter 19, board 204): the map the driver drags
// with a finger around a chosen point (a point touched on a drive screen, a
// search result, a course point). It follows drags and taps, zooms, turns
// the bird's-eye view on and off, shows the distance from the current
// position, the position code and the floors of a building under the
// centre, and takes the centre as start, via point or destination, or edits
// a point of the current course.
//
// Purposes (the chapter's entry mode): 0, 1 and 4 browse the map, 2 edits a
// point of the current course, 3 chooses a start, via point or destination
// for it.
//
// Update states: 0 request a frame at the centre, 1 display it, 2 idle.
//
// Beyond the design:
// - a press always starts a new gesture, so a button-up that never reached
//   the screen cannot leave the drag tracker busy;
// - while one of the screen's questions is open (a modal box with a loop of
//   its own) the update and the input of the screen do not run again;
// - a question that times out changes nothing: the via points are cleared
//   or kept only on an explicit answer;
// - the edited slot must name a course slot, the zoom level stays in 1..14;
// - the first frame gate holds input for at most kFirstFrameInputBoundMs,
//   so a screen whose frame never comes is not dead.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/coords.h"
#include "screens/drive/map_painter.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "shell/scene_procs.h"

class ChapterFactory;

inline constexpr int32_t kMapMoveChapterId = 19;
inline constexpr int32_t kMapMoveBoardId = 204;
inline constexpr uint32_t kMapMoveIdleReturnMs = 10000;
inline constexpr int32_t kMapMoveIdleReturnKmh = 15;
inline constexpr int32_t kMapMoveMaxViaPoints = 16;
inline constexpr int32_t kRoadNearRadiusM = 300;
inline constexpr int32_t kRoadFarRadiusM = 3000;

// Layout ids of board 204.
namespace mapmove {
inline constexpr int32_t kMap = 1;
inline constexpr int32_t kDistance = 2;
inline constexpr int32_t kCentreMark = 4;
inline constexpr int32_t kPositionCode = 5;
inline constexpr int32_t kBack = 6;
inline constexpr int32_t kCurrentPosition = 7;
inline constexpr int32_t kRegister = 8;
inline constexpr int32_t kBuildingPanel = 9;
inline constexpr int32_t kBuildingName = 10;
inline constexpr int32_t kAround = 11;
inline constexpr int32_t kFirstFloorRow = 12;
inline constexpr int32_t kMenu = 17;
inline constexpr int32_t kStart = 18;
inline constexpr int32_t kVia = 19;
inline constexpr int32_t kDestination = 20;
inline constexpr int32_t kRoute = 21;
inline constexpr int32_t kApply = 22;
inline constexpr int32_t kSet = 23;
inline constexpr int32_t kCompass = 25;
inline constexpr int32_t kZoom = 26;
inline constexpr int32_t kZoomPopup = 27;
inline constexpr int32_t kZoomBar = 28;
inline constexpr int32_t kZoomPicture = 36;
inline constexpr int32_t kZoomOut = 37;
inline constexpr int32_t kZoomIn = 38;
inline constexpr int32_t kMapLower = 39;
inline constexpr int32_t kPlaceDetail = 49;
}  // namespace mapmove

// The press, move and release of a finger on the map.
class MapDragTracker {
public:
    enum State : int32_t { kIdle = 1, kPressed = 2, kDragging = 3, kReleased = 4 };
    enum Gesture : int32_t { kNone = 0, kTap = 2, kDrag = 3 };

    // A new press always starts over, whatever the last gesture left.
    void Press(int32_t x, int32_t y, uint32_t tick);
    // 1 when the move continues (or starts) a drag: the point differs from
    // the current point on both axes.
    int Move(int32_t x, int32_t y);
    // Ends the gesture: tap from a press, drag from a drag. 1 when a
    // gesture ended (the tracker is then released).
    int Release();
    void Reset() { m_state = kIdle, m_gesture = kNone; }

    State GetState() const { return m_state; }
    Gesture GetGesture() const { return m_gesture; }
    int32_t PressX() const { return m_pressX; }
    int32_t PressY() const { return m_pressY; }
    int32_t Dx() const { return m_curX - m_pressX; }
    int32_t Dy() const { return m_curY - m_pressY; }
    uint32_t PressTick() const { return m_pressTick; }

private:
    int32_t m_pressX = 0, m_pressY = 0;
    int32_t m_curX = 0, m_curY = 0;
    uint32_t m_pressTick = 0;
    State m_state = kIdle;
    Gesture m_gesture = kNone;
};

// The road check of the route planner: the distance to the nearest road
// within the radius (at least 1), or a negative code when none (or no map).
using MapMoveRoadCheck = std::function<int(const MapPoint& point, int32_t radiusM)>;

// What the course says about a point the driver takes for a slot (18 the
// start, 17 the destination, 0 a via point): accepted, and the map text to
// show (0 none). Same points are refused first, then the point must lie
// within 300 m of a road, or within 3000 m with a notice.
struct MapMovePointCheck {
    bool accepted = false;
    int32_t messageId = 0;
};
MapMovePointCheck CheckMapMovePoint(const CMgrConfigUIInfoCourseCurrent& course, int slot, const MapPoint& point,
                                    const MapMoveRoadCheck& road);
// The map text of a point that another course point already holds (type as
// GetPointTypeAt answers), 0 when the slot may take it.
int32_t SamePointMessage(int slot, int existingType);
// True when the course cannot take another via point.
bool ViaPointsFull(const CMgrConfigUIInfoCourseCurrent& course);

// The distance label: "<prefix> 850m    name", "<prefix> 1.2km    name".
std::u16string MapMoveDistanceText(std::u16string_view prefix, int32_t distanceM, std::u16string_view name);
// The compass image of a view: the bird's-eye mark, or one of 24 images per
// 15 degrees of the map heading, rounded to the nearest.
int32_t MapCompassImage(int directionFlag, int32_t headingDeg);
// A floor row of the building panel.
std::u16string BuildingFloorText(int32_t floor, std::u16string_view name);

class ChapterMapMove : public BaseChapterMU {
public:
    // The request the screen shows: set on activation from the screen
    // parameters or the drive screen's map touch, moved by gestures.
    struct Request {
        int32_t viewFlag = 1;
        int32_t scaleLevel = 13;
        int32_t positionKind = 0;
        int32_t x = 0;
        int32_t y = 0;
        char16_t name[kCourseNameUnits] = {};
    };

    explicit ChapterMapMove(int32_t chapterId = kMapMoveChapterId);
    ~ChapterMapMove() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    const Request& GetRequest() const { return m_request; }
    int32_t Purpose() const { return m_entryMode; }
    MapMovePainter& Painter() { return m_painter; }
    const MapDragTracker& Tracker() const { return m_tracker; }
    int32_t UpdateState() const { return m_updateState; }

    // The road check (tests give their own; null: the route planner's).
    static void SetRoadCheck(MapMoveRoadCheck check);

private:
    void FitPainter();
    bool TakeRequest();
    void SetButtonsForPurpose();
    void SetUpEditPoint();
    void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y);
    void PressOnMap(int32_t x, int32_t y);
    void Release();
    void RunStateMachine();
    bool ComputeCentre();
    void RefreshName();
    void DrawLabels();
    void DrawRouteButton();
    void DrawDistance();
    void DrawPositionCode();
    void DrawCompass();
    void DrawZoom();
    void DrawBuildings();
    void QueryBuilding();
    void IdleReturn();
    void ReturnToCurrentPosition();
    bool TakePoint(int slot);
    void RouteNow();
    void SetAtRememberedSlot();
    void ApplyAtRememberedSlot();
    void PutEditBack();
    void ConfirmEdit();
    void Redraw();
    void SetLevel(int32_t level);
    int32_t CurrentLevel() const;
    bool MenuBlocked();
    uint32_t Ask(int type, int textId);
    void Tell(int textId);

    int32_t m_firstFrame = 0;
    int32_t m_updateState = 0;
    Request m_request;
    MapMovePainter m_painter;
    MapDragTracker m_tracker;
    int32_t m_newPoint = 0;
    int32_t m_redrawPending = 0;
    std::u16string m_distanceLabel;
    std::u16string m_codeLabel;
    MapPoint m_shown;
    uint32_t m_lastTouchTick = 0;
    _tagUISTRUCT_COURSEPOS m_editPoint;
    _tagUISTRUCT_COURSEPOS m_savedPoint;
    int32_t m_savedPointValid = 0;
    int32_t m_slot = -1;
    // The building under the centre: its key (0 none), name and floor rows.
    static constexpr int kBuildingFloorRows = 5;
    static constexpr int kBuildingDetailRows = 15;  // what the search module lists at most
    double m_buildingKey = 0;
    std::u16string m_buildingName;
    std::u16string m_buildingRows[kBuildingFloorRows];
    int32_t m_buildingRowCount = 0;
    MapMoveSceneProc m_sceneProc;
    uint32_t m_activatedTick = 0;
    int32_t m_questionDepth = 0;   // > 0 while a box of this screen is open
    int32_t m_inUpdate = 0;
};

// Registers the map-move screen with the factory.
void RegisterMapMoveScreen(ChapterFactory& factory);
