/*
 * Implements the popups and panels laid over the map screens: view mode, map detail and zoom
 * popups, the status panels and the split-view copy. Each part is a MapViewPopupBase built from a
 * Config that gives its name, popup control id, chapter ids, a half-screen flag and which view
 * state (0 left, else right) it reads. Update follows the painter's DrawViewState of the drawn
 * frame, and OnControlEvent turns button ids, counted from the popup id, into changes of the UI
 * settings record, saving after each change. Status panels open the popups through
 * OpenMapViewPopup, which finds them among the scene handlers that InstallMapViewParts put in
 * place. OnControlEvent returns 0 for an event it does not take and 1 when nothing changed.
 */
#include "screens/drive/map_view_popups.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/map_painter.h"
#include "settings/global_data.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/companion_link.h"
#include "shell/external_link.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"

// Process-wide; zoom popup events set it to kOverviewLevel, as decided in
// ZoomPopup::OnControlEvent.
int32_t OverviewRestoreLevel = 13;

namespace {

// Passed to OpenPopup on every opening, together with the popup id.
constexpr int32_t kPopupKeepMs = 5000;
constexpr int32_t kOverviewLevel = 13;
constexpr int32_t kTextNorthUp = 11;
constexpr int32_t kTextHeadingUp = 196;
// The zoom text resource is kZoomTextBase plus the level, and the level picture is
// kLevelPictureBase minus the level; level 11 gives text 264 and picture 3136.
constexpr int32_t kZoomTextBase = 253;
constexpr int32_t kLevelPictureBase = 3147;

// Side 0 picks the left member; any other side picks the right one.
int32_t& MapMode(UISettingRecord& r, int side) { return side == 0 ? r.eLeftMapMode : r.eRightMapMode; }
int32_t& Direction(UISettingRecord& r, int side) { return side == 0 ? r.eLeftMapDirection : r.eRightMapDirection; }
int32_t& ZoomLevel(UISettingRecord& r, int side) { return side == 0 ? r.eLeftZoomLevel : r.eRightZoomLevel; }

// The side served by the members that follow eMapScreenMode: the own side
// while it is shown, else the other one.
int SideByScreenMode(int32_t screenMode, int ownSide) {
    // Screen mode 1 shows both views, 2 only the left and 3 only the right. For own side 0 with
    // mode 3 the result is 1; for own side 1 with mode 2 it is 0.
    const bool shown = screenMode == 1 || screenMode == (ownSide == 0 ? 2 : 3);
    return shown ? ownSide : 1 - ownSide;
}

}  // namespace

// True when the mode has no bits outside 0x14a, including mode 0, or is the covering mode 32. Mode
// 8 gives 8 & ~0x14a = 0, so it covers; mode 4 leaves 4 and does not. The right-side test uses
// 0x294, so mode 4 covers the right view.
bool PanelCoversLeftView(int32_t mode) { return (mode & ~0x14a) == 0 || mode == 32; }
bool PanelCoversRightView(int32_t mode) { return (mode & ~0x294) == 0 || mode == 32; }

// ---- shared ---------------------------------------------------------------------------

UISettingRecord* MapViewPopupBase::Settings() {
    // Null when there is no UI setting instance; every caller checks for that before touching the
    // record.
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

void MapViewPopupBase::Save() {
    // With no instance nothing is saved and nothing is traced; only a save result other than 1
    // gives the trace line.
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        if (ui->SaveMapSetting() != 1) DebugTrace(1, "[POPUP] the map settings were not saved\n");
    }
}

// Can be null: no painter, or no state for that view. The refresh helpers treat null as nothing
// drawn yet.
const DrawViewState* MapViewPopupBase::ViewState(MapScreenPainter* painter) const {
    if (!painter) return nullptr;
    return m_config.viewState == 0 ? painter->GetLeftViewState() : painter->GetRightViewState();
}

const DrawViewState* MapViewPopupBase::ViewState(const SceneDrawRecord& record) const {
    return ViewState(record.painter);
}

// Only one-side members on chapters 16 and 95 can close here. They close when the panel mode
// covers their own view, and true tells the caller to skip the refresh.
bool MapViewPopupBase::ClosedUnderPanel(const SceneDrawRecord& record) {
    if (m_config.half || !record.painter) return false;
    if (record.chapterId != 16 && record.chapterId != 95) return false;
    const int32_t mode = record.painter->PanelMode();
    const bool covered = m_config.viewState == 0 ? PanelCoversLeftView(mode) : PanelCoversRightView(mode);
    if (!covered) return false;
    BoardHelper helper;
    helper.ClosePopup(m_config.popup);
    return true;
}

// ---- view mode -----------------------------------------------------------------------------

namespace {
// The Full member reads the right view state (side 1), as do the half and right members.
MapViewPopupBase::Config ViewModeConfig(ViewModePopup::Member m) {
    switch (m) {
        case ViewModePopup::kFull: return {"ViewModePopupFull", 300, {16, 95}, false, 1};
        case ViewModePopup::kHalf: return {"ViewModePopupHalf", 115, {31, 0}, true, 1};
        case ViewModePopup::kLeft: return {"ViewModePopupLeft", 73, {16, 95}, false, 0};
        default: return {"ViewModePopupRight", 307, {16, 95}, false, 1};
    }
}
}  // namespace

// Control ids follow the popup id: direction p+1, the two modes p+2 and p+3, and the full-screen
// button p+4. The left member (73) gets 74, 75, 76 and 77. The Full member has no full-screen
// button, so its id is 0.
ViewModePopup::ViewModePopup(Member member) : MapViewPopupBase(ViewModeConfig(member)), m_member(member) {
    const int32_t p = m_config.popup;
    m_direction = p + 1;
    m_mode1 = p + 2;
    m_mode2 = p + 3;
    m_full = member == kFull ? 0 : p + 4;
}

// The Full member serves a side only while one view fills the screen. Screen mode 1 gives -1, so
// OnControlEvent answers 1 without changing anything.
int ViewModePopup::Side() const {
    if (m_member == kLeft) return 0;
    if (m_member != kFull) return 1;
    const UISettingRecord* r = Settings();
    if (!r) return -1;
    return r->eMapScreenMode == 2 ? 0 : r->eMapScreenMode == 3 ? 1 : -1;
}

// Only directionFlag 1 shows heading-up. A null state and the bird's-eye view (flag 0) both show
// north-up.
void ViewModePopup::RefreshDirection(const DrawViewState* state) {
    BoardHelper helper;
    if (state && state->directionFlag == 1) {
        helper.SetControlStateImages(m_direction, 2149, 2151);
        helper.SetControlTextRes(m_direction, 2, kTextHeadingUp);
    } else {
        helper.SetControlStateImages(m_direction, 2150, 2152);
        helper.SetControlTextRes(m_direction, 2, kTextNorthUp);
    }
}

// An open popup is left as it is. A new one gets its direction button at once instead of waiting
// for the next Update.
void ViewModePopup::OpenModePopup(const SceneDrawRecord& record) {
    BoardHelper helper;
    if (helper.IsPopupOpen(m_config.popup)) return;
    helper.OpenPopup(m_config.popup, 1, kPopupKeepMs, 1);
    RefreshDirection(ViewState(record));
}

void ViewModePopup::Update(const SceneDrawRecord& record) {
    if (!ServesChapter(record.chapterId)) return;
    BoardHelper helper;
    if (!helper.IsPopupOpen(m_config.popup)) return;
    // The one-view popup 300 stays: only the one-side members close under the panel.
    if (m_member != kFull && ClosedUnderPanel(record)) return;
    RefreshDirection(ViewState(record));
}

// The qualified name reaches the file-scope accessor, not this member. The toggle works only in
// map mode 1 with direction 1 or 2; otherwise it returns 1 and does not save.
int ViewModePopup::Direction(int side, UISettingRecord& r) {
    int32_t& d = ::Direction(r, side);
    if (MapMode(r, side) != 1 || (d != 1 && d != 2)) return 1;
    d = d == 1 ? 2 : 1;
    Save();
    return 2;
}

int ViewModePopup::SetMode(int side, int mode, UISettingRecord& r) {
    int32_t& m = MapMode(r, side);
    if (m == mode) return 1;
    m = mode;
    Save();
    return 2;
}

int ViewModePopup::OnControlEvent(const SceneEventRecord& record) {
    if (!ServesChapter(record.chapterId)) return 0;
    BoardHelper helper;
    if (!helper.IsPopupOpen(m_config.popup)) return 0;
    UISettingRecord* r = Settings();
    if (!r) return 0;
    const int32_t id = record.layoutId;
    // Ids 304, 305 and 306 choose the left/right map modes (1,2), (2,1) and (1,1). They put the
    // screen back to both views, then save and close.
    if (m_member == kFull && id >= 304 && id <= 306) {
        static const int32_t kModes[3][2] = {{1, 2}, {2, 1}, {1, 1}};
        const int32_t* modes = kModes[id - 304];
        if (r->eMapScreenMode != 1) r->eMapScreenMode = 1;
        if (r->eLeftMapMode != modes[0]) r->eLeftMapMode = modes[0];
        if (r->eRightMapMode != modes[1]) r->eRightMapMode = modes[1];
        Save();
        helper.ClosePopup(m_config.popup);
        return 2;
    }
    // The Full member's full-screen id is 0, so a layout id of 0 never matches it.
    if (id != m_direction && id != m_mode1 && id != m_mode2 && (m_full == 0 || id != m_full)) return 0;
    const int side = Side();
    if (side < 0) return 1;
    if (id == m_direction) return Direction(side, *r);
    if (id == m_mode1) return SetMode(side, 1, *r);
    if (id == m_mode2) return SetMode(side, 2, *r);
    // Reached only by the one-side members' full-screen button: that side alone fills the screen
    // (mode 2 left, 3 right).
    r->eMapScreenMode = side == 0 ? 2 : 3;
    Save();
    helper.ClosePopup(m_config.popup);
    return 2;
}

// ---- map detail ----------------------------------------------------------------------------

namespace {
MapViewPopupBase::Config DetailConfig(MapDetailPopup::Member m) {
    switch (m) {
        case MapDetailPopup::kHalf: return {"MapDetailPopupHalf", 120, {31, 0}, true, 1};
        case MapDetailPopup::kLeft: return {"MapDetailPopupLeft", 90, {16, 95}, false, 0};
        default: return {"MapDetailPopupRight", 411, {16, 95}, false, 1};
    }
}
}  // namespace

// The four detail options are the controls popup+1 to popup+4.
MapDetailPopup::MapDetailPopup(Member member) : MapViewPopupBase(DetailConfig(member)), m_member(member) {
    m_firstOption = m_config.popup + 1;
}

// Matches are tried in this order, so name 3 with road 3 gives option 2, not 3. The result is 0
// when no value matches any option.
int MapDetailPopup::OptionOf(int32_t name, int32_t road, int32_t colour) {
    if (name == 1) return 1;
    if (road == 3) return 2;
    if (name == 3) return 3;
    if (colour == 1) return 4;
    return 0;
}

// The half member counts as side 1. Without settings, screen mode 1 is assumed, which keeps the
// own side.
int MapDetailPopup::Side() const {
    const UISettingRecord* r = Settings();
    const int32_t s = r ? r->eMapScreenMode : 1;
    return SideByScreenMode(s, m_member == kLeft ? 0 : 1);
}

// The radio group is rebuilt on each activation and stays empty for a chapter this member does not
// serve.
void MapDetailPopup::Activate(int32_t chapterId) {
    m_chapterId = chapterId;
    m_group.Clear();
    if (!ServesChapter(chapterId)) return;
    for (int i = 0; i < 4; ++i) m_group.AddById(m_firstOption + i);
}

// After the images are set, the option that matches the saved values is checked, or all options
// are unchecked when none matches.
void MapDetailPopup::OpenDetailPopup() {
    BoardHelper helper;
    if (helper.IsPopupOpen(m_config.popup)) return;
    static const int32_t kImages[4][2] = {{2342, 2343}, {2344, 2345}, {2340, 2341}, {2338, 2339}};
    helper.OpenPopup(m_config.popup, 1, kPopupKeepMs, 2);
    for (int i = 0; i < 4; ++i) helper.SetControlAltImages(m_firstOption + i, kImages[i][0], kImages[i][1]);
    const UISettingRecord* r = Settings();
    if (!r) return;
    const int side = Side();
    const int option = side == 0 ? OptionOf(r->eLeftMapModeName, r->eLeftMapModeRoad, r->eLeftMapModeColor)
                                 : OptionOf(r->eRightMapModeName, r->eRightMapModeRoad, r->eRightMapModeColor);
    if (option > 0) m_group.SelectById(m_firstOption + option - 1, true);
    else m_group.UncheckAll(true);
}

int MapDetailPopup::OnControlEvent(const SceneEventRecord& record) {
    if (!ServesChapter(record.chapterId)) return 0;
    BoardHelper helper;
    if (!helper.IsPopupOpen(m_config.popup)) return 0;
    // The first option maps to 1. For the half popup (120), id 121 gives 1 and id 125 gives 5,
    // which is refused.
    const int option = record.layoutId - m_firstOption + 1;
    if (option < 1 || option > 4) return 0;
    UISettingRecord* r = Settings();
    if (!r) return 0;
    // The pressed option is checked before the check for an unchanged setting, so it shows even
    // when 1 is returned.
    m_group.SelectById(record.layoutId, true);
    const int side = Side();
    int32_t& name = side == 0 ? r->eLeftMapModeName : r->eRightMapModeName;
    int32_t& road = side == 0 ? r->eLeftMapModeRoad : r->eRightMapModeRoad;
    int32_t& colour = side == 0 ? r->eLeftMapModeColor : r->eRightMapModeColor;
    struct Triple {
        int32_t name, road, colour;
    };
    // Each option writes all three values, so picking one clears what the others had set.
    static const Triple kTriples[4] = {{1, 0, 0}, {0, 3, 0}, {3, 0, 0}, {0, 0, 1}};
    // Only the chosen option's own value is tested here, not OptionOf's order. Picking option 3
    // while name is 3 returns 1 even if road is 3.
    const bool already = (option == 1 && name == 1) || (option == 2 && road == 3) || (option == 3 && name == 3) ||
                         (option == 4 && colour == 1);
    if (already) return 1;
    const Triple& t = kTriples[option - 1];
    name = t.name;
    road = t.road;
    colour = t.colour;
    Save();
    return 2;
}

// ---- zoom --------------------------------------------------------------------------------------

namespace {
MapViewPopupBase::Config ZoomConfig(ZoomPopup::Member m) {
    switch (m) {
        case ZoomPopup::kHalf: return {"ZoomPopupHalf", 103, {31, 0}, true, 1};
        case ZoomPopup::kLeft: return {"ZoomPopupLeft", 78, {16, 95}, false, 0};
        default: return {"ZoomPopupRight", 312, {16, 95}, false, 1};
    }
}
}  // namespace

// The slide bar is p+1, seven sub controls are p+2 to p+8, and the picture, plus and minus buttons
// are p+9 to p+11.
ZoomPopup::ZoomPopup(Member member) : MapViewPopupBase(ZoomConfig(member)), m_member(member) {
    const int32_t p = m_config.popup;
    m_bar = p + 1;
    m_firstSub = p + 2;
    m_picture = p + 9;
    m_plus = p + 10;
    m_minus = p + 11;
}

int ZoomPopup::Side() const {
    if (m_member == kHalf) return 1;
    const UISettingRecord* r = Settings();
    return SideByScreenMode(r ? r->eMapScreenMode : 1, m_member == kLeft ? 0 : 1);
}

// Flag 1 marks the side as zoomed by the driver, with the current tick.
void ZoomPopup::StampManualZoom() {
    const uint32_t now = platform::GetTickCount();
    if (Side() == 0) {
        ManualZoomLeft = 1;
        ManualZoomLeftTick = now;
    } else {
        ManualZoomRight = 1;
        ManualZoomRightTick = now;
    }
}

// The shown level is the drawn frame's scale level, not the saved zoom level, so the popup follows
// what is on screen.
void ZoomPopup::Refresh(const DrawViewState* state) {
    if (!state) return;
    BoardHelper helper;
    const int32_t level = state->scaleLevel;
    helper.StepSlidebarBack(m_bar, level);  // left alone when the level exceeds the bar
    helper.SetControlImage(m_picture, kLevelPictureBase - level);
    helper.SetControlTextRes(m_picture, 2, kZoomTextBase + level);
}

// Opening the popup counts as a manual zoom, so the side is stamped even if no button is pressed.
void ZoomPopup::OpenZoomPopup(const SceneDrawRecord& record) {
    BoardHelper helper;
    if (helper.IsPopupOpen(m_config.popup)) return;
    helper.OpenPopup(m_config.popup, 1, kPopupKeepMs, 0);
    for (int i = 0; i < 7; ++i) helper.SetSubControlFlag(m_firstSub + i, 1);
    Refresh(ViewState(record));
    StampManualZoom();
}

void ZoomPopup::Update(const SceneDrawRecord& record) {
    if (!ServesChapter(record.chapterId)) return;
    BoardHelper helper;
    if (!helper.IsPopupOpen(m_config.popup)) return;
    if (ClosedUnderPanel(record)) return;
    Refresh(ViewState(record));
}

// Returns 4 when the saved zoom level changed, 1 when a zoom button left it as it was, and 0 for
// ids it does not take.
int ZoomPopup::OnControlEvent(const SceneEventRecord& record) {
    if (!ServesChapter(record.chapterId)) return 0;
    BoardHelper helper;
    if (!helper.IsPopupOpen(m_config.popup)) return 0;
    UISettingRecord* r = Settings();
    if (!r) return 0;
    const int32_t id = record.layoutId;
    // Every event that reaches an open left or right member decides the
    // overview level; the half-screen member only for its zoom buttons.
    const bool zoomButton = id == m_bar || id == m_plus || id == m_minus;
    if (m_member == kHalf) {
        if (zoomButton) OverviewRestoreLevel = kOverviewLevel;
    } else if (record.painter) {
        // The left member sets the level unless the panel is on the left and both views are shown.
        // The right member sets it only when the panel is on the left or one view fills the
        // screen.
        const bool panelLeft = record.painter->PanelLeftSide() == 1;
        const bool set = m_member == kLeft ? !(panelLeft && r->eMapScreenMode == 1)
                                           : (panelLeft || r->eMapScreenMode != 1);
        if (set) OverviewRestoreLevel = kOverviewLevel;
    }
    if (!zoomButton) return m_member == kHalf ? 1 : 0;
    int32_t& level = ZoomLevel(*r, Side());
    int32_t next = level;
    // Plus from 14 and minus from 1 leave the level as it is. The clamp below also keeps bar
    // values and stored levels outside 1 to 14 within range.
    if (id == m_bar) next = helper.GetSlidebarRemaining(m_bar);
    else if (id == m_plus && level <= 13) next = level + 1;
    else if (id == m_minus && level >= 2) next = level - 1;
    next = std::clamp(next, kMinZoomLevel, kMaxZoomLevel);
    // Stamped even when the level does not change, so the automatic zoom stays held off after
    // every zoom button.
    StampManualZoom();
    if (next == level) return 1;
    level = next;
    Save();
    return 4;
}

// ---- status panels -------------------------------------------------------------------------

StatusPanelFlags& CurrentStatusPanelFlags() {
    // Read instead of the program's flags once UseLiveStatusPanelFlags(false) is called.
    static StatusPanelFlags flags;
    return flags;
}

namespace {

// The program's flags, read at each layout (tests set their own through
// CurrentStatusPanelFlags with this switched off).
bool g_liveFlags = true;

StatusPanelFlags ReadFlags() {
    if (!g_liveFlags) return CurrentStatusPanelFlags();
    StatusPanelFlags f;
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    f.companionMode = CompanionLink::IsCompanionMode() ? 1 : 0;
    f.trafficEnabled = global.m_tpeg == 1 ? 1 : 0;
    // Only kinds 1 to 9 count as a media source; 0 and other values become -1, meaning no media
    // button image.
    f.mediaSourceKind = global.m_function > 0 && global.m_function <= 9 ? global.m_function : -1;
    f.companionAppState = CompanionLink::Instance().GetAppState();
    return f;
}

// The left and right members serve chapter 16, the route-simulation members chapter 95 and the
// half member chapter 31.
MapViewPopupBase::Config PanelConfig(StatusPanel::Member m) {
    switch (m) {
        case StatusPanel::kHalf: return {"StatusPanelHalf", 27, {31, 0}, true, 1};
        case StatusPanel::kLeft: return {"StatusPanelLeft", 44, {16, 0}, false, 0};
        case StatusPanel::kRight: return {"StatusPanelRight", 11, {16, 0}, false, 1};
        case StatusPanel::kLeftSim: return {"StatusPanelLeftSim", 67, {95, 0}, false, 0};
        default: return {"StatusPanelRightSim", 35, {95, 0}, false, 1};
    }
}

}  // namespace

void UseLiveStatusPanelFlags(bool live) { g_liveFlags = live; }

// All four controls are hidden first, so only the one chosen below is shown. Ids of 0 are skipped
// throughout.
void ShowTrafficTime(BoardHelper& helper, const TrafficTimeControls& controls) {
    for (int32_t id : {controls.noTimeReceiving, controls.noTime, controls.timeReceiving, controls.time})
        if (id) helper.ShowControl(id, 0);
    TPEGReceiveStatus status;
    if (CMgrConfigModuleTPEG* tpeg = CMgrConfigModuleTPEG::Instance()) tpeg->GetReceiveStatus(&status);
    const TPEGSystemTime& t = status.sCttTime;
    const bool receiving = status.nReceiveState == 2;
    // A clock year before 2008 counts as no time received, and only the no-time control for the
    // receive state is shown.
    if (t.wYear < 2008) {
        if (const int32_t id = receiving ? controls.noTimeReceiving : controls.noTime) helper.ShowControl(id, 1);
        return;
    }
    const int32_t id = receiving ? controls.timeReceiving : controls.time;
    if (!id) return;
    helper.SetControlText(id, FormatWide("%02d/%02d %02d:%02d", t.wMonth, t.wDay, t.wHour, t.wMinute).c_str());
    helper.ShowControl(id, 1);
}

// Returns the normal image and writes the pressed one. Outside companion mode, a kind outside 0 to
// 9 returns 0 and leaves *pressed untouched. In companion mode, app states other than 2 to 5 use
// the default pair.
int32_t MediaButtonImage(int32_t kind, bool companion, int32_t appState, int32_t* pressed) {
    int32_t a = 0, b = 0;
    if (companion) {
        switch (appState) {
            case 2: a = 2016, b = 2017; break;
            case 3: a = 2028, b = 2029; break;
            case 4: a = 2033, b = 2034; break;
            case 5: a = 2012, b = 2013; break;
            default: a = 2015, b = 2018; break;
        }
    } else {
        static const int32_t kImages[10][2] = {{2021, 2022}, {2021, 2022}, {2019, 2020}, {2015, 2018},
                                               {2036, 2037}, {2016, 2017}, {2028, 2029}, {2033, 2034},
                                               {2012, 2013}, {2024, 2025}};
        // Also catches the -1 that ReadFlags gives for no media.
        if (kind < 0 || kind > 9) return 0;
        a = kImages[kind][0];
        b = kImages[kind][1];
    }
    if (pressed) *pressed = b;
    return a;
}

StatusPanel::StatusPanel(Member member) : MapViewPopupBase(PanelConfig(member)), m_member(member) {
    m_panel = m_config.popup;
}

bool StatusPanel::OwnChapter(int32_t chapterId) const { return ServesChapter(chapterId); }

// Slot 0 of m_chosen is the direction button and slot 1 the zoom text. Slots 2 to 5 are the four
// traffic time controls and slot 6 the media button. m_kind records the layout: 0 companion, 1
// traffic and media, 2 media only, 3 traffic only, 4 neither or simulation.
void StatusPanel::Layout() {
    BoardHelper helper;
    const StatusPanelFlags f = ReadFlags();
    // Cleared first because choose fills from slot 0; shorter lists leave the later slots at 0,
    // which Update and OnControlEvent skip.
    std::fill(std::begin(m_chosen), std::end(m_chosen), 0);
    auto choose = [this](std::initializer_list<int32_t> ids) {
        int i = 0;
        for (int32_t id : ids) m_chosen[i++] = id;
    };
    int32_t background = 0;
    // The simulation panels get only the direction and zoom controls and hide nothing.
    if (m_member == kLeftSim || m_member == kRightSim) {
        m_chosen[0] = m_panel + 1;
        m_chosen[1] = m_panel + 2;
        m_kind = 4;
    } else if (m_member == kHalf) {
        for (int32_t id = 28; id <= 37; ++id) helper.ShowControl(id, 0);
        if (f.trafficEnabled) {
            choose({29, 30, 31, 32, 33, 34});
            background = 28;
            m_kind = 3;
        } else {
            choose({36, 37});
            background = 35;
            m_kind = 4;
        }
    } else {
        const bool left = m_member == kLeft;
        const int32_t first = left ? 48 : 13;
        const int32_t last = left ? 63 : 31;
        // The launcher's button (28) belongs to no layout: it stays.
        for (int32_t id = first; id <= last; ++id)
            if (left || id != 28) helper.ShowControl(id, 0);
        // For the right member the second and third backgrounds are both 20, and 29 is hidden in
        // place of a third.
        const int32_t bgA = left ? 45 : 12, bgB = left ? 46 : 20, bgC = left ? 47 : 20;
        for (int32_t id : {bgA, bgB, left ? bgC : 29}) helper.ShowControl(id, 0);
        const bool media = f.mediaSourceKind >= 0;
        if (f.companionMode || (f.trafficEnabled && media)) {
            if (left) choose({48, 49, 50, 51, 52, 53, 54});
            else choose({13, 14, 15, 16, 17, 18, 19});
            background = bgA;
            m_kind = f.companionMode ? 0 : 1;
        } else if (f.trafficEnabled) {
            if (left) choose({55, 56, 57, 58, 59, 60});
            else choose({21, 22, 23, 24, 25, 26});
            background = bgB;
            m_kind = 3;
        } else if (media) {
            // The zeros keep the media button in slot 6 while the traffic slots stay empty.
            if (left) choose({55, 56, 0, 0, 0, 0, 61});
            else choose({21, 22, 0, 0, 0, 0, 27});
            background = bgB;
            m_kind = 2;
        } else {
            if (left) choose({62, 63});
            else choose({21, 22});
            background = bgC;
            m_kind = 4;
        }
    }
    for (int32_t id : m_chosen)
        if (id) helper.ShowControl(id, 1);
    if (background) helper.ShowControl(background, 1);
}

void StatusPanel::Activate(int32_t chapterId) {
    m_chapterId = chapterId;
    BoardHelper helper;
    if (!OwnChapter(chapterId)) {
        helper.ShowControl(m_panel, 0);
        return;
    }
    Layout();
}

void StatusPanel::Update(const SceneDrawRecord& record) {
    BoardHelper helper;
    if (!OwnChapter(record.chapterId)) {
        helper.ShowControl(m_panel, 0);
        return;
    }
    // Chapter 16 lays the panel out again on every update, following the current flags. Other
    // chapters keep the layout made by Activate.
    if (record.chapterId == 16) Layout();
    const UISettingRecord* r = Settings();
    const int32_t panelMode = record.painter ? record.painter->PanelMode() : 1;
    // The half member is never hidden by the panel mode.
    bool hidden = Left() ? PanelCoversLeftView(panelMode) : (m_member != kHalf && PanelCoversRightView(panelMode));
    // With one view filling the screen, a panel whose layout attribute is 0 is hidden as well.
    if ((record.chapterId == 16 || record.chapterId == 95) && r && r->eMapScreenMode != 1 &&
        helper.GetControlLayoutAttr(m_panel) == 0)
        hidden = true;
    helper.ShowControl(m_panel, hidden ? 0 : 1);
    if (hidden) return;
    const DrawViewState* state = ViewState(record);
    if (state && m_chosen[0]) {
        // Heading-up shows 2071. Otherwise there are 24 pictures of 15 degrees each, shifted by 7
        // degrees: heading 0 gives 2047, 90 gives 277/15 = 18, so 2065, and 8 gives 359/15 = 23,
        // so 2070. The +360 turns a negative remainder positive, so heading 400 gives 327, which
        // is picture 21.
        const int32_t image = state->directionFlag == 1
                                  ? 2071
                                  : 2047 + ((367 - state->mapHeadingDeg) % 360 + 360) % 360 / 15;
        helper.SetControlAltImages(m_chosen[0], image, image);
    }
    if (state && m_chosen[1]) helper.SetControlTextRes(m_chosen[1], 2, kZoomTextBase + state->scaleLevel);
    if (m_kind == 0 || m_kind == 1 || m_kind == 3)
        ShowTrafficTime(helper, {m_chosen[2], m_chosen[3], m_chosen[4], m_chosen[5]});
    if ((m_kind == 0 || m_kind == 1 || m_kind == 2) && m_chosen[6]) {
        const StatusPanelFlags f = ReadFlags();
        int32_t pressed = 0;
        if (const int32_t image = MediaButtonImage(f.mediaSourceKind, f.companionMode != 0, f.companionAppState,
                                                   &pressed))
            helper.SetControlStateImages(m_chosen[6], image, pressed);
        helper.ShowControl(m_chosen[6], 1);
    }
}

// The draw record passed to the popups comes from the event, so they open with the painter that
// the event carries.
int StatusPanel::OnControlEvent(const SceneEventRecord& record) {
    if (!OwnChapter(record.chapterId)) return 0;
    const int32_t id = record.layoutId;
    // Chapter 95 answers 1 and every other chapter kSceneKeepPopups, for each control taken below.
    const int result = record.chapterId == 95 ? 1 : kSceneKeepPopups;
    const SceneDrawRecord draw{record.chapterId, record.painter, 1};
    const UISettingRecord* r = Settings();
    // The id != 0 test keeps empty slots, which hold 0, from matching an id of 0.
    if (id != 0 && id == m_chosen[0]) {
        if (m_member == kHalf) {
            OpenMapViewPopup("ViewModePopupHalf", draw);
            OpenMapViewPopup("MapDetailPopupHalf", draw);
        } else if (r && r->eMapScreenMode == 1) {
            OpenMapViewPopup(Left() ? "ViewModePopupLeft" : "ViewModePopupRight", draw);
            OpenMapViewPopup(Left() ? "MapDetailPopupLeft" : "MapDetailPopupRight", draw);
        } else {
            OpenMapViewPopup("ViewModePopupFull", draw);
            OpenMapViewPopup(Left() ? "MapDetailPopupLeft" : "MapDetailPopupRight", draw);
        }
        return result;
    }
    if (id != 0 && id == m_chosen[1]) {
        OpenMapViewPopup(m_member == kHalf ? "ZoomPopupHalf" : Left() ? "ZoomPopupLeft" : "ZoomPopupRight", draw);
        return result;
    }
    for (int i = 2; i < 6; ++i) {
        if (id != 0 && id == m_chosen[i]) {
            OpenShortcutPopup(record.chapterId);
            return result;
        }
    }
    if (id != 0 && id == m_chosen[6]) {
        const StatusPanelFlags f = ReadFlags();
        if (f.companionMode) {
            const int state = f.companionAppState;
            // Only app states 3 to 5 are requested as they are; any other state requests 2.
            CompanionLink::Instance().ChangeAppReq(state >= 3 && state <= 5 ? state : 2);
        } else {
            BroadcastStatus(5, f.mediaSourceKind);
        }
        return result;
    }
    // Control 28, which Layout never hides for the right member, opens the launcher.
    if (m_member == kRight && record.chapterId == 16 && id == 28) {
        OpenProgramLauncher();
        return result;
    }
    return 0;
}

// ---- split-view copy -------------------------------------------------------------------------

void SplitViewCopyPart::Update(const SceneDrawRecord& record) {
    constexpr int32_t kControl = 42;
    if (record.chapterId != 16 && record.chapterId != 95) return;
    BoardHelper helper;
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    const int32_t screenMode = ui ? ui->Record().eMapScreenMode : 1;
    const int32_t mode = record.painter ? record.painter->PanelMode() : 1;
    // Shown only when the mode has bits outside 0x3e and also outside 0x300. Mode 1 shows the
    // copy, while 4, 0x100, 32 and 0 hide it.
    const bool show = screenMode == 1 && (mode & ~0x3e) != 0 && (mode & ~0x300) != 0;
    helper.ShowControl(kControl, show ? 1 : 0);
    if (!show || !record.painter) return;
    const DibImage565* split = record.painter->GetSplitDC();
    if (!split) return;
    const int32_t height = record.painter->ScreenHeight();
    // When control 103 or 225 is shown, the copy moves down by height - 480, at most 54: 600 gives
    // 54 and 500 gives 20. The max below keeps it at 0 for screens of 480 or less.
    const int32_t y =
        helper.IsControlShown(103) || helper.IsControlShown(225) ? std::min(height - 480, 54) : 0;
    helper.SetControlPos(kControl, 0, std::max(y, 0), 0);
    DibImage565* bitmap = helper.GetControlBitmap(kControl);
    if (!bitmap) return;
    int32_t w = 0, h = 0;
    helper.GetControlSize(kControl, &w, &h);
    // The copy is clipped to both the control's bitmap and the kept half, so their sizes do not
    // have to match.
    MapScreenPainter::Blit(*bitmap, 0, 0, *split, 0, 0, w, h);
    helper.RedrawControl(kControl);
}

// ---- the part table ---------------------------------------------------------------------------

namespace {

// One instance per member: sixteen parts in all.
struct Parts {
    ViewModePopup viewFull{ViewModePopup::kFull}, viewHalf{ViewModePopup::kHalf}, viewLeft{ViewModePopup::kLeft},
        viewRight{ViewModePopup::kRight};
    MapDetailPopup detailHalf{MapDetailPopup::kHalf}, detailLeft{MapDetailPopup::kLeft},
        detailRight{MapDetailPopup::kRight};
    ZoomPopup zoomHalf{ZoomPopup::kHalf}, zoomLeft{ZoomPopup::kLeft}, zoomRight{ZoomPopup::kRight};
    StatusPanel half{StatusPanel::kHalf}, left{StatusPanel::kLeft}, right{StatusPanel::kRight},
        leftSim{StatusPanel::kLeftSim}, rightSim{StatusPanel::kRightSim};
    SplitViewCopyPart split;
};

// Made on first use and never destroyed, so the handlers stay valid for the life of the process.
Parts& TheParts() {
    static Parts* parts = new Parts();
    return *parts;
}

}  // namespace

// A name that finds no handler, or finds a handler that is not one of the three popup types, does
// nothing. The detail popup does not use the record.
void OpenMapViewPopup(const char* name, const SceneDrawRecord& record) {
    SceneHandler* h = FindSceneHandler(name);
    if (auto* v = dynamic_cast<ViewModePopup*>(h)) v->OpenModePopup(record);
    else if (auto* d = dynamic_cast<MapDetailPopup*>(h)) d->OpenDetailPopup();
    else if (auto* z = dynamic_cast<ZoomPopup*>(h)) z->OpenZoomPopup(record);
}

// Must run before OpenMapViewPopup can find these parts. Each of the sixteen replaces the scene
// handler it stands for.
void InstallMapViewParts() {
    Parts& p = TheParts();
    for (SceneHandler* h : std::initializer_list<SceneHandler*>{
             &p.viewFull, &p.viewHalf, &p.viewLeft, &p.viewRight, &p.detailHalf, &p.detailLeft, &p.detailRight,
             &p.zoomHalf, &p.zoomLeft, &p.zoomRight, &p.half, &p.left, &p.right, &p.leftSim, &p.rightSim, &p.split})
        ReplaceSceneHandler(h);
}
