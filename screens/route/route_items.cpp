/*
 * Shows a route's items in two board screens, the route item list and the detour page, each
 * reading its route from the slot the configuration asked for at construction. Both follow the
 * same cycle: Build loads and filters the table, FillRows writes the visible window of rows with
 * icons and distances, and Update polls the scroll bar's top index and then steps the map panel
 * preview. PlanRouteItemPreview picks, for the selected item or the whole route, a fitted view
 * over links or a view centred on a point, and IconWithPlate composes a road's icon with its
 * number plate. The detour page keeps a sorted set of marked roads and hands their link ids to the
 * configuration as links to avoid before posting the route-now event.
 */
#include "screens/route/route_items.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "render/draw_handles.h"
#include "render/dib_image.h"
#include "screens/search/search_chapter.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_panel.h"
#include "uikit/nv_text.h"

namespace {

// Row attribute written by the item list's FillRows; the detour page writes kRowMarkAttr instead.
constexpr uint16_t kRowIconAttr = 0x07;
// The detour rows also show their second icon (the mark) in the same states.
constexpr uint16_t kRowMarkAttr = 0x77;
// Caption of the filter button, indexed by filter value; Build clamps the filter to 0..3 before
// indexing.
const char16_t* const kFilterNames[4] = {u"지점정보보기", u"도로정보보기", u"회전정보보기", u"전체구간보기"};
// The rows' icon, and their texts right of the icon and a road's number.
constexpr int32_t kRowIconX = 6;
// Icon origin inside a row; ShowRowIcon applies it only when the icon was set.
constexpr int32_t kRowIconY = 15;
// Smallest text indent. ShowRowIcon widens it to 6 + plate image width + 6; a 70-pixel plated icon
// gives 82.
constexpr int32_t kRowTextIndent = 65;
// A road number's plate: dark digits on white in a blue rim, a little
// right of the icon.
constexpr int32_t kPlateGap = 3;
// Space between the rim and the number on each side; IconWithPlate adds it twice, plus 2 for the
// rim.
constexpr int32_t kPlatePadding = 3;
constexpr int32_t kPlateTextSize = 16;
constexpr uint16_t kPlateRim = 0x328F;      // #30507A
constexpr uint16_t kPlateFill = 0xFFFF;
constexpr uint32_t kPlateText = 0x201810;   // #101820 as red | green << 8 | blue << 16

// The plate's font and a drawing context with it selected, each freed
// with its scope.
struct PlateFont {
    // Owns the font handle and deletes it on scope exit; copying is deleted so the handle is freed
    // once.
    explicit PlateFont(MneHandle h) : handle(h) {}
    ~PlateFont() {
        if (handle) MneDeleteFont(handle);
    }
    PlateFont(const PlateFont&) = delete;
    PlateFont& operator=(const PlateFont&) = delete;
    MneHandle handle = 0;
};
struct PlateContext {
    // Selects the font only when both the context and the font exist, keeping the previous font.
    // The destructor restores that font before deleting the context. Ready is false when no
    // selection took place, so nothing is measured or drawn without the plate font.
    PlateContext(MneHandle dc, MneHandle font) : handle(dc) {
        if (handle && font) old = MneSelectFont(handle, font);
    }
    ~PlateContext() {
        if (handle && old) MneSelectFont(handle, old);
        if (handle) MneDeleteDC(handle);
    }
    PlateContext(const PlateContext&) = delete;
    PlateContext& operator=(const PlateContext&) = delete;
    bool Ready() const { return handle && old; }
    MneHandle handle = 0;
    MneHandle old = 0;
};

// Where the car is.
MapPoint Here() { return RouteCurrentPosition(); }

// Straight-line UTM distance from the car, truncated to whole metres and capped at INT32_MAX.
int32_t DistanceFromHereM(const MapPoint& p) {
    const double d = GetDistanceUTM(Here(), p);
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

// The row's icon (a road's number on a plate beside it), and its texts
// right of both.
void ShowRowIcon(NvCtrlList& list, int row, const RouteItem& item) {
    // Width of the plated image, 0 for a plain or missing icon, so the text indent then stays at
    // kRowTextIndent.
    int32_t right = 0;
    if (const int32_t icon = RouteItemIcon(item); icon > 0) {
        const std::u16string number = RouteItemNumberText(item);
        bool shown = false;
        // A row without a road number uses the icon resource directly. A numbered road loads the
        // image, composes the plate and sets the result; if any step fails, the icon is not
        // positioned and right stays 0.
        if (number.empty()) {
            shown = list.SetRowIconRsc(row, 0, icon, false);
        } else {
            const std::unique_ptr<NvImageRsc> rsc = NvLoadImageRsc(icon);
            const NvImageData* image = rsc ? rsc->Current() : nullptr;
            const std::unique_ptr<NvImageData> plated = image ? IconWithPlate(*image, number) : nullptr;
            shown = plated && list.SetRowIconImage(row, 0, plated.get(), false);
            if (shown) right = plated->width;
        }
        if (shown) list.SetRowIconPos(row, 0, kRowIconX, kRowIconY, false);
    }
    const int32_t indent = std::max(kRowTextIndent, kRowIconX + right + kRowIconX);
    // Moves both the main and the sub text of the row, in every state, to start at the indent.
    if (NvCtrlRadioButton* r = list.Row(row))
        for (const bool sub : {false, true})
            if (NvText* text = r->GetTextObject(sub, false))
                for (int state = 0; state < NvText::kStates; ++state) {
                    NvText::Box box = text->TextBox(state);
                    box.x = indent;
                    text->SetBox(state, box);
                }
}

// Debug text of the form kind:name joined by '|'; each row must be a valid index into table.items.
std::string TraceRows(const RouteItemTable& table, const std::vector<int32_t>& rows) {
    std::string out;
    for (int32_t i : rows) {
        if (!out.empty()) out += '|';
        const RouteItem& item = table.items[static_cast<size_t>(i)];
        out += std::to_string(item.kind) + ":" + platform::Utf16ToUtf8(item.name);
    }
    return out;
}

// Writes the title to the panel's detail text and text-table-1 entry kPreviewLevelTextBase + level
// to its level text. It does nothing when the panel control is absent.
void PanelTexts(int32_t panelId, const std::u16string& title, int32_t level) {
    NvControl* panel = RouteControl(panelId);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(title.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    panel->SetUpdateFlag(true);
}

// Empty for a zero or negative length, which clears the caption for a point or turn preview.
std::u16string SectionText(int32_t metres) {
    return metres > 0 ? u"구간길이 : " + FormatDistanceKm(metres) : std::u16string();
}

// Takes the requested slot and resets it to -1, so a screen built later without a new request
// reads the guided route.
int32_t RouteIndexToShow() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const int32_t slot = info->m_nRouteIndexToShow;
    info->m_nRouteIndexToShow = -1;
    return slot;
}

}  // namespace

// No item gives the whole route (guided view for a negative slot, slot view otherwise) with its
// total length. A road gives a section view over its links with length endM - startM, and a point
// or turn is centred on its position at the given level. A fitted view asks for level 0 until
// fittedBefore is true; RunPreview then adopts the level the preview reports as drawn.
RouteItemPreview PlanRouteItemPreview(const RouteItemTable& table, const RouteItem* item, int32_t slot,
                                      int32_t level, bool fittedBefore) {
    RouteItemPreview plan;
    plan.view.level = level;
    if (!item) {
        plan.fitted = true;
        plan.view.mode = slot < 0 ? RoutePanelPreview::kViewGuidedRoute : RoutePanelPreview::kViewSlotRoute;
        plan.sectionM = table.totalLengthM;
    } else if (item->kind == kRouteItemRoad) {
        plan.fitted = true;
        plan.view.mode = RoutePanelPreview::kViewRouteSections;
        plan.firstLink = item->firstLink;
        plan.lastLink = item->lastLink;
        plan.sectionM = item->endM - item->startM;
    } else {
        plan.view.centre = item->position;
    }
    if (plan.fitted && !fittedBefore) plan.view.level = 0;
    return plan;
}

int32_t RouteItemIcon(const RouteItem& item) {
    UIIconMap icons;
    // Roads map their road kind through RoadKindIcon; points and turns both pass their image code
    // through TurnIcon.
    if (item.kind == kRouteItemRoad) return icons.RoadKindIcon(item.imageCode);
    return icons.TurnIcon(item.imageCode);
}

std::u16string RouteItemNumberText(const RouteItem& item) {
    // Only roads with a nonzero number get a number text.
    if (item.kind != kRouteItemRoad || item.roadNumber == 0) return {};
    return FormatWide("%d", item.roadNumber);
}

// The text is converted to CP949 for the font calls. The icon is vertically centred on the left,
// then a 3-pixel gap, then the plate. Plate width is text width + 2*3 + 2 and height is text
// height + 4, using 16 when measuring failed. Example: text 20x16 and icon 40x30 give a 28x20
// plate, a 71x30 image and plate top 5. Empty text, an empty icon or a failed image gives null.
std::unique_ptr<NvImageData> IconWithPlate(const NvImageData& icon, const std::u16string& text) {
    if (text.empty() || icon.width <= 0 || icon.height <= 0) return nullptr;
    std::string ansi;
    platform::Utf16ToCp949(text, ansi);
    const PlateFont font(MneCreateFont(kPlateTextSize, 300, NvFontFace(0), 0));
    MneSize extent{};
    {
        // Text is measured on an 8x8 scratch bitmap whose context is freed at the end of this
        // block, before the real image's context is made.
        DibImage565 scratch(8, 8);
        const PlateContext dc(MneCreateDC(scratch.Bits(), 8, 8), font.handle);
        if (dc.Ready()) MneGetTextExtent(dc.handle, ansi.data(), static_cast<int32_t>(ansi.size()), &extent);
    }
    const int32_t textH = extent.cy > 0 ? extent.cy : kPlateTextSize;
    const int32_t plateW = std::max<int32_t>(extent.cx, 0) + 2 * kPlatePadding + 2;
    const int32_t plateH = textH + 4;
    const int32_t width = icon.width + kPlateGap + plateW;
    const int32_t height = std::max(icon.height, plateH);
    std::unique_ptr<NvImageData> out(NvCreateImageData(width, height, 0xFF00FF, false));
    if (!out) return nullptr;
    out->drawFlags |= kImageDrawColorKey;
    // The icon without its see-through pixels.
    const int32_t iconTop = (height - icon.height) / 2;
    // An icon without alpha is keyed: its kColorKey565 pixels are skipped. An icon with alpha
    // skips only fully transparent pixels. Skipped pixels keep the image's creation fill.
    const bool keyed = icon.alpha.empty();
    for (int32_t y = 0; y < icon.height; ++y)
        for (int32_t x = 0; x < icon.width; ++x) {
            const uint16_t v = icon.Pixel(x, y);
            if (keyed ? v == kColorKey565 : icon.Alpha(x, y) == 0) continue;
            out->dib.SetPixel(x, iconTop + y, v);
        }
    const int32_t plateX = icon.width + kPlateGap, plateY = (height - plateH) / 2;
    for (int32_t y = 0; y < plateH; ++y)
        for (int32_t x = 0; x < plateW; ++x) {
            // A one-pixel rim in kPlateRim around a kPlateFill inside.
            const bool rim = x == 0 || y == 0 || x == plateW - 1 || y == plateH - 1;
            out->dib.SetPixel(plateX + x, plateY + y, rim ? kPlateRim : kPlateFill);
        }
    const PlateContext dc(MneCreateDC(out->bits, width, height), font.handle);
    if (dc.Ready()) {
        MneSetTextColor(dc.handle, kPlateText);
        // The text box starts inside the rim and padding; top and bottom are inset by 2, matching
        // the 4 added to plateH.
        const MneTextRect r{plateX + 1 + kPlatePadding, plateY + 2, plateX + plateW - 1, plateY + plateH - 2};
        MneDrawText(dc.handle, ansi.data(), static_cast<int32_t>(ansi.size()), &r, 0);
    }
    return out;
}

// =========================================================================== route item list (28)

ChapterRouteItemList::ChapterRouteItemList(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kRouteItemListBoard, 2, 3);
    // The slot is read once here and reused on each activation's Build.
    m_slot = RouteIndexToShow();
}

void ChapterRouteItemList::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) {
        list->SetSubTextMode(true);
        // The visible row count, at least 1, bounds how many rows FillRows writes and which
        // presses count.
        m_visible = std::max(1, list->RowCount());
    }
    if (NvControl* panel = RouteControl(kPanel)) {
        StylePanelTexts(panel);
        for (int child : {kPanelShow, kPanelAction, kPanelAction2})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
    }
    // Must follow the m_visible update, since FillRows uses it; the refresh then starts a preview
    // of the whole route.
    ShowFilterButtons(false);
    Build();
    FillRows();
    m_preview.Refresh();
    m_fullRedraw = true;
}

// Clearing m_firstPreview makes the next activation fit the route again; the preview's slot and
// link range are cleared.
void ChapterRouteItemList::DeActiveChapter() {
    m_firstPreview = 0;
    m_preview.Stop();
    SetRoutePreviewSlot(-1, 0, -1);
    BaseChapterBoard::DeActiveChapter();
}

// Distances are measured once per Build, parallel to m_rows, so they stay as measured at build
// time while the car moves.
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

// m_selected indexes m_rows; it is highlighted only while its row is inside the window starting at
// m_top.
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
        ShowRowIcon(*list, r, item);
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

// Runs only while the preview is active; a selection outside m_rows previews the whole route. The
// link range is handed over only on the request step of a fitted view. A busy step returns before
// any text changes.
void ChapterRouteItemList::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    const RouteItem* item = m_selected >= 0 && static_cast<size_t>(m_selected) < m_rows.size()
                                ? &m_table.items[static_cast<size_t>(m_rows[static_cast<size_t>(m_selected)])]
                                : nullptr;
    const bool whole = item == nullptr;
    const RouteItemPreview plan = PlanRouteItemPreview(m_table, item, m_slot, m_level, m_firstPreview != 0);
    if (plan.fitted && m_preview.GetState() == RoutePanelPreview::kRequest)
        SetRoutePreviewSlot(m_slot, plan.firstLink, plan.lastLink);
    m_sectionM = plan.sectionM;
    int32_t drawn = m_level;
    const int step = m_preview.Run(kPanel, plan.view, &drawn);
    if (step == RoutePanelPreview::kBusy) return;
    // After the first fitted view is shown, the drawn level becomes the working level, so later
    // level steps start from it.
    if (plan.fitted && step == RoutePanelPreview::kShown && plan.view.level == 0) {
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
    // The scroll bar's top index is polled every frame; a change refills the rows before the
    // preview step.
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
            // Presses outside the filled window are consumed without effect.
            if (action < 0 || action >= m_visible || m_top + action >= static_cast<int32_t>(m_rows.size())) return 1;
            // After a fitted view, a picked item starts at level 13; otherwise the chosen level is
            // kept. The cleared flag makes a picked road fit again.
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
            // Levels stay within 1..14; other panel actions are consumed without refreshing.
            if (action == kPanelLevelDown && m_level > 1) --m_level;
            else if (action == kPanelLevelUp && m_level < 14) ++m_level;
            else return 1;
            m_preview.Refresh();
            return 1;
        default:
            // A filter choice restarts the list at the top with no selection, rebuilds the table
            // and refits the whole route.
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
            // 0 tells the caller the control was not handled here.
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
        // The panel's action button is relabelled; its press runs Detour.
        if (NvControl* c = NvChildControl(panel, kPanelAction)) c->SetText(u"경로탐색", false, true);
    }
    Build();
    FillRows();
    m_preview.Refresh();
    m_fullRedraw = true;
}

void ChapterRouteDetour::DeActiveChapter() {
    // Cleared so the next activation fits again, as on the item list.
    m_fitted = 0;
    m_preview.Stop();
    SetRoutePreviewSlot(-1, 0, -1);
    BaseChapterBoard::DeActiveChapter();
}

// No distances are cached here; FillRows measures each row on every fill.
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
    // Road rows get a second icon at (300, 15) showing whether they are marked; m_marked must stay
    // sorted for the binary search.
    list->SetRowAttr(kRowMarkAttr);
    int focusRow = -1;
    for (int r = 0; r < m_visible && m_top + r < count; ++r) {
        const int32_t i = m_rows[static_cast<size_t>(m_top + r)];
        const RouteItem& item = m_table.items[static_cast<size_t>(i)];
        list->SetRowText(r, item.name.c_str(), false, false);
        const std::u16string sub = u"[" + FormatDistanceKmShort(DistanceFromHereM(item.position)) + u"km]";
        list->SetRowText(r, sub.c_str(), true, false);
        ShowRowIcon(*list, r, item);
        if (item.kind == kRouteItemRoad) {
            const bool marked = std::binary_search(m_marked.begin(), m_marked.end(), i);
            list->SetRowIconRsc(r, 1, marked ? kImageMarked : kImageUnmarked, false);
            list->SetRowIconPos(r, 1, 300, 15, false);
        }
        // m_focus is an item index, not a row, so the highlight is found by matching items in
        // view.
        if (i == m_focus) focusRow = r;
    }
    if (focusRow >= 0) list->SetCurSel(focusRow);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
}

// Adds or removes item while keeping m_marked sorted.
void ChapterRouteDetour::Toggle(int32_t item) {
    auto at = std::lower_bound(m_marked.begin(), m_marked.end(), item);
    if (at != m_marked.end() && *at == item) m_marked.erase(at);
    else m_marked.insert(at, item);
}

// m_marked holds item indices into m_table. The marked roads' links become avoid links and the
// route type becomes sections before the route-now event is posted.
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
    // m_focus indexes table items directly; -1 previews the whole route.
    const RouteItem* item = m_focus >= 0 ? &m_table.items[static_cast<size_t>(m_focus)] : nullptr;
    const RouteItemPreview plan = PlanRouteItemPreview(m_table, item, m_slot, m_level, m_fitted != 0);
    if (plan.fitted && m_preview.GetState() == RoutePanelPreview::kRequest)
        SetRoutePreviewSlot(m_slot, plan.firstLink, plan.lastLink);
    // Kept before Run so the caption uses this plan's length even when the step is busy.
    const int32_t length = plan.sectionM;
    int32_t drawn = m_level;
    const int step = m_preview.Run(kPanel, plan.view, &drawn);
    if (step == RoutePanelPreview::kBusy) return;
    if (plan.fitted && step == RoutePanelPreview::kShown && plan.view.level == 0) {
        m_level = drawn;
        m_fitted = 1;
    }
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
            // A press focuses the row's item; only roads toggle a mark, while points and turns are
            // just previewed.
            m_focus = m_rows[static_cast<size_t>(m_top + action)];
            // A new item is fitted again (or shown at the list's own level).
            if (m_fitted) m_level = 13;
            m_fitted = 0;
            if (m_table.items[static_cast<size_t>(m_focus)].kind == kRouteItemRoad) Toggle(m_focus);
            FillRows();
            m_preview.Refresh();
            return 1;
        }
        case kAll:
        case kSections:
            // A filter change clears marks, focus and fit and returns to the top before
            // rebuilding.
            m_filter = controlId == kAll ? kRouteItemFilterAll : kRouteItemRoad;
            m_marked.clear();
            m_focus = -1;
            m_fitted = 0;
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
            // Roads come from m_rows in ascending item order, so the new mark set stays sorted.
            // Fewer marks than listed roads marks all; otherwise all are cleared.
            if (m_marked.size() < roads.size()) m_marked = roads;
            else m_marked.clear();
            FillRows();
            return 1;
        }
        case kBackButton: OnBack(1); return 1;
        case kWholeRoute:
            m_focus = -1;
            m_fitted = 0;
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
        // 0 for controls this page does not handle.
        default: return 0;
    }
}
