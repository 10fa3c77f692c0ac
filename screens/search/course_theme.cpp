/*
 * Shows the stops of one theme course and lets the driver preview, open or route to the whole
 * course, a single stop, or a sub-course among the stops. ActiveChapter takes the course's header
 * row from the CMgrConfigUIInfo hand-over once and builds the search request. When that request
 * differs from the one last sent, ReadStops reads the stops and flags a new search, which the next
 * Update turns into list rows, the course length and a map refresh. The selection is held in
 * m_selected (-1 for the whole course), m_courseFlag and m_current, and each handler reads these
 * to choose between course and single-stop behaviour. Update runs each frame: it follows the
 * scroll bar, drives the preview and draws the board.
 */
#include "screens/search/course_theme.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/number_search.h"
#include "screens/search/search_chapter.h"
#include "screens/search/theme_search.h"
#include "search/module_sch.h"
#include "search/theme_search.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"

namespace {

constexpr uint16_t kRowIconAttr = 0x07;

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Reads the stops of the course (group record) of a key into rows.
int ReadCourse(const SearchRequest& base, uint32_t key, std::vector<SearchThemeRow>& rows) {
    // The buffer is zeroed to full size before each read, so rows past the returned count hold no
    // stale data.
    rows.assign(kThemeCourseRowsMax, SearchThemeRow{});
    CModuleSCH* module = CModuleSCH::Instance();
    const int record = module ? module->GetThemeRecordOfKey(key) : -1;
    // A key without a theme record gives 0 stops.
    if (record < 0) return 0;
    SearchRequest request = base;
    request.nOption = static_cast<uint32_t>(record);
    // The record found for the key is read through nOption, and a negative search result also
    // counts as 0 stops.
    return std::clamp(module->DoThemeSearch(request, rows.data(), kThemeCourseRowsMax), 0, kThemeCourseRowsMax);
}

}  // namespace

// Feeds the stop positions in order to FormatCourseLength; a null stops pointer gives an empty
// point list.
std::u16string CourseLengthText(const SearchThemeRow* stops, int count) {
    std::vector<MapPoint> points;
    for (int i = 0; stops && i < count; ++i)
        points.push_back({static_cast<int32_t>(stops[i].pt.x), static_cast<int32_t>(stops[i].pt.y)});
    std::u16string out;
    FormatCourseLength(points.data(), static_cast<int>(points.size()), out);
    return out;
}

ChapterSchByCourseTheme::ChapterSchByCourseTheme(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kCourseThemeBoard, 2, 3);
}

NvControl* ChapterSchByCourseTheme::Control(int32_t id) const {
    // Gives null when there is no board host.
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

void ChapterSchByCourseTheme::ActiveChapter() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The hand-over is read only once per screen instance; later activations keep the header and
    // the request.
    if (!m_init) {
        m_init = true;
        // The header row handed over, taken once and cleared there.
        std::memcpy(&m_header, info->m_abResultRow, std::min(sizeof m_header, sizeof info->m_abResultRow));
        std::fill(std::begin(info->m_abResultRow), std::end(info->m_abResultRow), uint8_t{0});
        // Nothing is selected yet, so the previewed row is the course header itself.
        m_current = m_header;
        m_courseName = std::u16string(ThemeRowName(m_header));
        size_t n = 0;
        while (n < std::size(info->m_szThemeName) && info->m_szThemeName[n] != 0) ++n;
        m_themeName.assign(info->m_szThemeName, n);
        m_request = SearchRequest{};
        m_request.SearchKindID = kSearchKindTheme;
        const MapPoint here = CurrentSearchPosition();
        m_request.ptCenter = {static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y)};
        m_request.nSubCode = static_cast<uint32_t>(info->m_nThemeCode);
        m_request.nRecordID = m_header.nThemeKey;
    }
    // The point role is read on each activation; it picks the route button's caption and is passed
    // to the routing calls.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    helper.SetControlText(kCtTitle, u"코스 테마 검색");
    helper.SetControlText(kCtCourseName, m_courseName.c_str());
    if (NvControl* panel = Control(kCtPanel)) {
        StylePanelTexts(panel);
        if (NvControl* show = NvChildControl(panel, kPanelShow)) show->SetText(u"지도보기", false, true);
        if (NvControl* open = NvChildControl(panel, kPanelAction)) open->SetText(u"코스열기", false, true);
    }
    helper.SetControlText(kCtWholeCourse, u"전체 코스");
    NvCtrlList* list = static_cast<NvCtrlList*>(Control(kCtList));
    if (list && !list->IsKindOf(&NvCtrlList::kClass)) list = nullptr;
    if (list) {
        list->SetSubTextMode(true);
        // Rows per page are the list's own row count, capped at kThemeRowsPerPage.
        m_rowsPerPage = std::clamp(list->RowCount(), 0, kThemeRowsPerPage);
    }
    // A changed request or a first activation starts a new read and drops the selection. Otherwise
    // the kept stops, length text and scroll position are put back on the board.
    if (std::memcmp(&m_request, &m_sent, sizeof m_request) != 0 || !m_sentOnce) {
        if (list) list->ClearSelection();
        m_selected = -1;
        ReadStops();
    } else {
        helper.SetControlText(kCtLength, m_lengthText.c_str());
        if (auto* scroll = static_cast<NvCtrlListScroll*>(Control(kCtScroll)); scroll && scroll->IsKindOf(&NvCtrlListScroll::kClass)) {
            scroll->SetTotalCount(m_stopCount);
            scroll->SetTopIndex(m_top);
        }
        if (m_stopCount > 0) FillRows();
        m_preview.Refresh();
    }
    UpdatePanelButtons();
    // The whole-course button is enabled only while a row is selected; with none, the whole course
    // is already shown.
    if (NvControl* whole = Control(kCtWholeCourse)) NvSetControlDisable(whole, m_selected < 0, true);
    m_fullRedraw = true;
}

void ChapterSchByCourseTheme::DeActiveChapter() {
    // The preview course set by RunPreview is cleared when the screen leaves.
    ClearSearchPreviewCourse();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByCourseTheme::ReadStops() {
    // Point buttons stay disabled until a single stop is chosen.
    SetPointButtons(false);
    // m_sent lets the next activation tell whether to read again.
    m_sent = m_request;
    m_sentOnce = true;
    m_stopCount = ReadCourse(m_request, m_header.nThemeKey, m_stops);
    // Rows, length and preview are filled by the next Update, not here.
    m_newSearch = true;
    DebugTrace(2, "[SEARCH] course %s: %d stops\n", Utf8(m_courseName).c_str(), m_stopCount);
}

void ChapterSchByCourseTheme::SetPointButtons(bool enabled) {
    for (int32_t id : {kCtAround, kCtOwnTheme, kCtPhoto})
        if (NvControl* c = Control(id)) NvSetControlDisable(c, !enabled, true);
}

void ChapterSchByCourseTheme::UpdatePanelButtons() {
    // course is true for the whole course or a selected sub-course; the point buttons and the map
    // button serve single stops only.
    const bool course = m_selected < 0 || m_courseFlag;
    SetPointButtons(!course);
    NvControl* panel = Control(kCtPanel);
    if (!panel) return;
    NvControl* show = NvChildControl(panel, kPanelShow);
    NvControl* open = NvChildControl(panel, kPanelAction);
    NvControl* route = NvChildControl(panel, kPanelAction2);
    // Opening stands for a sub-course: the whole course is open already.
    if (open) open->SetCullFlag(!(m_courseFlag && m_selected >= 0));
    if (show) show->SetCullFlag(course);
    if (route) {
        // The caption follows the point role: role 0 gets the first caption of each pair.
        const char16_t* caption = course ? (m_pointRole == 0 ? u"코스탐색" : u"코스추가")
                                         : (m_pointRole == 0 ? u"바로탐색" : u"지점확인");
        route->SetText(caption, false, true);
    }
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSchByCourseTheme::FillRows() {
    auto* list = static_cast<NvCtrlList*>(Control(kCtList));
    if (!list || !list->IsKindOf(&NvCtrlList::kClass)) return;
    list->ClearRows();
    list->SetRowAttr(kRowIconAttr);
    std::string shown;
    // Fills rows from m_top while both the page and the stop list last.
    for (int row = 0; row < m_rowsPerPage && m_top + row < m_stopCount; ++row) {
        const SearchThemeRow& r = m_stops[static_cast<size_t>(m_top + row)];
        const std::u16string name(ThemeRowName(r));
        const std::u16string sub = ThemeRowSubText(r);
        list->SetRowText(row, name.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        list->SetRowIconRsc(row, 0, ThemeRowIcon(r.bThemeFlag), false);
        list->SetRowIconPos(row, 0, 13, 8, false);
        shown += (shown.empty() ? "" : "|") + Utf8(name) + (r.bThemeKind == kThemeItemCourse ? "(course)" : "");
    }
    // The highlight follows the selection only when it lies on this page: with top 10, five rows
    // and selected 12, row 2 is highlighted.
    if (m_selected >= m_top && m_selected < m_top + m_rowsPerPage) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
    DebugTrace(2, "[SEARCH] course %s rows from %d: %s\n", Utf8(m_courseName).c_str(), m_top, shown.c_str());
}

void ChapterSchByCourseTheme::SelectRow(int row) {
    // Rows past the page or the stop list are ignored.
    if (row < 0 || row >= m_rowsPerPage || m_top + row >= m_stopCount) return;
    m_selected = m_top + row;
    if (NvControl* whole = Control(kCtWholeCourse)) NvSetControlDisable(whole, false, true);
    m_current = m_stops[static_cast<size_t>(m_selected)];
    // A course row reads its own stops into m_subStops and starts the preview at level 0; a single
    // stop gets a fixed level of its own.
    if (m_current.bThemeKind == kThemeItemCourse) {
        m_subStopCount = ReadCourse(m_request, m_current.nThemeKey, m_subStops);
        m_courseFlag = true;
        m_level = 0;
    } else {
        m_courseFlag = false;
        m_level = 13;
    }
    UpdatePanelButtons();
    // The row's key is left in the hand-over as PhotoRecordId.
    CMgrConfigUIInfo::Instance()->PhotoRecordId = m_current.nThemeKey;
    if (auto* list = static_cast<NvCtrlList*>(Control(kCtList)); list && list->IsKindOf(&NvCtrlList::kClass))
        list->SetCurSel(row);
    m_preview.Refresh();
    DebugTrace(2, "[SEARCH] course %s chose %s%s\n", Utf8(m_courseName).c_str(), Utf8(ThemeRowName(m_current)).c_str(),
               m_courseFlag ? " (sub-course)" : "");
}

void ChapterSchByCourseTheme::ShowWholeCourse() {
    m_courseFlag = true;
    if (NvControl* whole = Control(kCtWholeCourse)) NvSetControlDisable(whole, true, true);
    // Goes back to the header row and the full stop list, with nothing selected.
    m_current = m_header;
    if (auto* list = static_cast<NvCtrlList*>(Control(kCtList)); list && list->IsKindOf(&NvCtrlList::kClass))
        list->ClearSelection();
    m_selected = -1;
    m_level = 0;
    UpdatePanelButtons();
    m_preview.Refresh();
}

const SearchThemeRow* ChapterSchByCourseTheme::CourseStops(int* count) const {
    // count must not be null. A selected sub-course gives its own stops; otherwise the main
    // course's stops are returned.
    if (m_selected >= 0 && m_courseFlag) {
        *count = m_subStopCount;
        return m_subStops.data();
    }
    *count = m_stopCount;
    return m_stops.data();
}

void ChapterSchByCourseTheme::RunPreview() {
    // In the idle state there is nothing to draw this frame.
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    const bool course = m_selected < 0 || m_courseFlag;
    int step;
    if (course) {
        int count = 0;
        const SearchThemeRow* stops = CourseStops(&count);
        // The course shape is handed over only in the request state, before RunCourse starts
        // drawing it.
        if (m_preview.GetState() == SearchMapPreview::kRequest) SetSearchPreviewCourse(CourseOfStops(stops, count));
        step = m_preview.RunCourse(kCtPanel, m_level);
    } else {
        const MapPoint at{static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)};
        // A single stop is centred on its own position, at no less than kPreviewLevelMin.
        step = m_preview.Run(kCtPanel, at, at, std::max(m_level, kPreviewLevelMin));
    }
    // While the preview is busy the course stays set for the next frame. Once the step ends it is
    // cleared, and a shown map keeps the level it was drawn at.
    if (step == SearchMapPreview::kBusy) return;
    ClearSearchPreviewCourse();
    if (step == SearchMapPreview::kShown) m_level = m_preview.DrawnLevel();
    NvControl* panel = Control(kCtPanel);
    if (!panel) return;
    // The detail line names the course, or gives a single stop's distance from the current
    // position.
    const std::u16string detail =
        course ? std::u16string(ThemeRowName(m_current)) : DistanceFromHereText(m_current.nDistance);
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(detail.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + std::max(m_level, kPreviewLevelMin)), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelNote))
        c->SetText(step == SearchMapPreview::kNoMap ? u"지도를 표시할 수 없습니다" : u"", false, true);
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSchByCourseTheme::OnPanel(int32_t action) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const bool course = m_selected < 0 || m_courseFlag;
    switch (action) {
        case kPanelLevelDown:
            // Zoom steps stay within kPreviewLevelMin..kPreviewLevelMax, and each one refreshes
            // the preview.
            m_level = std::max(kPreviewLevelMin, m_level - 1);
            m_preview.Refresh();
            break;
        case kPanelLevelUp:
            m_level = std::clamp(m_level + 1, kPreviewLevelMin, kPreviewLevelMax);
            m_preview.Refresh();
            break;
        case kPanelShow:
            // The map view is for a single stop only.
            if (course) break;
            ShowPlaceOnMap(ThemeRowName(m_current), {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)},
                           std::max(m_level, kPreviewLevelMin));
            break;
        case kPanelAction:
            // A sub-course opens on a screen of its own, which takes its row
            // (name, stops) from the hand-over object.
            if (m_selected < 0 || !m_courseFlag) break;
            // The key goes into the second theme word and the row into the result row, the buffer
            // ActiveChapter reads, before the open event is posted.
            info->m_nThemeWords[1] = static_cast<int32_t>(m_current.nThemeKey);
            std::memcpy(info->m_abResultRow, &m_current, std::min(sizeof m_current, sizeof info->m_abResultRow));
            DebugTrace(2, "[SEARCH] course %s opens sub-course %s\n", Utf8(m_courseName).c_str(),
                       Utf8(ThemeRowName(m_current)).c_str());
            ChapterManager::PostChapterEvent(kEventOpenCourse);
            break;
        case kPanelAction2:
            // A course routes through all its stops, the sub-course's when one is selected; a
            // single stop routes to its position under its own name.
            if (course) {
                int count = 0;
                const SearchThemeRow* stops = CourseStops(&count);
                RouteWholeCourse(stops, count, m_pointRole);
            } else {
                SearchResult place{};
                const std::u16string name(ThemeRowName(m_current));
                std::copy(name.begin(), name.end(), place.szName);
                place.pt = m_current.pt;
                RouteToPlace(place, name, m_pointRole);
            }
            break;
        default: break;
    }
}

int32_t ChapterSchByCourseTheme::OnControlEvent(int32_t id, int32_t, int32_t action) {
    // point means a single stop is selected. Otherwise the around, own-theme and photo buttons do
    // nothing but still consume the event.
    const bool point = m_selected >= 0 && !m_courseFlag;
    switch (id) {
        // The list's action value is the row on the current page.
        case kCtList: SelectRow(action); return 1;
        case kCtWholeCourse: ShowWholeCourse(); return 1;
        case kCtPanel: OnPanel(action); return 1;
        case kCtAround:
            if (!point) return 1;
            OpenThemesAround(m_current);
            return 1;
        case kCtOwnTheme:
            if (!point) return 1;
            OpenOwnThemeOf(m_current);
            return 1;
        case kCtPhoto:
            if (!point) return 1;
            OpenThemePhotosOf(m_current);
            return 1;
        default: return 0;
    }
}

void ChapterSchByCourseTheme::Update() {
    auto* scroll = static_cast<NvCtrlListScroll*>(Control(kCtScroll));
    if (scroll && !scroll->IsKindOf(&NvCtrlListScroll::kClass)) scroll = nullptr;
    // A new read starts at the top: rows, scroll total, length text and preview all follow the new
    // stops.
    if (m_newSearch) {
        m_newSearch = false;
        m_top = 0;
        FillRows();
        if (scroll) {
            scroll->SetTotalCount(m_stopCount);
            scroll->SetTopIndex(0);
        }
        m_lengthText = CourseLengthText(m_stops.data(), m_stopCount);
        BoardHelper().SetControlText(kCtLength, m_lengthText.c_str());
        m_preview.Refresh();
    } else if (scroll && scroll->GetTopIndex() != m_top) {
        // A scroll move is clamped to 0..count-1 before the rows are filled again.
        m_top = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_stopCount - 1));
        FillRows();
    }
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        // The whole board is drawn again only on frames where something set m_fullRedraw, and the
        // flag is reset after drawing.
        host->DrawFrame(m_fullRedraw, m_present);
    }
    m_fullRedraw = false;
}
