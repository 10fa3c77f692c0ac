#pragma once
// The full-map drive screen (chapters 16 and 95): one map view filling the
// screen or two side by side, the screen parts of its chapter over the map,
// the periodic services every 150 ms, the re-route when the driver left the
// route, map touches (a place, a map object, or the map-move screen) and the
// remote-control messages. Chapter 95 is the same screen in route
// simulation: no re-route check.
//
// What it shares with the other map screens is in map_drive_screen.h.
#include <cstdint>

#include "screens/drive/map_drive_screen.h"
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
inline constexpr int32_t kDriveLeftMapControl = 43;
inline constexpr int32_t kDriveSplitCopyControl = 42;
inline constexpr int32_t kDriveZoomPopupA = 78;
inline constexpr int32_t kDriveZoomPopupB = 312;
inline constexpr int32_t kDriveReroutePopup = 423;
// The service area of map touches (map units).
inline constexpr int32_t kServiceAreaMinX = 65048762;
inline constexpr int32_t kServiceAreaMaxX = 69273954;
inline constexpr int32_t kServiceAreaMinY = 17300000;
inline constexpr int32_t kServiceAreaMaxY = 21271814;


class ChapterDrive : public MapDriveScreen {
public:
    explicit ChapterDrive(int32_t chapterId);
    ~ChapterDrive() override;

    void ActiveChapter() override;
    void DeActiveChapter() override;

    DualMapPainter& Painter() { return m_painter; }
    // The map touch at a screen point (view argument 1: the left view).
    void MapTouch(int32_t x, int32_t y, int viewArgument);

protected:
    MapScreenPainter& ScreenPainter() override { return m_painter; }
    void PrepareMapControl() override;
    void ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) override;
    bool OnScreenMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;
    bool ZoomsLeftView() override;
    int UpdatePanel() override;
    void BeforeFrameStep() override;
    void ComposeNotices() override;
    void OnArrival() override;
    void OnRerouteShown(bool traffic) override;
    void OnRerouteEnded(bool taken) override;

private:
    void NextViewLayout();
    void RemoteMapMove(uint64_t direction);
    // A theme point of the driver's theme near the car opens the place
    // information popup (chapter 16's compose step).
    void ProposeThemePoint();

    DualMapPainter m_painter;
    DriveSceneProc m_sceneProc;
    CGuidePanelMode m_guidePanel;
};

// Process-wide: quiet ticks of the full-map screen.
extern int32_t g_driveQuietTicks;

// Registers the drive screens with the factory and the screen parts with
// the shell.
void RegisterDriveScreens(ChapterFactory& factory);
