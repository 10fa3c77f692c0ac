#pragma once
// The route progress screen (chapter 18, board 205): every route request
// passes through it. The caller writes the current course, sets the
// course's route type and posts event 12 (or 29 from the route
// information screen). The screen turns the course into the process-wide
// route request, plans it once per route option asked for, has guidance
// gather each planned route, and then moves on to the route information
// screen (event 17) or, for the re-route types, straight back to driving
// (event 18). While it works it shows the map around the destination, the
// distance and name of the destination and the destination's position code.
//
// Route types (m_eRouteType of the course): 0 and 3 a new destination, 1
// one more route option, 2 a new destination from the car without via
// points, 4 the whole course, 5 a detour from here, 6 around avoided
// sections, 7 a re-route from here, 8 from here with the course's options,
// 9 the routed course again, 10 on to the next via point.
//
// Update states: 0 frame, 1 show and start, 2 plan, 3 gather, 4 finish,
// 5 finished (nothing more happens until the screen goes).
//
// Beyond the design:
// - a leg too short (-803..-818) also sends the end-of-planning status 7,
//   so other programs never stay in "planning";
// - one more route option (type 1) is committed to the planned options,
//   the selected option and the option slots only when its route was
//   planned and gathered; on failure the earlier routes stay as they were;
// - type 10 goes on only with a real via point as the next route point;
// - "adopt at once" checks that route slot 0 can be guided before guidance
//   stops; otherwise the old guidance stays and event 19 is posted;
// - the finish runs once: state 5 is inert;
// - an option without a route-option slot is never adopted;
// - the thread priorities are left alone (the planner runs on its own
//   thread and the update only polls it).
#include <cstdint>
#include <string>

#include "screens/drive/map_painter.h"
#include "settings/course_current.h"
#include "settings/route_point_set.h"
#include "shell/chapter_base.h"
#include "shell/scene_procs.h"

class ChapterFactory;
struct UISettingRecord;

inline constexpr int32_t kRouteProgressChapter = 18;
inline constexpr int32_t kRouteProgressBoard = 205;
inline constexpr int32_t kRouteProgressMapControl = 1;
inline constexpr int32_t kRouteProgressDistanceControl = 2;
inline constexpr int32_t kRouteProgressCodeControl = 5;
inline constexpr int32_t kRouteProgressStatusControl = 6;

// Chapter events of the screen.
inline constexpr int32_t kEventRouteDone = 17;
inline constexpr int32_t kEventRouteAdopted = 18;
inline constexpr int32_t kEventRouteGivenUp = 19;
inline constexpr int32_t kEventRouteFailedMessage = 21;
inline constexpr int32_t kEventRouteInfoAsked = 30;

// Status broadcasts.
inline constexpr int32_t kStatusPlanningStarted = 6;
inline constexpr int32_t kStatusPlanningEnded = 7;
inline constexpr int32_t kStatusFirstMapFrame = 19;

// Text table 2 ids.
inline constexpr int kTextDistanceLabel = 98;
inline constexpr int kTextNoPositionCode = 111;
inline constexpr int kTextPlanning = 220;

// The option bit of a route option (1..4, 2 -> 2, 3 -> 4, 4 -> 8, else 1).
uint32_t RouteOptionBit(int32_t option);

// The route mode of an option and its option flag, and what the screen
// makes of it: the mode word of the request, the option shown first, the
// options planned and the order of the option slots.
struct RouteModeChoice {
    uint32_t routeMode = 0;
    int32_t selected = 0;
    uint32_t planned = 0;
    int32_t slots[4] = {0, 0, 0, 0};  // 0: empty
};
RouteModeChoice ChooseRouteMode(int32_t option, int32_t optionFlag);
// Writes the choice into the request and the shared route-option values.
void ApplyRouteMode(const RouteModeChoice& choice, RouteRequest& request);

// The request's kind of a course point (0..6).
int32_t CoursePointKind(const _tagUISTRUCT_COURSEPOS& point);

// The message of a plan call's result (text table 2), 0 for none; the
// via count is the course's via points. For -803..-818 the leg k that is
// too short ends at the destination when k equals the via count.
int PlanResultMessage(int result, int viaCount);
// The question of a goal-road check result, 0 for none.
int GoalRoadQuestion(int checkResult);

// The distance line: "label 999m    name", "label 1.9km    name" (tenths
// truncated; 0 m shows as 1 m).
std::u16string FormatDestinationLine(const std::u16string& label, uint32_t distanceM, const std::u16string& name);

class ChapterRouteProgress : public BaseChapterMU {
public:
    explicit ChapterRouteProgress(int32_t chapterId);
    ~ChapterRouteProgress() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    int32_t State() const { return m_nState; }
    int32_t RouteStep() const { return m_nRouteStep; }
    int32_t PlanCount() const { return m_nPlanCount; }
    int32_t FrameShown() const { return m_bFrameShown; }
    const MapPoint& Destination() const { return m_lDestPos; }
    const std::u16string& DistanceLine() const { return m_distanceLine; }
    const std::u16string& CodeLine() const { return m_codeLine; }
    RouteProgressMapPainter& Painter() { return m_painter; }

    static constexpr int32_t kStateFrame = 0;
    static constexpr int32_t kStateShow = 1;
    static constexpr int32_t kStatePlan = 2;
    static constexpr int32_t kStateGather = 3;
    static constexpr int32_t kStateFinish = 4;
    static constexpr int32_t kStateFinished = 5;

private:
    void StoreCurrentPosition();
    // Preparation by route type; false when the screen already ended.
    bool Prepare();
    void RunStateMachine();
    // 1 done, 0 waiting, -1 ended (an event was posted).
    int RouteStep();
    int GatherStep();
    void Finish();
    void GiveUp(int messageId, bool endStatus, int32_t event);
    void FillLines();
    void PrepareGoalRoad();

    // Request filling.
    void FillRouteModeFrom(int variant);
    void FillOptionFields(int variant, bool keepGoalType);
    void FillPreferences();
    void FillPoints();
    void StartFromGps();
    void StartCheck();
    void FreeRoutes();
    void AdoptAtOnce();
    void Continue();
    void CopyRouted();

    int32_t m_bFrameShown = 0;
    int32_t m_nState = 0;
    int32_t m_nRouteStep = 0;
    int32_t m_nPlanCount = 0;
    int32_t m_nGatherStep = 0;
    MapPoint m_lDestPos;
    std::u16string m_szDestName;
    std::u16string m_distanceLine;
    std::u16string m_codeLine;
    RouteProgressMapPainter m_painter;
    RouteProgressSceneProc m_sceneProc;

    RouteRequest m_request;        // the request being planned (also stored process-wide)
    int32_t m_routeType = 0;
    bool m_prepared = false;
    uint32_t m_activatedTick = 0;
    // One more route option (type 1): the option's bit, committed on success.
    uint32_t m_addedBit = 0;
    uint32_t m_modeBeforeAdd = 0;
};

// Registers chapters 18 and 21 and the route comparison panel.
void RegisterRouteScreens(ChapterFactory& factory);
