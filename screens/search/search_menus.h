#pragma once
// The three small menus between the main menu (or a drive screen) and the
// search screens: a button opens a search screen at once, or first
// prepares a picker request and opens the picker, whose return event leads
// on to the search screen.
//   43 address search (board 53): 5 lot-number areas by region (region
//      picker 44, four levels, no whole-area row), 6 by name (34), 7
//      road-name areas by region (45), 8 by name (46);
//   70 nearby search (board 72): 5, 6, 7 the category picker (71) around
//      the car, along the route, around the destination; 6 and 7 only with
//      a routed destination;
//   64 telephone and company (board 65): 5 telephone search (65), 6
//      company search (66).
#include <cstdint>

#include "foundation/coords.h"
#include "shell/chapter_base.h"

inline constexpr int32_t kChapterAddrSearchMenu = 43;
inline constexpr int32_t kChapterAroundSearchMenu = 70;
inline constexpr int32_t kChapterPhoneCorpMenu = 64;

class ChapterSearchMenu : public BaseChapterBoard {
public:
    explicit ChapterSearchMenu(int32_t chapterId);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What the pickers write into.
    uint32_t AreaCode() const { return m_areaCode; }
    const MapPoint& AreaPosition() const { return m_areaPosition; }
    uint32_t FirstCategory() const { return m_category[0]; }
    uint32_t SecondCategory() const { return m_category[1]; }

private:
    void OpenRegionPicker(int32_t source, int32_t event);
    void OpenAroundPicker(int32_t event);

    uint32_t m_areaCode = 0;
    MapPoint m_areaPosition;
    uint32_t m_category[2] = {};
};
