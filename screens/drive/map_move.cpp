/*
 * Runs the map-move screen, where the user taps or drags a map to choose a point, then uses it as
 * start, via point or destination, or writes it into one remembered course slot. ActiveChapter
 * takes a pending request (or falls back to the matched position), sets the buttons for the entry
 * mode and lets SetUpEditPoint write a tentative point. OnMessage feeds touches to MapDragTracker
 * and board controls to ControlDispatch; a release, resize or remote event leads through Update to
 * RunStateMachine. That loop moves through three states: it computes the centre, renders it with
 * m_painter, copies it to the map control, then draws labels and checks for an idle return. Course
 * changes go through the shared course singleton: PutEditBack undoes a tentative edit, and backups
 * 0 and 2 are restored on back or return. While a message box is open, m_questionDepth keeps both
 * messages and updates out.
 */
#include "screens/drive/map_move.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "render/module_draw.h"
#include "route/module_rp.h"
#include "search/module_sch.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/scene_handler.h"
#include "screens/settings/menu_functions.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/hw_control.h"
#include "shell/lcode_block.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"

namespace {

// Map texts (text table 2) of this screen.
constexpr int kTextDistancePrefix = 98;
constexpr int kTextNoPositionCode = 111;
constexpr int kTextViaQuestion = 126;
constexpr int kTextKeepViaQuestion = 127;
constexpr int kTextReturnQuestion = 145;
constexpr int kTextRoadFar = 186;
constexpr int kTextNoRoad = 187;
// The zoom label text id is this base plus the level, while the zoom picture id is kZoomImageBase
// minus the level.
constexpr int kZoomTextBase = 253;
constexpr int32_t kZoomImageBase = 3147;
// Passed as the timeout of every message box on this screen, so a question left unanswered closes
// by itself with a non-answer result.
constexpr uint32_t kQuestionMs = 5000;
// Distance in screen pixels from the map centre used for one remote map-move step.
constexpr int32_t kRemoteStepPixels = 100;

// Road test installed through ChapterMapMove::SetRoadCheck; while it is empty, RoadCheck falls
// back to the route module.
MapMoveRoadCheck g_roadCheck;

// Asks the route module whether a road lies within radiusM of the point. Without the module it
// gives -1, which CheckMapMovePoint treats the same as no road.
int ProgramRoadCheck(const MapPoint& point, int32_t radiusM) {
    ModuleRP* rp = ModuleRP::Instance();
    return rp ? rp->IsExistAdjacentRoad(point, radiusM) : -1;
}

int RoadCheck(const MapPoint& point, int32_t radiusM) {
    return g_roadCheck ? g_roadCheck(point, radiusM) : ProgramRoadCheck(point, radiusM);
}

// The bounds are strict, so a point lying exactly on a service-area edge counts as outside.
bool InServiceArea(int32_t x, int32_t y) {
    return x > kServiceAreaMinX && x < kServiceAreaMaxX && y > kServiceAreaMinY && y < kServiceAreaMaxY;
}

// A name that is not registered yields id 0, which never matches, so no message can be taken for
// an unregistered one.
bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

CMgrConfigUIInfoCourseCurrent& Course() { return *CMgrConfigUIInfoCourseCurrent::Instance(); }

bool GuidanceActive() {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    return svc && svc->IsGuiding() == 1;
}

MapPoint MatchedPosition() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    return gps ? gps->GetMatchedPosition() : MapPoint{};
}

// A function-local static, created on first use and shared by every activation. It is written once
// per drawn frame and cleared on deactivation.
LCodeSharedMemory& PositionCodeBlock() {
    static LCodeSharedMemory block;
    return block;
}

// Zero-fills the whole buffer first, then copies at most kCourseNameUnits - 1 units, so the name
// always ends in a terminator and a longer name is cut short.
void CopyName(char16_t* to, std::u16string_view from) {
    std::fill(to, to + kCourseNameUnits, u'\0');
    const size_t n = std::min<size_t>(from.size(), kCourseNameUnits - 1);
    std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), to);
}

// Slots 0 to kCourseSlots - 1 plus the two special start and goal slots are accepted. The value
// -1, which m_slot holds when nothing is being edited, fails, so the slot-based methods do
// nothing.
bool ValidSlot(int32_t slot) { return (slot >= 0 && slot < kCourseSlots) || slot == kCourseSlotGoal || slot == kCourseSlotStart; }

}  // namespace

// ---- MapDragTracker -------------------------------------------------------------

void MapDragTracker::Press(int32_t x, int32_t y, uint32_t tick) {
    // Press and current positions start equal, so Dx and Dy are zero until a move arrives; the
    // gesture from any earlier release is dropped.
    m_pressX = m_curX = x;
    m_pressY = m_curY = y;
    m_pressTick = tick;
    m_state = kPressed;
    m_gesture = kNone;
}

// Returns 1 only when the move changes the tracked position; in that case the caller redraws the
// shifted map. Outside a press or drag it returns 0 and changes nothing.
int MapDragTracker::Move(int32_t x, int32_t y) {
    if (m_state != kPressed && m_state != kDragging) return 0;
    // A move along one axis only does not start or continue a drag.
    if (x == m_curX || y == m_curY) return 0;
    m_state = kDragging;
    m_curX = x;
    m_curY = y;
    return 1;
}

// A press without a drag becomes a tap and a drag becomes a drag. When the tracker is idle or
// already released it returns 0 and keeps its state, and ChapterMapMove::Release then resets it.
int MapDragTracker::Release() {
    if (m_state == kPressed) m_gesture = kTap;
    else if (m_state == kDragging) m_gesture = kDrag;
    else return 0;
    m_state = kReleased;
    return 1;
}

// ---- point checks and texts -------------------------------------------------------

int32_t SamePointMessage(int slot, int existingType) {
    // existingType is the type of a course point already lying at the spot, with a negative value
    // meaning none there, so 0 means no clash. Each pairing of the slot being set (start, goal, or
    // a via slot passed as 0) with the clashing point's type maps to its own text id. A pairing
    // not listed gives 0.
    if (existingType < 0) return 0;
    if (slot == kCourseSlotStart) return existingType == 0 ? 129 : existingType == kCourseSlotGoal ? 130 : 0;
    if (slot == kCourseSlotGoal) return existingType == kCourseSlotStart ? 134 : existingType == 0 ? 135 : 0;
    switch (existingType) {
        case kCourseSlotStart: return 131;
        case 0: return 132;
        case kCourseSlotGoal: return 133;
        default: return 0;
    }
}

// Counts points of type 1, the via points, against the screen's maximum.
bool ViaPointsFull(const CMgrConfigUIInfoCourseCurrent& course) {
    return course.GetPointCount(1) >= kMapMoveMaxViaPoints;
}

// The spot's own slot is excluded from the clash lookup, so a start or goal can be placed again on
// itself; a via (slot 0) excludes nothing. A road within the near radius accepts silently, one
// within only the far radius accepts with a warning text, and no road refuses. An empty road
// callback always refuses.
MapMovePointCheck CheckMapMovePoint(const CMgrConfigUIInfoCourseCurrent& course, int slot, const MapPoint& point,
                                    const MapMoveRoadCheck& road) {
    MapMovePointCheck result;
    const int except = slot == 0 ? -1 : slot;
    if (const int32_t same = SamePointMessage(slot, course.GetPointTypeAt(point.x, point.y, except))) {
        result.messageId = same;
        return result;
    }
    const auto found = [&](int32_t radius) { return road && road(point, radius) > 0; };
    if (found(kRoadNearRadiusM)) {
        result.accepted = true;
    } else if (found(kRoadFarRadiusM)) {
        result.accepted = true;
        result.messageId = kTextRoadFar;
    } else {
        result.messageId = kTextNoRoad;
    }
    return result;
}

// A zero distance is shown as 1 m. From 1000 m up, the value is shown in kilometres with one
// truncated decimal: 1234 gives 1234 / 1000 = 1 and 234 / 100 = 2, so "1.2km", and 999 stays
// "999m".
std::u16string MapMoveDistanceText(std::u16string_view prefix, int32_t distanceM, std::u16string_view name) {
    const std::string p = platform::Utf16ToUtf8(std::u16string(prefix));
    const std::string n = platform::Utf16ToUtf8(std::u16string(name));
    const int32_t d = distanceM == 0 ? 1 : distanceM;
    if (d < 1000) return FormatWide("%s %dm    %s", p.c_str(), d, n.c_str());
    return FormatWide("%s %d.%dkm    %s", p.c_str(), d / 1000, (d % 1000) / 100, n.c_str());
}

// With directionFlag 1 a single fixed image is used. Otherwise the heading picks one of 24 images,
// counting backwards in 15-degree steps that are shifted by 7 degrees. Heading 90 gives (367 - 90)
// % 360 = 277, then 277 / 15 = 18, so image 2065. Headings 353 to 7 all map to index 0. The double
// modulo keeps negative headings in range.
int32_t MapCompassImage(int directionFlag, int32_t headingDeg) {
    if (directionFlag == 1) return 2071;
    const int32_t h = ((367 - headingDeg) % 360 + 360) % 360;
    return 2047 + h / 15;
}

namespace {
// A name field of a search row, up to its terminator.
template <size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
    // Stops at the first zero unit or at the array end, so a field that fills its whole array
    // still yields a bounded view.
    size_t n = 0;
    while (n < N && field[n] != 0) ++n;
    return {field, n};
}
}  // namespace

// Floor 0 gives only padding before the name, -2 gives "B2 name" and 3 gives "3F name".
std::u16string BuildingFloorText(int32_t floor, std::u16string_view name) {
    const std::string n = platform::Utf16ToUtf8(std::u16string(name));
    if (floor == 0) return FormatWide("     %s", n.c_str());
    if (floor < 0) return FormatWide("B%d %s", -floor, n.c_str());
    return FormatWide("%dF %s", floor, n.c_str());
}

// ---- ChapterMapMove ------------------------------------------------------------------

void ChapterMapMove::SetRoadCheck(MapMoveRoadCheck check) { g_roadCheck = std::move(check); }

// The chapter id goes to the base; all screen state is set up later by ActiveChapter.
ChapterMapMove::ChapterMapMove(int32_t chapterId) : BaseChapterMU(chapterId) {
    DebugTrace(3, "ChapterMapMove::ChapterMapMove\n");
}

ChapterMapMove::~ChapterMapMove() = default;

// Sizes the painter to the map control and blanks that control. A failed or zero-sized query
// leaves the painter at its previous size.
void ChapterMapMove::FitPainter() {
    BoardHelper helper;
    int32_t width = 0, height = 0;
    if (helper.GetControlSize(mapmove::kMap, &width, &height) && width > 0 && height > 0) {
        m_painter.SetScreenSize(width, height);
        helper.FillControlImage(mapmove::kMap, 0);
    }
}

// Each source is cleared as soon as it is read, before the service-area test, so a request outside
// the area is consumed and dropped rather than offered again. A zoom level of 0 or below defaults
// to 13. A request without a name gets the area name of its point. On false, m_request keeps
// whatever it held before.
bool ChapterMapMove::TakeRequest() {
    // A place shown from a search or menu screen first, then the drive
    // screen's map touch; both are consumed.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    DriveMapPick& pick = MapPickRecord();
    Request request;
    bool given = false;
    if (info && info->m_MapMove.bPointGiven == 1) {
        CMgrConfigUIInfo::MapMoveRequest& r = info->m_MapMove;
        request.viewFlag = 1;
        request.scaleLevel = r.nZoomLevel > 0 ? r.nZoomLevel : 13;
        request.positionKind = 3;
        request.x = r.wcPosition.x;
        request.y = r.wcPosition.y;
        std::copy(std::begin(r.szName), std::end(r.szName), request.name);
        request.name[kCourseNameUnits - 1] = 0;
        given = true;
        r.bPointGiven = 0;
        r.wcPosition = {};
        std::fill(std::begin(r.szName), std::end(r.szName), u'\0');
    } else if (pick.positionKind == 3) {
        request.viewFlag = pick.viewFlag;
        request.scaleLevel = pick.scaleLevel > 0 ? pick.scaleLevel : 13;
        request.positionKind = 3;
        request.x = pick.x;
        request.y = pick.y;
        given = true;
        pick.positionKind = 0;
    }
    if (!given || !InServiceArea(request.x, request.y)) {
        if (given) DebugTrace(2, "[MAPMOVE] point %d, %d outside the service area\n", request.x, request.y);
        return false;
    }
    m_request = request;
    m_painter.SetBirdsEye(m_request.viewFlag);
    SetLevel(m_request.scaleLevel);
    if (m_request.name[0] == 0) {
        std::u16string area;
        GetAreaNameOfPoint({m_request.x, m_request.y}, area);
        CopyName(m_request.name, area);
    }
    return true;
}

// The fallback to the matched position runs only when no request was taken and the previous centre
// is still 0, 0, so coming back to the screen keeps its last centre. The state resets make the
// next update recompute and redraw from scratch. m_firstFrame 0 makes OnMessage ignore input for a
// short time until the first frame is drawn. Backup 0 is taken only if it is not already in use,
// so the Back button restores the course as it was on first entry.
void ChapterMapMove::ActiveChapter() {
    DebugTrace(3, "ChapterMapMove::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost()) {
        if (host->LoadBoard(kMapMoveBoardId) != 1) DebugTrace(1, "[MAPMOVE] board %d not loaded\n", kMapMoveBoardId);
        host->SetCustomSceneProc(&m_sceneProc);
        ActivateSceneProc(&m_sceneProc);
    }
    BaseChapterMU::ActiveChapter();
    FitPainter();
    if (!TakeRequest() && m_request.x == 0 && m_request.y == 0) {
        // Nothing to show yet: the current position.
        const MapPoint here = MatchedPosition();
        m_request.x = here.x;
        m_request.y = here.y;
        m_request.positionKind = 3;
        std::u16string area;
        GetAreaNameOfPoint(here, area);
        CopyName(m_request.name, area);
        SetLevel(m_request.scaleLevel);
    }
    m_firstFrame = 0;
    m_updateState = 0;
    m_redrawPending = 1;
    m_newPoint = 0;
    m_tracker.Reset();
    m_painter.Reset();
    m_activatedTick = platform::GetTickCount();
    SetButtonsForPurpose();
    SetUpEditPoint();
    m_lastTouchTick = 0;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    if (course.IsBackupUsed(0) == 0) course.BackupCourse(0);
    BoardHelper helper;
    helper.SetButtonSoundFlag(mapmove::kBack, 0);
    DebugTrace(2, "[MAPMOVE] purpose %d at %d, %d level %d\n", m_entryMode, m_request.x, m_request.y,
               m_request.scaleLevel);
}

// Clears the shared position-code block and detaches the scene procedure that ActiveChapter
// installed.
void ChapterMapMove::DeActiveChapter() {
    BaseChapterMU::DeActiveChapter();
    PositionCodeBlock().Clear();
    if (NvBoardManager* host = ChapterBoardHost()) host->SetCustomSceneProc(nullptr);
}

// Entry modes 2 and 3 edit a course slot, while every other mode browses. Browsing shows controls
// 17 to 21 with their state images and hides Apply and Set; editing does the reverse and leaves
// Apply undimmed.
void ChapterMapMove::SetButtonsForPurpose() {
    BoardHelper helper;
    const bool browse = m_entryMode != 2 && m_entryMode != 3;
    if (browse) {
        static const int32_t kImages[][3] = {
            {17, 2322, 2323}, {18, 2333, 2332}, {19, 2329, 2328}, {20, 2327, 2326}, {21, 2331, 2330}};
        for (const auto& b : kImages) {
            helper.ShowControl(b[0], 1);
            helper.SetControlStateImages(b[0], b[1], b[2]);
        }
        helper.ShowControl(mapmove::kApply, 0);
        helper.ShowControl(mapmove::kSet, 0);
    } else {
        for (int32_t id = 17; id <= 21; ++id) helper.ShowControl(id, 0);
        helper.ShowControl(mapmove::kApply, 1);
        helper.SetControlDim(mapmove::kApply, 0);
        helper.ShowControl(mapmove::kSet, 1);
        helper.SetControlStateImages(mapmove::kSet, 2325, 2324);
    }
}

// m_slot is cleared first, so any early return leaves nothing for Apply, Set or PutEditBack to act
// on. A point kept by ConfirmEdit before leaving the screen is used once instead of the centre,
// then cleared. Mode 2 inserts the point at once; for the goal slot it adds it as a via point
// instead. Mode 3 saves the slot's present point so PutEditBack can restore it, and writes only
// the start slot right away.
void ChapterMapMove::SetUpEditPoint() {
    m_slot = -1;
    if (m_entryMode != 2 && m_entryMode != 3) return;
    _tagUISTRUCT_COURSEPOS point = MakeCoursePos(m_request.x, m_request.y, m_request.name);
    if (m_editPoint.ePositionType != 0 && m_editPoint.eRegionCheck != 0 && m_editPoint.IsValid()) {
        point = m_editPoint;
        m_editPoint = _tagUISTRUCT_COURSEPOS();
    }
    const int32_t slot = CourseEditState().editedSlot;
    if (!ValidSlot(slot)) {
        DebugTrace(1, "[MAPMOVE] edited slot %d is no course slot\n", slot);
        return;
    }
    CMgrConfigUIInfoCourseCurrent& course = Course();
    if (m_entryMode == 2) {
        if (slot == kCourseSlotGoal) {
            course.AddViaPoint(point, 1);
            CourseEditState().viaPointAdded = 1;
        } else {
            course.InsertPoint(slot, point);
        }
    } else {
        // The slot's present point, the empty one included: slot 17 is the
        // driver's destination only (not a last via point standing in).
        m_savedPoint = _tagUISTRUCT_COURSEPOS();
        m_savedPointValid = slot == kCourseSlotGoal ? course.GetDestination(&m_savedPoint)
                                                    : course.GetPoint(slot, &m_savedPoint);
        if (m_savedPointValid != 1) m_savedPoint = _tagUISTRUCT_COURSEPOS();
        if (slot == kCourseSlotStart) course.SetStartPoint(point, 1);
    }
    m_slot = slot;
}

// ---- messages ------------------------------------------------------------------------

int32_t ChapterMapMove::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // A question of this screen is open: its own loop runs, not the screen.
    if (m_questionDepth > 0) return 0;
    // Until the first frame is shown, input that arrives within kFirstFrameInputBoundMs of
    // activation is dropped.
    if (m_firstFrame == 0 && platform::GetTickCount() - m_activatedTick < kFirstFrameInputBoundMs) return 0;
    // Both coordinates are sign-extended 16-bit halves of lParam, so 0xFFFF0010 gives x 16 and y
    // -1.
    const int32_t x = static_cast<int32_t>(static_cast<int16_t>(lParam & 0xFFFF));
    const int32_t y = static_cast<int32_t>(static_cast<int16_t>((lParam >> 16) & 0xFFFF));
    // Message 5 refits the painter to the control and forces a full recompute on the next update.
    if (message == 5) {
        FitPainter();
        m_painter.Reset();
        m_updateState = 0;
    } else if (message == 512) {
        if (m_tracker.GetState() != MapDragTracker::kIdle && m_tracker.Move(x, y) == 1) {
            m_updateState = 1;
            RunStateMachine();
        }
    } else if (message == kChapterMsgLButtonDown) {
        // The touch time feeds IdleReturn's inactivity timer.
        m_lastTouchTick = CurrentTickCount();
        // A press always begins anew (a lost button-up must not leave the
        // tracker busy).
        if (m_tracker.GetState() != MapDragTracker::kIdle && m_tracker.GetState() != MapDragTracker::kReleased)
            m_tracker.Reset();
        // The board resolves which control was hit, and ControlDispatch acts on that control's id
        // with the touch coordinates.
        if (NvBoardManager* host = ChapterBoardHost()) {
            host->ProcessInput(CurrentTickCount(), kChapterMsgLButtonDown, static_cast<uint32_t>(lParam), 0);
            int32_t id = 0, value = 0, action = 0;
            host->GetLastEvent(&id, &value, &action);
            host->DrawFrame(false, true);
            DebugTrace(3, "[MAPMOVE] press %d at %d, %d\n", id, x, y);
            ControlDispatch(id, value, action, x, y);
        }
    } else if (message == 514) {
        if (m_tracker.GetState() != MapDragTracker::kIdle) {
            Release();
        }
    } else if (Is(message, "BMSG_RMC_ZOOMIN")) {
        if (CurrentLevel() > kMinZoomLevel) {
            SetLevel(CurrentLevel() - 1);
            Redraw();
        }
    } else if (Is(message, "BMSG_RMC_ZOOMOUT")) {
        if (CurrentLevel() < kMaxZoomLevel) {
            SetLevel(CurrentLevel() + 1);
            Redraw();
        }
    } else if (Is(message, "BMSG_RMC_MAPMOVE")) {
        // Only one remote step is taken while an earlier one is still pending. wParam 0 to 3 moves
        // the target 100 px up, down, left or right of the screen centre, and any other value uses
        // the centre itself.
        if (m_newPoint == 0) {
            int32_t cx = m_painter.ScreenWidth() / 2, cy = m_painter.ScreenHeight() / 2;
            if (wParam == 0) cy -= kRemoteStepPixels;
            else if (wParam == 1) cy += kRemoteStepPixels;
            else if (wParam == 2) cx -= kRemoteStepPixels;
            else if (wParam == 3) cx += kRemoteStepPixels;
            MapPoint map;
            CModuleDraw* draw = CModuleDraw::Instance();
            if (draw && draw->ScreenToMap(MapScreenPainter::GetActiveSplitView(), {cx, cy}, &map) == 1) {
                m_newPoint = 1;
                m_request.positionKind = 3;
                m_request.x = map.x;
                m_request.y = map.y;
            }
        }
        // Starts a draw only when none is in progress; otherwise RunStateMachine picks up the
        // pending point in its third state.
        if (m_newPoint == 1 && m_redrawPending == 0) {
            m_redrawPending = 1;
            Redraw();
            Update();
        }
    } else if (Is(message, "BMSG_RMC_CURPOS")) {
        ReturnToCurrentPosition();
    } else if (Is(message, "BMSG_RMC_REGPOS")) {
        if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) {
            info->m_bLastPosValid = 1;
            info->m_LastPos = {m_request.x, m_request.y};
            CopyName(info->m_szLastPosName, m_request.name);
        }
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 15);
    } else if (Is(message, "BMSG_RMC_MENU")) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 14);
    }
    // Every message, handled or not, still reaches the base chapter.
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

// A press or drag becomes a released gesture, and Update then runs from state 0 so ComputeCentre
// can turn the gesture into a new centre. Otherwise the tracker is simply reset.
void ChapterMapMove::Release() {
    m_tracker.Release();
    DebugTrace(3, "[MAPMOVE] release: gesture %d\n", static_cast<int>(m_tracker.GetGesture()));
    if (m_tracker.GetState() == MapDragTracker::kReleased) {
        m_painter.Reset();
        m_updateState = 0;
        Update();
    } else {
        m_tracker.Reset();
    }
}

// A point of interest under the finger takes priority, then another map object; only when neither
// is hit does the touch start a tap or drag.
void ChapterMapMove::PressOnMap(int32_t x, int32_t y) {
    CModuleDraw* draw = CModuleDraw::Instance();
    const int view = MapScreenPainter::GetActiveSplitView();
    int32_t found = 0;
    if (draw && draw->PickPOI(view, {x, y}, &found) == 1) {
        OpenPlaceInformation(m_chapterId, found);
        return;
    }
    if (draw && draw->PickMapObject(view, {x, y}, &found) == 1) {
        OpenIncidentFromMap(found);
        return;
    }
    m_tracker.Press(x, y, CurrentTickCount());
}

// Draws nothing itself: it only marks the view for a full recompute, which the next Update or
// RunStateMachine call performs.
void ChapterMapMove::Redraw() {
    m_painter.Reset();
    m_updateState = 0;
}

// Prefers the level the painter last drew, and uses the requested level before the first valid
// draw.
int32_t ChapterMapMove::CurrentLevel() const {
    const DrawViewState& s = m_painter.LastState();
    return s.valid && s.scaleLevel > 0 ? s.scaleLevel : m_request.scaleLevel;
}

void ChapterMapMove::SetLevel(int32_t level) {
    m_request.scaleLevel = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    m_painter.SetScaleLevel(m_request.scaleLevel);
}

// A blocked menu makes the course and register buttons do nothing.
bool ChapterMapMove::MenuBlocked() {
    CMgrConfigUIFunctionsMainMenu menu;
    return menu.CheckMenuBlocked() == 1;
}

// The depth is raised around the box, and OnMessage and Update return early while it is above
// zero.
uint32_t ChapterMapMove::Ask(int type, int textId) {
    // The box runs a loop of its own in which timers still come: the
    // screen keeps out of it until the answer is in.
    ++m_questionDepth;
    const uint32_t answer = ShowChapterMessageBoxById(type, textId, kQuestionMs);
    --m_questionDepth;
    DebugTrace(2, "[MAPMOVE] question %d answered 0x%x\n", textId, answer);
    return answer;
}

void ChapterMapMove::Tell(int textId) { Ask(1, textId); }

// Each case acts on the id of the board control that was pressed.
void ChapterMapMove::ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) {
    BoardHelper helper;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    switch (layoutId) {
        case mapmove::kMap:
        case mapmove::kMapLower:
        case mapmove::kCentreMark:  // the mark lies on the map
            PressOnMap(x, y);
            break;
        case mapmove::kBack:
            PlayTouchCancelSound();
            // Only while guidance runs is the course restored from the entry backup. PutEditBack
            // then undoes any tentative slot edit.
            if (GuidanceActive()) course.RestoreBackup(0);
            ChapterManager::PostChapterEvent(kChapterEventBack);
            PutEditBack();
            break;
        case mapmove::kCurrentPosition:
            ReturnToCurrentPosition();
            PutEditBack();
            break;
        case mapmove::kRegister:
            if (MenuBlocked()) break;
            if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) {
                info->m_bLastPosValid = 1;
                info->m_LastPos = {m_request.x, m_request.y};
                CopyName(info->m_szLastPosName, m_request.name);
            }
            // ConfirmEdit keeps the edited point and undoes the tentative edit before the screen
            // is left.
            ConfirmEdit();
            ChapterManager::PostChapterEvent(15);
            break;
        case mapmove::kAround:
            if (MenuBlocked()) break;
            // The building screen lists the facilities of the building shown.
            if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) info->BuildingKey = m_buildingKey;
            ChapterManager::PostChapterEvent(38);
            break;
        case mapmove::kMenu:
            ChapterManager::PostChapterEvent(14);
            break;
        case mapmove::kStart:
            if (MenuBlocked()) break;
            TakePoint(kCourseSlotStart);
            Redraw();
            break;
        case mapmove::kVia:
            if (MenuBlocked()) break;
            if (ViaPointsFull(course)) {
                // Raised by hand because this box is shown directly rather than through Ask.
                ++m_questionDepth;
                ShowChapterMessageBox(1, u"최대 경유지 개수 초과", kQuestionMs);
                --m_questionDepth;
                break;
            }
            if (course.GetPointCount(1) >= 1) {
                // The second answer replaces all existing via points with this one, and the first
                // adds it to them.
                const uint32_t answer = Ask(8, kTextViaQuestion);
                if (answer == kMsgResultSecond8) course.ClearViaPoints();
                else if (answer != kMsgResultFirst8) break;  // cancel or no answer
            }
            TakePoint(0);
            Redraw();
            break;
        case mapmove::kDestination:
            if (MenuBlocked()) break;
            TakePoint(kCourseSlotGoal);
            Redraw();
            break;
        case mapmove::kRoute:
            if (MenuBlocked()) break;
            RouteNow();
            break;
        case mapmove::kApply:
            ApplyAtRememberedSlot();
            Redraw();
            break;
        case mapmove::kSet:
            SetAtRememberedSlot();
            break;
        case mapmove::kCompass:
            m_painter.SetBirdsEye(m_painter.LastState().directionFlag ? 0 : 1);
            Redraw();
            break;
        case mapmove::kZoom:
            helper.OpenPopup(mapmove::kZoomPopup, 1, 5000, 0);
            for (int32_t id = 29; id <= 35; ++id) helper.SetSubControlFlag(id, 1);
            DrawZoom();
            break;
        // SetLevel clamps the bar's value, so an out-of-range action still gives a valid level.
        case mapmove::kZoomBar:
            // The bar's value (its position, which a press reports as the
            // event's action) as the level, held to the levels there are.
            SetLevel(action);
            Redraw();
            break;
        case mapmove::kZoomOut:
            // Above level 13 no level change is made; state 1 only redraws without recomputing the
            // map.
            if (CurrentLevel() > 13) {
                m_updateState = 1;
                break;
            }
            SetLevel(CurrentLevel() + 1);
            Redraw();
            break;
        case mapmove::kZoomIn:
            // At level 1 or below, zoom in only redraws.
            if (CurrentLevel() > 1) {
                SetLevel(CurrentLevel() - 1);
                Redraw();
            } else {
                m_updateState = 1;
            }
            break;
        case mapmove::kPlaceDetail:
            // The tentative edit is kept and undone before the place details are opened.
            ConfirmEdit();
            PlaceInformationEvent({m_chapterId, &m_painter, layoutId, value, action});
            break;
        default:
            break;
    }
}

// The check text is told even when the point is accepted, which covers the far-road warning. Slot
// 0 appends a via point. Setting the goal also marks the route type as a new goal.
bool ChapterMapMove::TakePoint(int slot) {
    CMgrConfigUIInfoCourseCurrent& course = Course();
    const MapPoint point{m_request.x, m_request.y};
    const MapMovePointCheck check = CheckMapMovePoint(course, slot, point, &RoadCheck);
    if (check.messageId != 0) Tell(check.messageId);
    if (!check.accepted) {
        DebugTrace(2, "[MAPMOVE] point %d, %d refused for slot %d (text %d)\n", point.x, point.y, slot,
                   check.messageId);
        return false;
    }
    const _tagUISTRUCT_COURSEPOS pos = MakeCoursePos(point.x, point.y, m_request.name);
    if (slot == kCourseSlotStart) {
        course.SetStartPoint(pos, 1);
    } else if (slot == kCourseSlotGoal) {
        course.SetDestination(pos);
        course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    } else {
        course.AddWayPoint(pos);
    }
    DebugTrace(2, "[MAPMOVE] course point for slot %d at %d, %d\n", slot, point.x, point.y);
    return true;
}

// The question comes up when there is a destination and at least one via point, or no destination
// and more than one via point. No clears the via points and then routes. Yes routes with them
// kept.
void ChapterMapMove::RouteNow() {
    CMgrConfigUIInfoCourseCurrent& course = Course();
    _tagUISTRUCT_COURSEPOS goal;
    const bool hasGoal = course.GetDestination(&goal) == 1;
    const int vias = course.GetPointCount(1);
    if ((hasGoal && vias > 0) || (!hasGoal && vias > 1)) {
        // Set before the question, so it stays set even when the question is cancelled.
        if (!hasGoal) CourseEditState().viaPointAdded = 1;
        const uint32_t answer = Ask(4, kTextKeepViaQuestion);
        // Only an explicit answer acts: a question that timed out keeps
        // the course and starts nothing.
        if (answer == kMsgResultNo) course.ClearViaPoints();
        else if (answer != kMsgResultYes) return;
    }
    course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeWholeCourse;
    ChapterManager::PostChapterEvent(kEventRouteNow);
}

// Writes the current centre into the remembered slot; with no valid slot it does nothing.
void ChapterMapMove::ApplyAtRememberedSlot() {
    if (!ValidSlot(m_slot)) return;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    const _tagUISTRUCT_COURSEPOS pos = MakeCoursePos(m_request.x, m_request.y, m_request.name);
    if (m_slot == kCourseSlotStart) course.SetStartPoint(pos, 1);
    else if (m_slot == kCourseSlotGoal) course.SetDestination(pos);
    else course.SetPoint(m_slot, pos);
}

// Checks the slot's stored point (or the centre when the slot is empty) against the other course
// points, with the slot itself excluded. Via slots are checked as slot 0 so the via texts are
// used. Only without a clash is the course-changed event posted, and the edit is left in place.
void ChapterMapMove::SetAtRememberedSlot() {
    if (!ValidSlot(m_slot)) return;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    _tagUISTRUCT_COURSEPOS pos;
    if (course.GetPoint(m_slot, &pos) != 1) pos = MakeCoursePos(m_request.x, m_request.y, m_request.name);
    const int type = course.GetPointTypeAt(pos.PosInfo.wcPosition.x, pos.PosInfo.wcPosition.y, m_slot);
    const int32_t message = SamePointMessage(m_slot == kCourseSlotStart || m_slot == kCourseSlotGoal ? m_slot : 0,
                                             type);
    if (message != 0) {
        Tell(message);
        return;
    }
    ChapterManager::PostChapterEvent(kEventCourseChanged);
}

// Reverses SetUpEditPoint. In mode 2 the inserted point is removed; for the goal slot that happens
// only if the goal is a user position. In mode 3 the saved point is restored. Resetting m_slot
// makes a second call do nothing.
void ChapterMapMove::PutEditBack() {
    if (!ValidSlot(m_slot)) return;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    if (m_entryMode == 2) {
        if (m_slot == kCourseSlotGoal) {
            if (course.Body().bGoalUserPos == 1) course.ClearPoint(kCourseSlotGoal, 0);
        } else {
            course.ClearPoint(m_slot, 1);
        }
    } else if (m_entryMode == 3) {
        if (m_slot == kCourseSlotStart) {
            if (m_savedPointValid) course.SetStartPoint(m_savedPoint, 1);
            else course.ClearStartPoint();
        } else if (m_slot == kCourseSlotGoal) {
            if (m_savedPointValid) {
                course.SetDestination(m_savedPoint);
            } else if (course.Body().bGoalUserPos == 1) {
                // There was no destination: the one applied here goes again.
                course.ClearDestination();
                course.Body().bGoalUserPos = 0;
            }
        } else {
            course.SetPoint(m_slot, m_savedPoint);  // an empty slot stays empty
        }
    }
    m_slot = -1;
}

// Keeps the slot's current point, with a zero type defaulting to 3 and a zero region check to 1.
// Those non-zero values satisfy SetUpEditPoint's test, so on the next activation the point is
// applied again rather than the centre. The live edit is then undone.
void ChapterMapMove::ConfirmEdit() {
    if (m_entryMode != 2 && m_entryMode != 3) return;
    if (!ValidSlot(m_slot)) return;
    Course().GetPoint(m_slot, &m_editPoint);
    m_editPoint.ePositionType = m_editPoint.ePositionType ? m_editPoint.ePositionType : 3;
    m_editPoint.eRegionCheck = m_editPoint.eRegionCheck ? m_editPoint.eRegionCheck : 1;
    PutEditBack();
}

// Outside guidance, or when backup 2 is unused, a set start point replaces the GPS match position
// as long as the fix status is not 'A'. During guidance, a course that differs from backup 2 is
// restored only after an Ok answer; any other answer leaves the screen open.
void ChapterMapMove::ReturnToCurrentPosition() {
    CMgrConfigUIInfoCourseCurrent& course = Course();
    const bool guiding = GuidanceActive();
    if (!guiding || course.IsBackupUsed(2) == 0) {
        _tagUISTRUCT_COURSEPOS start;
        if (course.GetStartPoint(&start) == 1) {
            CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
            GpsFixRecord fix;
            gps->GetFix(&fix);
            if (fix.status != 'A') {
                tagMAPMATCHINFO match;
                gps->GetMatchInfo(&match);
                match.x = start.PosInfo.wcPosition.x;
                match.y = start.PosInfo.wcPosition.y;
                gps->SetMatchInfo(match);
            }
        }
        course.ClearBackup(2);
    } else if (course.IsSameAsBackup(2) == 1) {
        course.ClearBackup(2);
    } else {
        if (Ask(2, kTextReturnQuestion) != kMsgResultOk) return;
        course.RestoreBackup(2);
    }
    ChapterManager::PostChapterEvent(kChapterEventHome);
}

// ---- update ----------------------------------------------------------------------------

void ChapterMapMove::Update() {
    // m_inUpdate stops nested calls, for example when a redraw leads back into Update.
    if (m_questionDepth > 0 || m_inUpdate > 0) return;
    ++m_inUpdate;
    // Once a frame has been shown, the board is redrawn before each pass, except while dragging.
    if (m_firstFrame == 1 && m_tracker.GetState() != MapDragTracker::kDragging) {
        BoardHelper helper;
        helper.RedrawBoard(false);
    }
    RunStateMachine();
    --m_inUpdate;
}

// A tap centres the map on the pressed point. A drag moves the centre against the finger: on an
// 800x480 map dragged by dx 100 and dy -40, the new centre is screen point (300, 280). The tracker
// is reset before conversion, so a failed conversion still ends the gesture and leaves the old
// centre. A pending remote point already holds its coordinates and only needs its name.
bool ChapterMapMove::ComputeCentre() {
    if (m_tracker.GetState() == MapDragTracker::kReleased) {
        int32_t sx = m_tracker.PressX(), sy = m_tracker.PressY();
        if (m_tracker.GetGesture() == MapDragTracker::kDrag) {
            sx = m_painter.ScreenWidth() / 2 - m_tracker.Dx();
            sy = m_painter.ScreenHeight() / 2 - m_tracker.Dy();
        }
        m_tracker.Reset();
        MapPoint map;
        CModuleDraw* draw = CModuleDraw::Instance();
        if (!draw || draw->ScreenToMap(MapScreenPainter::GetActiveSplitView(), {sx, sy}, &map) != 1) return false;
        m_request.positionKind = 3;
        m_request.x = map.x;
        m_request.y = map.y;
        RefreshName();
        if (m_entryMode == 2 || m_entryMode == 3) {
            BoardHelper helper;
            helper.SetControlDim(mapmove::kApply, 0);
        }
        DebugTrace(2, "[MAPMOVE] centre %d, %d\n", map.x, map.y);
    } else if (m_newPoint == 1) {
        m_newPoint = 0;
        RefreshName();
    }
    return true;
}

// Replaces the request name with the area name of the current centre.
void ChapterMapMove::RefreshName() {
    std::u16string area;
    GetAreaNameOfPoint({m_request.x, m_request.y}, area);
    CopyName(m_request.name, area);
}

// A call makes at most four passes. State 0 computes the centre and renders it; if Step does not
// return 1 the state stays 0 and the next call tries again. State 1 copies the image to the
// control: a full frame with the car mark, place information and labels, or only the shifted copy
// while dragging. State 2 ends the cycle, unless a remote point is pending, in which case it goes
// back to state 0 within the same call.
void ChapterMapMove::RunStateMachine() {
    for (int pass = 0; pass < 4; ++pass) {
        switch (m_updateState) {
            case 0:
                CMgrDriveService::Instance().SetActive(1);
                ComputeCentre();
                m_shown = {m_request.x, m_request.y};
                if (m_painter.Step(m_shown.x, m_shown.y) != 1) return;
                QueryBuilding();
                m_updateState = 1;
                break;
            case 1: {
                BoardHelper helper;
                NvBoardManager* host = ChapterBoardHost();
                if (m_tracker.GetState() != MapDragTracker::kDragging) {
                    m_painter.Copy(mapmove::kMap, 0, 0);
                    if (SceneHandler* car = FindSceneHandler("CarMarkSceneHandler"))
                        car->Update({m_chapterId, &m_painter, mapmove::kMap});
                    UpdatePlaceInformation({m_chapterId, &m_painter, mapmove::kMap});
                    DrawLabels();
                    helper.RedrawBoard(false);
                    if (host) host->DrawFrame(true, true);
                } else {
                    m_painter.Copy(mapmove::kMap, m_tracker.Dx(), m_tracker.Dy());
                    helper.RedrawControl(mapmove::kMap);
                    helper.RedrawBoard(false);
                    if (host) host->DrawFrame(true, true);
                }
                m_firstFrame = 1;
                PositionCodeBlock().WritePosition(m_shown);
                m_updateState = 2;
                break;
            }
            case 2:
                m_redrawPending = 0;
                CMgrDriveService::Instance().SetActive(0);
                IdleReturn();
                if (m_newPoint == 1) {
                    m_redrawPending = 1;
                    m_painter.Reset();
                    m_updateState = 0;
                    break;
                }
                return;
            default:
                m_updateState = 0;
                return;
        }
    }
}

// Only entry modes 0 and 4 return on their own. The first call after a touch reset starts the
// timer, and an open zoom popup counts as activity. Once the idle time has passed, the screen
// returns to the current position if the vehicle moves at or above the speed threshold. Otherwise
// the timer restarts.
void ChapterMapMove::IdleReturn() {
    if (m_entryMode != 0 && m_entryMode != 4) return;
    const uint32_t now = CurrentTickCount();
    if (m_lastTouchTick == 0) {
        m_lastTouchTick = now;
        return;
    }
    BoardHelper helper;
    if (helper.IsPopupOpen(mapmove::kZoomPopup)) {
        m_lastTouchTick = now;
        return;
    }
    if (now - m_lastTouchTick <= kMapMoveIdleReturnMs) return;
    GpsFixRecord fix;
    CMgrConfigModuleGPS::Instance()->GetFix(&fix);
    if (fix.speedKmh >= kMapMoveIdleReturnKmh) {
        m_lastTouchTick = 0;
        DebugTrace(2, "[MAPMOVE] idle at %d km/h: back to the current position\n", fix.speedKmh);
        ReturnToCurrentPosition();
    } else {
        m_lastTouchTick = now;
    }
}

// ---- labels ------------------------------------------------------------------------------

void ChapterMapMove::DrawLabels() {
    // Runs once per full frame, after the map image is copied and before the board is redrawn.
    DrawRouteButton();
    DrawDistance();
    DrawPositionCode();
    DrawCompass();
    DrawZoom();
    DrawBuildings();
}

// In the edit modes the button is left alone. Elsewhere it is dimmed when the course has neither a
// destination nor any via point.
void ChapterMapMove::DrawRouteButton() {
    if (m_entryMode == 2 || m_entryMode == 3) return;
    CMgrConfigUIInfoCourseCurrent& course = Course();
    _tagUISTRUCT_COURSEPOS goal;
    const bool none = course.GetDestination(&goal) != 1 && course.GetPointCount(1) == 0;
    BoardHelper helper;
    helper.SetControlDim(mapmove::kRoute, none ? 1 : 0);
}

// The straight distance from the matched position to the shown centre, rounded to whole metres. A
// missing prefix text is shown as empty.
void ChapterMapMove::DrawDistance() {
    const MapPoint here = MatchedPosition();
    const int32_t d = static_cast<int32_t>(std::lround(GetDistanceUTM(here, m_shown)));
    const char16_t* prefix = BoardHelper::GetText(2, kTextDistancePrefix);
    m_distanceLabel = MapMoveDistanceText(prefix ? prefix : u"", d, m_request.name);
    BoardHelper helper;
    helper.SetControlText(mapmove::kDistance, m_distanceLabel.c_str());
}

// Both the code and the fallback text are shown with a leading space.
void ChapterMapMove::DrawPositionCode() {
    std::u16string code;
    if (FormatPositionCode(m_shown, &code)) {
        m_codeLabel = u" " + code;
    } else {
        const char16_t* text = BoardHelper::GetText(2, kTextNoPositionCode);
        m_codeLabel = u" " + std::u16string(text ? text : u"");
    }
    BoardHelper helper;
    helper.SetControlText(mapmove::kPositionCode, m_codeLabel.c_str());
}

// The same image is set for both alternate states of the control.
void ChapterMapMove::DrawCompass() {
    const DrawViewState& s = m_painter.LastState();
    BoardHelper helper;
    const int32_t image = MapCompassImage(s.directionFlag, s.mapHeadingDeg);
    helper.SetControlAltImages(mapmove::kCompass, image, image);
}

// The slider and picture are updated only while the zoom popup is open, so the label alone changes
// otherwise.
void ChapterMapMove::DrawZoom() {
    const int32_t level = std::clamp(CurrentLevel(), kMinZoomLevel, kMaxZoomLevel);
    BoardHelper helper;
    helper.SetControlTextRes(mapmove::kZoom, 2, kZoomTextBase + level);
    if (helper.IsPopupOpen(mapmove::kZoomPopup)) {
        helper.SetSlidebarPos(mapmove::kZoomBar, level);
        helper.SetControlImage(mapmove::kZoomPicture, kZoomImageBase - level);
    }
}

// Clearing first means a failed lookup leaves the panel empty, not showing the previous building.
// The name comes from the first detail row. At most kBuildingFloorRows rows are kept, and the
// floor is read as a signed 8-bit value so basement floors come out negative.
void ChapterMapMove::QueryBuilding() {
    // The floors of the building the draw module found under the centre, as
    // the search module lists them; without one the panel stays hidden.
    m_buildingRowCount = 0;
    m_buildingName.clear();
    m_buildingKey = 0;
    double key = 0;
    CModuleSCH* search = CModuleSCH::Instance();
    if (!search || CurrentDrawModule().FoundBuilding(&key) != 1) return;
    SearchResult rows[kBuildingDetailRows];
    const int n = search->GetPOIDetail(key, 0, rows);
    if (n <= 0) return;
    m_buildingKey = key;
    m_buildingName = std::u16string(FieldText(rows[0].szBuilding));
    m_buildingRowCount = std::min(n, kBuildingFloorRows);
    for (int i = 0; i < m_buildingRowCount; ++i) {
        // More floors than rows: the last row says the list goes on.
        if (i == kBuildingFloorRows - 1 && n > kBuildingFloorRows) {
            m_buildingRows[i] = u"      . . .";
            continue;
        }
        m_buildingRows[i] = BuildingFloorText(static_cast<int8_t>(rows[i].cFloor), FieldText(rows[i].szName));
    }
}

// The panel is shown only above level 11, when the last draw flagged a building and floor rows
// exist. Rows beyond the count are hidden.
void ChapterMapMove::DrawBuildings() {
    BoardHelper helper;
    const DrawViewState& s = m_painter.LastState();
    const bool show = CurrentLevel() > 11 && s.buildingFlag != 0 && m_buildingRowCount > 0;
    helper.ShowControl(mapmove::kBuildingPanel, show ? 1 : 0);
    if (!show) return;
    helper.SetControlText(mapmove::kBuildingName, m_buildingName.c_str());
    for (int i = 0; i < kBuildingFloorRows; ++i) {
        const int32_t id = mapmove::kFirstFloorRow + i;
        if (i >= m_buildingRowCount) {
            helper.ShowControl(id, 0);
            continue;
        }
        helper.ShowControl(id, 1);
        helper.SetControlText(id, m_buildingRows[i].c_str());
    }
}

// Each creation of the chapter id builds a new ChapterMapMove.
void RegisterMapMoveScreen(ChapterFactory& factory) {
    factory.Register(kMapMoveChapterId, [](int32_t id) { return std::make_unique<ChapterMapMove>(id); });
}
