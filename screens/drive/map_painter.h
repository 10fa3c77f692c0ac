#pragma once
// The map-screen painters. A map screen never draws the map itself: its
// painter turns the view settings and the position to show into draw
// requests for the draw module, follows the frame over later 150 ms ticks
// and copies the finished picture into the screen's map control.
//
//   DualMapPainter           the full-map drive screen: one view, two views
//                            side by side, or the guidance-panel layouts;
//   HalfMapPainter           one view in the left half (eco, half-map);
//   RouteInfoMapPainter      route overview or a centred point;
//   MapMovePainter           one view at a chosen point;
//   RouteProgressMapPainter  a point at scale level 11.
//
// Beyond the design: a request the draw module refuses is asked again on
// the next step instead of waited for; a frame that failed (the module
// ended) is never copied, the last good frame stays; a wait that passes
// kFrameWaitMs is given up with a trace line and a new request starts, so a
// draw module that never answers cannot hold the screen. Every copy is
// clipped to both images, and the painter's images follow the screen size.
// No allocation per frame: the images are made once per size.
#include <cstdint>

#include "render/dib_image.h"
#include "render/draw_map.h"
#include "render/frame_setup.h"

struct UISettingRecord;

// What the painters need of the draw module: the program's module, or a
// fake in tests.
class DrawModuleSeam {
public:
    virtual ~DrawModuleSeam() = default;
    // 1 the last frame finished (idle), -1 the module ended (no map), 0 busy.
    virtual int GetDrawStatus() = 0;
    // 1 when the module took the request (it takes one only while idle).
    virtual int RequestDraw(const MneDrawRequest& request) = 0;
    // The last finished picture and its record; 0 before the first frame.
    // The picture is copied into *out, whose storage is reused.
    virtual int CopyFrame(DibImage565* out, MneFrameRecord* record) = 0;
    // 1 with a new level at most one level from level and at most every
    // 3000 ms after lastTick.
    virtual int CalcAutoZoom(int level, uint32_t lastTick, int* newLevel, uint32_t* tickOut) = 0;
    // What the last frame of a view (0 left, 1 right) shows under a screen
    // point: a POI or a drawn map object (1 with its id), and the map point
    // of a screen point (1 when the view has a frame). 0 when none.
    virtual int PickPOI(int view, const ScreenPoint& point, int32_t* id) {
        (void)view, (void)point, (void)id;
        return 0;
    }
    virtual int PickMapObject(int view, const ScreenPoint& point, int32_t* id) {
        (void)view, (void)point, (void)id;
        return 0;
    }
    virtual int ScreenToMap(int view, const ScreenPoint& point, MapPoint* out) {
        (void)view, (void)point, (void)out;
        return 0;
    }
    // The key of the building the last frame found under its centre: 1
    // with it, 0 when none was found.
    virtual int FoundBuilding(double* key) {
        if (key) *key = 0;
        return 0;
    }
};

// The draw module of the process.
DrawModuleSeam& ProgramDrawModule();
// Tests put their fake in its place (null: the program's module again).
void SetDrawModuleSeam(DrawModuleSeam* seam);
DrawModuleSeam& CurrentDrawModule();

// What the draw module left for a frame, as the screens and their parts
// read it.
struct DrawViewState {
    int32_t carX = -1;          // car position on the frame; -1 when not on it
    int32_t carY = -1;
    int16_t frameWidth = 0;
    int16_t frameHeight = 0;
    int16_t mapHeadingDeg = 0;
    int16_t carHeadingDeg = 0;
    int16_t scaleLevel = 0;
    uint8_t directionFlag = 0;  // the request's direction byte, 0 in the bird's-eye view
    uint8_t buildingFlag = 0;
    uint32_t frameNumber = 0;
    uint32_t frameMs = 0;
    uint8_t valid = 0;          // 0 until a frame was taken
};
DrawViewState MakeDrawViewState(const MneFrameRecord& record, const MneDrawRequest& request);

// Process-wide manual-zoom flags of the two views (0 automatic zoom may
// step, 1 the driver zoomed, 2 no drive screen is active) and their ticks.
extern int32_t ManualZoomLeft;
extern int32_t ManualZoomRight;
extern uint32_t ManualZoomLeftTick;
extern uint32_t ManualZoomRightTick;

// Zoom levels of the map screens.
inline constexpr int32_t kMinZoomLevel = 1;
inline constexpr int32_t kMaxZoomLevel = 14;
// Guidance panel mode 32: the panel covers the screen, no map is drawn.
inline constexpr int32_t kPanelModeCovered = 32;

class MapScreenPainter {
public:
    // A frame wait given up after this long (a draw module that never answers).
    static constexpr uint32_t kFrameWaitMs = 5000;

    MapScreenPainter();
    virtual ~MapScreenPainter() = default;
    MapScreenPainter(const MapScreenPainter&) = delete;
    MapScreenPainter& operator=(const MapScreenPainter&) = delete;

    // Called every update tick with the position to show; 1 exactly once
    // per completed frame.
    virtual int Step(int32_t x, int32_t y) = 0;
    // Copies the last good frame into the map control's bitmap at (x, y).
    virtual void Copy(int32_t controlId, int32_t x, int32_t y);
    virtual const DrawViewState* GetLeftViewState() const { return nullptr; }
    virtual const DrawViewState* GetRightViewState() const { return nullptr; }
    virtual const DrawViewState* GetPanelViewState() const { return nullptr; }
    // The kept left view of two (half the screen width), null when none.
    virtual const DibImage565* GetSplitDC() const { return nullptr; }
    // The last junction-view picture of the guidance panel (half the screen
    // width), null until one was drawn.
    virtual const DibImage565* GetPanelFrame() const { return nullptr; }
    // Back to the first state: the next Step starts a new frame.
    virtual void Reset() = 0;

    // The last good frame (empty before the first).
    const DibImage565& Frame() const { return m_frame; }
    const MneDrawRequest& LastRequest() const { return m_request; }
    // The screen size the frames are made for (the client size by default).
    void SetScreenSize(int32_t width, int32_t height);
    int32_t ScreenWidth() const { return m_screenWidth; }
    int32_t ScreenHeight() const { return m_screenHeight; }
    // The guidance panel mode and side the dual painter lays out by.
    void SetPanelMode(int32_t mode, int32_t leftSide) {
        m_panelMode = mode;
        m_panelLeftSide = leftSide;
    }
    // The car at the middle of the frame's height instead of low in it: the
    // route simulation's panel covers the lower part of the map.
    void SetCarAtMiddle(bool middle) { m_carAtMiddle = middle; }
    int32_t PanelMode() const { return m_panelMode; }
    int32_t PanelLeftSide() const { return m_panelLeftSide; }
    // Counters for the screen's trace and tests.
    uint32_t RefusedRequests() const { return m_refused; }
    uint32_t FailedFrames() const { return m_failed; }
    uint32_t TimedOutWaits() const { return m_timedOut; }

    // Process-wide: the view last touched (0 left, 1 right).
    static void SetActiveSplitView(uint8_t view);
    static uint8_t GetActiveSplitView();

    // Copies the rectangle (sx, sy, w, h) of src to (dx, dy) of dst, clipped
    // to both images; the number of rows copied.
    static int32_t Blit(DibImage565& dst, int32_t dx, int32_t dy, const DibImage565& src, int32_t sx, int32_t sy,
                        int32_t w, int32_t h);

protected:
    enum class WaitResult { kBusy, kDone, kFailed };
    // Sends m_request; 1 when taken (the wait starts), 0 when refused.
    int Send();
    // Follows the outstanding request: done takes the frame into m_frame
    // (and its record into *record); failed or timed out keeps the last
    // frame.
    WaitResult Wait(MneFrameRecord* record);
    // The view bytes, level and auto zoom of one view into m_request.
    // side 0 left, 1 right; member 0 full map, 1 split left, 2 split right.
    void FillViewSettings(int side, int member, bool saveOnAutoZoom);
    void FillFrame(int32_t width, int32_t height, int32_t x, int32_t y, uint32_t splitFlag);
    UISettingRecord* Settings();

    MneDrawRequest m_request;
    DibImage565 m_frame;
    int32_t m_screenWidth = 800;
    int32_t m_screenHeight = 480;
    bool m_carAtMiddle = false;
    int32_t m_panelMode = 1;
    int32_t m_panelLeftSide = 0;
    uint32_t m_waitStartTick = 0;
    uint32_t m_lastFrameNumber = 0;
    uint32_t m_autoZoomTick[2] = {0, 0};
    uint32_t m_refused = 0;
    uint32_t m_failed = 0;
    uint32_t m_timedOut = 0;
};

class DualMapPainter : public MapScreenPainter {
public:
    DualMapPainter();

    int Step(int32_t x, int32_t y) override;
    const DrawViewState* GetLeftViewState() const override { return m_left.valid ? &m_left : nullptr; }
    const DrawViewState* GetRightViewState() const override { return m_right.valid ? &m_right : nullptr; }
    const DrawViewState* GetPanelViewState() const override { return m_panel.valid ? &m_panel : nullptr; }
    const DibImage565* GetSplitDC() const override { return m_split.Empty() ? nullptr : &m_split; }
    const DibImage565* GetPanelFrame() const override { return m_splitHoldsPanel ? &m_split : nullptr; }
    void Reset() override { m_state = 0; }
    int32_t StepState() const { return m_state; }

private:
    void BuildOneView(int side, int member, int32_t width, int32_t height, int32_t x, int32_t y, uint32_t split);
    void BuildPanelFull(int32_t x, int32_t y);
    void KeepLeftHalf();
    void MakeSplitImage();

    DibImage565 m_split;
    DrawViewState m_scratch, m_left, m_right, m_panel;
    int32_t m_state = 0;   // 0 and 2-7
    // The kept half holds the junction-view picture, not a left view.
    bool m_splitHoldsPanel = false;
    int32_t m_x = 0, m_y = 0;
};

class HalfMapPainter : public MapScreenPainter {
public:
    int Step(int32_t x, int32_t y) override;
    void Copy(int32_t controlId, int32_t x, int32_t y) override;
    const DrawViewState* GetRightViewState() const override { return m_last.valid ? &m_last : nullptr; }
    void Reset() override { m_flag = 0; }

private:
    DrawViewState m_last;
    int32_t m_flag = 0;
};

// Shared by the route-info, map-move and route-progress painters: one
// request at a time, the view bytes of the active split view.
class SingleViewPainter : public MapScreenPainter {
public:
    int Step(int32_t x, int32_t y) override;
    void Copy(int32_t controlId, int32_t x, int32_t y) override;
    void Reset() override { m_flag = 0; }
    const DrawViewState& LastState() const { return m_last; }
    // The one view: where the car mark goes.
    const DrawViewState* GetRightViewState() const override { return m_last.valid ? &m_last : nullptr; }

protected:
    virtual void Build(int32_t x, int32_t y) = 0;
    void FillSplitViewBytes();
    int32_t m_flag = 0;
    DrawViewState m_last;
};

class RouteInfoMapPainter : public SingleViewPainter {
public:
    void SetScaleLevel(int32_t level) { m_scaleLevel = static_cast<uint8_t>(level & 0xFF); }
    void SetOverview(int32_t flag) { m_overview = flag; }
    // The part of the frame the whole route is fitted into (the map the
    // screen's panels leave free); an empty rectangle: the whole frame.
    void SetFitArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        m_fitArea[0] = left, m_fitArea[1] = top, m_fitArea[2] = right, m_fitArea[3] = bottom;
    }

protected:
    void Build(int32_t x, int32_t y) override;

private:
    int16_t m_scaleLevel = 11;
    int32_t m_overview = 1;
    int32_t m_fitArea[4] = {};
};

class MapMovePainter : public SingleViewPainter {
public:
    void SetBirdsEye(int32_t flag) { m_birdsEye = flag; }
    void SetScaleLevel(int32_t level) { m_scaleLevel = static_cast<uint8_t>(level & 0xFF); }

protected:
    void Build(int32_t x, int32_t y) override;

private:
    int32_t m_birdsEye = 1;
    int16_t m_scaleLevel = 11;
};

class RouteProgressMapPainter : public SingleViewPainter {
protected:
    void Build(int32_t x, int32_t y) override;
};

