#pragma once
// The full-map drive screen (chapters 16 and 95): one map view filling the
// screen or two side by side, the screen parts of its chapter over the map,
// the periodic services every 150 ms, the re-route when the driver left the
// route, map touches (a place, a map object, or the map-move screen) and the
// remote-control messages. Chapter 95 is the same screen in route
// simulation: no re-route check.
//
// Update states: 0 decide, 1 frame, 2 compose, 3 check, 4 re-route.
//
// Beyond the design:
// - the periodic services run on every tick, also while the painter waits
//   for a frame that does not come;
// - until the first frame every message is dropped, but only for
//   kFirstFrameInputBoundMs after activation: then input works again;
// - a popup closes on the tick its time-out passes, and a touch after that
//   goes to what lies under it, however far apart the frames are;
// - the re-route is an update state with a deadline instead of a 150 ms
//   sleep loop on the main thread (drive_base.h): state 4 only starts it,
//   and it is followed on every tick beside the frame cycle, so frames,
//   fixes and voice go on while the route is planned;
// - touches reach the screen while the re-route popup is open (the first
//   touch beside it closes it, as every popup);
// - a failed re-route sends no status 7.
#include <cstdint>

#include "screens/drive/drive_base.h"
#include "screens/drive/map_painter.h"
#include "shell/scene_procs.h"
#include "shell/ui_utils.h"

class ChapterFactory;

// What a map touch leaves for the screens it opens (the place information
// popup, the map object screen, the map-move screen).
struct DriveMapPick {
    int32_t poiPickKind = 0;      // 2: a POI under the touch; 1: a theme point at the car
    int32_t poiPickId = 0;
    int32_t poiPickValue = 0;     // kind 1: the theme point's value
    // The map-move request.
    int32_t viewFlag = 0;         // the frame's direction flag
    int32_t scaleLevel = 0;
    int32_t positionKind = 0;     // 3: a touched map point
    int32_t x = 0;
    int32_t y = 0;
};
DriveMapPick& MapPickRecord();
// A drawn traffic incident under a map touch: the incident screen opens at
// that incident (the UI info's incident request 2 with the incident's
// record number, the id its symbol was placed with).
void OpenIncidentFromMap(int32_t incidentRecord);

inline constexpr int32_t kDriveBoardId = 201;
inline constexpr int32_t kDriveMapControl = 1;
inline constexpr int32_t kDriveLeftMapControl = 43;
inline constexpr int32_t kDriveSplitCopyControl = 42;
inline constexpr int32_t kDriveZoomPopupA = 78;
inline constexpr int32_t kDriveZoomPopupB = 312;
inline constexpr int32_t kDriveReroutePopup = 423;
inline constexpr uint32_t kDrivePopupKeepMs = 5000;
inline constexpr uint32_t kManualZoomHoldMs = 15000;
inline constexpr uint32_t kFirstFrameInputBoundMs = 3000;
inline constexpr int32_t kStatusFirstFrame = 19;
inline constexpr int32_t kDriveQuietTicksPerRefresh = 10;
// The service area of map touches (map units).
inline constexpr int32_t kServiceAreaMinX = 65048762;
inline constexpr int32_t kServiceAreaMaxX = 69273954;
inline constexpr int32_t kServiceAreaMinY = 17300000;
inline constexpr int32_t kServiceAreaMaxY = 21271814;


class ChapterDrive : public BaseChapterDrive {
public:
    explicit ChapterDrive(int32_t chapterId);
    ~ChapterDrive() override;

    void ActiveChapter() override;
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;
    void DeActiveChapter() override;

    DualMapPainter& Painter() { return m_painter; }
    int32_t UpdateState() const { return m_updateState; }
    int32_t FirstFrameDone() const { return m_firstFrame; }
    // Map frames the painter completed since the screen was made.
    uint32_t FramesDrawn() const { return m_framesDrawn; }
    // The map touch at a screen point (view argument 1: the left view).
    void MapTouch(int32_t x, int32_t y, int viewArgument);

private:
    void ResetRedraw();
    void RunStateMachine();
    void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y);
    bool ZoomPopupOpen();
    void Zoom(int direction);
    void NextViewLayout();
    void RemoteMapMove(uint64_t direction);
    void FitPainterToBoard();
    bool RunServiceOnce();
    // The guidance panel mode from this tick's guidance; 1 when it changed.
    int UpdateGuidePanel();
    // A theme point of the driver's theme near the car opens the place
    // information popup (chapter 16's compose step).
    void ProposeThemePoint();
    // At the destination: the full trip report, opened when the driver
    // wants trip reports.
    void ShowArrivalTripReport();
    void StartRerouteState();
    void FollowReroute();

    int32_t m_forceRedraw = 1;
    int32_t m_skipPopupCheck = 0;
    uint32_t m_popupTick = 0;
    DualMapPainter m_painter;
    int32_t m_bannerDone = 0;
    DriveSceneProc m_sceneProc;
    CGuidePanelMode m_guidePanel;
    uint32_t m_activatedTick = 0;
    uint32_t m_serviceTickSerial = 0;   // the update that last ran the services
    uint32_t m_updateSerial = 0;
    int32_t m_pendingFix = 0;           // a fix came while the painter waited
    int32_t m_rerouteStatusValue = 2;   // statuses 6 and 7: 2 off the route, 3 traffic
    uint32_t m_framesDrawn = 0;
};

// Process-wide: quiet ticks of the full-map screen.
extern int32_t g_driveQuietTicks;

// Registers the drive screens with the factory and the screen parts with
// the shell.
void RegisterDriveScreens(ChapterFactory& factory);
