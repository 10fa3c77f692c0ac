#pragma once
// The route information screen (chapter 21, board 206): the summary of a
// finished route, also opened by the menus and drive screens to show the
// route being guided. The route on a map that can be dragged and zoomed,
// the start and destination names, distance, toll for the driver's vehicle
// class and time of the selected route; toggles between the planned route
// options (or one more planned through the route progress screen); guidance
// starts by a button or by itself after a countdown once the car moves.
//
// Modes (the entry mode the transition set): 0 a route just planned, 1 the
// guided route from the menus (event 91), 2 a route started from the route
// point editor (chapter 27), 3 the guided route from the drive screens
// (event 33).
//
// Update states: 0 frame, 1 show, 2 countdown.
//
// Countdown: 6 waits for the car to move (GPS speed above 10 km/h), 5 to 1
// step each second, 0 starts guidance; 7 is paused (a press), and after
// 10 s without input it is 6 again.
//
// Beyond the design:
// - an option without a route-option slot is not guided (the driver stays
//   on the screen), so a route that is not there is never adopted;
// - mode 1 moves the GPS position to the course start through the shell's
//   locked helper.
#include <cstdint>
#include <string>

#include "screens/drive/map_painter.h"
#include "screens/route/route_links.h"
#include "shell/chapter_base.h"
#include "shell/lcode_block.h"
#include "shell/scene_procs.h"
#include "uikit/ctrl_button.h"

inline constexpr int32_t kRouteInfoChapter = 21;
inline constexpr int32_t kRouteInfoBoard = 206;
inline constexpr int32_t kRouteInfoMapControl = 1;
inline constexpr int32_t kRouteOptionPopup = 67;
inline constexpr int32_t kRouteZoomPopup = 51;
inline constexpr int32_t kCountdownControl = 32;
inline constexpr int32_t kCountdownPaused = 7;
inline constexpr int32_t kCountdownWaiting = 6;
inline constexpr uint32_t kCountdownPauseMs = 10000;
inline constexpr uint32_t kCountdownStepMs = 1000;
inline constexpr int32_t kCountdownMinSpeedKmh = 10;

// The option bit of a route-option toggle (9..12, 14..25; 77..92 of the
// popup stand for 9..12 and 14..25), 0 for any other control.
uint32_t ToggleOptionBit(int32_t controlId);
// The toggle of an option bit in the screen (not the popup), 0 for none.
int32_t OptionToggle(uint32_t bit);
// The caption of control 29 for an option bit (text table 2), 0 for none.
int OptionCaptionText(uint32_t bit);
// The image of an option's kind: 2350 kind 1, 2351 kind 2, 2352 kind 4,
// 2353 kind 8.
int32_t OptionKindImage(uint32_t bit);

class ChapterRouteInfo : public BaseChapterMU {
public:
    explicit ChapterRouteInfo(int32_t chapterId);
    ~ChapterRouteInfo() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    // A press on a control of the board (after the board's hit test).
    void OnControl(int32_t controlId, int32_t value);

    int32_t Mode() const { return m_mode; }
    int32_t UpdateState() const { return m_updateState; }
    int32_t Countdown() const { return m_countdown; }
    int32_t WholeRoute() const { return m_wholeRoute; }
    int32_t ScaleLevel() const { return m_scaleLevel; }
    int32_t FrameShown() const { return m_frameShown; }
    const RouteScreenSummary& Summary() const { return m_summary; }
    RouteInfoMapPainter& Painter() { return m_painter; }

private:
    void SetupControls();
    void RunStateMachine();
    void RequestFrame();
    void ShowFrame();
    void RunCountdown();
    void Pause();
    void ShowWholeRoute();
    void RefreshSummary();
    void RefreshScale();
    void RefreshRadio();
    void StartGuidance();
    void BackStep(int32_t event);
    void CancelRoute();
    void Toggle(int32_t controlId);
    void SetLevel(int32_t level);
    bool FetchSummary(RouteScreenSummary* out);
    void CopyFrame();
    void FitIntoFreeMap();

    int32_t m_mode = 0;
    int32_t m_updateState = 0;
    RouteInfoMapPainter m_painter;
    int32_t m_fitArea[4] = {};   // the map left free by the panels, last traced
    int32_t m_wholeRoute = 1;
    int32_t m_scaleLevel = 11;
    // The drag on the map: 1 idle, 2 pressed, 3 dragging, 4 released.
    int32_t m_dragState = 1;
    int32_t m_pressX = 0, m_pressY = 0, m_dragX = 0, m_dragY = 0;
    MapPoint m_pendingCentre;
    MapPoint m_requestCentre;
    MapPoint m_mapCentre;
    NvRadioButtonGroup m_radio;
    int32_t m_countdown = kCountdownWaiting;
    uint32_t m_stepTick = 0;
    uint32_t m_pauseTick = 0;
    int32_t m_frameShown = 0;
    RouteScreenSummary m_summary;
    RouteInfoSceneProc m_sceneProc;
    LCodeSharedMemory m_lcode;
};
