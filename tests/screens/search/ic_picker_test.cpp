// The interchange picker's filter: which interchanges the typed text keeps
// (a syllable matches itself, an initial consonant its syllables) and which
// of them is chosen (the first at or after the nearest interchange); the
// course position a chosen interchange is handed on as.
#include <gtest/gtest.h>

#include "screens/search/ic_parts.h"
#include "screens/search/ic_picker.h"

namespace {

TEST(ICPickerFilter, TypedTextKeepsMatchesAndChoosesFromTheNearestOn) {
    const std::vector<std::u16string> names = {u"별빛나들목", u"누리분기점", u"푸른요금소", u"별내요금소"};
    struct Case {
        const char* name;
        std::u16string typed;
        int nearest;
        std::vector<int> rows;
        int preselected;
    };
    const Case cases[] = {
        {"nothing typed", u"", 1, {0, 1, 2, 3}, 1},
        {"no match", u"ㄱ", 1, {}, -1},
        {"consonant", u"ㅂ", 1, {0, 3}, 1},         // 별내요금소 is the first from raw 1 on
        {"none from the nearest on", u"ㅂ", 4, {0, 3}, 0},
        {"nearest past every match", u"ㄴ", 2, {1}, 0},
        {"syllable and consonant", u"누ㄹ", 0, {1}, 0},
        {"syllables", u"푸른요", 0, {2}, 0},
        {"longer than the name", u"푸른요금소휴", 0, {}, -1},
        {"no nearest", u"", -1, {0, 1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ICFilterResult r = FilterInterchanges(names, c.typed, c.nearest);
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.preselected, c.preselected);
    }
}

// Mode 1 (the destination side) hands on position type 2, mode 0 type 1;
// the region is never checked.
TEST(ICPickerChoice, TheCoursePositionByTheSide) {
    Interchange ic;
    ic.name = u"별빛나들목";
    ic.position = {66580000, 19660000};
    for (const bool destination : {false, true}) {
        SCOPED_TRACE(destination);
        const _tagUISTRUCT_COURSEPOS pos = InterchangeCoursePos(ic, destination);
        EXPECT_EQ(pos.ePositionType, destination ? 2 : 1);
        EXPECT_EQ(pos.eRegionCheck, 0);
        EXPECT_EQ(pos.PosInfo.wcPosition, ic.position);
        EXPECT_EQ(std::u16string(pos.PosInfo.szName), u"별빛나들목");
    }
}

}  // namespace
