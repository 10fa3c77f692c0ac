#pragma once
// The traffic news screens of both broadcasters (chapters 134 and 144,
// board 84): the headlines filtered by a category and ordered by category
// or by name, and the text of the chosen item page by page. The two differ
// only in how an item's text becomes lines (news_text.h).
//
// Board 84: 2 back, 3 current position, 4 title, 5 list, 6 its scroll bar,
// 9 category (opens popup 21 with 22-28), 10 order (opens popup 39 with 40
// and 41), 11 the traffic menu (event 129), 12 text frame, 13 text, 14 and
// 16 page up and down, 15 hidden.
#include <cstdint>
#include <memory>
#include <string>

#include "screens/traffic/traffic_lists.h"
#include "screens/traffic/traffic_screen_parts.h"
#include "shell/chapter_base.h"

class ChapterTrafficNews : public ChapterTrafficList {
public:
    ChapterTrafficNews(int32_t chapterId, TrafficBroadcaster broadcaster,
                       std::unique_ptr<TrafficListSource> source = MakeModuleListSource());
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int CategoryMask() const { return m_categoryMask; }
    int SortOrder() const { return m_sortOrder; }

private:
    void Rebuild();
    // Fills the list rows from the top; false when the list was replaced
    // (the screen is then empty until the next rebuild).
    bool FillPage();
    void ShowDetail(bool fromFirstPage);
    void ShowLabels() override;
    void HighlightSelected();

    int m_categoryMask = 0xFFFF;
    int m_sortOrder = 2;
    bool m_detailWanted = false;
};

class ChapterYTNNews : public ChapterTrafficNews {
public:
    explicit ChapterYTNNews(int32_t chapterId = 134,
                            std::unique_ptr<TrafficListSource> source = MakeModuleListSource())
        : ChapterTrafficNews(chapterId, TrafficBroadcaster::kYTN, std::move(source)) {}
};
class ChapterMBCNews : public ChapterTrafficNews {
public:
    explicit ChapterMBCNews(int32_t chapterId = 144,
                            std::unique_ptr<TrafficListSource> source = MakeModuleListSource())
        : ChapterTrafficNews(chapterId, TrafficBroadcaster::kMBC, std::move(source)) {}
};

// The category label of a mask ("전체" for 0xFFFF), empty for another mask.
std::u16string NewsCategoryLabel(int mask);
// The order label: 1 "분류별", 2 "이름순", else empty.
std::u16string NewsOrderLabel(int order);
