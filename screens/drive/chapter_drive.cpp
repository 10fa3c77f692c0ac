/*
 * Drives map chapters 16 and 95 on top of MapDriveScreen. Activation loads the board, installs the
 * custom scene procedure and the guidance panel before base activation; deactivation undoes these
 * in reverse. Remote messages cycle the view layout or move the map. A touch on the map tries a
 * POI pick, then a map-object pick, then a plain map position, and fills the shared pick record
 * before a companion event is posted. Other control events go to the scene handlers.
 */
#include "screens/drive/chapter_drive.h"

#include <memory>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "positioning/gps_module.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/map_move.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/highway_panel.h"
#include "screens/drive/scene_handler.h"
#include "screens/drive/simulation_panel.h"
#include "screens/settings/menu_functions.h"
#include "render/module_draw.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/reg_dest.h"
#include "settings/theme_proposal.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/run_record.h"
#include "shell/chapter_manager.h"
#include "shell/program_services.h"
#include "shell/route_course_helpers.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "shell/window_messages.h"
#include "uikit/board_manager.h"
#include "uikit/popup.h"

// The base screen configuration of every ChapterDrive receives this counter by address.
int32_t g_driveQuietTicks = 0;

namespace {

int ProgramDriveServiceTick(int) { return CMgrDriveService::Instance().OnTimer(); }
// When the hook is null, RunDriveServiceTick uses ProgramDriveServiceTick.
DriveServiceTickFn g_driveTick = nullptr;

MapPoint MatchedPosition() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    return gps ? gps->GetMatchedPosition() : MapPoint{};
}

UISettingRecord* UiRecord() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

void SaveMapSettings() {
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) ui->SaveMapSetting();
}

// A registered id of 0 never matches, so an unregistered name cannot match message 0.
bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

}  // namespace

DriveMapPick& MapPickRecord() {
    // One record shared by the map touch, the theme proposal and whoever reads the pick next.
    static DriveMapPick pick;
    return pick;
}

void OpenIncidentFromMap(int32_t incidentRecord) {
    if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) {
        // The request fields are set before event 20 is posted, so the receiving chapter can read
        // them. The event is posted even without UI info.
        info->m_nIncidentRequest = 2;
        info->m_nIncidentRecord = incidentRecord;
    }
    ChapterManager::PostChapterEvent(20);
}

void SetDriveServiceTick(DriveServiceTickFn tick) { g_driveTick = tick; }
int RunDriveServiceTick(int mode) { return g_driveTick ? g_driveTick(mode) : ProgramDriveServiceTick(mode); }

// ---- ChapterDrive ----------------------------------------------------------------

ChapterDrive::ChapterDrive(int32_t chapterId)
    : MapDriveScreen(chapterId, {95, kDriveReroutePopup, chapterId == 16 ? kDriveZoomPopupA : 0,
                                 chapterId == 16 ? kDriveZoomPopupB : 0, &g_driveQuietTicks, true, true}) {
    DebugTrace(3, "ChapterDrive::ChapterDrive\n");
    // Only chapter 95 keeps the car at the middle, and only chapter 16 gets the two zoom popups.
    m_painter.SetCarAtMiddle(chapterId == 95);
}

ChapterDrive::~ChapterDrive() {
    DebugTrace(3, "ChapterDrive::~ChapterDrive\n");
    // Leaving chapter 95 resets the drive service mode to 0.
    if (m_chapterId == 95) CMgrDriveService::Instance().SetMode(0);
}

void ChapterDrive::PrepareMapControl() {
    BoardHelper helper;
    int32_t width = 0, height = 0;
    // The painter size changes only when the control exists and has a positive size.
    if (helper.GetControlSize(kDriveMapControl, &width, &height) && width > 0 && height > 0) {
        m_painter.SetScreenSize(width, height);
        // The map control gets a picture of its own (the script's image
        // is shared through the pool).
        helper.FillControlImage(kDriveMapControl, 0);
    }
}

void ChapterDrive::ActiveChapter() {
    DebugTrace(3, "ChapterDrive::ActiveChapter\n");
    // Without a board host, no scene procedure is installed, but the guidance panel and the base
    // activation still happen.
    if (NvBoardManager* host = ChapterBoardHost()) {
        if (host->LoadBoard(kDriveBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kDriveBoardId);
        host->SetCustomSceneProc(&m_sceneProc);
        ActivateSceneProc(&m_sceneProc);
    }
    SetActiveGuidePanel(&m_guidePanel);
    BaseChapterDrive::ActiveChapter();
    // Driving is activated with true only on chapter 16.
    ActivateDriving(m_chapterId == 16);
}

void ChapterDrive::DeActiveChapter() {
    DeactivateDriving();
    // The active guidance panel is cleared only if it is still this chapter's, so another
    // chapter's panel is kept.
    if (ActiveGuidePanel() == &m_guidePanel) SetActiveGuidePanel(nullptr);
    HighwayPanelPart::ResetRoadMarkers();
    if (NvBoardManager* host = ChapterBoardHost()) host->SetCustomSceneProc(nullptr);
}

bool ChapterDrive::OnScreenMessage(uint32_t message, uint64_t wParam, int64_t) {
    if (message == kWmSize) {
        PrepareMapControl();
        ResetRedraw();
    } else if (Is(message, "BMSG_RMC_MAPVIEW")) {
        NextViewLayout();
        SaveMapSettings();
        ResetRedraw();
    } else if (Is(message, "BMSG_RMC_MAPMOVE")) {
        // Map moves are ignored outside chapter 16 but still count as handled.
        if (m_chapterId == 16) RemoteMapMove(wParam);
    } else {
        // Unhandled messages return false so the caller can process them.
        return false;
    }
    return true;
}

// The served view: the left one when only it shows, or when two show and
// the guidance panel covers the right half.
bool ChapterDrive::ZoomsLeftView() {
    const UISettingRecord* r = UiRecord();
    // Without settings, screen mode 3 serves the right view.
    const int32_t s = r ? r->eMapScreenMode : 3;
    if (s == 2) return true;
    if (s == 1) return m_guidePanel.IsLeftSide() != 1;
    return false;
}

void ChapterDrive::NextViewLayout() {
    UISettingRecord* r = UiRecord();
    if (!r) return;
    int32_t& s = r->eMapScreenMode;
    int32_t& l = r->eLeftMapMode;
    int32_t& rm = r->eRightMapMode;
    // The layout steps through five states: (3,1,1), (3,1,2), (1,1,2), (1,2,1), (1,1,1), then back
    // to (3,1,1). The fields are screen mode, left map mode and right map mode.
    if (s == 2 && l == 1) {
        l = 2;
    } else if (s == 3 && rm == 1) {
        rm = 2;
    } else if (s == 2 || s == 3) {
        s = 1, l = 1, rm = 2;
    } else if (s == 1 && l == 1 && rm == 2) {
        l = 2, rm = 1;
    } else if (s == 1 && l == 2 && rm == 1) {
        l = 1, rm = 1;
    } else {
        s = 3, l = 1;
    }
}

void ChapterDrive::RemoteMapMove(uint64_t direction) {
    UISettingRecord* r = UiRecord();
    const int32_t s = r ? r->eMapScreenMode : 3;
    const int32_t width = m_painter.ScreenWidth(), height = m_painter.ScreenHeight();
    int32_t x = width / 2;
    const int32_t y0 = height / 2;
    const int32_t mode = m_guidePanel.GetMode();
    // With panel mode 1 in split screen, the touch goes to the view away from the panel. For other
    // modes, bits outside 0x14a choose the left quarter.
    if (mode == 1) {
        if (s == 1) x = m_guidePanel.IsLeftSide() == 1 ? width * 3 / 4 : width / 4;
    } else {
        x = (mode & ~0x14a) == 0 ? width * 3 / 4 : width / 4;
    }
    int32_t y = y0;
    // Directions 0 to 3 move the point 100 pixels up, down, left or right; any other value touches
    // the centre point.
    if (direction == 0) y -= 100;
    else if (direction == 1) y += 100;
    else if (direction == 2) x -= 100;
    else if (direction == 3) x += 100;
    MapTouch(x, y, 0);
}

void ChapterDrive::ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) {
    if (layoutId == 0) return;
    UISettingRecord* r = UiRecord();
    if (m_chapterId == 16 && layoutId == kDriveMapControl) {
        // In screen mode 2, a touch on the main map serves the left view.
        MapTouch(x, y, r && r->eMapScreenMode == 2 ? 1 : 0);
        return;
    }
    if (m_chapterId == 16 && layoutId == kDriveLeftMapControl) {
        BoardHelper helper;
        int32_t cx = 0, cy = 0;
        helper.GetControlPos(kDriveSplitCopyControl, &cx, &cy, 0, 1);
        // The left map copy's touches are shifted by the split-copy control's y, so they land in
        // map coordinates.
        MapTouch(x, y - cy, 1);
        return;
    }
    TakeSceneResult(DispatchSceneHandlerEvent({m_chapterId, &m_painter, layoutId, value, action}));
}

void ChapterDrive::MapTouch(int32_t x, int32_t y, int viewArgument) {
    // viewArgument 1 selects view 0, the left view; any other value selects view 1.
    const int viewIndex = viewArgument == 1 ? 0 : 1;
    DrawModuleSeam* draw = &CurrentDrawModule();
    const ScreenPoint point{x, y};
    int32_t found = 0;
    DriveMapPick& pick = MapPickRecord();
    if (draw && draw->PickPOI(viewIndex, point, &found) == 1) {
        pick.poiPickKind = 2;
        pick.poiPickId = found;
        OpenPlaceInformation(m_chapterId, found);
        return;
    }
    if (draw && draw->PickMapObject(viewIndex, point, &found) == 1) {
        OpenIncidentFromMap(found);
        return;
    }
    const DrawViewState* state = viewArgument == 1 ? m_painter.GetLeftViewState() : m_painter.GetRightViewState();
    if (!state) return;
    MapPoint map;
    if (!draw || draw->ScreenToMap(viewIndex, point, &map) != 1) return;
    // A point outside the service area is replaced by the matched car position.
    if (map.x < kServiceAreaMinX || map.x > kServiceAreaMaxX || map.y < kServiceAreaMinY ||
        map.y > kServiceAreaMaxY)
        map = MatchedPosition();
    pick.viewFlag = state->directionFlag;
    pick.scaleLevel = state->scaleLevel;
    pick.positionKind = 3;
    pick.x = map.x;
    pick.y = map.y;
    // The pick record and the active split view are set before event 13 is posted, so the next
    // screen finds them.
    MapScreenPainter::SetActiveSplitView(static_cast<uint8_t>(viewIndex));
    CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 13);
}

void ChapterDrive::ProposeThemePoint() {
    CMgrConfigActiveTheme* theme = CMgrConfigActiveTheme::Instance();
    int32_t placeId = 0, value = 0;
    // Nothing happens unless a theme proposal succeeds at the matched position. Kind 1 marks a
    // proposal, where a map touch writes kind 2.
    if (!theme || theme->ProposeTheme(MatchedPosition(), &placeId, &value) != 1) return;
    DriveMapPick& pick = MapPickRecord();
    pick.poiPickKind = 1;
    pick.poiPickId = placeId;
    pick.poiPickValue = value;
    OpenPlaceInformation(m_chapterId, placeId);
}

// At the destination: the full trip report, opened when the driver wants
// trip reports.
void ChapterDrive::OnArrival() {
    TripReportPart& report = TheTripReport();
    // The report is built every time, even when it is not opened.
    report.BuildTripReport(0);
    const UISettingRecord* r = UiRecord();
    if (r && r->bUseTrip) report.Open(m_chapterId);
}

// The guidance panel mode from this tick's guidance; 1 when it changed.
int ChapterDrive::UpdatePanel() {
    return m_guidePanel.Update(GuidePanelInputsOf(CurrentDriveGuideView(), UiRecord()));
}

// The painter gets the panel mode and side before each frame step.
void ChapterDrive::BeforeFrameStep() { m_painter.SetPanelMode(m_guidePanel.GetMode(), m_guidePanel.IsLeftSide()); }

void ChapterDrive::ComposeNotices() {
    // Only chapter 16 offers traffic re-routes and theme points, but both chapters warn about
    // reset settings.
    if (m_chapterId == 16) {
        OfferTrafficReroute(m_chapterId);
        ProposeThemePoint();
    }
    WarnUserSettingsReset();
}

void ChapterDrive::OnRerouteShown(bool traffic) {
    MapDriveScreen::OnRerouteShown(traffic);
    CMgrDriveService::Instance().EndVoiceDuck();
}

void ChapterDrive::OnRerouteEnded(bool taken) {
    // Road markers are reset only when the re-route was taken.
    if (taken) HighwayPanelPart::ResetRoadMarkers();
    MapDriveScreen::OnRerouteEnded(taken);
}

// Chapters 16 and 95 share the same ChapterDrive factory. The other drive screens, popups and
// scene hooks are installed afterwards.
void RegisterDriveScreens(ChapterFactory& factory) {
    factory.Register(16, [](int32_t id) { return std::make_unique<ChapterDrive>(id); });
    factory.Register(95, [](int32_t id) { return std::make_unique<ChapterDrive>(id); });
    RegisterMapMoveScreen(factory);
    RegisterOtherDriveScreens(factory);
    InstallDrivePopupParts();
    InstallMapViewParts();
    InstallSceneHandlerHooks();
}
