#pragma once
// The driver's watched sections (board 34): the list in registration
// order, delete one or all, and the congestion map of the chosen one
// (event 43). Chapter 135 for the first broadcaster, 145 for the second.
// Controls: 4 title, 5 delete, 6 delete all, 7 show the map, 9 list, 10
// scroll bar.
#include <cstdint>
#include <memory>

#include "screens/traffic/traffic_screen_parts.h"
#include "shell/chapter_base.h"

class ChapterCTTSUMWatched : public BaseChapterBoard {
public:
    ChapterCTTSUMWatched(int32_t chapterId, TrafficBroadcaster broadcaster);
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int Count() const { return m_count; }
    int Selected() const { return m_selected; }

private:
    void FillPage();
    void SelectOnPage();
    void AfterDeletion(bool all);

    TrafficBroadcaster m_broadcaster;
    std::unique_ptr<CTTSUMLinkFile> m_file;
    int m_count = 0;
    int m_selected = -1;
    int m_top = 0;
    int m_rowsPerPage = 0;
    bool m_reset = false;
};

class ChapterYTNCTTSUMWatched : public ChapterCTTSUMWatched {
public:
    explicit ChapterYTNCTTSUMWatched(int32_t chapterId = 135)
        : ChapterCTTSUMWatched(chapterId, TrafficBroadcaster::kYTN) {}
};
class ChapterMBCCTTSUMWatched : public ChapterCTTSUMWatched {
public:
    explicit ChapterMBCCTTSUMWatched(int32_t chapterId = 145)
        : ChapterCTTSUMWatched(chapterId, TrafficBroadcaster::kMBC) {}
};
