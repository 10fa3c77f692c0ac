/*
 * Drives the draw module for the map screens. Each painter fills an MneDrawRequest from the UI
 * settings and its own view state, sends it, and polls for the frame over later Step calls. It
 * then copies the frame into its own image (800x480 unless resized) and blits that onto a board
 * control. Step returns 1 only when a whole set of frames has arrived, and every failed wait puts
 * the painter back to its first state so the next Step asks again. All module calls go through
 * CurrentDrawModule, and the manual-zoom flags and the active split view are shared by every
 * painter.
 */
#include "screens/drive/map_painter.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "render/module_draw.h"
#include "settings/module_gps.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/route_course_helpers.h"

// A nonzero flag for a side, the start value 2 included, keeps FillViewSettings from zooming that
// view automatically; ZoomFlag picks the left or right flag.
int32_t ManualZoomLeft = 2;
int32_t ManualZoomRight = 2;
uint32_t ManualZoomLeftTick = 0;
uint32_t ManualZoomRightTick = 0;

namespace {

// Forwards each call to the draw module's singleton. With no instance the status is -1, which Wait
// treats as a failure, and every other call answers 0.
class ProgramDrawModuleSeam : public DrawModuleSeam {
public:
    int GetDrawStatus() override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->GetDrawStatus() : -1;
    }
    int RequestDraw(const MneDrawRequest& request) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->RequestDraw(request) : 0;
    }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->CopyPicture(out, record) : 0;
    }
    int PickPOI(int view, const ScreenPoint& point, int32_t* id) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->PickPOI(view, point, id) : 0;
    }
    int PickMapObject(int view, const ScreenPoint& point, int32_t* id) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->PickMapObject(view, point, id) : 0;
    }
    int ScreenToMap(int view, const ScreenPoint& point, MapPoint* out) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->ScreenToMap(view, point, out) : 0;
    }
    int FoundBuilding(double* key) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->GetFoundBuilding(key) : 0;
    }
    int CalcAutoZoom(int level, uint32_t lastTick, int* newLevel, uint32_t* tickOut) override {
        CModuleDraw* m = CModuleDraw::Instance();
        return m ? m->CalcAutoZoom(level, lastTick, newLevel, tickOut) : 0;
    }
};

// Set by SetDrawModuleSeam; null means the program's draw module.
DrawModuleSeam* g_seam = nullptr;
// Which half of a split screen is active, 0 or 1, shared by every painter through
// SetActiveSplitView.
uint8_t g_activeSplitView = 0;

// Panel-mode tests: "P has no bit outside mask".
bool Within(int32_t mode, int32_t mask) { return (mode & ~mask) == 0; }

// Side 0 is the left view; any other side is the right one.
int32_t& ZoomFlag(int side) { return side == 0 ? ManualZoomLeft : ManualZoomRight; }

}  // namespace

// The program's seam is a function-local static, built on first use.
DrawModuleSeam& ProgramDrawModule() {
    static ProgramDrawModuleSeam seam;
    return seam;
}
void SetDrawModuleSeam(DrawModuleSeam* seam) { g_seam = seam; }
// Every painter call goes through here, so a seam set by a test takes over all painters until it
// is set back to null.
DrawModuleSeam& CurrentDrawModule() { return g_seam ? *g_seam : ProgramDrawModule(); }

DrawViewState MakeDrawViewState(const MneFrameRecord& record, const MneDrawRequest& request) {
    DrawViewState s;
    s.carX = record.gpsOnScreen.x;
    s.carY = record.gpsOnScreen.y;
    s.frameWidth = static_cast<int16_t>(request.viewWidth);
    s.frameHeight = static_cast<int16_t>(request.viewHeight);
    s.mapHeadingDeg = static_cast<int16_t>(record.rotationDeg);
    // Brings the car heading into 0..359: -30 gives ((-30 % 360) + 360) % 360 = 330.
    s.carHeadingDeg = static_cast<int16_t>(((record.carHeadingDeg % 360) + 360) % 360);
    // A request without a level lets the draw module choose one (the fitted
    // views): the frame then tells the level it was drawn at.
    s.scaleLevel = static_cast<int16_t>(request.scaleStep != 0 ? request.scaleStep : record.scaleStep);
    // A bird's-eye request reports direction 0 whatever its northUp byte.
    s.directionFlag = request.birdView ? 0 : request.northUp;
    s.buildingFlag = record.foundBuilding;
    s.frameNumber = record.frameNumber;
    s.frameMs = record.frameMs;
    s.valid = 1;
    return s;
}

// ---- MapScreenPainter ------------------------------------------------------------

MapScreenPainter::MapScreenPainter() { SetScreenSize(800, 480); }

// Non-positive sizes are ignored. The frame image is created again only when its size changes, so
// repeated calls with the same size keep the picture.
void MapScreenPainter::SetScreenSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    m_screenWidth = width;
    m_screenHeight = height;
    if (m_frame.Width() != width || m_frame.Height() != height) m_frame.Create(width, height);
}

// Any nonzero view is stored as 1.
void MapScreenPainter::SetActiveSplitView(uint8_t view) { g_activeSplitView = view ? 1 : 0; }
uint8_t MapScreenPainter::GetActiveSplitView() { return g_activeSplitView; }

UISettingRecord* MapScreenPainter::Settings() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

// Copies a w by h rectangle of 16-bit pixels from src at sx, sy to dst at dx, dy. Returns the
// number of rows copied, or 0 when either image is empty or nothing overlaps.
int32_t MapScreenPainter::Blit(DibImage565& dst, int32_t dx, int32_t dy, const DibImage565& src, int32_t sx,
                               int32_t sy, int32_t w, int32_t h) {
    if (dst.Empty() || src.Empty()) return 0;
    // Clip the source rectangle, then the destination, moving both together.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    // After the negative offsets are cut, the width and height are cut to what remains in both
    // images.
    w = std::min({w, src.Width() - sx, dst.Width() - dx});
    h = std::min({h, src.Height() - sy, dst.Height() - dy});
    if (w <= 0 || h <= 0) return 0;
    for (int32_t row = 0; row < h; ++row) {
        // Bottom-up images: screen row y lives at memory row height - 1 - y.
        const uint8_t* from = src.Bits() + static_cast<size_t>(src.Height() - 1 - (sy + row)) * src.Stride() +
                              static_cast<size_t>(sx) * 2;
        uint8_t* to = dst.Bits() + static_cast<size_t>(dst.Height() - 1 - (dy + row)) * dst.Stride() +
                      static_cast<size_t>(dx) * 2;
        // Two bytes per pixel.
        std::memcpy(to, from, static_cast<size_t>(w) * 2);
    }
    return h;
}

// A refused request is counted and leaves the wait tick alone. An accepted one starts the
// frame-wait clock that Wait measures against.
int MapScreenPainter::Send() {
    if (CurrentDrawModule().RequestDraw(m_request) != 1) {
        ++m_refused;
        return 0;
    }
    m_waitStartTick = platform::GetTickCount();
    return 1;
}

// Polls once. Status 0 is busy until kFrameWaitMs after Send, then a failure; a negative status is
// a failure; any other status takes the frame into m_frame. The unsigned subtraction keeps the
// elapsed time right across a wrap of the tick counter.
MapScreenPainter::WaitResult MapScreenPainter::Wait(MneFrameRecord* record) {
    DrawModuleSeam& module = CurrentDrawModule();
    const int status = module.GetDrawStatus();
    if (status == 0) {
        if (platform::GetTickCount() - m_waitStartTick < kFrameWaitMs) return WaitResult::kBusy;
        ++m_timedOut;
        DebugTrace(1, "[DRIVE] no frame within %u ms, asking again\n", kFrameWaitMs);
        return WaitResult::kFailed;
    }
    if (status < 0) {
        ++m_failed;
        DebugTrace(1, "[DRIVE] the draw module has no frame (status %d), the last frame stays\n", status);
        return WaitResult::kFailed;
    }
    MneFrameRecord got;
    // An unchanged frame number means the request drew nothing: the last
    // good frame stays.
    if (module.CopyFrame(&m_frame, &got) != 1 || got.frameNumber == m_lastFrameNumber) {
        ++m_failed;
        return WaitResult::kFailed;
    }
    // Remembered so the next frame must bring a new number.
    m_lastFrameNumber = got.frameNumber;
    if (record) *record = got;
    return WaitResult::kDone;
}

// Centre and car position both take x, y. centreMode is set only for a painter with m_carAtMiddle;
// otherwise it keeps what Build left.
void MapScreenPainter::FillFrame(int32_t width, int32_t height, int32_t x, int32_t y, uint32_t splitFlag) {
    m_request.viewWidth = static_cast<uint16_t>(width);
    m_request.viewHeight = static_cast<uint16_t>(height);
    m_request.centre = MapPoint{x, y};
    m_request.carPosition = MapPoint{x, y};
    m_request.centreShift = splitFlag;
    if (m_carAtMiddle) m_request.centreMode = 1;
    m_request.styleMode = static_cast<uint8_t>(GetDayNightState());
    m_request.panorama = static_cast<uint8_t>(GetDayNightPhase());
}

// Fills the per-view bytes from one side's settings (0 left, else right). Member picks the full,
// split-left or split-right switch of each draw-screen setting (0, 1, anything else).
void MapScreenPainter::FillViewSettings(int side, int member, bool saveOnAutoZoom) {
    UISettingRecord* r = Settings();
    if (!r) return;
    int32_t& level = side == 0 ? r->eLeftZoomLevel : r->eRightZoomLevel;
    // The clamp writes back into the settings record itself, so an out-of-range stored level is
    // corrected there too.
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    const int32_t mapMode = side == 0 ? r->eLeftMapMode : r->eRightMapMode;
    const int32_t direction = side == 0 ? r->eLeftMapDirection : r->eRightMapDirection;
    m_request.screenIndex = static_cast<uint8_t>(side);
    m_request.birdView = mapMode == 2 ? 1 : 0;
    m_request.northUp = direction == 2 ? 1 : 0;
    auto pick = [member](const tagUISTRUCT_DRAWSCREEN& s) {
        return member == 0 ? s.bFullMap : member == 1 ? s.bSplitLeftMap : s.bSplitRightMap;
    };
    m_request.poiPass = static_cast<uint8_t>(pick(r->lPOIDrawScreen));
    m_request.trafficPass = static_cast<uint8_t>(pick(r->lTPEGDrawScreen));
    m_request.themeKind = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeName : r->eRightMapModeName);
    m_request.themeVariant = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeRoad : r->eRightMapModeRoad);
    m_request.themeExtra = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeColor : r->eRightMapModeColor);
    m_request.scaleStep = static_cast<uint16_t>(level);
    // Automatic zoom: only while the driver has not zoomed this view.
    if (r->eMapAutoZoomIn == 1 && ZoomFlag(side) == 0 && pick(r->lAutoZoomInDrawScreen) == 1) {
        int newLevel = level;
        uint32_t tick = m_autoZoomTick[side];
        // The module's tick answer is not kept: the view's tick becomes the time now. Only a
        // changed level is clamped, written into the settings and, when saveOnAutoZoom is set,
        // saved.
        if (CurrentDrawModule().CalcAutoZoom(level, m_autoZoomTick[side], &newLevel, &tick) == 1 &&
            newLevel != level) {
            newLevel = std::clamp(newLevel, kMinZoomLevel, kMaxZoomLevel);
            m_autoZoomTick[side] = platform::GetTickCount();
            level = newLevel;
            m_request.scaleStep = static_cast<uint16_t>(newLevel);
            if (saveOnAutoZoom) {
                if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) ui->SaveMapSetting();
            }
        }
    }
}

void MapScreenPainter::Copy(int32_t controlId, int32_t x, int32_t y) {
    BoardHelper helper;
    DibImage565* bitmap = helper.GetControlBitmap(controlId);
    if (!bitmap || m_frame.Empty()) return;
    Blit(*bitmap, x, y, m_frame, 0, 0, m_screenWidth, m_screenHeight);
    helper.RedrawControl(controlId);
}

// ---- DualMapPainter --------------------------------------------------------------

DualMapPainter::DualMapPainter() { MakeSplitImage(); }

// Half the screen width, holding the first of two frames while the second is drawn.
void DualMapPainter::MakeSplitImage() {
    const int32_t w = m_screenWidth / 2;
    if (m_split.Width() != w || m_split.Height() != m_screenHeight) m_split.Create(w, m_screenHeight);
}

void DualMapPainter::BuildOneView(int side, int member, int32_t width, int32_t height, int32_t x, int32_t y,
                                  uint32_t split) {
    m_request = MneDrawRequest{};
    FillViewSettings(side, member, false);
    FillFrame(width, height, x, y, split);
}

// Fills the full-screen request of a panel layout from the screen mode, 3 without settings. In
// split mode 1, a panel mode within 0x14a draws the right view, and one within 0x294 but not 0x14a
// draws the left view. Any other panel mode leaves the view bytes at their reset values. Modes 2
// and 3 draw the left or right full view.
void DualMapPainter::BuildPanelFull(int32_t x, int32_t y) {
    m_request = MneDrawRequest{};
    UISettingRecord* r = Settings();
    const int32_t s = r ? r->eMapScreenMode : 3;
    const int32_t p = m_panelMode;
    if (s == 1 && !Within(p, 0x14a)) {
        if (Within(p, 0x294)) FillViewSettings(0, 1, true);
    } else if (s == 1) {
        FillViewSettings(1, 2, true);
    } else if (s == 2) {
        FillViewSettings(0, 0, true);
    } else if (s == 3) {
        FillViewSettings(1, 0, true);
    }
    FillFrame(m_screenWidth, m_screenHeight, x, y, 1);
}

void DualMapPainter::KeepLeftHalf() {
    MakeSplitImage();
    Blit(m_split, 0, 0, m_frame, 0, 0, m_screenWidth / 2, m_screenHeight);
}

// One step per call. State 0 sends the first request; 2, 3, 4, 5 and 6 wait for frames; 8 and 9
// resend a refused second request; 7 reports a covered panel. Returns 1 only when m_left and
// m_right hold a new set.
int DualMapPainter::Step(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    UISettingRecord* r = Settings();
    const int32_t s = r ? r->eMapScreenMode : 3;
    const int32_t p = m_panelMode;
    MneFrameRecord record;
    switch (m_state) {
    case 0: {
        int next = 0;
        // For panel mode 1, split screen mode 1 draws two half views one after the other. Any
        // other mode draws one full view of the left side (mode 2) or the right side.
        if (p == 1) {
            if (s == 1) {
                BuildOneView(0, 1, m_screenWidth / 2, m_screenHeight, x, y, 1);
                next = 2;
            } else {
                BuildOneView(s == 2 ? 0 : 1, 0, m_screenWidth, m_screenHeight, x, y, 0);
                next = 4;
            }
        } else if (Within(p, 0xc0)) {
            m_request = MneDrawRequest{};
            m_request.viewMode = 5;
            m_request.screenIndex = Within(p, 0x14a) ? 0 : 1;
            FillFrame(m_screenWidth / 2, m_screenHeight, x, y, 0);
            next = 5;
        } else if (Within(p, 0x3de)) {
            BuildPanelFull(x, y);
            next = 6;
        } else if (p == kPanelModeCovered) {
            m_state = 7;
            break;
        } else {
            // Any other panel mode stays in state 0 and draws nothing while the mode stays so.
            return 0;
        }
        // A refused request is asked again on the next step.
        if (Send() == 1) m_state = next;
        return 0;
    }
    default:
        break;
    }
    switch (m_state) {
    case 2: {
        const WaitResult w = Wait(&record);
        if (w == WaitResult::kBusy) return 0;
        if (w == WaitResult::kFailed) {
            m_state = 0;
            return 0;
        }
        // The left view's state waits in m_scratch, and its pixels in m_split, until the right
        // view arrives.
        m_scratch = MakeDrawViewState(record, m_request);
        KeepLeftHalf();
        m_splitHoldsPanel = false;
        BuildOneView(1, 2, m_screenWidth, m_screenHeight, x, y, 1);
        // Refused: the right view is asked again from state 3's entry.
        m_state = Send() == 1 ? 3 : 8;
        return 0;
    }
    case 8:   // the right view of two, not yet taken
        if (Send() == 1) m_state = 3;
        return 0;
    case 3: {
        const WaitResult w = Wait(&record);
        if (w == WaitResult::kBusy) return 0;
        // Reset before the check, so a failed right view starts both views over.
        m_state = 0;
        if (w == WaitResult::kFailed) return 0;
        m_left = m_scratch;
        m_right = MakeDrawViewState(record, m_request);
        return 1;
    }
    case 4:
    case 6: {
        const WaitResult w = Wait(&record);
        if (w == WaitResult::kBusy) return 0;
        m_state = 0;
        if (w == WaitResult::kFailed) return 0;
        // One full frame serves both halves.
        m_left = m_right = MakeDrawViewState(record, m_request);
        return 1;
    }
    case 5: {
        const WaitResult w = Wait(&record);
        if (w == WaitResult::kBusy) return 0;
        if (w == WaitResult::kFailed) {
            m_state = 0;
            return 0;
        }
        // The panel view is kept in m_panel and its pixels in m_split; then the full layout is
        // asked for.
        m_panel = MakeDrawViewState(record, m_request);
        KeepLeftHalf();
        m_splitHoldsPanel = true;
        BuildPanelFull(x, y);
        m_state = Send() == 1 ? 6 : 9;
        return 0;
    }
    case 9:   // the panel full layout, not yet taken
        if (Send() == 1) m_state = 6;
        return 0;
    case 7:
        m_state = 0;
        return 1;
    // An unknown state returns to 0.
    default:
        m_state = 0;
        return 0;
    }
}

// ---- HalfMapPainter --------------------------------------------------------------

int HalfMapPainter::Step(int32_t x, int32_t y) {
    // Sends only when the module is not busy (status 0), then waits on later calls. The half view
    // takes the left side in screen mode 2 and the right side otherwise.
    if (m_flag == 0) {
        if (CurrentDrawModule().GetDrawStatus() == 0) return 0;
        UISettingRecord* r = Settings();
        const int side = r && r->eMapScreenMode == 2 ? 0 : 1;
        m_request = MneDrawRequest{};
        FillViewSettings(side, 0, false);
        FillFrame(m_screenWidth / 2, m_screenHeight, x, y, 0);
        if (Send() == 1) m_flag = 1;
        return 0;
    }
    MneFrameRecord record;
    const WaitResult w = Wait(&record);
    if (w == WaitResult::kBusy) return 0;
    m_flag = 0;
    if (w == WaitResult::kFailed) return 0;
    m_last = MakeDrawViewState(record, m_request);
    return 1;
}

// Blits only the left half width of m_frame, the part the half view drew.
void HalfMapPainter::Copy(int32_t controlId, int32_t x, int32_t y) {
    BoardHelper helper;
    DibImage565* bitmap = helper.GetControlBitmap(controlId);
    if (!bitmap || m_frame.Empty()) return;
    Blit(*bitmap, x, y, m_frame, 0, 0, m_screenWidth / 2, m_screenHeight);
    helper.RedrawControl(controlId);
}

// ---- route and map-move painters -------------------------------------------------

int SingleViewPainter::Step(int32_t x, int32_t y) {
    // The same send-then-wait cycle as HalfMapPainter, with the request shaped by the painter's
    // own Build after a reset.
    if (m_flag == 0) {
        if (CurrentDrawModule().GetDrawStatus() == 0) return 0;
        m_request = MneDrawRequest{};
        Build(x, y);
        if (Send() == 1) m_flag = 1;
        return 0;
    }
    MneFrameRecord record;
    const WaitResult w = Wait(&record);
    if (w == WaitResult::kBusy) return 0;
    m_flag = 0;
    if (w == WaitResult::kFailed) return 0;
    m_last = MakeDrawViewState(record, m_request);
    return 1;
}

void SingleViewPainter::Copy(int32_t controlId, int32_t x, int32_t y) {
    // Nothing is copied while a request is in flight.
    if (m_flag == 1) return;
    BoardHelper helper;
    // An offset frame leaves part of the control uncovered, so the control is filled with 0xFFFF
    // first. If that fill fails, nothing is drawn.
    if (x != 0 || y != 0) {
        if (!helper.FillControlImage(controlId, 0xFFFF)) return;
    }
    DibImage565* bitmap = helper.GetControlBitmap(controlId);
    if (!bitmap || m_frame.Empty()) return;
    Blit(*bitmap, x, y, m_frame, 0, 0, m_screenWidth, m_screenHeight);
    helper.RedrawControl(controlId);
}

// screenIndex follows the active split view even without settings. In split screen mode 1 the POI
// and traffic switches come from that half's split member, else from the full-map member.
void SingleViewPainter::FillSplitViewBytes() {
    UISettingRecord* r = Settings();
    const int side = GetActiveSplitView();
    m_request.screenIndex = static_cast<uint8_t>(side);
    if (!r) return;
    const int member = r->eMapScreenMode == 1 ? (side == 0 ? 1 : 2) : 0;
    auto pick = [member](const tagUISTRUCT_DRAWSCREEN& s) {
        return member == 0 ? s.bFullMap : member == 1 ? s.bSplitLeftMap : s.bSplitRightMap;
    };
    m_request.poiPass = static_cast<uint8_t>(pick(r->lPOIDrawScreen));
    m_request.trafficPass = static_cast<uint8_t>(pick(r->lTPEGDrawScreen));
    m_request.themeKind = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeName : r->eRightMapModeName);
    m_request.themeVariant = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeRoad : r->eRightMapModeRoad);
    m_request.themeExtra = static_cast<uint8_t>(side == 0 ? r->eLeftMapModeColor : r->eRightMapModeColor);
}

void RouteInfoMapPainter::Build(int32_t x, int32_t y) {
    FillSplitViewBytes();
    // A zero centre leaves scaleStep 0 so the draw module picks the level, and MakeDrawViewState
    // then reports the frame's level. With a centre, the painter's level is used. Overview 1
    // selects view mode 3 either way.
    if (x != 0 || y != 0) {
        m_request.viewMode = m_overview == 1 ? 3 : 0;
        m_request.scaleStep = static_cast<uint16_t>(m_scaleLevel);
    } else {
        m_request.viewMode = m_overview == 1 ? 3 : 4;
        m_request.scaleStep = 0;
    }
    FillFrame(m_screenWidth, m_screenHeight, x, y, 0);
    m_request.birdView = 0;
    m_request.northUp = 1;
    // Each fit edge is clamped into the screen: a right edge of 900 on an 800-wide screen becomes
    // 800, and a negative edge becomes 0.
    const auto edge = [this](int i, int32_t limit) {
        return static_cast<uint16_t>(std::clamp(m_fitArea[i], 0, limit));
    };
    m_request.fitLeft = edge(0, m_screenWidth);
    m_request.fitTop = edge(1, m_screenHeight);
    m_request.fitRight = edge(2, m_screenWidth);
    m_request.fitBottom = edge(3, m_screenHeight);
}

// Centres the view on x, y at the painter's level. The northUp byte is taken from m_birdsEye, and
// birdView stays 0 from the reset in Step.
void MapMovePainter::Build(int32_t x, int32_t y) {
    FillSplitViewBytes();
    m_request.centreMode = 1;
    m_request.viewMode = 0;
    m_request.scaleStep = static_cast<uint16_t>(m_scaleLevel);
    m_request.northUp = static_cast<uint8_t>(m_birdsEye);
    FillFrame(m_screenWidth, m_screenHeight, x, y, 0);
}

// Route progress always uses level 11, north up and no bird's-eye view, with the last two set
// after FillFrame.
void RouteProgressMapPainter::Build(int32_t x, int32_t y) {
    FillSplitViewBytes();
    m_request.centreMode = 1;
    m_request.viewMode = 0;
    m_request.scaleStep = 11;
    FillFrame(m_screenWidth, m_screenHeight, x, y, 0);
    m_request.birdView = 0;
    m_request.northUp = 1;
}
