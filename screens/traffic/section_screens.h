#pragma once
// Reaching a road section: the section menus (a few fixed sections and
// areas as buttons), the section list that walks the catalogue level by
// level, and the speed table of one section. One code for both
// broadcasters; their tables and small rule differences are data.
//
// Menus: a section button stores the section (and, for the first
// broadcaster, the menu's link file) in the UI info and posts event 131;
// an area button stores the area code and posts event 43.
// List (board 28): 2 up a level or back, 4 title, 5 list, 6 scroll bar;
// a chosen section posts event 43.
// Speed table (board 87): 4 title, 5 register, 6 back, 7 event 129, 10/11
// one stretch up/down, 24-28 point names, 29-32 backward and 33-36
// forward speeds.
#include <cstdint>
#include <memory>
#include <vector>

#include "screens/traffic/congestion_view.h"
#include "screens/traffic/traffic_screen_parts.h"
#include "shell/chapter_base.h"

struct SectionMenuButton {
    int32_t control = 0;
    enum Kind { kSection, kArea, kEvent } kind = kSection;
    int32_t value = 0;          // summary index, area code or chapter event
    const char16_t* caption = nullptr;  // null: the record's name
};

struct SectionMenuDef {
    int32_t chapter = 0;
    TrafficBroadcaster broadcaster = TrafficBroadcaster::kYTN;
    int32_t board = 0;
    int32_t groupCode = -1;     // stored at construction; -1 read instead
    bool queryGroup = false;    // runs the catalogue query with the group
    const char16_t* title = nullptr;
    std::vector<SectionMenuButton> buttons;
};
// The menus of both broadcasters (chapters 129, 131, 136, 137, 139, 141,
// 146, 147).
const std::vector<SectionMenuDef>& SectionMenuDefs();

class ChapterCTTSUMGroup : public BaseChapterBoard {
public:
    ChapterCTTSUMGroup(int32_t chapterId, const SectionMenuDef& menu);
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

private:
    const SectionMenuDef& m_menu;
    std::unique_ptr<CTTSUMLinkFile> m_file;
};

class ChapterCTTSUMList : public BaseChapterBoard {
public:
    ChapterCTTSUMList(int32_t chapterId, TrafficBroadcaster broadcaster);
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t CurrentCode() const { return m_code; }
    int ResultCount() const { return m_count; }
    CTTSUMLinkFile& File() { return *m_file; }

private:
    void Refresh();
    void Select(int row);
    void GoUp();

    TrafficBroadcaster m_broadcaster;
    std::unique_ptr<CTTSUMLinkFile> m_file;
    int32_t m_code = 0;
    int m_count = 0;
    int m_top = 0;
    int m_rowsPerPage = 0;
};

class ChapterYTNCTTSUMList : public ChapterCTTSUMList {
public:
    explicit ChapterYTNCTTSUMList(int32_t chapterId = 130) : ChapterCTTSUMList(chapterId, TrafficBroadcaster::kYTN) {}
};
class ChapterMBCCTTSUMList : public ChapterCTTSUMList {
public:
    explicit ChapterMBCCTTSUMList(int32_t chapterId = 140) : ChapterCTTSUMList(chapterId, TrafficBroadcaster::kMBC) {}
};

class ChapterCTTSUMSpeed : public BaseChapterBoard {
public:
    ChapterCTTSUMSpeed(int32_t chapterId, TrafficBroadcaster broadcaster);
    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    void SetFetch(CttsumFetch fetch) { m_fetch = std::move(fetch); }
    const std::vector<StretchRow>& Stretches() const { return m_stretches; }
    int Top() const { return m_top; }
    std::u16string Title() const { return m_title; }

private:
    // The handed-on link file while it lives, else one of our own.
    CTTSUMLinkFile& LinkFile();
    void Rebuild();
    void ShowPage();

    TrafficBroadcaster m_broadcaster;
    CttsumFetch m_fetch;
    SummaryTimePoll m_poll;
    tagCTTSUMSECTION m_section;
    SecondSummary m_second;
    std::unique_ptr<CTTSUMLinkFile> m_ownFile;
    std::vector<StretchRow> m_stretches;
    int m_top = 0;
    std::u16string m_title;
};

class ChapterYTNCTTSUMSpeed : public ChapterCTTSUMSpeed {
public:
    explicit ChapterYTNCTTSUMSpeed(int32_t chapterId = 133) : ChapterCTTSUMSpeed(chapterId, TrafficBroadcaster::kYTN) {}
};
class ChapterMBCCTTSUMSpeed : public ChapterCTTSUMSpeed {
public:
    explicit ChapterMBCCTTSUMSpeed(int32_t chapterId = 143) : ChapterCTTSUMSpeed(chapterId, TrafficBroadcaster::kMBC) {}
};
