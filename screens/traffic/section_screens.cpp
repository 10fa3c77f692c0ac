/*
 * Builds the traffic section screens from data: a fixed table of menus, a catalogue list that
 * walks group, area and section levels, and a speed table for one section. Menus and the list keep
 * the chosen section or area code in the UI info and post chapter events; the speed table reads
 * that section back when its board loads. Link files are handed on between screens so later
 * screens can reuse one. The speed table rebuilds from the engine's summaries whenever the summary
 * time poll reports a change.
 */
#include "screens/traffic/section_screens.h"

#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"

namespace {

// Text control that holds each board's title.
constexpr int32_t kTitle = 4;
// Posted when a section is chosen; it opens the speed table.
constexpr int32_t kEventSection = 131;
// Posted when an area is chosen, or when the list picks a section.
constexpr int32_t kEventChosen = 43;

void Post(int32_t event) { ChapterManager::PostChapterEvent(event); }

using B = SectionMenuButton;

}  // namespace

// Built once and kept for the program's life, so the factory can keep references to its entries.
const std::vector<SectionMenuDef>& SectionMenuDefs() {
    static const std::vector<SectionMenuDef> menus = {
        {136, TrafficBroadcaster::kYTN, 88, 400000, false, u"주요 도로 소통정보",
         {{5, B::kEvent, 135, u"관심구간"},
          {6, B::kSection, 9009},
          {7, B::kSection, 9007},
          {8, B::kSection, 9008},
          {9, B::kSection, 9005},
          {10, B::kSection, 9006}}},
        {131, TrafficBroadcaster::kYTN, 91, 100000, false, u"서울/수도권",
         {{5, B::kSection, 1}, {6, B::kArea, 102000}, {7, B::kArea, 106000}, {8, B::kArea, 104000}}},
        {129, TrafficBroadcaster::kYTN, 27, 300000, false, u"지방 고속도로",
         {{5, B::kSection, 8001}, {6, B::kSection, 8002}, {7, B::kArea, 303000}, {8, B::kArea, 304000}}},
        {137, TrafficBroadcaster::kYTN, 90, -1, true, u"호남권 고속도로",
         {{5, B::kSection, 5002}, {6, B::kSection, 5001}, {7, B::kSection, 5018}, {8, B::kArea, 403000}}},
        {141, TrafficBroadcaster::kMBC, 91, -1, false, u"서울/수도권",
         {{5, B::kArea, 101000}, {6, B::kArea, 103000}, {7, B::kArea, 104000}, {8, B::kArea, 102000}}},
        {139, TrafficBroadcaster::kMBC, 26, -1, false, u"주요 도로 소통정보",
         {{5, B::kSection, 8324},
          {6, B::kSection, 8323},
          {7, B::kArea, 201000},
          {8, B::kArea, 205000},
          {9, B::kArea, 206000}}},
        {146, TrafficBroadcaster::kMBC, 88, -1, false, u"지역별 소통정보",
         {{5, B::kEvent, 135, u"더보기"},
          {6, B::kArea, 301000},
          {7, B::kArea, 302000},
          {8, B::kArea, 303000},
          {9, B::kArea, 304000},
          {10, B::kArea, 305000}}},
        {147, TrafficBroadcaster::kMBC, 89, -1, false, u"영남권 소통정보",
         {{5, B::kSection, 5319},
          {6, B::kSection, 5320},
          {7, B::kSection, 5321},
          {8, B::kSection, 5322},
          {9, B::kArea, 306000}}},
    };
    return menus;
}

// ---- menus ---------------------------------------------------------------------

ChapterCTTSUMGroup::ChapterCTTSUMGroup(int32_t chapterId, const SectionMenuDef& menu)
    : BaseChapterBoard(chapterId), m_menu(menu), m_file(MakeLinkFile(menu.broadcaster)) {
    // Each menu has its own board, with controls 2 and 3 as on the other screens.
    InitBoard(menu.board, 2, 3);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // A menu with -1 keeps the group code stored by an earlier screen; only the one menu with
    // queryGroup runs the query with that code.
    if (menu.groupCode >= 0) info->SetTrafficGroupCode(menu.groupCode);
    if (menu.queryGroup) m_file->Query(kCttsumQueryByCode, info->GetTrafficGroupCode());
}

void ChapterCTTSUMGroup::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Captions come from the table only for event buttons; the others take the catalogue's name on
    // every activation.
    if (m_menu.title) SetTrafficText(kTitle, m_menu.title);
    // The boards are shared by the two broadcasters' menus: the captions
    // are the catalogue's names.
    for (const SectionMenuButton& b : m_menu.buttons) {
        std::u16string caption;
        if (b.caption) {
            caption = b.caption;
        } else {
            // A section button's value is a summary index, so it is looked up by summary; an area
            // button's value is an area code.
            const tagCTTSUMSECTION r = b.kind == B::kSection ? m_file->FindBySummary(b.value) : m_file->FindByCode(b.value);
            caption = CttsumName(r.name, 32);
        }
        SetTrafficText(b.control, caption);
        // A button whose place the catalogue lacks leads nowhere.
        if (b.kind != B::kEvent) SetTrafficDim(b.control, caption.empty());
    }
}

int32_t ChapterCTTSUMGroup::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    // Only the first button with this control acts; the break at the end stops the search.
    for (const SectionMenuButton& b : m_menu.buttons) {
        if (b.control != controlId) continue;
        switch (b.kind) {
        case B::kEvent: Post(b.value); break;
        case B::kArea:
            CMgrConfigUIInfo::Instance()->SetTrafficGroupCode(b.value);
            Post(kEventChosen);
            break;
        case B::kSection:
            // The second broadcaster's menus hand on no object: the screens
            // after them open their own.
            HandOnLinkFile(m_menu.broadcaster, m_menu.broadcaster == TrafficBroadcaster::kYTN ? m_file.get() : nullptr);
            // The record stored is the one the summary index finds in this menu's catalogue.
            StoreTrafficSection(m_file->FindBySummary(b.value));
            Post(kEventSection);
            break;
        }
        break;
    }
    return 0;
}

// ---- section list ------------------------------------------------------------------

ChapterCTTSUMList::ChapterCTTSUMList(int32_t chapterId, TrafficBroadcaster broadcaster)
    : BaseChapterBoard(chapterId), m_broadcaster(broadcaster), m_file(MakeLinkFile(broadcaster)) {
    // Control 2 goes up a level: it arrives as an ordinary control event.
    InitBoard(28, -1, 3);
    // The level to list is whatever group or area code the menu or a previous list left in the UI
    // info.
    m_code = CMgrConfigUIInfo::Instance()->GetTrafficGroupCode();
    HandOnLinkFile(broadcaster, m_file.get());
    // The query's result count bounds every row index read later.
    m_count = m_file->Query(kCttsumQueryByCode, m_code);
}

void ChapterCTTSUMList::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    // Back on top of the stack: the screens above may have handed on
    // objects of their own.
    HandOnLinkFile(m_broadcaster, m_file.get());
    // Rows per page is read on each activation, and the page is redrawn from m_top.
    m_rowsPerPage = ListRowsPerPage(5);
    Refresh();
}

// Shows at most one page of names starting at m_top; the title is the catalogue name of the
// current level's code.
void ChapterCTTSUMList::Refresh() {
    std::vector<std::u16string> names;
    for (int i = 0; i < m_rowsPerPage && m_top + i < m_count; ++i)
        names.push_back(CttsumName(m_file->GetResultRecord(m_top + i).name, 32));
    FillListPage(5, 6, names, m_count, m_top);
    SetTrafficText(kTitle, CttsumName(m_file->FindByCode(m_code).name, 32));
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(false, true);
}

void ChapterCTTSUMList::Update() {
    const int top = ListScrollTop(6);
    // A negative scroll position is ignored; an unchanged one causes no redraw.
    if (top >= 0 && top != m_top) {
        m_top = top;
        Refresh();
    }
    BaseChapterBoard::Update();
}

void ChapterCTTSUMList::Select(int row) {
    const int index = row + m_top;
    // The row is relative to the page; rows past the page or past the results are dropped.
    if (row < 0 || row >= m_rowsPerPage || index >= m_count) return;
    const tagCTTSUMSECTION r = m_file->GetResultRecord(index);
    // The second broadcaster needs a positive flag; for the first any non-zero value counts.
    const bool registrable = m_broadcaster == TrafficBroadcaster::kMBC ? r.registrable > 0 : r.registrable != 0;
    // A section, or a registrable group or area, is chosen and leaves the list; m_code keeps its
    // area, e.g. 102015 gives 102000. Any other entry is opened as the next level.
    if (r.code % 1000 != 0 || registrable) {
        m_code = r.code / 1000 * 1000;
        StoreTrafficSection(r);
        HandOnLinkFile(m_broadcaster, m_file.get());
        Post(kEventChosen);
        return;
    }
    m_code = r.code;
    m_count = m_file->Query(kCttsumQueryByCode, m_code);
    m_top = 0;
    Refresh();
}

// Goes one level up or leaves the screen. Second broadcaster: a group or area leaves, a section
// goes to its area. First broadcaster: a group leaves, a section goes to its area, an area of
// group 2 goes to that group (205000 gives 200000), and any other area leaves (305000).
void ChapterCTTSUMList::GoUp() {
    int32_t code = m_code;
    if (m_broadcaster == TrafficBroadcaster::kMBC) {
        if (code % 100000 == 0 || code % 1000 == 0) {
            Post(kChapterEventBack);
            return;
        }
        code = code / 1000 * 1000;
    } else if (code % 100000 == 0) {
        Post(kChapterEventBack);
        return;
    } else if (code % 1000 != 0) {
        code = code / 1000 * 1000;
    } else if (code / 100000 != 2) {
        Post(kChapterEventBack);
        return;
    } else {
        code = code / 100000 * 100000;
    }
    m_code = code;
    m_count = m_file->Query(kCttsumQueryByCode, m_code);
    m_top = 0;
    Refresh();
}

int32_t ChapterCTTSUMList::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    // For the list control the action carries the touched row.
    if (controlId == 5) Select(action);
    if (controlId == 2) GoUp();
    return 0;
}

// ---- speed table ------------------------------------------------------------------

ChapterCTTSUMSpeed::ChapterCTTSUMSpeed(int32_t chapterId, TrafficBroadcaster broadcaster)
    : BaseChapterBoard(chapterId), m_broadcaster(broadcaster) {
    InitBoard(87, 2, 3);
    // The first broadcaster reads its summaries through GetSectionSummary wrapped around the
    // module fetch; the second uses the module fetch directly.
    m_fetch = broadcaster == TrafficBroadcaster::kYTN
                  ? CttsumFetch([](int32_t index, CttsumSummary& out) {
                        return GetSectionSummary(index, FetchModuleSummary, out);
                    })
                  : CttsumFetch(FetchModuleSummary);
}

void ChapterCTTSUMSpeed::OnInitBoard() {
    // The section is the one a menu or the list stored before posting the event that opened this
    // screen.
    m_section = LoadTrafficSection();
    // Only the first broadcaster looks for a second summary; an index of 0 later means there is
    // none.
    if (m_broadcaster == TrafficBroadcaster::kYTN) m_second = SecondSummaryOf(m_section.summaryIndex);
}

CTTSUMLinkFile& ChapterCTTSUMSpeed::LinkFile() {
    // A screen that handed on its file and still lives is preferred; otherwise a private file is
    // made on first use and kept.
    if (CTTSUMLinkFile* handed = HandedLinkFile(m_broadcaster)) return *handed;
    // The files are small: read our own when no live screen holds one.
    if (!m_ownFile) m_ownFile = MakeLinkFile(m_broadcaster);
    return *m_ownFile;
}

void ChapterCTTSUMSpeed::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    SetTrafficText(kTitle, CttsumName(m_section.name, 32));
    SetTrafficText(5, u"관심구간등록");
    SetTrafficText(6, u"이전");
    SetTrafficText(7, u"메뉴");
    SetTrafficText(8, u"정방향");
    SetTrafficText(9, u"역방향");
    ShowPage();
    // The stretches are built by Rebuild when Update next sees the poll report a change.
    m_poll.RequestRefresh();
}

void ChapterCTTSUMSpeed::Rebuild() {
    m_stretches.clear();
    CttsumSummary summary;
    // A summary that cannot be fetched leaves the table empty and goes back a screen.
    if (!m_fetch(m_section.summaryIndex, summary)) {
        Post(kChapterEventBack);
        return;
    }
    CTTSUMLinkFile& file = LinkFile();
    // The section's speed rows run from its first row for its position count, paired with the
    // summary's positions.
    m_stretches = PairStretches(file.GetSpeedRows(m_section.firstSpeedRow, m_section.positionCount), summary);
    std::vector<StretchRow> second;
    if (m_second.index != 0) {
        CttsumSummary more;
        // Failing to fetch the second summary discards the first one's stretches as well.
        if (!m_fetch(m_second.index, more)) {
            m_stretches.clear();
            Post(kChapterEventBack);
            return;
        }
        // The second summary's rows are counted by the fetched summary, not by a catalogue record.
        second = PairStretches(file.GetSpeedRows(m_second.firstSpeedRow, more.count), more);
    }
    // Chaining runs on the first summary's stretches before the second's are merged in.
    ChainStretches(m_stretches);
    if (m_second.index != 0) MergeSecondStretches(m_stretches, second);
    ShowPage();
    m_title = CongestionTitle(CttsumName(m_section.name, 32), summary.time);
    SetTrafficText(kTitle, m_title);
    m_fullRedraw = true;
}

void ChapterCTTSUMSpeed::ShowPage() {
    const int n = static_cast<int>(m_stretches.size());
    // Names past the last stretch are empty, so a short last page clears its extra controls.
    const auto name = [&](int i, bool from) {
        if (i >= n) return std::u16string();
        const StretchRow& r = m_stretches[static_cast<size_t>(i)];
        return CttsumName(from ? r.fromName : r.toName, 16);
    };
    // Control 24 holds the start point of the top stretch and 25-28 the end points of the four
    // shown; with m_top 2 and 5 stretches, 25-27 show stretches 2-4 and 28 is cleared.
    SetTrafficText(24, name(m_top, true));
    for (int i = 0; i < 4; ++i) SetTrafficText(25 + i, name(m_top + i, false));
    for (int i = 0; i < 4; ++i) {
        const bool shown = m_top + i < n;
        const StretchRow* r = shown ? &m_stretches[static_cast<size_t>(m_top + i)] : nullptr;
        // Forward speeds go to 33-36 and backward speeds to 29-32, one per shown stretch.
        SetTrafficText(33 + i, r ? SpeedText(r->forwardSpeed) : std::u16string());
        SetTrafficText(29 + i, r ? SpeedText(r->backwardSpeed) : std::u16string());
    }
}

void ChapterCTTSUMSpeed::Update() {
    if (m_poll.CheckChanged()) Rebuild();
    BaseChapterBoard::Update();
}

int32_t ChapterCTTSUMSpeed::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    const int n = static_cast<int>(m_stretches.size());
    switch (controlId) {
    case 5: {
        // The second broadcaster registers through an object of its own,
        // as its congestion map does.
        std::unique_ptr<CTTSUMLinkFile> own;
        CTTSUMLinkFile* file = nullptr;
        if (m_broadcaster == TrafficBroadcaster::kYTN) {
            file = &LinkFile();
        } else {
            // This private file is destroyed when the case ends, after the registration.
            own = MakeLinkFile(m_broadcaster);
            file = own.get();
        }
        RegisterWatchedSection(*file, m_section, true);
        break;
    }
    case 6: Post(kChapterEventBack); break;
    case 7: Post(129); break;
    case 10:
    case 11:
        if (controlId == 10 && m_top > 0) --m_top;
        // The top stops at n - 4 so the last page is full; with 4 or fewer stretches it stays 0.
        if (controlId == 11 && m_top < n - 4) ++m_top;
        ShowPage();
        // The point names stand on the screen's background: all of it is
        // drawn again under the new texts.
        if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(true, true);
        // A refresh is requested after every scroll, so the table is rebuilt from current
        // summaries.
        m_poll.RequestRefresh();
        break;
    default: break;
    }
    return 0;
}
