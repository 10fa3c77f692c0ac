/*
 * Runs the watched-sections screen over one link-file object per screen instance. The constructor
 * creates that object for the broadcaster, hands it on through the UI info and queries the watched
 * sections in file order; every later GetResultRecord reads that result list by position.
 * m_selected is an absolute position, -1 for none, and decides whether delete and show-map are
 * dimmed. Deletions query again and set m_reset, so the next Update refills the page from the top.
 */
#include "screens/traffic/watched_sections.h"

#include <vector>

#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_utils.h"
#include "uikit/ctrl_list.h"

namespace {

constexpr int32_t kDelete = 5;
constexpr int32_t kDeleteAll = 6;
constexpr int32_t kShowMap = 7;
constexpr int32_t kList = 9;
constexpr int32_t kScroll = 10;

}  // namespace

ChapterCTTSUMWatched::ChapterCTTSUMWatched(int32_t chapterId, TrafficBroadcaster broadcaster)
    : BaseChapterBoard(chapterId), m_broadcaster(broadcaster), m_file(MakeLinkFile(broadcaster)) {
    InitBoard(34, 2, 3);
    // The hand-over is repeated on every activation, so the UI info field points at this screen's
    // object again after another screen of the same broadcaster has stored its own.
    HandOnLinkFile(broadcaster, m_file.get());
    m_count = m_file->Query(kCttsumQueryWatched, kCttsumWatchedFileOrder);
}

void ChapterCTTSUMWatched::FillPage() {
    std::vector<std::u16string> names;
    // With 5 sections, a top of 3 and 6 rows per page, only positions 3 and 4 are named;
    // FillListPage blanks the rest.
    for (int i = 0; i < m_rowsPerPage && m_top + i < m_count; ++i)
        names.push_back(CttsumName(m_file->GetResultRecord(m_top + i).name, 32));
    FillListPage(kList, kScroll, names, m_count, m_top);
}

void ChapterCTTSUMWatched::SelectOnPage() {
    NvCtrlList* list = BoardList(kList);
    if (!list) return;
    // A selection of -1 also lies below any top, so having no selection clears the highlight.
    if (m_selected >= m_top && m_selected < m_top + m_rowsPerPage)
        list->SetCurSel(m_selected - m_top);
    else
        list->ClearSelection();
}

void ChapterCTTSUMWatched::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    HandOnLinkFile(m_broadcaster, m_file.get());
    m_rowsPerPage = ListRowsPerPage(kList);
    SetTrafficText(4, u"관심구간");
    SetTrafficText(kDelete, u"삭제");
    SetTrafficText(kDeleteAll, u"전체삭제");
    SetTrafficText(kShowMap, u"요약맵보기");
    // With no sections all three buttons are dimmed. Otherwise delete and show-map stay dimmed
    // until a row is chosen.
    if (m_count == 0) {
        FillPage();
        SetTrafficDim(kDelete, true);
        SetTrafficDim(kDeleteAll, true);
        SetTrafficDim(kShowMap, true);
    } else {
        FillPage();
        SelectOnPage();
        SetTrafficDim(kDelete, m_selected < 0);
        SetTrafficDim(kShowMap, m_selected < 0);
        SetTrafficDim(kDeleteAll, false);
    }
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(true, true);
}

void ChapterCTTSUMWatched::Update() {
    // A refill after a deletion takes the whole update; the scroll bar is looked at again on the
    // next one.
    if (m_reset) {
        m_reset = false;
        FillPage();
    } else {
        const int top = ListScrollTop(kScroll);
        if (top >= 0 && top != m_top) {
            m_top = top;
            SelectOnPage();
            FillPage();
        }
    }
    BaseChapterBoard::Update();
}

// The selection is dropped because the positions of the remaining sections have moved. After a
// single delete, delete-all stays usable only while sections remain.
void ChapterCTTSUMWatched::AfterDeletion(bool all) {
    m_count = m_file->Query(kCttsumQueryWatched, kCttsumWatchedFileOrder);
    SetTrafficDim(kDelete, true);
    SetTrafficDim(kShowMap, true);
    SetTrafficDim(kDeleteAll, all || m_count == 0);
    if (NvCtrlList* list = BoardList(kList)) list->ClearSelection();
    m_selected = -1;
    m_top = 0;
    m_reset = true;
}

int32_t ChapterCTTSUMWatched::OnControlEvent(int32_t controlId, int32_t, int32_t action) {
    switch (controlId) {
    case kList:
        // Rows past the list hold nothing to choose.
        if (m_top + action >= m_count) break;
        m_selected = m_top + action;
        SetTrafficDim(kDelete, false);
        SetTrafficDim(kDeleteAll, false);
        SetTrafficDim(kShowMap, false);
        break;
    case kDelete: {
        if (m_count <= 0 || m_selected < 0) break;
        // Nothing is deleted unless the confirmation box answers kMsgResultYes.
        if (ShowChapterMessageBox(4, u"선택한 관심구간 항목을\\n삭제하시겠습니까?", 5000) != kMsgResultYes) break;
        const tagCTTSUMSECTION r = m_file->GetResultRecord(m_selected);
        // A failed removal shows no message and leaves the list and the selection as they were.
        if (m_file->RemoveWatched(r.code) != kWatchedDone) break;
        ShowChapterMessageBox(1, u"선택한 관심구간 항목이\\n삭제되었습니다.", 5000);
        AfterDeletion(false);
        break;
    }
    case kDeleteAll: {
        if (m_count <= 0) break;
        if (ShowChapterMessageBox(4, u"등록된 관심구간 항목을\\n모두 삭제하시겠습니까?", 5000) != kMsgResultYes) break;
        // The result list is a copy: it does not shrink meanwhile.
        for (int i = 0; i < m_count; ++i) m_file->RemoveWatched(m_file->GetResultRecord(i).code);
        // The individual removal results are not checked; the query in AfterDeletion gives the
        // count that remains.
        ShowChapterMessageBox(1, u"관심구간 항목이\\n모두 삭제되었습니다.", 5000);
        AfterDeletion(true);
        break;
    }
    case kShowMap:
        if (m_count <= 0 || m_selected < 0) break;
        // The chosen record goes through the UI info before the event is posted, so
        // LoadTrafficSection can read it back.
        StoreTrafficSection(m_file->GetResultRecord(m_selected));
        ChapterManager::PostChapterEvent(43);
        break;
    default: break;
    }
    return 0;
}
