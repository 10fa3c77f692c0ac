#include "screens/route/route_items.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_chapter.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_panel.h"

namespace {

constexpr uint16_t kRowIconAttr = 0x07;
// The detour rows also show their second icon (the mark) in the same states.
constexpr uint16_t kRowMarkAttr = 0x77;
const char16_t* const kFilterNames[4] = {u"지점정보보기", u"도로정보보기", u"회전정보보기", u"전체구간보기"};

// Where the car is.
MapPoint Here() { return RouteCurrentPosition(); }

int32_t DistanceFromHereM(const MapPoint& p) {
    const double d = GetDistanceUTM(Here(), p);
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

// The row's icon: turns and points by their turn type, roads by their kind.
int32_t ItemIcon(const RouteItem& item) {
    UIIconMap icons;
    if (item.kind == kRouteItemRoad) return item.roadNumber == 0 ? 0 : icons.RoadKindIcon(item.imageCode);
    return icons.TurnIcon(item.imageCode);
}

std::string TraceRows(const RouteItemTable& table, const std::vector<int32_t>& rows) {
    std::string out;
    for (int32_t i : rows) {
        if (!out.empty()) out += '|';
        const RouteItem& item = table.items[static_cast<size_t>(i)];
        out += std::to_string(item.kind) + ":" + platform::Utf16ToUtf8(item.name);
    }
    return out;
}

void PanelTexts(int32_t panelId, const std::u16string& title, int32_t level) {
    NvControl* panel = RouteControl(panelId);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(title.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    panel->SetUpdateFlag(true);
}

std::u16string SectionText(int32_t metres) {
    return metres > 0 ? u"구간길이 : " + FormatDistanceKm(metres) : std::u16string();
}

int32_t RouteIndexToShow() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const int32_t slot = info->m_nRouteIndexToShow;
    info->m_nRouteIndexToShow = -1;
    return slot;
}

}  // namespace

// =========================================================================== route item list (28)

ChapterRouteItemList::ChapterRouteItemList(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kRouteItemListBoard, 2, 3);
    m_slot = RouteIndexToShow();
}

void ChapterRouteItemList::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) {
        list->SetSubTextMode(true);
        m_visible = std::max(1, list->RowCount());
    }
    if (NvControl* panel = RouteControl(kPanel)) {
        StylePanelTexts(panel);
        for (int child : {kPanelShow, kPanelAction, kPanelAction2})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
    }
    ShowFilterButtons(false);
    Build();
    FillRows();
    m_preview.Refresh();
    m_fullRedraw = true;
}

void ChapterRouteItemList::DeActiveChapter() {
    m_firstPreview = 0;
    m_preview.Stop();
    SetRoutePreviewSlot(-1, 0, -1);
    BaseChapterBoard::DeActiveChapter();
}

void ChapterRouteItemList::Build() {
    LoadRouteItems(m_slot, &m_table);
    m_rows = FilterRouteItems(m_table, m_filter);
    m_distanceM.clear();
    for (int32_t i : m_rows) m_distanceM.push_back(DistanceFromHereM(m_table.items[static_cast<size_t>(i)].position));
    RouteSetText(kFilterButton, kFilterNames[std::clamp(m_filter, 0, 3)]);
    DebugTrace(2, "[ROUTE] items of route %d, filter %d: %zu rows: %s\n", m_slot, m_filter, m_rows.size(),
               TraceRows(m_table, m_rows).c_str());
    std::string links;
    for (int32_t id : m_table.linkIds) links += (links.empty() ? "" : ",") + std::to_string(id);
    DebugTrace(2, "[ROUTE] links of route %d: %s\n", m_slot, links.c_str());
}

void ChapterRouteItemList::FillRows() {
    const int32_t count = static_cast<int32_t>(m_rows.size());
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(count);
        scroll->SetTopIndex(m_top);
    }
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRowIconAttr);
    for (int r = 0; r < m_visible && m_top + r < count; ++r) {
        const int32_t row = m_top + r;
        const RouteItem& item = m_table.items[static_cast<size_t>(m_rows[static_cast<size_t>(row)])];
        list->SetRowText(r, item.name.c_str(), false, false);
        const std::u16string sub = u"[" + FormatDistanceKmShort(m_distanceM[static_cast<size_t>(row)]) + u"km]";
        list->SetRowText(r, sub.c_str(), true, false);
        if (const int32_t icon = ItemIcon(item); icon > 0) {
            list->SetRowIconRsc(r, 0, icon, false);
            list->SetRowIconPos(r, 0, 6, 15, false);
        }
    }
    if (m_selected >= m_top && m_selected < m_top + m_visible) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
}

void ChapterRouteItemList::ShowFilterButtons(bool show) {
    BoardHelper helper;
    for (int32_t id = kFilterFirst; id < kFilterFirst + 4; ++id) helper.ShowControl(id, show ? 1 : 0);
    m_fullRedraw = true;
}

void ChapterRouteItemList::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    RoutePanelPreview::View view;
    view.level = m_level;
    const RouteItem* item = m_selected >= 0 && static_cast<size_t>(m_selected) < m_rows.size()
                                ? &m_table.items[static_cast<size_t>(m_rows[static_cast<size_t>(m_selected)])]
                                : nullptr;
    const bool whole = item == nullptr;
    if (whole) {
        view.mode = m_slot < 0 ? RoutePanelPreview::kViewGuidedRoute : RoutePanelPreview::kViewSlotRoute;
        if (m_preview.GetState() == RoutePanelPreview::kRequest) SetRoutePreviewSlot(m_slot, 0, -1);
        // The first view of the whole route is fitted by the draw module.
        if (!m_firstPreview) {
            view.level = 0;
        }
        m_sectionM = m_table.totalLengthM;
    } else {
        view.centre = item->position;
        m_sectionM = item->kind == kRouteItemRoad ? item->endM - item->startM : 0;
    }
    int32_t drawn = m_level;
    const int step = m_preview.Run(kPanel, view, &drawn);
    if (step == RoutePanelPreview::kBusy) return;
    if (whole && step == RoutePanelPreview::kShown && view.level == 0) {
        m_level = drawn;
        m_firstPreview = 1;
    }
    std::u16string title = u"현재 경로";
    if (!whole)
        title = u"현위치에서 " + FormatDistanceKmShort(m_distanceM[static_cast<size_t>(m_selected)]) + u"km\\n" +
                item->name;
    PanelTexts(kPanel, title, m_level);
    RouteSetText(kLengthText, SectionText(m_sectionM));
    m_fullRedraw = true;
    DebugTrace(2, "[ROUTE] item preview: %s at level %d, section %d m\n", platform::Utf16ToUtf8(title).c_str(),
               m_level, m_sectionM);
}

void ChapterRouteItemList::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillRows();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

int32_t ChapterRouteItemList::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value;
    switch (controlId) {
        case kList:
            if (action < 0 || action >= m_visible || m_top + action >= static_cast<int32_t>(m_rows.size())) return 1;
            if (m_firstPreview == 1) m_level = 13;
            m_firstPreview = 0;
            m_selected = m_top + action;
            m_preview.Refresh();
            return 1;
        case kRoutePoints: ChapterManager::PostChapterEvent(kEventRoutePoints); return 1;
        case kFilterButton: ShowFilterButtons(true); return 1;
        case kBackButton: OnBack(1); return 1;
        case kWholeRoute:
            m_firstPreview = 0;
            m_selected = -1;
            m_preview.Refresh();
            FillRows();
            return 1;
        case kPanel:
            if (action == kPanelLevelDown && m_level > 1) --m_level;
            else if (action == kPanelLevelUp && m_level < 14) ++m_level;
            else return 1;
            m_preview.Refresh();
            return 1;
        default:
            if (controlId >= kFilterFirst && controlId < kFilterFirst + 4) {
                m_filter = controlId - kFilterFirst;
                m_top = 0;
                m_selected = -1;
                ShowFilterButtons(false);
                Build();
                FillRows();
                m_firstPreview = 0;
                m_preview.Refresh();
                return 1;
            }
            return 0;
    }
}

// =========================================================================== detour page (27)

ChapterRouteDetour::ChapterRouteDetour(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kRouteDetourBoard, 2, 3);
    m_slot = RouteIndexToShow();
}

void ChapterRouteDetour::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) {
        list->SetSubTextMode(true);
        m_visible = std::max(1, list->RowCount());
    }
    if (NvControl* panel = RouteControl(kPanel)) {
        StylePanelTexts(panel);
        if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetCullFlag(true);
        if (NvControl* c = NvChildControl(panel, kPanelAction)) c->SetText(u"경로탐색", false, true);
    }
    Build();
    FillRows();
    m_preview.Refresh();
    m_fullRedraw = true;
}

void ChapterRouteDetour::DeActiveChapter() {
    m_preview.Stop();
    SetRoutePreviewSlot(-1, 0, -1);
    BaseChapterBoard::DeActiveChapter();
}

void ChapterRouteDetour::Build() {
    LoadRouteItems(m_slot, &m_table);
    m_rows = FilterRouteItems(m_table, m_filter);
    DebugTrace(2, "[ROUTE] detour items of route %d, filter %d: %zu rows: %s\n", m_slot, m_filter, m_rows.size(),
               TraceRows(m_table, m_rows).c_str());
}

void ChapterRouteDetour::FillRows() {
    const int32_t count = static_cast<int32_t>(m_rows.size());
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(count);
        scroll->SetTopIndex(m_top);
    }
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRowMarkAttr);
    int focusRow = -1;
    for (int r = 0; r < m_visible && m_top + r < count; ++r) {
        const int32_t i = m_rows[static_cast<size_t>(m_top + r)];
        const RouteItem& item = m_table.items[static_cast<size_t>(i)];
        list->SetRowText(r, item.name.c_str(), false, false);
        const std::u16string sub = u"[" + FormatDistanceKmShort(DistanceFromHereM(item.position)) + u"km]";
        list->SetRowText(r, sub.c_str(), true, false);
        if (const int32_t icon = ItemIcon(item); icon > 0) {
            list->SetRowIconRsc(r, 0, icon, false);
            list->SetRowIconPos(r, 0, 6, 15, false);
        }
        if (item.kind == kRouteItemRoad) {
            const bool marked = std::binary_search(m_marked.begin(), m_marked.end(), i);
            list->SetRowIconRsc(r, 1, marked ? kImageMarked : kImageUnmarked, false);
            list->SetRowIconPos(r, 1, 300, 15, false);
        }
        if (i == m_focus) focusRow = r;
    }
    if (focusRow >= 0) list->SetCurSel(focusRow);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
}

void ChapterRouteDetour::Toggle(int32_t item) {
    auto at = std::lower_bound(m_marked.begin(), m_marked.end(), item);
    if (at != m_marked.end() && *at == item) m_marked.erase(at);
    else m_marked.insert(at, item);
}

void ChapterRouteDetour::Detour() {
    const std::vector<int32_t> ids = AvoidLinksOf(m_table, m_marked);
    CMgrConfigUIInfo::Instance()->SetAvoidLinks(ids.data(), static_cast<int>(ids.size()));
    CMgrConfigUIInfoCourseCurrent::Instance()->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeSections;
    std::string names;
    for (int32_t i : m_marked) names += (names.empty() ? "" : "|") + platform::Utf16ToUtf8(m_table.items[static_cast<size_t>(i)].name);
    std::string links;
    for (int32_t id : ids) links += (links.empty() ? "" : ",") + std::to_string(id);
    DebugTrace(2, "[ROUTE] detour around %zu sections (%s): links %s\n", m_marked.size(), names.c_str(), links.c_str());
    ChapterManager::PostChapterEvent(kEventRouteNow);
}

void ChapterRouteDetour::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    RoutePanelPreview::View view;
    view.level = m_level;
    const RouteItem* item = m_focus >= 0 ? &m_table.items[static_cast<size_t>(m_focus)] : nullptr;
    int32_t length = m_table.totalLengthM;
    if (item) {
        view.centre = item->position;
        length = item->kind == kRouteItemRoad ? item->endM - item->startM : 0;
    } else {
        view.mode = m_slot < 0 ? RoutePanelPreview::kViewGuidedRoute : RoutePanelPreview::kViewSlotRoute;
        if (m_preview.GetState() == RoutePanelPreview::kRequest) SetRoutePreviewSlot(m_slot, 0, -1);
        view.level = 0;
    }
    int32_t drawn = m_level;
    const int step = m_preview.Run(kPanel, view, &drawn);
    if (step == RoutePanelPreview::kBusy) return;
    if (!item && step == RoutePanelPreview::kShown) m_level = drawn;
    const std::u16string title =
        item ? u"현위치에서 " + FormatDistanceKmShort(DistanceFromHereM(item->position)) + u"km\\n" + item->name
             : std::u16string(u"현재 경로");
    PanelTexts(kPanel, title, m_level);
    RouteSetText(kLengthText, SectionText(length));
    m_fullRedraw = true;
}

void ChapterRouteDetour::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillRows();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

int32_t ChapterRouteDetour::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value;
    switch (controlId) {
        case kList: {
            if (action < 0 || action >= m_visible || m_top + action >= static_cast<int32_t>(m_rows.size())) return 1;
            m_focus = m_rows[static_cast<size_t>(m_top + action)];
            if (m_table.items[static_cast<size_t>(m_focus)].kind == kRouteItemRoad) Toggle(m_focus);
            FillRows();
            m_preview.Refresh();
            return 1;
        }
        case kAll:
        case kSections:
            m_filter = controlId == kAll ? kRouteItemFilterAll : kRouteItemRoad;
            m_marked.clear();
            m_focus = -1;
            m_top = 0;
            Build();
            FillRows();
            m_preview.Refresh();
            return 1;
        case kMarkAll: {
            // Every listed road marked, unless all of them are already.
            std::vector<int32_t> roads;
            for (int32_t i : m_rows)
                if (m_table.items[static_cast<size_t>(i)].kind == kRouteItemRoad) roads.push_back(i);
            if (m_marked.size() < roads.size()) m_marked = roads;
            else m_marked.clear();
            FillRows();
            return 1;
        }
        case kBackButton: OnBack(1); return 1;
        case kWholeRoute:
            m_focus = -1;
            FillRows();
            m_preview.Refresh();
            return 1;
        case kPanel:
            if (action == kPanelLevelDown && m_level > 1) --m_level;
            else if (action == kPanelLevelUp && m_level < 14) ++m_level;
            else if (action == kPanelAction || action == kPanelAction2) Detour();
            else return 1;
            if (action == kPanelLevelDown || action == kPanelLevelUp) m_preview.Refresh();
            return 1;
        default: return 0;
    }
}
