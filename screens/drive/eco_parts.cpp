/*
 * Draws and handles the eco-driving screen parts: the map buttons of chapter 33 and the compact
 * ones of chapter 96, the zoom, map view and map style popups they open, and the eco information
 * panel with three display pages and five setting pages. The popups edit the map fields of the UI
 * settings for the side the half-map painter draws and save them after each change. The panel
 * keeps a working copy of the eco options that only some presses store. Its figures come from
 * ProgramEcoFigures unless SetEcoFiguresSource set a source. InstallEcoParts puts one static
 * instance of each part into the part table.
 */
#include "screens/drive/eco_parts.h"

#include <algorithm>
#include <cmath>

#include "foundation/debug_trace.h"
#include "foundation/nv_string.h"
#include "guidance/module_svc.h"
#include "guidance/trip_info.h"
#include "platform/codepage.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/guide_module_access.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/map_view_popups.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/module_tpeg.h"
#include "shell/board_helper.h"
#include "shell/companion_link.h"
#include "shell/route_course_helpers.h"
#include "shell/ui_format.h"

namespace {

// Zoom text id is this base plus the clamped level, so a level of 5 shows text 258 of table 2.
constexpr int32_t kZoomTextBase = 253;
// The level picture counts down: level 5 shows picture 3142.
constexpr int32_t kLevelPictureBase = 3147;
constexpr int32_t kTextNorthUp = 11;
constexpr int32_t kTextHeadingUp = 196;
constexpr int32_t kTextCompare = 21;
constexpr int32_t kTextDisplacementBase = 23;
constexpr int32_t kTextEconomyUnit = 36;
constexpr int32_t kTextEstimatedFuelBase = 39;
constexpr int32_t kTextOilPriceBase = 78;
constexpr int32_t kTextMorning = 285, kTextDay = 286, kTextMonth = 287, kTextAfternoon = 288, kTextYear = 289;
// A trip time from which the trip line is no longer shown (99:59:00).
constexpr int32_t kTripTimeLimitS = 359940;

// -1 follows the global TPEG setting; 0 or 1, set by SetTrafficEnabledForTest, forces traffic off
// or on.
int g_trafficForTest = -1;
// While null, the panel builds its figures with ProgramEcoFigures.
EcoPanelFigures (*g_figures)() = nullptr;

// Null when there is no UI setting manager; every caller then returns without changing anything.
UISettingRecord* Settings() {
    CMgrConfigUISetting* ui = SceneHandler::UISetting();
    return ui ? &ui->Record() : nullptr;
}

// A failed save is only traced: the changed record stays in memory and is used until the next
// save.
void SaveMap() {
    if (CMgrConfigUISetting* ui = SceneHandler::UISetting())
        if (ui->SaveMapSetting() != 1) DebugTrace(1, "[ECO] the map settings were not saved\n");
}

void SaveUi() {
    if (CMgrConfigUISetting* ui = SceneHandler::UISetting())
        if (ui->SaveUISetting() != 1) DebugTrace(1, "[ECO] the UI settings were not saved\n");
}

// The side the half-map painter draws: left only in screen mode 2.
bool LeftSide(const UISettingRecord& r) { return r.eMapScreenMode == 2; }
// Each returns a reference, so callers write the field of the side being drawn. Screen mode 2
// picks the left fields; any other mode, including the 3 that the map view popup sets, picks the
// right ones.
int32_t& ZoomLevel(UISettingRecord& r) { return LeftSide(r) ? r.eLeftZoomLevel : r.eRightZoomLevel; }
int32_t& MapMode(UISettingRecord& r) { return LeftSide(r) ? r.eLeftMapMode : r.eRightMapMode; }
int32_t& Direction(UISettingRecord& r) { return LeftSide(r) ? r.eLeftMapDirection : r.eRightMapDirection; }

// The forced value wins over the global TPEG flag, which counts as on only when it equals 1.
bool TrafficEnabled() {
    if (g_trafficForTest >= 0) return g_trafficForTest == 1;
    return CMgrConfigGlobalData::Instance().m_tpeg == 1;
}

// Texts come from table 2; a missing text gives an empty string, so the formatted lines still
// build.
std::u16string Text2(int id) {
    const char16_t* t = BoardHelper::GetText(2, id);
    return t ? std::u16string(t) : std::u16string();
}
std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Null when no part of that name is installed; every caller skips the call in that case.
template <class Part>
Part* FindPart(const char* name) {
    return FindInstalledPart<Part>(name);
}

// The compass button opens the view popup and the style popup together. Without a painter the
// state is null, and the view popup then shows the north-up images and text.
void OpenViewPopups(const SceneEventRecord& record) {
    const DrawViewState* state = record.painter ? record.painter->GetRightViewState() : nullptr;
    if (auto* view = FindPart<MapViewPopupSceneHandler>("MapViewPopupSceneHandler")) view->Open(state);
    if (auto* style = FindPart<MapStylePopupSceneHandler>("MapStylePopupSceneHandler")) style->Open();
}

void OpenZoom() {
    if (auto* zoom = FindPart<ZoomPopupSceneHandler>("ZoomPopupSceneHandler")) zoom->Open();
}

// Without a view state the level falls back to the zoom setting of the drawn side. The level is
// clamped so that the text id stays inside the zoom text range.
void ShowCompassAndZoom(BoardHelper& helper, const SceneDrawRecord& record, int32_t compass, int32_t zoom) {
    const DrawViewState* state = record.painter ? record.painter->GetRightViewState() : nullptr;
    const int32_t image = EcoCompassImage(state);
    helper.SetControlAltImages(compass, image, image);
    int32_t level = state ? state->scaleLevel : 0;
    if (!state) {
        if (UISettingRecord* r = Settings()) level = ZoomLevel(*r);
    }
    level = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    helper.SetControlTextRes(zoom, 2, kZoomTextBase + level);
}

}  // namespace

// The heading is first brought into 0-359 (-90 becomes 270), then turned into one of 24 images in
// 15-degree steps, offset by 7 degrees. Heading 0 gives (367 % 360) / 15 = 0, so image 2047;
// heading 90 gives 277 / 15 = 18, so image 2065; heading 8 gives 359 / 15 = 23, so image 2070. A
// null state gives 2047, and direction flag 1 gives 2071 at any heading.
int32_t EcoCompassImage(const DrawViewState* state) {
    if (!state) return 2047;
    if (state->directionFlag == 1) return 2071;
    const int heading = ((state->mapHeadingDeg % 360) + 360) % 360;
    return 2047 + (367 - heading) % 360 / 15;
}

// ---- map buttons -----------------------------------------------------------------

void EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(int enabled) { g_trafficForTest = enabled; }

// Outside chapter 33 only group 27 is hidden. In chapter 33 every compass, zoom and traffic
// control is hidden first, and then one compass and zoom pair is shown. The traffic flag is read
// only here, so Update and OnControlEvent keep using it until the next activation.
void EcoMapButtonsSceneHandler::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    BoardHelper helper;
    if (chapterId != 33) {
        helper.ShowControl(27, 0);
        return;
    }
    for (int32_t id : {29, 30, 31, 32, 33, 34, 36, 37}) helper.ShowControl(id, 0);
    m_traffic = TrafficEnabled();
    if (m_traffic) {
        m_compass = 29, m_zoom = 30;
        helper.ShowControl(28, 1);
        helper.ShowControl(35, 0);
    } else {
        m_compass = 36, m_zoom = 37;
        helper.ShowControl(28, 0);
        helper.ShowControl(35, 1);
    }
    helper.ShowControl(m_compass, 1);
    helper.ShowControl(m_zoom, 1);
    helper.SetSubControlFlag(27, 1);
}

// Group 27 is shown again on each draw of chapter 33, because Activate leaves it hidden in other
// chapters.
void EcoMapButtonsSceneHandler::Update(const SceneDrawRecord& record) {
    BoardHelper helper;
    if (record.chapterId != 33) {
        helper.ShowControl(27, 0);
        return;
    }
    helper.ShowControl(27, 1);
    ShowCompassAndZoom(helper, record, m_compass, m_zoom);
    if (!m_traffic) return;
    // The traffic time controls 31-34 are filled only in the traffic layout, where 28 is shown.
    ShowTrafficTime(helper, {31, 32, 33, 34});
}

// Presses count only in chapter 33. The compass, the zoom and the four traffic time controls each
// open their popups and return kSceneKeepPopups.
int EcoMapButtonsSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    if (record.chapterId != 33) return 0;
    const int32_t id = record.layoutId;
    if (id == m_compass) {
        OpenViewPopups(record);
        return kSceneKeepPopups;
    }
    if (id == m_zoom) {
        OpenZoom();
        return kSceneKeepPopups;
    }
    if (m_traffic && id >= 31 && id <= 34) {
        OpenShortcutPopup(record.chapterId);
        return kSceneKeepPopups;
    }
    return 0;
}

// The compact layout of chapter 96 has fixed compass 39 and zoom 40 and no traffic controls.
void EcoCompactMapButtonsSceneHandler::Update(const SceneDrawRecord& record) {
    BoardHelper helper;
    if (record.chapterId != 96) {
        helper.ShowControl(38, 0);
        return;
    }
    helper.ShowControl(38, 1);
    ShowCompassAndZoom(helper, record, 39, 40);
}

// Unlike the chapter 33 buttons, these presses return kSceneRedrawBoard after opening the popup.
int EcoCompactMapButtonsSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    if (record.chapterId != 96) return 0;
    if (record.layoutId == 39) {
        OpenViewPopups(record);
        return kSceneRedrawBoard;
    }
    if (record.layoutId == 40) {
        OpenZoom();
        return kSceneRedrawBoard;
    }
    return 0;
}

// ---- zoom popup ---------------------------------------------------------------------------

namespace {
// 0 means no refresh is pending; the zoom popup sets kEcoRefreshZoomPopup on each of its presses.
int32_t g_pendingRefresh = 0;
}  // namespace

void SetEcoPendingRefresh(int32_t code) { g_pendingRefresh = code; }

// Reading clears the code, so each code is handed out once; a second call returns 0.
int32_t TakeEcoPendingRefresh() {
    const int32_t code = g_pendingRefresh;
    g_pendingRefresh = 0;
    return code;
}

// An open popup is left as it is, so a repeated press does not reopen it or restart its time-out.
void ZoomPopupSceneHandler::Open() {
    BoardHelper helper;
    if (helper.IsPopupOpen(kEcoZoomPopup)) return;
    helper.OpenPopup(kEcoZoomPopup, 1, kEcoPopupKeepMs, 0);
    for (int32_t id = 308; id <= 314; ++id) helper.SetSubControlFlag(id, 1);
    ShowLevel();
}

// The slide bar and the picture both show the clamped level, even when the stored value lies
// outside the range.
void ZoomPopupSceneHandler::ShowLevel() {
    UISettingRecord* r = Settings();
    if (!r) return;
    const int32_t level = std::clamp(ZoomLevel(*r), kMinZoomLevel, kMaxZoomLevel);
    BoardHelper helper;
    helper.StepSlidebarBack(307, level);
    helper.SetControlImage(315, kLevelPictureBase - level);
}

void ZoomPopupSceneHandler::Update(const SceneDrawRecord&) {
    if (BoardHelper().IsPopupOpen(kEcoZoomPopup)) ShowLevel();
}

// Only the slide bar 307 and the buttons 316 and 317 count, and only while the popup is open. The
// refresh code is set before the settings are checked, so it is set even when no settings exist.
int ZoomPopupSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    BoardHelper helper;
    if (!helper.IsPopupOpen(kEcoZoomPopup)) return 0;
    const int32_t id = record.layoutId;
    if (id != 307 && id != 316 && id != 317) return 0;
    SetEcoPendingRefresh(kEcoRefreshZoomPopup);
    UISettingRecord* r = Settings();
    if (!r) return 0;
    int32_t& level = ZoomLevel(*r);
    const int32_t now = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    int32_t next = now;
    // The plus button 316 steps up only from 13 or less, and the minus button 317 steps down only
    // from 2 or more: level 13 becomes 14, but 14 stays 14 on plus.
    if (id == 307) next = helper.GetSlidebarRemaining(307);
    else if (id == 316 && now <= 13) next = now + 1;
    else if (id == 317 && now >= 2) next = now - 1;
    next = std::clamp(next, kMinZoomLevel, kMaxZoomLevel);
    // The manual-zoom flag and tick of the drawn side are set on every accepted press, even when
    // the level does not change.
    const uint32_t tick = platform::GetTickCount();
    if (LeftSide(*r)) ManualZoomLeft = 1, ManualZoomLeftTick = tick;
    else ManualZoomRight = 1, ManualZoomRightTick = tick;
    // The comparison uses the stored value, not the clamped one, so a stored level outside the
    // range is written back clamped and saved.
    if (next == level) return kSceneRedrawBoard;
    level = next;
    SaveMap();
    ShowLevel();
    return kSceneNewFrameKeepPopups;
}

// ---- map view popup ------------------------------------------------------------------------

void MapViewPopupSceneHandler::Open(const DrawViewState* state) {
    // Returns at once if the popup is already open, so its images and text are set only when it
    // opens.
    BoardHelper helper;
    if (helper.IsPopupOpen(kEcoMapViewPopup)) return;
    helper.OpenPopup(kEcoMapViewPopup, 1, kEcoPopupKeepMs, 0);
    // Heading-up only when a state exists with direction flag 1; otherwise the north-up images and
    // text are shown.
    const bool up = state && state->directionFlag == 1;
    helper.SetControlStateImages(319, up ? 2149 : 2150, up ? 2151 : 2152);
    helper.SetControlTextRes(319, 2, up ? kTextHeadingUp : kTextNorthUp);
}

int MapViewPopupSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    BoardHelper helper;
    if (!helper.IsPopupOpen(kEcoMapViewPopup)) return 0;
    UISettingRecord* r = Settings();
    if (!r) return 0;
    const int32_t id = record.layoutId;
    // The direction button toggles 1 and 2 only in map mode 1 and only from direction 1 or 2; in
    // any other case it only asks for a redraw.
    if (id == 319) {
        int32_t& direction = Direction(*r);
        if (MapMode(*r) != 1 || (direction != 1 && direction != 2)) return kSceneRedrawBoard;
        direction = direction == 1 ? 2 : 1;
        SaveMap();
        return kSceneNewFrame;
    }
    // 320 selects map mode 1 and 321 selects map mode 2; pressing the mode already set saves
    // nothing.
    if (id == 320 || id == 321) {
        const int32_t mode = id == 320 ? 1 : 2;
        if (MapMode(*r) == mode) return kSceneRedrawBoard;
        MapMode(*r) = mode;
        SaveMap();
        return kSceneNewFrame;
    }
    // Screen mode 3 is not 2, so from now on the popups edit the right-side fields. The popup is
    // closed before the companion link is asked to resize.
    if (id == 322) {
        r->eMapScreenMode = 3;
        SaveMap();
        helper.ClosePopup(kEcoMapViewPopup);
        CompanionLink::Instance().ResizeAndPostEvent(33, 34);
        return kSceneRedrawBoard;
    }
    return 0;
}

// ---- map style popup -----------------------------------------------------------------------

int32_t MapStylePopupSceneHandler::StyleOf(int32_t name, int32_t road, int32_t colour) {
    // The checks run in order and the first match wins: (name 1, road 3, colour 1) gives 324.
    // Settings that match none of them give 0.
    if (name == 1) return 324;
    if (road == 3) return 325;
    if (name == 3) return 326;
    if (colour == 1) return 327;
    return 0;
}

// The group is rebuilt on each activation, so the four style buttons 324-327 are never added
// twice.
void MapStylePopupSceneHandler::Activate(int32_t) {
    m_group.Clear();
    for (int32_t id = 324; id <= 327; ++id) m_group.AddById(id);
}

void MapStylePopupSceneHandler::Open() {
    BoardHelper helper;
    if (helper.IsPopupOpen(kEcoMapStylePopup)) return;
    // Each style button gets its image pair before the popup opens; row i belongs to button 324 +
    // i.
    static const int32_t kImages[4][2] = {{2342, 2343}, {2344, 2345}, {2340, 2341}, {2338, 2339}};
    for (int i = 0; i < 4; ++i) helper.SetControlAltImages(324 + i, kImages[i][0], kImages[i][1]);
    helper.OpenPopup(kEcoMapStylePopup, 1, kEcoPopupKeepMs, 0);
    UISettingRecord* r = Settings();
    const int32_t style = !r ? 0
                          : LeftSide(*r) ? StyleOf(r->eLeftMapModeName, r->eLeftMapModeRoad, r->eLeftMapModeColor)
                                         : StyleOf(r->eRightMapModeName, r->eRightMapModeRoad, r->eRightMapModeColor);
    // With no matching style, every button is unchecked.
    if (style) m_group.SelectById(style, true);
    else m_group.UncheckAll(true);
}

// Presses outside 324-327, or made while the popup is closed, are passed on.
int MapStylePopupSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    const int32_t id = record.layoutId;
    if (id < 324 || id > 327 || !BoardHelper().IsPopupOpen(kEcoMapStylePopup)) return 0;
    UISettingRecord* r = Settings();
    if (!r) return 0;
    m_group.SelectById(id, true);
    const bool left = LeftSide(*r);
    int32_t& name = left ? r->eLeftMapModeName : r->eRightMapModeName;
    int32_t& road = left ? r->eLeftMapModeRoad : r->eRightMapModeRoad;
    int32_t& colour = left ? r->eLeftMapModeColor : r->eRightMapModeColor;
    // Pressing the style already in force only redraws and saves nothing.
    if (StyleOf(name, road, colour) == id) return kSceneRedrawBoard;
    // Each row sets exactly one field that StyleOf tests and zeroes the others, so StyleOf maps
    // the written values back to the same button: row {0, 3, 0} gives 325.
    static const int32_t kStyles[4][3] = {{1, 0, 0}, {0, 3, 0}, {3, 0, 0}, {0, 0, 1}};
    const int32_t* s = kStyles[id - 324];
    name = s[0], road = s[1], colour = s[2];
    SaveMap();
    return kSceneNewFrame;
}

// ---- eco driving information panel -----------------------------------------------------------

namespace {

// The computed economy is the product of one factor from each table. With every index 0 it is
// 17.08 x 1.0 x 0.9 x 0.85 = 13.0662 km/L.
constexpr double kDisplacementFactor[EcoInfoPanelSceneHandler::kDisplacements] = {17.08, 15.77, 13.74, 13.45,
                                                                                  10.88, 10.07, 9.23,  8.37};
constexpr double kFuelFactor[EcoInfoPanelSceneHandler::kFuelKinds] = {1.0, 1.27, 0.81};
constexpr double kTransmissionFactor[EcoInfoPanelSceneHandler::kTransmissions] = {0.9, 1.0};
constexpr double kRoadFactor[EcoInfoPanelSceneHandler::kRoadKinds] = {0.85, 1.0};

// Keeps an index in 0..count-1; count must be at least 1.
int32_t Clamp(int32_t v, int32_t count) { return std::clamp(v, 0, count - 1); }

// The trip computer's running figures that the panel compares with: the
// score when the process first saw one, the mean of the scores seen and
// the hard-driving episodes counted.
struct EcoTracker {
    bool started = false;
    int32_t firstScore = 0;
    int64_t scoreSum = 0;
    int64_t samples = 0;
    // The last eco state is kept so that a stretch of state 2 counts as one episode: the states 0,
    // 2, 2, 1, 2 count 2.
    int32_t lastState = 0;
    int32_t hardCount = 0;
};
// One tracker for the whole process; the shown code never resets it.
EcoTracker g_tracker;

}  // namespace

// Figures are gathered from the drive guide view, from the current course's start and goal names,
// and from the guided trip figures. The tracker is advanced on every call where the trip figures
// are available. The average is therefore taken over calls, and each panel draw of pages 0-2 makes
// one call.
EcoPanelFigures ProgramEcoFigures() {
    EcoPanelFigures f;
    const DriveGuideView& v = CurrentDriveGuideView();
    f.guiding = v.guiding;
    f.remainS = v.remainS;
    f.remainM = v.remainM;
    // A fix counts as valid only when the status character is 'A'.
    f.fixValid = v.fixStatus == 'A' ? 1 : 0;
    f.gpsSpeedKmh = v.fixSpeedKmh;
    if (CMgrConfigUIInfoCourseCurrent* course = SceneHandler::CurrentCourse()) {
        NvString name;
        if (course->GetPointName(name, kCourseSlotStart) && name.GetData())
            f.startName.assign(name.GetData(), static_cast<size_t>(name.GetLength()));
        // Without a name of its own the start is named after the trip's
        // start as the guidance services recorded it.
        if (f.startName.empty())
            if (CModuleSVC* svc = CModuleSVC::Instance()) {
                const TripRecord trip = svc->GetTripRecord();
                // The recorded name is a fixed array, so it is cut at the first NUL, or at the end
                // of the array when it has none.
                const char16_t* end = std::find(std::begin(trip.startName), std::end(trip.startName), u'\0');
                f.startName.assign(std::begin(trip.startName), end);
            }
        NvString goal;
        if (course->GetPointName(goal, kCourseSlotGoal) && goal.GetData())
            f.goalName.assign(goal.GetData(), static_cast<size_t>(goal.GetLength()));
    }
    GuidedTripFigures trip;
    if (GetGuidedTripFigures(&trip)) {
        f.referenceSpeedKmh = trip.referenceSpeedKmh;
        // Integer division truncates: accelX10 25 gives 2 km/h/s, and scoreX100 8750 gives 87.
        f.accelKmhPerS = trip.accelX10 / 10;
        f.score = trip.scoreX100 / 100;
        f.ecoState = trip.ecoState;
        f.economyKmPerL = trip.economyKmPerL;
        f.tripDistanceM = trip.drivenM;
        f.tripTimeS = trip.drivingS;
        EcoTracker& t = g_tracker;
        // The first score seen becomes the base of scoreChange for the rest of the process.
        if (!t.started) t.started = true, t.firstScore = f.score;
        t.scoreSum += f.score;
        ++t.samples;
        if (f.ecoState == 2 && t.lastState != 2) ++t.hardCount;
        t.lastState = f.ecoState;
        // samples is at least 1 here, because it was just incremented.
        f.averageScore = static_cast<double>(t.scoreSum) / static_cast<double>(t.samples);
        f.scoreChange = f.score - t.firstScore;
        f.countValue = t.hardCount;
    }
    // The clock is filled even when no trip figures are available.
    f.clock = platform::GetLocalTime();
    return f;
}

void SetEcoFiguresSource(EcoPanelFigures (*source)()) { g_figures = source; }

// The options are clamped first, so every table index is in range.
double ComputedFuelEconomy(const tagUISTRUCT_ECODRIVE& o) {
    const tagUISTRUCT_ECODRIVE c = ClampEcoOptions(o);
    return kDisplacementFactor[c.nDisplacementIdx] * kFuelFactor[c.nFuelKindIdx] *
           kTransmissionFactor[c.nTransmissionIdx] * kRoadFactor[c.nRoadKindIdx];
}

// Indexes are clamped to their tables, nEcoMode to 0-2, and the two flags become 1 only when they
// equal 1. A price outside 900-2200 becomes 900 + 100 x index, which is what buttons 162-175 set:
// index 3 gives 1200.
tagUISTRUCT_ECODRIVE ClampEcoOptions(const tagUISTRUCT_ECODRIVE& o) {
    using P = EcoInfoPanelSceneHandler;
    tagUISTRUCT_ECODRIVE c = o;
    c.nEcoMode = std::clamp(o.nEcoMode, 0, 2);
    c.bShowEcoInfo = o.bShowEcoInfo == 1 ? 1 : 0;
    c.nOilPriceIdx = Clamp(o.nOilPriceIdx, P::kOilPrices);
    c.nDisplacementIdx = Clamp(o.nDisplacementIdx, P::kDisplacements);
    c.nFuelKindIdx = Clamp(o.nFuelKindIdx, P::kFuelKinds);
    c.nRoadKindIdx = Clamp(o.nRoadKindIdx, P::kRoadKinds);
    c.nTransmissionIdx = Clamp(o.nTransmissionIdx, P::kTransmissions);
    c.nEstimateFuel = Clamp(o.nEstimateFuel, P::kEstimatedFuels);
    c.bCalculateFuel = o.bCalculateFuel == 1 ? 1 : 0;
    // A price or fuel value outside what the buttons can set is taken
    // from its index.
    if (c.nOilPrice < 900 || c.nOilPrice > 2200) c.nOilPrice = (c.nOilPriceIdx + 162) * 100 - 15300;
    // A basic fuel outside 1-1000 (in tenths of km/L) becomes 50 + 10 x index, which is what
    // buttons 211-226 set: index 4 gives 90, shown as 9.0 km/L.
    if (c.nBasicFuel < 1 || c.nBasicFuel > 1000) c.nBasicFuel = (c.nEstimateFuel + 211) * 10 - 2060;
    return c;
}

// Replaces the working copy with the stored options. Without settings it uses a value-initialised
// record, which is then clamped.
void EcoInfoPanelSceneHandler::TakeOptions() {
    const UISettingRecord* r = Settings();
    m_options = ClampEcoOptions(r ? r->lEcoDriveOption : tagUISTRUCT_ECODRIVE{});
}

// Writes back the whole working copy, including any unsaved changes from the setting pages, and
// saves the UI settings.
void EcoInfoPanelSceneHandler::StoreOptions() {
    if (UISettingRecord* r = Settings()) {
        r->lEcoDriveOption = m_options;
        SaveUi();
    }
}

void EcoInfoPanelSceneHandler::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    TakeOptions();
    // A page outside 0-2, including a setting page still open from before, falls back to the
    // stored eco mode: mode 2 gives page 2. A display page already chosen is kept.
    if (m_page < 0 || m_page > 2) m_page = m_options.nEcoMode == 0 ? 0 : m_options.nEcoMode == 1 ? 1 : 2;
    m_pages.Clear();
    // The page tabs run backwards: page p is tab 72 - p.
    for (int32_t id : {72, 71, 70}) m_pages.AddById(id);
    m_showInfo.Clear();
    m_showInfo.AddById(152), m_showInfo.AddById(153);
    m_oilPrice.Clear();
    for (int i = 0; i < kOilPrices; ++i) m_oilPrice.AddById(162 + i);
    m_displacement.Clear();
    for (int i = 0; i < kDisplacements; ++i) m_displacement.AddById(200 + i);
    m_estimatedFuel.Clear();
    for (int i = 0; i < kEstimatedFuels; ++i) m_estimatedFuel.AddById(211 + i);
    m_fuelKind.Clear();
    for (int32_t id : {186, 187, 188}) m_fuelKind.AddById(id);
    m_roadKind.Clear();
    m_roadKind.AddById(189), m_roadKind.AddById(190);
    m_transmission.Clear();
    m_transmission.AddById(191), m_transmission.AddById(192);
    BoardHelper helper;
    helper.SetControlStateImages(75, 2336, 2337);
    helper.SetControlStateImages(76, 2334, 2335);
}

// A positive change gets "+ " and a negative one gets "- " followed by its absolute value: 5 gives
// "+ 5", -4 gives "- 4" and 0 gives "0".
std::u16string EcoInfoPanelSceneHandler::ScoreChangeText(int32_t change) {
    if (change == 0) return FormatWide("%d", change);
    if (change > 0) return FormatWide("+ %d", change);
    return FormatWide("- %d", -change);
}

void EcoInfoPanelSceneHandler::ShowScoreIndicator(int32_t change) {
    BoardHelper helper;
    // 3 or more shows 113, -1 to 2 shows 114, and -2 or less shows 115. Only one of the three is
    // visible at a time.
    const int32_t shown = change >= 3 ? 113 : change >= -1 ? 114 : 115;
    for (int32_t id : {113, 114, 115}) helper.ShowControl(id, id == shown ? 1 : 0);
}

// Speed, acceleration, score and economy on four controls from first (89
// on the route page, 104 on the clock page).
void EcoInfoPanelSceneHandler::ShowSpeedAndScore(const EcoPanelFigures& f, int32_t first) {
    BoardHelper helper;
    // The label is converted to UTF-8 because FormatWide is given narrow strings for %s.
    const std::string label = Utf8(Text2(kTextCompare));
    // Without a valid fix the GPS speed is left out and only the reference speed is shown.
    const std::u16string speed =
        f.fixValid ? FormatWide("%dkm/h (%s %dkm/h)", f.gpsSpeedKmh, label.c_str(), f.referenceSpeedKmh)
                   : FormatWide("(%s %dkm/h)", label.c_str(), f.referenceSpeedKmh);
    helper.SetControlText(first, speed.c_str());
    helper.SetControlText(first + 1, FormatWide("%dkm/h/s", f.accelKmhPerS).c_str());
    helper.SetControlText(first + 2, FormatWide("%d (%s %.1f)", f.score, label.c_str(), f.averageScore).c_str());
    // The basic fuel is held in tenths, so 130 is shown as 13.0 km/L.
    helper.SetControlText(first + 3, FormatWide("%.1fkm/L (%s %.1fkm/L)", f.economyKmPerL, label.c_str(),
                                                m_options.nBasicFuel / 10.0)
                                         .c_str());
}

void EcoInfoPanelSceneHandler::ShowRoutePage(const EcoPanelFigures& f) {
    BoardHelper helper;
    helper.ShowControl(78, 1);
    // A point without a name (the start of a route resumed at start-up)
    // shows a dash, as the trip report does.
    helper.SetControlText(86, f.startName.empty() ? u" - " : f.startName.c_str());
    helper.SetControlText(87, f.goalName.empty() ? u" - " : f.goalName.c_str());
    // A negative remaining time means none is known, and the time is then estimated from the
    // remaining distance.
    const int32_t seconds = f.remainS >= 0 ? f.remainS : EstimateTimeFromDistance(f.remainM);
    const std::string time = Utf8(FormatDurationHHMM(seconds));
    const std::string distance = Utf8(FormatDistanceWithUnit(f.remainM));
    helper.SetControlText(88, FormatWide("%s (%s)", time.c_str(), distance.c_str()).c_str());
    ShowSpeedAndScore(f, 89);
}

void EcoInfoPanelSceneHandler::ShowClockPage(const EcoPanelFigures& f) {
    BoardHelper helper;
    helper.ShowControl(93, 1);
    const platform::LocalDateTime& c = f.clock;
    // Date and time are written only from 2004 on; before that the controls keep their earlier
    // text.
    if (c.year >= 2004) {
        const std::string y = Utf8(Text2(kTextYear)), m = Utf8(Text2(kTextMonth)), d = Utf8(Text2(kTextDay));
        helper.SetControlText(101, FormatWide("%d%s %d%s %d%s", c.year, y.c_str(), c.month, m.c_str(), c.day,
                                              d.c_str())
                                       .c_str());
        const std::string half = Utf8(Text2(c.hour >= 12 ? kTextAfternoon : kTextMorning));
        // The hour is shown modulo 12 after the morning or afternoon text: 12:30 shows as
        // afternoon 00:30, and 0:05 as morning 00:05.
        helper.SetControlText(102, FormatWide("%s %02d:%02d", half.c_str(), c.hour % 12, c.minute).c_str());
    }
    // From 99:59:00 on, the trip line is no longer written and keeps its last text.
    if (f.tripTimeS < kTripTimeLimitS) {
        const std::string distance = Utf8(FormatDistanceWithUnit(f.tripDistanceM));
        const std::string time = Utf8(FormatDurationHHMM(f.tripTimeS));
        helper.SetControlText(103, FormatWide("%s / %s", distance.c_str(), time.c_str()).c_str());
    }
    ShowSpeedAndScore(f, 104);
}

void EcoInfoPanelSceneHandler::ShowStylePage(const EcoPanelFigures& f) {
    BoardHelper helper;
    helper.ShowControl(108, 1);
    // countValue is the tracker's count of episodes entering eco state 2.
    helper.SetControlText(111, FormatWide("%d", f.countValue).c_str());
    helper.SetControlText(117, FormatWide("%1.1f", f.economyKmPerL).c_str());
    helper.SetControlText(119, FormatWide("%d", m_options.nBasicFuel / 10).c_str());
    helper.SetControlText(122, ScoreChangeText(f.scoreChange).c_str());
    ShowScoreIndicator(f.scoreChange);
    // Controls 124 and 125 are hidden on every draw of this page.
    helper.ShowControl(124, 0);
    helper.ShowControl(125, 0);
}

void EcoInfoPanelSceneHandler::ShowLivePage(const EcoPanelFigures& f) {
    BoardHelper helper;
    helper.ShowControl(126, 1);
    helper.SetControlText(128, FormatWide("%d", f.gpsSpeedKmh).c_str());
    helper.SetControlText(131, FormatWide("%d", f.accelKmhPerS).c_str());
    helper.SetControlText(135, FormatWide("%1.1f", f.economyKmPerL).c_str());
    helper.SetControlText(137, FormatWide("%d", m_options.nBasicFuel / 10).c_str());
    helper.SetControlText(140, ScoreChangeText(f.scoreChange).c_str());
    // The state images follow the eco state only with a valid fix and a non-zero state. Otherwise
    // they show the pair 2755 and 2796, and m_indicator is 0.
    if (f.fixValid && f.ecoState != 0) {
        m_indicator = f.ecoState;
        helper.SetControlImage(142, f.ecoState == 1 ? 2753 : 2755);
        helper.SetControlImage(143, f.ecoState == 1 ? 2796 : 2794);
    } else {
        m_indicator = 0;
        helper.SetControlImage(142, 2755);
        helper.SetControlImage(143, 2796);
    }
}

// The economy line of setting pages 3 and 5: the computed economy (whose
// tenths become the basic fuel) or the estimated one the driver chose.
void EcoInfoPanelSceneHandler::ShowEconomySetting(int32_t control) {
    BoardHelper helper;
    // In calculate mode the basic fuel is rewritten on each draw, truncated from the computed
    // economy: 13.0662 becomes 130. It is stored with the other options only when 156 is pressed.
    if (m_options.bCalculateFuel == 1) {
        const double economy = ComputedFuelEconomy(m_options);
        m_options.nBasicFuel = static_cast<int32_t>(economy * 10);
        const std::string unit = Utf8(Text2(kTextEconomyUnit));
        helper.SetControlText(control, FormatWide("%.1f %s", economy, unit.c_str()).c_str());
    } else {
        // Otherwise the text of the chosen estimate is shown: text 39 plus its index.
        helper.SetControlTextRes(control, 2, kTextEstimatedFuelBase + m_options.nEstimateFuel);
    }
}

// Every page group is hidden first, so only the group of the current page is shown. Setting pages
// 3-7 show groups 144, 159, 176, 197 and 208, and take no figures.
void EcoInfoPanelSceneHandler::Update(const SceneDrawRecord&) {
    BoardHelper helper;
    for (int32_t id : {69, 78, 93, 108, 126, 144, 159, 176, 197, 208}) helper.ShowControl(id, 0);
    if (m_page >= 3 && m_page <= 7) {
        static const int32_t kGroups[5] = {144, 159, 176, 197, 208};
        helper.ShowControl(kGroups[m_page - 3], 1);
        switch (m_page) {
        case 3:
            ShowEconomySetting(151);
            m_showInfo.SelectById(m_options.bShowEcoInfo == 1 ? 152 : 153, false);
            helper.SetControlTextRes(154, 2, kTextOilPriceBase + m_options.nOilPriceIdx);
            break;
        case 4: m_oilPrice.SelectById(162 + m_options.nOilPriceIdx, false); break;
        case 5:
            helper.SetControlTextRes(185, 2, kTextDisplacementBase + m_options.nDisplacementIdx);
            m_fuelKind.SelectById(186 + m_options.nFuelKindIdx, false);
            m_roadKind.SelectById(189 + m_options.nRoadKindIdx, false);
            m_transmission.SelectById(191 + m_options.nTransmissionIdx, false);
            ShowEconomySetting(193);
            break;
        case 6: m_displacement.SelectById(200 + m_options.nDisplacementIdx, false); break;
        default: m_estimatedFuel.SelectById(211 + m_options.nEstimateFuel, false); break;
        }
        return;
    }
    // Any other page value is reset to display page 0 before drawing.
    if (m_page < 0 || m_page > 2) m_page = 0;
    helper.ShowControl(69, 1);
    m_pages.SelectById(72 - m_page, false);
    // Fetching the figures also advances the trip tracker when the default source is used.
    const EcoPanelFigures f = g_figures ? g_figures() : ProgramEcoFigures();
    if (m_page == 0) {
        // Page 0 shows the route while guidance is on and the clock and trip otherwise.
        if (f.guiding) ShowRoutePage(f);
        else ShowClockPage(f);
    } else if (m_page == 1) {
        ShowStylePage(f);
    } else {
        ShowLivePage(f);
    }
}

// The tabs 70-72 switch the display page and store it as eco mode at once. 75 opens the settings
// and remembers the page to return to. 156 stores the working copy and 157 reloads it, both then
// returning to that page. The list buttons write an index and go back to their setting page: 165
// sets price 1200 and 215 sets basic fuel 90.
int EcoInfoPanelSceneHandler::OnControlEvent(const SceneEventRecord& record) {
    const int32_t id = record.layoutId;
    bool taken = true;
    if (id >= 70 && id <= 72) {
        m_page = 72 - id;
        m_options.nEcoMode = m_page;
        StoreOptions();
    } else if (id == 73) {
        // This press posts the resize and returns at once, without the redraw below.
        CompanionLink::Instance().ResizeAndPostEvent(33, 34);
        return 1;
    } else if (id == 75) {
        m_returnPage = m_page;
        m_page = 3;
    } else if (id == 151) {
        m_page = 5;
    } else if (id == 154) {
        m_page = 4;
    } else if (id == 152 || id == 153) {
        m_options.bShowEcoInfo = id == 152 ? 1 : 0;
    } else if (id == 156) {
        m_page = m_returnPage;
        StoreOptions();
    } else if (id == 157) {
        m_page = m_returnPage;
        TakeOptions();
    } else if (id >= 162 && id <= 175) {
        m_options.nOilPriceIdx = id - 162;
        m_options.nOilPrice = id * 100 - 15300;
        m_page = 3;
    } else if (id == 185) {
        // Any vehicle choice switches back to calculated economy, and 185 opens the displacement
        // list on page 6.
        m_options.bCalculateFuel = 1;
        m_page = 6;
    } else if (id >= 186 && id <= 188) {
        m_options.bCalculateFuel = 1;
        m_options.nFuelKindIdx = id - 186;
    } else if (id == 189 || id == 190) {
        m_options.bCalculateFuel = 1;
        m_options.nRoadKindIdx = id - 189;
    } else if (id == 191 || id == 192) {
        m_options.bCalculateFuel = 1;
        m_options.nTransmissionIdx = id - 191;
    } else if (id == 193) {
        // Choosing an estimate turns off calculation and opens the estimate list on page 7.
        m_options.bCalculateFuel = 0;
        m_page = 7;
    } else if (id == 195) {
        m_page = 3;
    } else if (id >= 200 && id <= 207) {
        m_options.nDisplacementIdx = id - 200;
        m_page = 5;
    } else if (id >= 211 && id <= 226) {
        m_options.nEstimateFuel = id - 211;
        m_options.nBasicFuel = id * 10 - 2060;
        m_page = 5;
    } else {
        taken = false;
    }
    if (!taken) return 0;
    // The page shows its new state at once, not with the next refresh.
    Update({record.chapterId, record.painter, 1});
    return 1;
}

// ---- installation ------------------------------------------------------------------------------

void InstallEcoParts() {
    // Function-local statics are built on the first call and live for the rest of the program. A
    // second call installs the same objects again.
    static EcoMapButtonsSceneHandler buttons;
    static EcoCompactMapButtonsSceneHandler compact;
    static ZoomPopupSceneHandler zoom;
    static MapViewPopupSceneHandler view;
    static MapStylePopupSceneHandler style;
    static EcoInfoPanelSceneHandler info;
    for (SceneHandler* h : {static_cast<SceneHandler*>(&buttons), static_cast<SceneHandler*>(&compact),
                            static_cast<SceneHandler*>(&zoom), static_cast<SceneHandler*>(&view),
                            static_cast<SceneHandler*>(&style), static_cast<SceneHandler*>(&info)})
        ReplaceSceneHandler(h);
}
