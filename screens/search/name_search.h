#pragma once
// The searches by a typed name on board 61: the name search (chapter 40),
// the company-name search (66) and the dong/li and road-name searches (34,
// 46) that lead on to the number entry. Each is the shared search screen
// with its own kind, title and dialog-state key.
#include <cstdint>
#include <string>

#include "screens/search/search_chapter.h"

class ChapterFactory;

inline constexpr int32_t kChapterSchByName = 40;
inline constexpr int32_t kChapterSchByCorp = 66;
inline constexpr int32_t kChapterSchByDongLi = 34;
inline constexpr int32_t kChapterSchByRoadName = 46;
inline constexpr int32_t kSearchNameBoard = 61;

class ChapterSchByName : public SearchChapterBase {
public:
    explicit ChapterSchByName(int32_t chapterId = kChapterSchByName);

protected:
    ChapterSchByName(int32_t chapterId, uint32_t kind, const char16_t* dialogKey);
    std::u16string TitleText() const override { return u"명칭검색"; }
    bool HasSubPlaces() const override { return true; }
    bool HasVoiceAndRemocon() const override { return true; }
    bool HasDetails() const override { return true; }
    std::u16string DetailText(const SearchResult& result) override;
};

class ChapterSchByCorp : public ChapterSchByName {
public:
    explicit ChapterSchByCorp(int32_t chapterId = kChapterSchByCorp);

protected:
    std::u16string TitleText() const override { return u"상호검색"; }
    bool HasSubPlaces() const override { return false; }
    bool HasVoiceAndRemocon() const override { return false; }
    bool HasDetails() const override { return false; }
    std::u16string DetailText(const SearchResult& result) override;
};

class ChapterSchByDongLi : public SearchChapterBase {
public:
    // Chapter 34 searches dong and li names (kind 6), 46 road names (kind 7).
    explicit ChapterSchByDongLi(int32_t chapterId);

    void ActiveChapter() override;

    uint32_t ChosenArea() const { return m_chosenArea; }
    const MapPoint& ChosenRoad() const { return m_chosenRoad; }

protected:
    std::u16string TitleText() const override;
    std::u16string ActionText() const override { return u"번지입력"; }
    bool HasOptions() const override { return m_chapterId == kChapterSchByRoadName; }
    bool HasCategoryButton() const override { return false; }
    bool PrepareRequest() override;
    std::u16string RowMainText(const SearchResult& result) const override;
    void OnShowOnMap() override;
    void OnAction() override;

private:
    uint32_t m_chosenArea = 0;
    MapPoint m_chosenRoad;
};

// Registers the search screens with the factory.
void RegisterSearchScreens(ChapterFactory& factory);
