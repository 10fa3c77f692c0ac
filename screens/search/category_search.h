#pragma once
// The category search on board 58: the places of one category around the
// car, along the route or around the destination (chapter 35), or in an
// area (chapter 69). The category comes from the picker that opened the
// screen, the around mode with the transition.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/search/search_chapter.h"

inline constexpr int32_t kChapterSchByCateAround = 35;
inline constexpr int32_t kChapterSchByCateArea = 69;
inline constexpr int32_t kSearchCateBoard = 58;

// Around modes of chapter 35.
inline constexpr int32_t kAroundCurrent = 0;
inline constexpr int32_t kAroundRoute = 1;
inline constexpr int32_t kAroundDestination = 2;

class ChapterSchByCate : public SearchChapterBase {
public:
    explicit ChapterSchByCate(int32_t chapterId);

    void ActiveChapter() override;
    int32_t AroundMode() const { return m_aroundMode; }

protected:
    std::u16string TitleText() const override;
    bool PrepareRequest() override;
    std::u16string DetailText(const SearchResult& result) override;
    void OnCategoryButton() override;
    std::vector<std::u16string> RadiusLabels() const override;
    const uint32_t* RadiusMetres() const override;

private:
    void ApplyAroundMode(int32_t mode);

    bool m_modeTaken = false;
    int32_t m_aroundMode = kAroundCurrent;
    int32_t m_sentMode = -1;
};
