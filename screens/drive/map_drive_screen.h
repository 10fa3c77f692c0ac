#pragma once
// What the driving screens with a map on a board (the full-map, eco and
// half-map screens) do alike, written once: the 150 ms update with its
// states (0 decide, 1 frame, 2 compose, 3 check, 4 re-route), the touch
// and the remote-control keys they share, the zoom popup's time-out, the
// activation resets and the deactivation.
//
// Each screen says what is its own through the hooks below: its painter,
// its control dispatch, its extra keys, what it adds to a frame and what
// it does at the destination.
//
// Beyond the design:
// - the periodic services run on every tick, also while the painter waits
//   for a frame that does not come;
// - until the first frame every message is dropped, but only for
//   kFirstFrameInputBoundMs after activation: then input works again;
// - a popup closes on the tick its time-out passes, and a touch after that
//   goes to what lies under it, however far apart the frames are;
// - the re-route runs beside the frame cycle (drive_base.h): frames, fixes
//   and voice go on while the route is planned, and touches reach the
//   screen while the re-route popup is open (the first touch beside it
//   closes it, as every popup);
// - every screen writes the car's position code with its frames.
#include <cstdint>

#include "screens/drive/drive_base.h"
#include "screens/drive/map_painter.h"

inline constexpr uint32_t kDrivePopupKeepMs = 5000;
inline constexpr uint32_t kManualZoomHoldMs = 15000;
inline constexpr uint32_t kFirstFrameInputBoundMs = 3000;
inline constexpr int32_t kStatusFirstFrame = 19;
inline constexpr int32_t kDriveQuietTicksPerRefresh = 10;
inline constexpr int32_t kDriveMapControl = 1;

// The remote control's home (category 1) and office (2) keys: the
// registered place is routed to, or the driver is told it is not
// registered.
void RemoteRegisteredPlace(int32_t chapterId, int32_t category);

// Adopts the route of the chosen option when the route screens left the
// drive screen to do it (the resume-route flag), once.
void AdoptRouteOnDriveScreen();

class MapDriveScreen : public BaseChapterDrive {
public:
    int32_t OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void Update() override;

    int32_t UpdateState() const { return m_updateState; }
    int32_t FirstFrameDone() const { return m_firstFrame; }
    // Map frames the painter completed since the screen was made.
    uint32_t FramesDrawn() const { return m_framesDrawn; }

protected:
    struct Kind {
        int32_t simulationChapter;   // the chapter shown in route simulation
        int32_t reroutePopup;
        int32_t zoomPopupA;          // 0: none
        int32_t zoomPopupB;
        int32_t* quietTicks;         // the process-wide quiet-tick counter
        bool refreshBanner;
        bool touchTickLog;
    };
    MapDriveScreen(int32_t chapterId, const Kind& kind);

    // ---- what each screen has of its own
    virtual MapScreenPainter& ScreenPainter() = 0;
    // The board's map control gets its picture and the painter its size.
    virtual void PrepareMapControl() {}
    virtual void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) = 0;
    // A message of the screen's own; true when it took it.
    virtual bool OnScreenMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
        (void)message, (void)wParam, (void)lParam;
        return false;
    }
    // The view the zoom keys change: true for the left view's settings.
    virtual bool ZoomsLeftView() = 0;
    // The guidance panel of this tick; 1 when it changed (a new frame).
    virtual int UpdatePanel() { return 0; }
    virtual void BeforeFrameStep() {}
    // What the screen adds to a composed frame before the board is drawn.
    virtual void ComposeNotices() {}
    virtual void OnArrival() {}
    void OnRerouteShown(bool traffic) override;
    void OnRerouteEnded(bool taken) override;

    // After the board and BaseChapterDrive's activation: the resumed route,
    // the guide-start prompt, route simulation, event 1027, the resets.
    void ActivateDriving(bool readyForDmb);
    // BaseChapterDrive's deactivation, then the screen's shared ends.
    void DeactivateDriving();
    void ResetRedraw();
    // The zoom keys: one level in (-1) or out (+1), never past the ends.
    void Zoom(int direction);
    // A scene handler's answer: redraw, new frame, keep the popups.
    void TakeSceneResult(int result);
    bool ZoomPopupOpen();
    bool Simulating() const { return m_chapterId == m_kind.simulationChapter; }

    Kind m_kind;
    int32_t m_forceRedraw = 1;
    int32_t m_skipPopupCheck = 0;
    uint32_t m_popupTick = 0;
    int32_t m_bannerDone = 0;

private:
    void TouchDown(int64_t lParam);
    void RunStateMachine();
    bool RunServiceOnce();

    uint32_t m_activatedTick = 0;
    uint32_t m_serviceTickSerial = 0;   // the update that last ran the services
    uint32_t m_updateSerial = 0;
    int32_t m_pendingFix = 0;           // a fix came while the painter waited
    uint32_t m_framesDrawn = 0;
};
