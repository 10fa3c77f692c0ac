/*
 * Runs the screen shown while a route is planned. It draws a map frame around the destination with
 * a distance line and a position code, builds the route request from the current course, plans,
 * gathers and then hands the result on. ActiveChapter loads the board and calls Prepare, which
 * picks a branch by the course's route type and stores the request. Each Update then advances
 * RunStateMachine through frame, show, plan (RouteStep), gather (GatherStep) and finish, looping
 * back to planning once per option when the mode asks for several. GiveUp and Finish both leave
 * the finished state. m_addedBit carries a route-type-1 option from Prepare until GiveUp restores
 * it or Finish commits it.
 */
#include "screens/route/route_progress.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "screens/route/route_links.h"
#include "settings/handover.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/lcode_block.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"

namespace {

using Course = CMgrConfigUIInfoCourseCurrent;

Course& CurrentCourse() { return *Course::Instance(); }

UISettingRecord& UiRecord() { return CMgrConfigUISetting::Instance()->Record(); }

// The three option-flag bits 0x100, 0x200 and 0x400 that ChooseRouteMode sets beside the base
// option bit. When all three are in the request's mode, RunStateMachine plans three times.
constexpr uint32_t kOptionBits = 0x700;
constexpr int32_t kGoalCode = 318;
// Metres of the current route ahead whose links route type 5 hands over as detour links.
constexpr int32_t kDetourAheadM = 1000;
// Capacity of the buffer that RouteLinksAhead fills; its return is taken as the number of links
// written.
constexpr int kMaxDetourLinks = 4096;
// How long the screen waits for its first map frame before it plans
// without one (a draw module that never answers must not hold the route).
constexpr uint32_t kFirstFrameBoundMs = 5000;

// Route mode variants: where the option and its option flag come from.
enum { kFromUiSettings = 0, kFromCourse = 1, kFromRouted = 2 };

// The plan results that PlanResultMessage maps to message 142.
bool HasMessage(int result) { return result == 0 || result == -100 || result == -300 || result == -400; }

}  // namespace

// ---- request helpers ---------------------------------------------------------------

uint32_t RouteOptionBit(int32_t option) {
    // Options 2, 3 and 4 map to bits 2, 4 and 8. Any other value, 1 and 5 included, maps to 1.
    switch (option) {
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 1;
    }
}

// Three cases decide the mode. Option 5 asks for all four bits (15), with four slots 1, 2, 4 and
// 8. With the option flag set, option 2 gives bit 2: mode 0x702, selected 0x102, slots 0x102,
// 0x202 and 0x402. Otherwise the single bit is the mode, the selection and the only slot.
RouteModeChoice ChooseRouteMode(int32_t option, int32_t optionFlag) {
    RouteModeChoice c;
    if (option == 5) {
        c.routeMode = 15;
        c.selected = 1;
        c.planned = 15;
        c.slots[0] = 1, c.slots[1] = 2, c.slots[2] = 4, c.slots[3] = 8;
        return c;
    }
    const uint32_t bit = RouteOptionBit(option);
    if (optionFlag == 1) {
        c.routeMode = bit | kOptionBits;
        c.selected = static_cast<int32_t>(bit | 0x100);
        c.planned = bit | kOptionBits;
        c.slots[0] = static_cast<int32_t>(bit | 0x100);
        c.slots[1] = static_cast<int32_t>(bit | 0x200);
        c.slots[2] = static_cast<int32_t>(bit | 0x400);
        return c;
    }
    c.routeMode = bit;
    c.selected = static_cast<int32_t>(bit);
    c.planned = bit;
    c.slots[0] = static_cast<int32_t>(bit);
    return c;
}

// Slot 0 always resets the option slot list. Later slots are added only when non-zero, so a
// single-option choice leaves exactly one slot.
void ApplyRouteMode(const RouteModeChoice& choice, RouteRequest& request) {
    request.uRouteMode = choice.routeMode;
    g_nSelectedRouteOption = choice.selected;
    g_uPlannedRouteOptions = choice.planned;
    ResetRouteOptionSlots(choice.slots[0]);
    for (int i = 1; i < 4; ++i)
        if (choice.slots[i] != 0) AddRouteOptionSlot(choice.slots[i]);
}

// Position types 1 and 2 give kinds 5 and 6, the kinds FillPoints looks up interchange links for.
// Other points are ranked by region check: 1→0, 3→4, 2→3, 0→1, and anything else 0.
int32_t CoursePointKind(const _tagUISTRUCT_COURSEPOS& point) {
    if (point.ePositionType == 1) return 5;
    if (point.ePositionType == 2) return 6;
    switch (point.eRegionCheck) {
    case 1: return 0;
    case 3: return 4;
    case 2: return 3;
    case 0: return 1;
    default: return 0;
    }
}

// Codes -803 to -818 carry a via number k = -802 - result, from 1 to 16. For example, -805 gives k
// = 3: message 172 when there are 3 vias, otherwise 157. An unlisted result gives 0, which
// RouteStep turns into giving up without a message.
int PlanResultMessage(int result, int viaCount) {
    if (HasMessage(result)) return 142;
    if (result == -801) return 146;
    if (result == -802) return viaCount > 0 ? 154 : 153;
    if (result <= -803 && result >= -818) {
        const int k = -802 - result;
        return k == viaCount ? 169 + k : 154 + k;
    }
    return 0;
}

// 0 means no question, and PrepareGoalRoad then asks nothing.
int GoalRoadQuestion(int checkResult) {
    switch (checkResult) {
    case -510: return 136;
    case -511: return 137;
    case -520: return 138;
    case -521: return 139;
    case -522: return 140;
    case -523: return 141;
    default: return 0;
    }
}

// A distance of 0 is shown as 1 m. From 1000 m up, it shows kilometres with one truncated decimal:
// 2345 → "2.3km", 1099 → "1.0km". The name follows after four spaces.
std::u16string FormatDestinationLine(const std::u16string& label, uint32_t distanceM, const std::u16string& name) {
    const uint32_t d = distanceM == 0 ? 1 : distanceM;
    const std::string l = platform::Utf16ToUtf8(label);
    const std::string n = platform::Utf16ToUtf8(name);
    if (d < 1000) return FormatWide("%s %um    %s", l.c_str(), d, n.c_str());
    return FormatWide("%s %u.%ukm    %s", l.c_str(), d / 1000, (d % 1000) / 100, n.c_str());
}

// ---- the screen ---------------------------------------------------------------------

ChapterRouteProgress::ChapterRouteProgress(int32_t chapterId) : BaseChapterMU(chapterId) {
    DebugTrace(3, "ChapterRouteProgress::ChapterRouteProgress\n");
}

ChapterRouteProgress::~ChapterRouteProgress() { DebugTrace(3, "ChapterRouteProgress::~ChapterRouteProgress\n"); }

// Installs the board and its scene proc before the base activation. It then resets the painter and
// state so each activation starts again from the first map frame.
void ChapterRouteProgress::ActiveChapter() {
    DebugTrace(3, "ChapterRouteProgress::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost()) {
        // A board that fails to load is only traced; activation goes on.
        if (host->LoadBoard(kRouteProgressBoard) != 1)
            DebugTrace(1, "[ROUTE] board %d not loaded\n", kRouteProgressBoard);
        host->SetCustomSceneProc(&m_sceneProc);
        ActivateSceneProc(&m_sceneProc);
    }
    BaseChapterMU::ActiveChapter();
    BoardHelper helper;
    int32_t width = 0, height = 0;
    // The painter keeps its earlier screen size unless the map control reports a positive width
    // and height.
    if (helper.GetControlSize(kRouteProgressMapControl, &width, &height) && width > 0 && height > 0) {
        m_painter.SetScreenSize(width, height);
        helper.FillControlImage(kRouteProgressMapControl, 0);
    }
    m_painter.Reset();
    m_nState = kStateFrame;
    m_bFrameShown = 0;
    // Start of the wait bounded by kFirstFrameBoundMs in the frame state.
    m_activatedTick = platform::GetTickCount();
    EndSavedDestinationHold();
    // A false result, only from route type 10, makes the show state finish without planning.
    m_prepared = Prepare();
    StoreCurrentPosition();
    _tagUISTRUCT_COURSEPOS goal;
    // Without a destination, the position and name from an earlier activation stay in place.
    if (CurrentCourse().GetDestination(&goal)) {
        m_lDestPos = goal.PosInfo.wcPosition;
        m_szDestName = std::u16string(CoursePosName(goal));
    }
    CMgrDriveService::Instance().SetActive(1);
}

// The car's position and its area text in the UI info (the screens that
// follow name the start by it).
void ChapterRouteProgress::StoreCurrentPosition() {
    // Without the UI info, nothing is stored.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (!info) return;
    RouteScreenLinks& links = GetRouteScreenLinks();
    info->m_LastPos = links.CurrentPosition();
    const std::u16string name = links.AreaNameOfPoint(info->m_LastPos);
    // The buffer is zero-filled first, and the copy is capped at kCourseNameUnits - 1 units, so
    // zeros follow the copied name.
    std::fill(std::begin(info->m_szLastPosName), std::end(info->m_szLastPosName), u'\0');
    name.copy(info->m_szLastPosName, std::min<size_t>(name.size(), kCourseNameUnits - 1));
    info->m_bLastPosValid = 1;
}

void ChapterRouteProgress::DeActiveChapter() {
    BaseChapterMU::DeActiveChapter();
    // Removed after the base deactivation, undoing the install in ActiveChapter.
    if (NvBoardManager* host = ChapterBoardHost()) host->SetCustomSceneProc(nullptr);
}

int32_t ChapterRouteProgress::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Messages are swallowed (0) until the first map frame is shown.
    if (!m_bFrameShown) return 0;
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

void ChapterRouteProgress::Update() {
    // Once the frame is up, the board is redrawn on every update before the state machine moves
    // on.
    if (m_bFrameShown == 1) {
        BoardHelper helper;
        helper.RedrawBoard(false);
    }
    RunStateMachine();
}

// ---- preparation ----------------------------------------------------------------------

void ChapterRouteProgress::FreeRoutes() {
    // Frees every planned route result and empties the option slots.
    RouteScreenLinks& links = GetRouteScreenLinks();
    links.BFreeAllRouteResults();
    links.ClearRouteSlots();
}

void ChapterRouteProgress::StartFromGps() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    const MapPoint here = links.CurrentPosition();
    const std::u16string area = links.AreaNameOfPoint(here);
    // The start becomes the car's current position, named by its area.
    CurrentCourse().SetStartPoint(MakeCoursePos(here.x, here.y, area, 0, 2), 0);
}

// The course's start is kept only when it was chosen by the user and both its coordinates are
// non-zero; otherwise the car's position replaces it.
void ChapterRouteProgress::StartCheck() {
    Course& course = CurrentCourse();
    const _tagUISTRUCT_COURSEPOS& start = course.Body().lStartPosInfo;
    if (course.Body().bStartUserPos == 0 || start.PosInfo.wcPosition.x == 0 || start.PosInfo.wcPosition.y == 0)
        StartFromGps();
}

// The option and its flag come from the UI settings, the current course, or the routed course
// copied by CopyRouted. The defaults 1 and 0 are overwritten in every branch.
void ChapterRouteProgress::FillRouteModeFrom(int variant) {
    const Course& course = CurrentCourse();
    int32_t option = 1, flag = 0;
    if (variant == kFromUiSettings) {
        option = UiRecord().eDefaultRouteOption;
        flag = UiRecord().bRouteWithPeloxWizard;
    } else {
        const _tagUISTRUCT_COURSEINFO& body =
            variant == kFromCourse ? course.Body() : course.GetRoutedCourse().Body();
        option = body.eRouteOption;
        flag = body.bRouteWithPeloxWizard;
    }
    ApplyRouteMode(ChooseRouteMode(option, flag), m_request);
}

// keepGoalType leaves eGoalType as the request already holds it; otherwise it becomes 1. Short
// turns are allowed (1) exactly when the setting "without short turn" is 0.
void ChapterRouteProgress::FillOptionFields(int variant, bool keepGoalType) {
    const UISettingRecord& ui = UiRecord();
    const Course& course = CurrentCourse();
    RouteRequestOption& o = m_request.sOption;
    if (!keepGoalType) o.eGoalType = 1;
    o.bIsGoalDir = ui.bRouteWithGoalDir;
    if (variant == kFromUiSettings) o.bTP = ui.bRouteWithTPEG;
    else if (variant == kFromCourse) o.bTP = course.Body().bRouteWithTPEG;
    else o.bTP = course.GetRoutedCourse().Body().bRouteWithTPEG;
    o.bRTM = 0;
    o.bShortTurn = ui.bRouteWithOutShortTurn == 0 ? 1 : 0;
}

void ChapterRouteProgress::FillPreferences() {
    const auto& p = UiRecord().lOptimumRouteOption;
    // Positional initialisation, so the order here has to match the fields of sPref.
    m_request.sPref = {p.yHighWay, p.yCityHighWay, p.yTollRoad, p.yLane3, p.yAlley, p.yDetourUTurn, p.yDetourLeftTurn};
}

void ChapterRouteProgress::FillPoints() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    const Course& course = CurrentCourse();
    RoutePointSet& p = m_request.points;
    const _tagUISTRUCT_COURSEPOS& start = course.Body().lStartPosInfo;
    // An invalid start leaves whatever start the request already holds.
    if (start.IsValid()) {
        p.start = start.PosInfo.wcPosition;
        p.startKind = CoursePointKind(start);
    }
    // The valid points in slot order: the last is the destination, the
    // others are the via points.
    const _tagUISTRUCT_COURSEPOS* valid[kCourseSlots];
    int n = 0;
    for (const _tagUISTRUCT_COURSEPOS& point : course.Body().lCoursePosInfo)
        if (point.IsValid()) valid[n++] = &point;
    // Via count comes from the course and is clamped to the request's capacity. Only the first n -
    // 1 valid points can fill it, so the destination never doubles as a via. Unused via entries
    // are zeroed with kind 0.
    const int viaCount = std::clamp(course.GetPointCount(1), 0, kRouteRequestMaxVia);
    p.viaCount = viaCount;
    for (int i = 0; i < kRouteRequestMaxVia; ++i) {
        if (i < viaCount && i < n - 1) {
            p.via[i] = valid[i]->PosInfo.wcPosition;
            p.viaKind[i] = CoursePointKind(*valid[i]);
        } else {
            p.via[i] = MapPoint{};
            p.viaKind[i] = 0;
        }
    }
    // With no valid point, the goal keeps its earlier value.
    if (n > 0) p.goal = valid[n - 1]->PosInfo.wcPosition;
    // Each via of kind 5 or 6 has its interchange link list zeroed and refilled with the nearest
    // links. Kind 5 uses links1 with flag 1, and kind 6 uses links2 with flag 0. The count is
    // clamped to the list's size.
    for (int i = 0; i < viaCount; ++i) {
        const int32_t kind = p.viaKind[i];
        if (kind != 5 && kind != 6) continue;
        int32_t* list = kind == 5 ? p.links1 : p.links2;
        int32_t& count = kind == 5 ? p.linkCount1 : p.linkCount2;
        std::memset(list, 0, sizeof(int32_t) * kRouteRequestMaxLinks);
        count = std::clamp(links.NearestICLinks(p.via[i], kind == 5 ? 1 : 0, list, kRouteRequestMaxLinks), 0,
                           kRouteRequestMaxLinks);
    }
}

// Starts from the stored request, so branches that don't reset it (1, 5, 6, 7 and 8) change only
// parts of the earlier request. Every branch but a refused type 10 stores the request and returns
// true.
bool ChapterRouteProgress::Prepare() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    Course& course = CurrentCourse();
    m_routeType = course.m_eRouteType;
    m_addedBit = 0;
    m_request = links.LoadRouteRequest();
    switch (m_routeType) {
    case 0:
    case 3:
        StartCheck();
        course.Body().bGoalUserPos = 1;
        m_request = RouteRequest{};
        FillRouteModeFrom(kFromUiSettings);
        FillOptionFields(kFromUiSettings, false);
        FillPreferences();
        FillPoints();
        FreeRoutes();
        break;
    // Only the mode changes. The added bit is saved so that Finish can commit it or GiveUp can
    // restore m_modeBeforeAdd.
    case 1:
        // Planned, selected and given a slot only once its route is there.
        m_addedBit = RouteOptionBit(course.Body().eRouteOption);
        m_modeBeforeAdd = m_request.uRouteMode;
        m_request.uRouteMode |= m_addedBit;
        break;
    case 2: {
        // The start is replaced when it is not user-chosen or invalid, and the via points are
        // always dropped before the request is built.
        const _tagUISTRUCT_COURSEPOS& start = course.Body().lStartPosInfo;
        if (course.Body().bStartUserPos == 0 || !start.IsValid()) {
            course.ClearStartPoint();
            StartFromGps();
        }
        course.ClearViaPoints();
        m_request = RouteRequest{};
        FillRouteModeFrom(kFromUiSettings);
        FillOptionFields(kFromUiSettings, false);
        FillPreferences();
        FillPoints();
        FreeRoutes();
        break;
    }
    case 4:
        StartCheck();
        course.Body().bGoalUserPos = 1;
        m_request = RouteRequest{};
        FillRouteModeFrom(kFromCourse);
        FillOptionFields(kFromCourse, false);
        FillPreferences();
        FillPoints();
        FreeRoutes();
        break;
    case 5: {
        FreeRoutes();
        // Detour links are added only when some link lies ahead.
        std::vector<int32_t> ahead(kMaxDetourLinks);
        const int n = links.RouteLinksAhead(kDetourAheadM, ahead.data(), kMaxDetourLinks);
        if (n > 0) links.AddDetourLinks(n, ahead.data());
        StartCheck();
        FillPoints();
        // Keeps the request's route mode and goal type, and refreshes only points and option
        // fields.
        FillOptionFields(kFromCourse, true);
        break;
    }
    case 6: {
        // The flag is set by Continue for a deferred action. It is consumed here to start guidance
        // with the selected option's slot before the routes are freed. The request is then
        // reloaded.
        if (g_bAdoptRouteOnDrive == 1) {
            g_bAdoptRouteOnDrive = 0;
            const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
            if (slot >= 0) links.StartGuidanceWithRoute(slot);
            else DebugTrace(1, "[ROUTE] option 0x%x has no route slot; nothing adopted\n", g_nSelectedRouteOption);
            m_request = links.LoadRouteRequest();
        }
        FreeRoutes();
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        // Avoid links held in the UI info are handed over once and then cleared.
        if (info->GetAvoidLinkCount() > 0) links.AddAvoidLinks(info->GetAvoidLinkCount(), info->GetAvoidLinks());
        info->SetAvoidLinks(nullptr, 0);
        FillPoints();
        m_request.uRouteMode = static_cast<uint32_t>(g_nSelectedRouteOption);
        break;
    }
    case 7: {
        FreeRoutes();
        links.RestoreAllLinkSets();
        // FillPoints runs after this, so a valid course start still overrides the car's position.
        m_request.points.start = links.CurrentPosition();
        FillPoints();
        break;
    }
    case 8:
        FreeRoutes();
        FillPoints();
        // Set after FillPoints, so the car's position is the start whatever the course holds.
        m_request.points.start = links.CurrentPosition();
        FillRouteModeFrom(kFromCourse);
        FillOptionFields(kFromCourse, true);
        break;
    // The loaded request is not reset here; mode and options come from the routed course.
    case 9:
        StartCheck();
        course.Body().bGoalUserPos = 1;
        FillRouteModeFrom(kFromRouted);
        FillOptionFields(kFromRouted, false);
        FillPoints();
        FreeRoutes();
        break;
    case 10: {
        // Plans on from the car's position without the next via point.
        const int32_t code = links.NextRoutePointCode();
        const int index = ViaPointCodeToIndex(code);
        const int routedVias = course.GetRoutedCourse().GetPointCount(1);
        // A next route point that is no via point gives -1: nothing to
        // remove then.
        if (code == kGoalCode || index < 0 || index > routedVias - 1) {
            DebugTrace(2, "[ROUTE] next route point %d is no via point; nothing planned\n", code);
            GiveUp(0, false, kEventRouteGivenUp);
            return false;
        }
        m_request = RouteRequest{};
        FillRouteModeFrom(kFromRouted);
        FillOptionFields(kFromRouted, true);
        FillPreferences();
        course.ClearPoint(0, 1);
        StartFromGps();
        FillPoints();
        FreeRoutes();
        break;
    }
    default:
        StartCheck();
        m_request = RouteRequest{};
        FillRouteModeFrom(kFromUiSettings);
        FillOptionFields(kFromUiSettings, false);
        FillPreferences();
        FillPoints();
        FreeRoutes();
        break;
    }
    links.StoreRouteRequest(m_request);
    return true;
}

// ---- update -----------------------------------------------------------------------------

void ChapterRouteProgress::FillLines() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    const MapPoint here = links.CurrentPosition();
    // Straight-line distance from the car. A non-positive result gives 0, which
    // FormatDestinationLine shows as 1 m.
    const double d = GetDistanceUTM(here, m_lDestPos);
    const uint32_t metres = d > 0 ? static_cast<uint32_t>(d) : 0;
    m_distanceLine = FormatDestinationLine(links.Text(2, kTextDistanceLabel), metres, m_szDestName);
    std::u16string code;
    // The code line falls back to a fixed text when the destination has no position code.
    if (FormatPositionCode(m_lDestPos, &code)) m_codeLine = u" " + code;
    else m_codeLine = u" " + links.Text(2, kTextNoPositionCode);
    BoardHelper helper;
    helper.SetControlText(kRouteProgressDistanceControl, m_distanceLine.c_str());
    helper.SetControlText(kRouteProgressCodeControl, m_codeLine.c_str());
}

// Up to eight transitions run in one update, so states that finish at once don't each cost a
// frame. A step that is still waiting returns at once.
void ChapterRouteProgress::RunStateMachine() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    for (int pass = 0; pass < 8; ++pass) {
        switch (m_nState) {
        case kStateFrame:
            // The painter returns 1 once the frame around the destination is ready. After 5000 ms
            // without it, the screen moves on anyway.
            if (m_painter.Step(m_lDestPos.x, m_lDestPos.y) == 1) {
                m_nState = kStateShow;
                break;
            }
            if (platform::GetTickCount() - m_activatedTick < kFirstFrameBoundMs) return;
            DebugTrace(1, "[ROUTE] no map frame after %u ms; planning goes on without it\n", kFirstFrameBoundMs);
            m_nState = kStateShow;
            break;
        case kStateShow: {
            m_painter.Copy(kRouteProgressMapControl, 0, 0);
            FillLines();
            BoardHelper helper;
            helper.SetControlTextRes(kRouteProgressStatusControl, 2, kTextPlanning);
            helper.RedrawBoard(true);
            // The first-frame status is broadcast once per activation, since m_bFrameShown is
            // reset only in ActiveChapter.
            if (m_bFrameShown == 0) {
                m_bFrameShown = 1;
                links.BroadcastStatus(kStatusFirstMapFrame, 0);
            }
            m_nRouteStep = 0;
            m_nPlanCount = 0;
            // Prepare already gave up and posted its event; nothing is planned.
            if (!m_prepared) {
                m_nState = kStateFinished;
                return;
            }
            links.BroadcastStatus(kStatusPlanningStarted, 1);
            m_nState = kStatePlan;
            break;
        }
        case kStatePlan: {
            BoardHelper helper;
            helper.SetControlTextRes(kRouteProgressStatusControl, 2, kTextPlanning);
            // 0 means still waiting; -1 means GiveUp has already set the finished state.
            const int step = RouteStep();
            if (step != 1) return;
            m_nGatherStep = 0;
            m_nState = kStateGather;
            break;
        }
        case kStateGather: {
            const int step = GatherStep();
            if (step != 1) return;
            // These route types plan once. Mode 15 plans four times, and the full option-flag mode
            // three times: for 0x702, counts 1 and 2 go back to planning and 3 finishes.
            if (m_routeType == 1 || m_routeType == 6 || m_routeType == 7) {
                m_nState = kStateFinish;
            } else {
                ++m_nPlanCount;
                if (m_request.uRouteMode == 15) m_nState = m_nPlanCount >= 4 ? kStateFinish : kStatePlan;
                else if ((m_request.uRouteMode & kOptionBits) == kOptionBits)
                    m_nState = m_nPlanCount >= 3 ? kStateFinish : kStatePlan;
                else m_nState = kStateFinish;
            }
            // Later passes skip the goal-road question and send the next request straight away.
            m_nRouteStep = 1;
            break;
        }
        case kStateFinish:
            // The state is set first so that a later update never runs Finish twice.
            m_nState = kStateFinished;
            Finish();
            links.BroadcastStatus(kStatusPlanningEnded, 1);
            return;
        default:
            return;
        }
    }
}

void ChapterRouteProgress::PrepareGoalRoad() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    const int question = GoalRoadQuestion(links.CheckGoalRoad(m_request.points.goal));
    if (question == 0) return;
    const uint32_t answer = links.ShowMessage(4, question, 0);
    // Only a yes changes the goal type to 0 and stores the request. Any other answer keeps the
    // planned goal type.
    if (answer == kMsgResultYes) {
        m_request.sOption.eGoalType = 0;
        links.StoreRouteRequest(m_request);
    }
}

int ChapterRouteProgress::RouteStep() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // While a message box is open, for example the goal-road question, planning waits.
    if (links.MessageBoxOpen()) return 0;
    Course& course = CurrentCourse();
    switch (m_nRouteStep) {
    case 0:
        // These route types plan from an existing guidance or request and skip the goal-road
        // check.
        if (m_routeType != 1 && m_routeType != 5 && m_routeType != 6 && m_routeType != 8 && m_routeType != 10)
            PrepareGoalRoad();
        m_nRouteStep = 1;
        [[fallthrough]];
    case 1: {
        course.ResetViaIndex();
        int result = 0;
        switch (m_routeType) {
        case 7:
        case 8:
            // Types 7 and 8 take TPEG use from the current course and store the request before
            // re-routing, with mode 1 for type 7 and 2 for type 8.
            m_request.sOption.bTP = course.Body().bRouteWithTPEG;
            links.StoreRouteRequest(m_request);
            result = links.DoReRoute(m_request, m_routeType == 7 ? 1 : 2);
            break;
        case 6: result = links.DoReRoute(m_request, 3); break;
        case 5: result = links.DoReRoute(m_request, 4); break;
        case 10: result = links.DoReRoute(m_request, 5); break;
        default: result = links.PlanRoute(m_request, 0); break;
        }
        // 1 means the request was accepted; later calls poll its status.
        if (result == 1) {
            m_nRouteStep = 2;
            return 0;
        }
        const int via = course.GetPointCount(1);
        const int message = PlanResultMessage(result, via);
        DebugTrace(2, "[ROUTE] plan refused: %d (message %d)\n", result, message);
        GiveUp(message, true, message != 0 ? kEventRouteFailedMessage : kEventRouteGivenUp);
        return -1;
    }
    default: {
        // 1 is done and -700 is failed; any other status keeps waiting.
        const int status = links.GetRouteStatus();
        if (status == 1) return 1;
        if (status != -700) return 0;
        const int32_t error = links.LastRouteError();
        // Errors -624 and -625 get their own messages 143 and 144; any other error gets 142.
        const int message = error == -624 ? 143 : error == -625 ? 144 : 142;
        DebugTrace(2, "[ROUTE] planning failed: error %d (message %d)\n", error, message);
        // One more option that failed leaves the routes planned before.
        if (m_addedBit == 0) FreeRoutes();
        GiveUp(message, true, kEventRouteFailedMessage);
        return -1;
    }
    }
}

int ChapterRouteProgress::GatherStep() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    if (m_nGatherStep == 0) {
        // Gathering is started once and then polled until idle. A refused start gives up without a
        // message.
        if (links.DoSimpleGathering() != 1) {
            DebugTrace(2, "[ROUTE] gathering not started\n");
            GiveUp(0, true, kEventRouteGivenUp);
            return -1;
        }
        m_nGatherStep = 1;
    }
    if (links.IsGatheringIdle() != 1) return 0;
    links.SetReRouteState(0);
    links.SetPendingNotice(0);
    return 1;
}

void ChapterRouteProgress::GiveUp(int messageId, bool endStatus, int32_t event) {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // Restores the mode that Prepare widened for route type 1. The globals were never changed, so
    // only the request needs it.
    if (m_addedBit != 0) {
        // The option was never added: the request asks for what was planned.
        m_request.uRouteMode = m_modeBeforeAdd;
        links.StoreRouteRequest(m_request);
        m_addedBit = 0;
    }
    m_nState = kStateFinished;
    if (messageId != 0) links.ShowMessage(1, messageId, 5000);
    // endStatus is false only when planning was never announced as started.
    if (endStatus) links.BroadcastStatus(kStatusPlanningEnded, 1);
    links.PostChapterEvent(event);
}

// ---- finish -----------------------------------------------------------------------------

void ChapterRouteProgress::CopyRouted() {
    Course& course = CurrentCourse();
    // The routed course becomes a copy of the current course. Route types 9 and 10 read it for
    // their mode and options.
    course.GetRoutedCourse().Assign(course.Body());
}

void ChapterRouteProgress::Continue() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    const int32_t deferred = links.DeferredRouteAction();
    // A deferred action of 1 to 3, outside companion mode, sets the flag that the next type-6
    // Prepare consumes. It posts done and home, and for 2 or 3 also the route-info event.
    if (!links.CompanionMode() && deferred >= 1 && deferred <= 3) {
        links.ClearDeferredRouteAction();
        g_bAdoptRouteOnDrive = 1;
        links.PostChapterEvent(kEventRouteDone);
        links.PostChapterEvent(kChapterEventHome);
        if (deferred != 1) links.PostChapterEvent(kEventRouteInfoAsked);
        return;
    }
    links.PostChapterEvent(kEventRouteDone);
}

void ChapterRouteProgress::AdoptAtOnce() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // The new route must be guidable before the old guidance stops.
    if (links.GetRouteLinkCount() <= 0 || links.IsRouteSlotReady(0) != 1) {
        DebugTrace(1, "[ROUTE] the new route cannot be guided; guidance stays as it was\n");
        links.PostChapterEvent(kEventRouteGivenUp);
        return;
    }
    links.StopGuidance();
    links.ClearGuideRoute();
    if (links.SetGuideRouteSlot(0) != 1) {
        DebugTrace(1, "[ROUTE] route slot 0 refused by guidance\n");
        links.PostChapterEvent(kEventRouteGivenUp);
        return;
    }
    links.SelectAADSlot(0);
    links.ClearAllLinkSets();
    links.BFreeAllRouteResults();
    links.ClearRouteSlots();
    links.StartGuidance();
    Course& course = CurrentCourse();
    // Request and driven distance go into the course, and the course is saved, only when the guide
    // data was saved.
    if (links.SaveGuideData() == 1) {
        course.RouteRequestData() = m_request;
        course.m_nDrivingDistance = links.DrivenDistanceM();
        links.SaveCourse();
    }
    links.ResetRouteMatch();
    links.PostChapterEvent(kEventRouteAdopted);
}

void ChapterRouteProgress::Finish() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // On success the route-type-1 bit is committed to the globals and becomes the selected option,
    // with its own slot.
    CurrentCourse().ClearBackup(2);
    if (m_addedBit != 0) {
        g_uPlannedRouteOptions |= m_addedBit;
        g_nSelectedRouteOption = static_cast<int32_t>(m_addedBit);
        AddRouteOptionSlot(static_cast<int32_t>(m_addedBit));
        m_addedBit = 0;
    }
    switch (m_routeType) {
    case 1:
        Continue();
        break;
    case 6: {
        // Clears the adopt flag and guides with slot 0, then copies the course and continues.
        g_bAdoptRouteOnDrive = 0;
        links.StartGuidanceWithRoute(0);
        CopyRouted();
        Continue();
        break;
    }
    case 7:
        AdoptAtOnce();
        break;
    case 10:
        // Route type 10 copies the course after adoption, even when AdoptAtOnce posted the
        // given-up event; route type 7 does not copy.
        AdoptAtOnce();
        CopyRouted();
        break;
    default:
        CopyRouted();
        Continue();
        break;
    }
}
