#pragma once
// The congestion pictures: one road section with a coloured bar per
// summary position (chapter 132 for the first broadcaster, 142 for the
// second, which also has the road map with four fixed sections, chapter
// 138), and the first broadcaster's united map of a region (chapter 128).
// Each polls the summaries' data time every 5000 ms and redraws only when
// it changed.
//
// Controls: 2 back, 3 current position, 4 title, 5 the picture. Section
// map: 7 register, 8 register (registrable sections) or the speed table
// (event 130), 9 the traffic menu (event 129). Road map: 7-10 tabs, 11
// event 129. United map: 7-13 regions, 14 event 129.
#include <cstdint>
#include <vector>

#include "screens/traffic/congestion_view.h"
#include "screens/traffic/traffic_screen_parts.h"
#include "shell/chapter_base.h"

class NvRadioButtonGroup;

class ChapterCTTSUMMapBase : public BaseChapterBoard {
public:
    ChapterCTTSUMMapBase(int32_t chapterId, TrafficBroadcaster broadcaster, int32_t boardId);
    ~ChapterCTTSUMMapBase() override;

    void ActiveChapter() override;
    void Update() override;
    void OnInitBoard() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // Summary fetch (tests give their own).
    void SetFetch(CttsumFetch fetch) { m_fetch = std::move(fetch); }
    const CongestionPicture& Picture() const { return m_picture; }
    const tagCTTSUMSECTION& Section() const { return m_section; }
    // The positions the picture lays (the record's count, doubled where the
    // summary asks for it; 0 for a damaged record).
    int32_t PositionCount() const { return m_count; }
    std::u16string Title() const { return m_title; }

protected:
    // Takes the section: summary, count (doubled for the second
    // broadcaster's 8336-8347), second summary, registrable.
    void TakeSection(const tagCTTSUMSECTION& section, bool doubleCount);
    virtual void Rebuild();
    void Register();

    TrafficBroadcaster m_broadcaster;
    CttsumFetch m_fetch;
    CongestionPicture m_picture;
    SummaryTimePoll m_poll;
    tagCTTSUMSECTION m_section;
    int32_t m_summary = 0;
    int32_t m_count = 0;
    SecondSummary m_second;
    bool m_registrable = false;
    std::u16string m_title;
};

class ChapterYTNCTTSUMMap : public ChapterCTTSUMMapBase {
public:
    explicit ChapterYTNCTTSUMMap(int32_t chapterId = 132)
        : ChapterCTTSUMMapBase(chapterId, TrafficBroadcaster::kYTN, 95) {}
};

class ChapterMBCCTTSUMMap : public ChapterCTTSUMMapBase {
public:
    explicit ChapterMBCCTTSUMMap(int32_t chapterId = 142)
        : ChapterCTTSUMMapBase(chapterId, TrafficBroadcaster::kMBC, 94) {}
};

// The second broadcaster's four fixed sections.
class ChapterMBCCTTSUMRoadMap : public ChapterCTTSUMMapBase {
public:
    explicit ChapterMBCCTTSUMRoadMap(int32_t chapterId = 138);
    ~ChapterMBCCTTSUMRoadMap() override;
    void OnInitBoard() override;
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int CurrentTab() const { return m_tab; }

protected:
    void Rebuild() override;

private:
    void SelectTab(int tab);
    int m_tab = 1;
    std::unique_ptr<NvRadioButtonGroup> m_tabs;
};

class ChapterYTNCTTSUMUnited : public BaseChapterBoard {
public:
    explicit ChapterYTNCTTSUMUnited(int32_t chapterId = 128);
    ~ChapterYTNCTTSUMUnited() override;

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    void SetFetch(CttsumFetch fetch) { m_fetch = std::move(fetch); }
    int Region() const { return m_region; }
    const CongestionPicture& Picture() const { return m_picture; }
    std::u16string Title() const { return m_title; }

private:
    void Rebuild();

    CttsumFetch m_fetch;
    CongestionPicture m_picture;
    SummaryTimePoll m_poll;
    std::vector<tagCTTSUMLINK> m_links;
    int m_region = 1;
    std::unique_ptr<NvRadioButtonGroup> m_regions;
    std::u16string m_title;
};
