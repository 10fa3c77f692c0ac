/*
 * Runs the start notice board, which leaves by posting its leave event after a timeout, on its
 * button or, without a button, on any touch, and registers a factory for every traffic chapter id.
 * Both the timeout and the touch post at most one successful leave event, tracked by m_posted.
 * Menu chapters take their ids and definitions from SectionMenuDefs; every other id is listed
 * here, and no id repeats.
 */
#include "screens/traffic/start_notice.h"

#include <memory>

#include "screens/traffic/congestion_map.h"
#include "screens/traffic/section_screens.h"
#include "screens/traffic/traffic_incident.h"
#include "screens/traffic/traffic_news.h"
#include "screens/traffic/watched_sections.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/external_link.h"
#include "shell/shell_services.h"

// leaveEvent is posted on leaving; withButton decides between a leave button and leaving on any
// touch.
StartBoardChapter::StartBoardChapter(int32_t chapterId, int32_t leaveEvent, bool withButton)
    : BaseChapterUICommon(chapterId), m_leaveEvent(leaveEvent), m_withButton(withButton) {
    InitBoard(kStartNoticeBoardId, -1, -1);
}

int32_t StartBoardChapter::OnCreate() {
    // The timeout is counted from creation, not from activation.
    m_initTickMs = CurrentTickCount();
    return 0;
}

int32_t StartBoardChapter::OnBoardLoaded() {
    // The button posts the leave event itself.
    if (m_withButton) AddButtonRule4(kStartNoticeButton, nullptr, 0, 0, m_leaveEvent, 0);
    return 0;
}

int32_t StartBoardChapter::OnActivate() {
    // The demonstration start shows the notice's board without its button.
    if (!m_withButton) BoardHelper().ShowControl(kStartNoticeButton, 0);
    return 0;
}

int32_t StartBoardChapter::OnUpdate() {
    // Before the timeout the board does nothing and returns 0; afterwards it returns 1 on every
    // update.
    if (CurrentTickCount() - m_initTickMs < kStartNoticeTimeoutMs) return 0;
    // Once is enough: the switch follows the first. A post the full queue
    // refused is tried again on the next update.
    if (!m_posted) m_posted = ChapterManager::PostChapterEvent(m_leaveEvent) == 1;
    return 1;
}

int32_t StartBoardChapter::OnPreLButtonDown(int32_t, int32_t, int32_t) {
    // Without a button any touch goes on.
    if (m_withButton || m_posted) return 0;
    m_posted = ChapterManager::PostChapterEvent(m_leaveEvent) == 1;
    return 1;
}

// The closing status is broadcast whenever the notice is destroyed.
ChapterStartNotice::~ChapterStartNotice() { BroadcastStatus(kStatusStartNoticeClosed, 0); }

void RegisterTrafficScreens(ChapterFactory& factory) {
    factory.Register(3, [](int32_t id) { return std::make_unique<ChapterStartNotice>(id); });
    factory.Register(5, [](int32_t id) { return std::make_unique<ChapterDemoStart>(id); });
    factory.Register(128, [](int32_t id) { return std::make_unique<ChapterYTNCTTSUMUnited>(id); });
    factory.Register(132, [](int32_t id) { return std::make_unique<ChapterYTNCTTSUMMap>(id); });
    factory.Register(142, [](int32_t id) { return std::make_unique<ChapterMBCCTTSUMMap>(id); });
    factory.Register(138, [](int32_t id) { return std::make_unique<ChapterMBCCTTSUMRoadMap>(id); });
    for (const SectionMenuDef& menu : SectionMenuDefs()) {
        // The menu is captured by reference; that is sound because SectionMenuDefs returns a
        // vector that lives for the whole program.
        factory.Register(menu.chapter, [&menu](int32_t id) { return std::make_unique<ChapterCTTSUMGroup>(id, menu); });
    }
    factory.Register(130, [](int32_t id) { return std::make_unique<ChapterYTNCTTSUMList>(id); });
    factory.Register(140, [](int32_t id) { return std::make_unique<ChapterMBCCTTSUMList>(id); });
    factory.Register(133, [](int32_t id) { return std::make_unique<ChapterYTNCTTSUMSpeed>(id); });
    factory.Register(143, [](int32_t id) { return std::make_unique<ChapterMBCCTTSUMSpeed>(id); });
    factory.Register(135, [](int32_t id) { return std::make_unique<ChapterYTNCTTSUMWatched>(id); });
    factory.Register(145, [](int32_t id) { return std::make_unique<ChapterMBCCTTSUMWatched>(id); });
    factory.Register(134, [](int32_t id) { return std::make_unique<ChapterYTNNews>(id); });
    factory.Register(144, [](int32_t id) { return std::make_unique<ChapterMBCNews>(id); });
    factory.Register(22, [](int32_t id) { return std::make_unique<ChapterYTNIncident>(id); });
    factory.Register(23, [](int32_t id) { return std::make_unique<ChapterMBCIncident>(id); });
}
