/*
 * Drives the news screen. Activation sizes the page, places the two popups, writes the labels and
 * invalidates the list watch, so the following Update rebuilds the headline list from the source.
 * Each Update then does one thing: it rebuilds when the source's list changed, refills the page
 * when the scroll bar moved, or loads the text of a row clicked since the last call.
 * OnControlEvent only records the clicked row and sets m_detailWanted, and the text is fetched on
 * the next Update. m_top, m_selected and m_count are absolute list positions; the list control
 * only sees rows relative to m_top.
 */
#include "screens/traffic/traffic_news.h"

#include <algorithm>
#include <vector>

#include "screens/traffic/news_text.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "uikit/ctrl_list.h"

namespace {

constexpr int32_t kTitle = 4;
constexpr int32_t kList = 5;
constexpr int32_t kScroll = 6;
constexpr int32_t kCategoryButton = 9;
constexpr int32_t kOrderButton = 10;
constexpr int32_t kMenuButton = 11;
constexpr int32_t kTextFrame = 12;
constexpr int32_t kPageUp = 14;
constexpr int32_t kHiddenButton = 15;
constexpr int32_t kPageDown = 16;
constexpr int32_t kCategoryPopup = 21;
constexpr int32_t kOrderPopup = 39;
constexpr int32_t kEventTrafficMenu = 129;

// One popup item: the control id of its item, the value it stores into the mask or order, and the
// label written on the opening button.
struct Choice {
    int32_t button;
    int value;
    const char16_t* label;
};
// Every other category value is a single bit, and the first entry's 0xFFFF contains all of them.
constexpr Choice kCategories[] = {
    {22, 0xFFFF, u"전체"}, {23, 4, u"스포츠"}, {24, 8, u"날씨"}, {25, 1, u"속보"},
    {26, 2, u"국제"},      {27, 16, u"안내"},  {28, 32, u"기타"},
};
constexpr Choice kOrders[] = {{41, 1, u"분류별"}, {40, 2, u"이름순"}};

}  // namespace

// Matches the exact value only. A combined mask such as 3 (the 1 and 2 entries) finds no entry, so
// the button shows an empty label.
std::u16string NewsCategoryLabel(int mask) {
    for (const Choice& c : kCategories)
        if (c.value == mask) return c.label;
    return {};
}

std::u16string NewsOrderLabel(int order) {
    for (const Choice& c : kOrders)
        if (c.value == order) return c.label;
    return {};
}

ChapterTrafficNews::ChapterTrafficNews(int32_t chapterId, TrafficBroadcaster broadcaster,
                                       std::unique_ptr<TrafficListSource> source)
    : ChapterTrafficList(chapterId, 2, broadcaster, std::move(source), ListRebuildWatch::kNews) {}

void ChapterTrafficNews::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // The row buffer holds six rows: a longer list control shows no more.
    m_rowsPerPage = std::min(ListRowsPerPage(kList), kTrafficListRowsMax);
    PlaceChoicePopup(kCategoryPopup, kCategoryButton, kCategories);
    PlaceChoicePopup(kOrderPopup, kOrderButton, kOrders);
    BoardHelper helper;
    SetTrafficText(kTitle, u"뉴스보기");
    SetTrafficText(kMenuButton, u"교통 메뉴");
    helper.ShowControl(kHiddenButton, 0);
    helper.ShowControl(kTextFrame, 1);
    ShowLabels();
    // A board loaded again has lost its rows: the next update fills them.
    m_watch.Invalidate();
    m_fullRedraw = true;
}

void ChapterTrafficNews::ShowLabels() {
    SetTrafficText(kCategoryButton, NewsCategoryLabel(m_categoryMask));
    SetTrafficText(kOrderButton, NewsOrderLabel(m_sortOrder));
}

// The three branches exclude each other, and the click flag is cleared below in every case. A row
// clicked in the same update as a rebuild or a scroll move therefore does not load its text.
void ChapterTrafficNews::Update() {
    if (m_watch.Check(*m_source)) {
        Rebuild();
    } else if (const int top = ListScrollTop(kScroll); top >= 0 && top != m_top) {
        m_top = top;
        // When FillPage fails it has already blanked the list and cleared the selection, so
        // nothing is highlighted.
        if (FillPage()) HighlightSelected();
    } else if (m_detailWanted) {
        ShowDetail(true);
    }
    m_detailWanted = false;
    BaseChapterBoard::Update();
}

// Everything restarts at the first row. The count is zeroed before MakeNewsList writes it, and a
// negative count is treated as an empty list. After a successful fill the first item's text is
// shown and row 0 is selected, or no row when the list is empty.
void ChapterTrafficNews::Rebuild() {
    m_top = m_selected = m_count = 0;
    m_source->MakeNewsList(m_categoryMask, m_sortOrder, &m_count);
    m_count = std::max(m_count, 0);
    if (!FillPage()) return;
    ShowDetail(true);
    if (NvCtrlList* list = BoardList(kList)) list->SetCurSel(m_count > 0 ? 0 : -1);
}

// fetched goes in as the page size and comes back as the rows delivered. The page size is capped
// at kTrafficListRowsMax on activation, so the request never exceeds the rows buffer. With 8
// items, a top of 6 and 6 rows per page, the loop stops after 2 rows because m_top + i reaches
// m_count; FillListPage blanks the remaining rows.
bool ChapterTrafficNews::FillPage() {
    std::vector<std::u16string> names;
    if (m_count > 0 && m_rowsPerPage > 0) {
        TPEGNewsRow rows[kTrafficListRowsMax];
        int fetched = m_rowsPerPage;
        const int result = m_source->GetNewsList(m_top, rows, &fetched);
        if (result == kTpegNewsRebuilt || result == kTpegNoNews) {
            // The list went while the screen showed it: empty until the
            // next update makes it again.
            m_top = m_count = m_selected = 0;
            FillListPage(kList, kScroll, {}, 0, 0);
            if (NvCtrlList* list = BoardList(kList)) list->SetCurSel(-1);
            m_detail.Clear();
            BoardHelper().RedrawControl(kTextFrame);
            return false;
        }
        for (int i = 0; i < std::min(fetched, m_rowsPerPage) && m_top + i < m_count; ++i) {
            // szTitle is read up to its first null character.
            std::u16string title(rows[i].szTitle, std::char_traits<char16_t>::length(rows[i].szTitle));
            // Only YTN headlines pass through NewsRowTitle; other broadcasters' titles appear
            // unchanged.
            names.push_back(m_broadcaster == TrafficBroadcaster::kYTN ? NewsRowTitle(title) : title);
        }
    }
    FillListPage(kList, kScroll, names, m_count, m_top);
    return true;
}

// With top 6 and 6 rows per page, selection 7 highlights row 1. Selection 2 lies on another page
// and clears the highlight with -1.
void ChapterTrafficNews::HighlightSelected() {
    NvCtrlList* list = BoardList(kList);
    if (!list) return;
    const bool onPage = m_count > 0 && m_selected >= m_top && m_selected < m_top + m_rowsPerPage;
    list->SetCurSel(onPage ? m_selected - m_top : -1);
}

// An empty list or a GetNewsInfo result other than 0 shows an empty text. Otherwise the text is
// reformatted by the broadcaster's own line breaker before it reaches the detail view.
void ChapterTrafficNews::ShowDetail(bool fromFirstPage) {
    std::u16string text;
    if (m_count > 0) {
        TPEGNewsInfo info;
        if (m_source->GetNewsInfo(m_selected, &info) == 0) {
            text.assign(info.szText, std::char_traits<char16_t>::length(info.szText));
            text = m_broadcaster == TrafficBroadcaster::kYTN ? NewsDetailTextYTN(text) : NewsDetailTextMBC(text);
        }
    }
    m_detail.Show(text, fromFirstPage);
    BoardHelper().RedrawControl(kTextFrame);
}

// action carries the row index within the visible page, and every path answers 0.
int32_t ChapterTrafficNews::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    BoardHelper helper;
    switch (controlId) {
    case kList:
        // A row past the list, or past the rows a page shows, is nothing.
        if (action < 0 || action >= m_rowsPerPage || m_top + action >= m_count) {
            // Puts the highlight back on the stored selection, or clears it when that selection
            // lies off the page.
            HighlightSelected();
            return 0;
        }
        m_selected = m_top + action;
        // The text is loaded by the next Update, not here.
        m_detailWanted = true;
        return 0;
    case kCategoryButton: helper.OpenPopup(kCategoryPopup, 1, 0, 0); return 0;
    case kOrderButton: helper.OpenPopup(kOrderPopup, 1, 0, 0); return 0;
    case kMenuButton: ChapterManager::PostChapterEvent(kEventTrafficMenu); return 0;
    case kPageUp: m_detail.PageUp(); return 0;
    case kPageDown: m_detail.PageDown(); return 0;
    default: break;
    }
    // The chosen item's value is stored before ChoiceMade runs, so ChoiceMade sees the new mask or
    // order.
    if (const Choice* c = TakePopupChoice(kCategoryPopup, controlId, kCategories)) {
        m_categoryMask = c->value;
        ChoiceMade();
    } else if (const Choice* o = TakePopupChoice(kOrderPopup, controlId, kOrders)) {
        m_sortOrder = o->value;
        ChoiceMade();
    }
    return 0;
}
