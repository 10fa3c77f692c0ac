/*
 * Runs the incident list screen of board 84. Each Update first asks the rebuild watch whether the
 * list must be made again. If so, Rebuild has the source make the list around the matched GPS
 * position, then fills the first page, or the page that holds a requested record. If not, a scroll
 * bar the user moved refills the page from its new top. The chosen incident shows either as paged
 * text or on the map panel; MapStep moves the panel through wanted, drawing and idle on every
 * update, and FinishMap puts the picture up. Kind and order choices go through ChoiceMade, so the
 * next Update rebuilds the list with them.
 */
#include "screens/traffic/traffic_incident.h"

#include <algorithm>
#include <vector>

#include "foundation/debug_trace.h"
#include "render/frame_setup.h"
#include "render/module_draw.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/map_panel_view.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_panel.h"

namespace {

constexpr int32_t kBackButton = 2;
constexpr int32_t kTitle = 4;
constexpr int32_t kList = 5;
constexpr int32_t kScroll = 6;
constexpr int32_t kKindButton = 9;
constexpr int32_t kOrderButton = 10;
constexpr int32_t kMenuButton = 11;
constexpr int32_t kTextFrame = 12;
constexpr int32_t kPageUp = 14;
constexpr int32_t kMapButton = 15;
constexpr int32_t kPageDown = 16;
constexpr int32_t kMapView = 17;
constexpr int32_t kMapPanel = 18;
constexpr int32_t kDistance = 19;
constexpr int32_t kOrderPopup = 29;
constexpr int32_t kKindPopup = 32;
constexpr int32_t kEventTrafficMenu = 129;

// The map panel's children.
constexpr int kPanelScale = 4;
constexpr int kPanelCaption = 7;
constexpr int kActionZoomOut = 2;
constexpr int kActionZoomIn = 3;
constexpr int kActionText = 7;
// The scale names of levels 1..14 follow this column of text table 1.
constexpr int kScaleTextBase = 624;
// What a panel shows when no map can be drawn.
constexpr uint16_t kBlankPanel = 0xE71C;

// A choice of the kind popup: its button, the mask and on-route flag passed to MakeIncidentList,
// and its label. The first two entries share mask 255 and differ only in onRoute.
struct Kind {
    int32_t button;
    int mask;
    int onRoute;
    const char16_t* label;
};
constexpr Kind kKinds[] = {
    {33, 255, 0, u"전체"},     {34, 255, 1, u"경로상정보"}, {35, 1, 0, u"사고정보"},
    {36, 2, 0, u"공사정보"},   {37, 4, 0, u"집회정보"},     {38, 8, 0, u"기타정보"},
};
struct Order {
    int32_t button;
    int value;
    const char16_t* label;
};
constexpr Order kOrders[] = {{30, 3, u"이름순"}, {31, 2, u"거리순"}};

// Child i of the map panel, or null when the board has no control kMapPanel.
NvControl* PanelChild(int i) {
    NvControl* panel = BoardHelper::Control(kMapPanel);
    return panel ? NvChildControl(panel, i) : nullptr;
}

// The matched position is the origin passed to MakeIncidentList, the map centre when nothing is
// chosen, and the car mark on every draw request.
MapPoint HerePosition() { return CMgrConfigModuleGPS::Instance()->GetMatchedPosition(); }

}  // namespace

// The mask is matched first, and only for mask 255 does the flag pick between the two entries, so
// any nonzero onRoute counts as 1. For example, (255, 2) gives the second label, (1, 1) gives the
// third entry's label whatever the flag, and (3, 0) gives an empty string.
std::u16string IncidentKindLabel(int mask, int onRoute) {
    for (const Kind& k : kKinds)
        if (k.mask == mask && (mask != 255 || k.onRoute == (onRoute ? 1 : 0))) return k.label;
    return {};
}

std::u16string IncidentOrderLabel(int order) {
    for (const Order& o : kOrders)
        if (o.value == order) return o.label;
    return {};
}

ChapterTrafficIncident::ChapterTrafficIncident(int32_t chapterId, TrafficBroadcaster broadcaster,
                                               std::unique_ptr<TrafficListSource> source)
    : ChapterTrafficList(chapterId, -1, broadcaster, std::move(source), ListRebuildWatch::kIncidents) {}

// Reads a one-shot request left in the shared UI settings: 1 limits the list to the route, and 2
// opens the list on the incident with m_nIncidentRecord. Both fields are cleared, so a later load
// of the board starts plain.
void ChapterTrafficIncident::OnInitBoard() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (info->m_nIncidentRequest == 1) m_onRoute = 1;
    if (info->m_nIncidentRequest == 2) {
        m_showRequest = true;
        m_requestedRecord = info->m_nIncidentRecord;
    }
    info->m_nIncidentRequest = 0;
    info->m_nIncidentRecord = 0;
}

void ChapterTrafficIncident::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Rows per page is what the list control can show, capped at kTrafficListRowsMax because
    // m_rows holds no more.
    m_rowsPerPage = std::min(ListRowsPerPage(kList), kTrafficListRowsMax);
    BoardHelper helper;
    helper.ShowControl(kTextFrame, 1);
    helper.ShowControl(kMapView, 0);
    helper.ShowControl(kDistance, 0);
    m_textShown = true;
    for (int i : {0, 1, 5, 6})
        if (NvControl* c = PanelChild(i)) c->SetCullFlag(true);
    if (NvControl* caption = PanelChild(kPanelCaption)) caption->SetText(u"상세유고정보", false, false);
    if (NvControl* scale = PanelChild(kPanelScale)) {
        for (int state = 0; state < 4; ++state) {
            scale->SetTextFontSize(state, 16, false);
            scale->SetTextOffset(state, 0, 4, false);
        }
    }
    PlaceChoicePopup(kKindPopup, kKindButton, kKinds);
    PlaceChoicePopup(kOrderPopup, kOrderButton, kOrders);
    SetTrafficText(kTitle, u"유고정보");
    SetTrafficText(kMenuButton, u"교통 메뉴");
    ShowLabels();
    // A board loaded again has lost its rows and its picture.
    m_watch.Invalidate();
    m_fullRedraw = true;
}

void ChapterTrafficIncident::ShowLabels() {
    SetTrafficText(kKindButton, IncidentKindLabel(m_kindMask, m_onRoute));
    SetTrafficText(kOrderButton, IncidentOrderLabel(m_sortOrder));
}

// A rebuild takes precedence. Only when the list stands does a scroll bar top that differs from
// the one the screen last set refill the page; a negative top is ignored. The selection index is
// kept, and HighlightSelected runs only if the refill did not empty the list. MapStep runs on
// every update so a requested map is drawn as soon as the module is free.
void ChapterTrafficIncident::Update() {
    if (m_watch.Check(*m_source)) {
        Rebuild();
    } else if (const int top = ListScrollTop(kScroll); top >= 0 && top != m_scrollTop) {
        m_top = m_scrollTop = top;
        if (FillPage(false)) HighlightSelected();
    }
    MapStep();
    BaseChapterBoard::Update();
}

// m_count is zeroed before the call so a failing or absent module leaves 0, and it is clamped at 0
// after.
void ChapterTrafficIncident::Rebuild() {
    m_count = 0;
    const MapPoint here = HerePosition();
    m_source->MakeIncidentList(m_kindMask, m_sortOrder, m_onRoute, here.x, here.y, &m_count);
    m_count = std::max(m_count, 0);
    if (m_showRequest) {
        // Served once, at the first list.
        m_showRequest = false;
        FillPageHolding(m_requestedRecord);
    } else {
        FillPage(true);
    }
    ShowMapView();
    HighlightSelected();
    // With no incident chosen, or one that has a position, the map is asked for, and MapStep
    // centres it on here or on the incident; an incident without a position shows its text
    // instead.
    if (m_count > 0 && m_hasCurrent && !HasPosition(m_current)) {
        ShowText(true);
    } else {
        m_panelState = kPanelWanted;
    }
}

// Used when the module answers that its list was replaced or is empty: the screen shows an empty
// list with count 0 until the watch sees the rebuilt answer and the next Update makes the list
// again.
void ChapterTrafficIncident::ResetEmpty() {
    m_selected = m_count = m_top = 0;
    m_hasCurrent = false;
    m_rowsShown = 0;
    m_detail.Clear();
    FillListPage(kList, kScroll, {}, 0, 0);
    m_scrollTop = std::max(ListScrollTop(kScroll), 0);
}

bool ChapterTrafficIncident::FillPage(bool fromStart) {
    if (fromStart) {
        m_top = 0;
        m_selected = 0;
        m_hasCurrent = false;
    }
    m_rowsShown = 0;
    if (m_count > 0 && m_rowsPerPage > 0) {
        int fetched = m_rowsPerPage;
        // fetched goes in as the page's capacity and comes back as the number of rows the module
        // wrote.
        const int result = m_source->GetIncidentList(m_top, m_rows, &fetched);
        if (result == kTpegIncidentRebuilt || result == kTpegNoIncident) {
            // Empty until the next update makes the list again.
            ResetEmpty();
            return false;
        }
        // Rows shown are the fetched rows that lie inside the count, at most one page. For
        // example, with count 14, 6 rows per page and top 12, even 6 fetched rows show only 2,
        // indexes 12 and 13.
        for (int i = 0; i < std::min(fetched, m_rowsPerPage) && m_top + i < m_count; ++i) m_rowsShown = i + 1;
    }
    std::vector<std::u16string> names;
    for (int i = 0; i < m_rowsShown; ++i)
        names.emplace_back(m_rows[i].szTitle, std::char_traits<char16_t>::length(m_rows[i].szTitle));
    // Only a fresh first page makes its first row current; a scroll refill keeps the current
    // incident even after it has left the page.
    if (fromStart && m_rowsShown > 0) {
        m_current = m_rows[0];
        m_hasCurrent = true;
    }
    FillListPage(kList, kScroll, names, m_count, m_top);
    m_scrollTop = std::max(ListScrollTop(kScroll), 0);
    return true;
}

// Fetches page after page from top 0 until a row's wRecord equals record. That page becomes the
// shown one, and its row becomes current and selected. For example, with 6 rows per page and the
// record at index 8, page 0 misses, m_top becomes 6, row 2 matches, and m_selected is 8.
void ChapterTrafficIncident::FillPageHolding(int record) {
    m_top = 0;
    m_selected = 0;
    m_hasCurrent = false;
    // This is the ceiling of count over rows per page: 14 rows at 6 per page make 3 pages.
    const int pages = m_rowsPerPage > 0 ? (m_count + m_rowsPerPage - 1) / m_rowsPerPage : 0;
    for (int page = 0; page < pages; ++page, m_top += m_rowsPerPage) {
        int fetched = m_rowsPerPage;
        const int result = m_source->GetIncidentList(m_top, m_rows, &fetched);
        if (result == kTpegIncidentRebuilt || result == kTpegNoIncident) {
            ResetEmpty();
            return;
        }
        for (int i = 0; i < std::min(fetched, m_rowsPerPage) && m_top + i < m_count; ++i) {
            if (m_rows[i].wRecord != record) continue;
            FillPage(false);
            m_current = m_rows[i];
            m_hasCurrent = true;
            m_selected = m_top + i;
            return;
        }
    }
    // Not listed: the empty page after the last one, nothing chosen.
    m_rowsShown = 0;
    // A selection of -1 leaves HighlightSelected with no row to mark and ShowText with no detail
    // to read.
    m_selected = -1;
    FillListPage(kList, kScroll, {}, m_count, m_top);
    m_scrollTop = std::max(ListScrollTop(kScroll), 0);
}

// The selected row is highlighted only when it falls on the shown page. For example, with top 6, 6
// rows shown and selection 8, row 2 is highlighted; otherwise -1 clears the highlight.
void ChapterTrafficIncident::HighlightSelected() {
    NvCtrlList* list = BoardList(kList);
    if (!list) return;
    const bool onPage = m_count > 0 && m_selected >= m_top && m_selected < m_top + m_rowsShown;
    list->SetCurSel(onPage ? m_selected - m_top : -1);
}

// pageRow must index a shown row, which OnControlEvent checks first. An incident with a position
// gets the map and its old text is cleared; one without gets its text from page one.
void ChapterTrafficIncident::Choose(int pageRow) {
    m_selected = m_top + pageRow;
    m_current = m_rows[pageRow];
    m_hasCurrent = true;
    if (HasPosition(m_current)) {
        m_detail.Clear();
        ShowMapView();
        m_panelState = kPanelWanted;
    } else {
        ShowText(true);
    }
}

void ChapterTrafficIncident::ShowText(bool fromFirstPage) {
    std::u16string text;
    TPEGIncidentInfo info;
    // The detail comes from the selected list index. An empty list, no selection or a nonzero
    // answer from GetIncidentInfo leaves the text empty.
    if (m_count > 0 && m_selected >= 0 && m_source->GetIncidentInfo(m_selected, &info) == 0)
        text.assign(info.szDetail, std::char_traits<char16_t>::length(info.szDetail));
    BoardHelper helper;
    helper.ShowControl(kMapView, 0);
    helper.ShowControl(kDistance, 0);
    helper.ShowControl(kTextFrame, 1);
    m_textShown = true;
    m_detail.Show(text, fromFirstPage);
    for (int32_t id : {kTextFrame, kPageUp, kMapButton, kPageDown}) helper.RedrawControl(id);
    m_fullRedraw = true;
}

// Only swaps which controls are visible; the picture itself comes later from MapStep once
// m_panelState is wanted.
void ChapterTrafficIncident::ShowMapView() {
    BoardHelper helper;
    helper.ShowControl(kTextFrame, 0);
    helper.ShowControl(kMapView, 1);
    helper.ShowControl(kDistance, 1);
    m_textShown = false;
    m_fullRedraw = true;
}

void ChapterTrafficIncident::MapStep() {
    // The centre: here without a chosen incident, else the incident (a
    // chosen one without a position draws nothing).
    const bool chosen = m_count > 0 && m_hasCurrent;
    NvCtrlList* list = BoardList(kList);
    const bool rowShown = list && list->GetCurSel() >= 0 && list->GetCurSel() != 0xFFFF;
    NvControl* caption = PanelChild(kPanelCaption);
    // With a current incident but no highlighted row, for example after it scrolled off the page,
    // the centre and caption keep their last state.
    if (!chosen) {
        m_centre = HerePosition();
        if (caption) caption->SetCullFlag(true);
    } else if (rowShown) {
        if (!HasPosition(m_current)) return;
        m_centre = {m_current.x, m_current.y};
        if (caption) caption->SetCullFlag(false);
    }
    CModuleDraw* draw = CModuleDraw::Instance();
    // A module that failed, ended or never started draws no picture: the
    // panel is finished blank rather than waiting for it.
    const int status = draw && draw->IsInitialized() ? draw->GetDrawStatus() : -1;
    // In the wanted state a request is sent only while the module reports status 1, and an
    // accepted request (RequestDraw returns 1) moves to drawing. In drawing, the next status 1
    // means the picture is ready. Status -1 in either state finishes the panel blank, and idle or
    // drawn do nothing.
    switch (m_panelState) {
    case kPanelWanted: {
        if (status == -1) {
            FinishMap(true);
            return;
        }
        if (status != 1) return;  // busy: asked again on a later update
        NvControl* panel = BoardHelper::Control(kMapPanel);
        if (!panel) return;
        MneDrawRequest request;
        request.centreMode = 1;
        request.northUp = 1;
        request.styleMode = 1;
        // m_zoom stays within kZoomMin..kZoomMax, so it fits the 16-bit scale step.
        request.scaleStep = static_cast<uint16_t>(m_zoom);
        request.viewWidth = static_cast<uint16_t>(panel->GetRect().width);
        request.viewHeight = static_cast<uint16_t>(panel->GetRect().height);
        request.centre = m_centre;
        // The car's mark stays where the car is.
        request.carPosition = HerePosition();
        if (draw->RequestDraw(request) == 1) m_panelState = kPanelDrawing;
        return;
    }
    case kPanelDrawing:
        if (status == 1) FinishMap(false);
        else if (status == -1) FinishMap(true);
        return;
    default: return;
    }
}

// The panel always returns to idle, so MapStep sends nothing until someone sets it to wanted
// again.
void ChapterTrafficIncident::FinishMap(bool blank) {
    m_panelState = kPanelIdle;
    DebugTrace(2, "[TRAFFIC] incident map at %d, %d, level %d, %d m from here%s\n", m_centre.x, m_centre.y, m_zoom,
               m_hasCurrent ? m_current.nDistanceM : 0, blank ? " (no map drawn)" : "");
    NvControl* control = BoardHelper::Control(kMapPanel);
    auto* panel = control && control->IsKindOf(&NvCtrlMapPanel::kClass) ? static_cast<NvCtrlMapPanel*>(control) : nullptr;
    const bool chosen = m_count > 0 && m_hasCurrent;
    if (panel) {
        // The place the map is about, at its centre, is marked: the chosen
        // incident, or without one the current position.
        const bool shown = !blank && CModuleDraw::Instance()->CopyPicture(&m_picture, nullptr) == 1 &&
                           ShowDrawnView(*panel, m_picture, true);
        // Blank is asked for, the copy from the module fails, or ShowDrawnView fails: in each case
        // the panel gets a bitmap of its own size filled with kBlankPanel.
        if (!shown) {
            // Never the picture of an earlier incident.
            const int32_t w = panel->GetRect().width, h = panel->GetRect().height;
            DibImage565 empty(w, h);
            empty.Fill(kBlankPanel);
            panel->SetBitmap(true, &empty, w, h);
        }
    }
    // A chosen incident shows its distance from here; without one the label names the current
    // position.
    SetTrafficText(kDistance, chosen ? DistanceFromHereText(m_current.nDistanceM) : std::u16string(u"현재위치"));
    if (NvControl* scale = PanelChild(kPanelScale)) {
        // The scale name is entry kScaleTextBase + zoom of text table 1, so level 13 reads entry
        // 637; a missing entry shows empty.
        const char16_t* name = BoardHelper::GetText(1, kScaleTextBase + m_zoom);
        scale->SetText(name ? name : u"", false, true);
    }
    BoardHelper helper;
    helper.RedrawControl(kDistance);
    helper.RedrawControl(kMapView);
    m_fullRedraw = true;
}

// Board controls are handled in the switch, and any other id is tested against the popup choice
// buttons. A kind choice sets both mask and on-route flag, and an order choice sets the sort
// order. ChoiceMade then invalidates the watch, so the next Update rebuilds the list with them.
int32_t ChapterTrafficIncident::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    BoardHelper helper;
    switch (controlId) {
    case kBackButton: ChapterManager::PostChapterEvent(kChapterEventBack); return 0;
    case kMenuButton: ChapterManager::PostChapterEvent(kEventTrafficMenu); return 0;
    case kKindButton: helper.OpenPopup(kKindPopup, 1, 0, 0); return 0;
    case kOrderButton: helper.OpenPopup(kOrderPopup, 1, 0, 0); return 0;
    case kList:
        // Rows past the list (or past a page's rows) choose nothing.
        if (action < 0 || action >= m_rowsShown || m_top + action >= m_count) {
            HighlightSelected();
            return 0;
        }
        Choose(action);
        return 0;
    case kPageUp: m_detail.PageUp(); return 0;
    case kPageDown: m_detail.PageDown(); return 0;
    case kMapButton:
        // Works only with a current incident; one without a position raises a message box instead
        // of the map.
        if (m_count <= 0 || !m_hasCurrent) return 0;
        if (HasPosition(m_current)) {
            ShowMapView();
            m_panelState = kPanelWanted;
        } else {
            ShowChapterMessageBox(1, u"위치정보가 없는 유고정보입니다.", 5000);
        }
        return 0;
    case kMapPanel:
        // Zoom steps stop at kZoomMin and kZoomMax, and each change asks for a new map. The text
        // action returns to the detail from page one.
        if (action == kActionZoomOut && m_zoom > kZoomMin) {
            --m_zoom;
            m_panelState = kPanelWanted;
        } else if (action == kActionZoomIn && m_zoom < kZoomMax) {
            ++m_zoom;
            m_panelState = kPanelWanted;
        } else if (action == kActionText && m_count > 0 && m_hasCurrent) {
            ShowText(true);
        }
        return 0;
    default: break;
    }
    if (const Kind* k = TakePopupChoice(kKindPopup, controlId, kKinds)) {
        m_kindMask = k->mask;
        m_onRoute = k->onRoute;
        ChoiceMade();
    } else if (const Order* o = TakePopupChoice(kOrderPopup, controlId, kOrders)) {
        m_sortOrder = o->value;
        ChoiceMade();
    }
    return 0;
}
