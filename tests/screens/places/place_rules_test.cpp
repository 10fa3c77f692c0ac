// The rules of the place screens that need no board: the alarm window's
// confirm check and its day presets, the folder rows' texts and the voice
// texts of a place.
#include <gtest/gtest.h>

#include "screens/places/alarm_time.h"
#include "screens/places/place_folders.h"
#include "screens/places/place_parts.h"

namespace {

_tagUISTRUCT_ALARMDATA Alarm(int startHour, int startMinute, int startSecond, int endHour, int endMinute,
                             int endSecond) {
    _tagUISTRUCT_ALARMDATA a;
    a.lStartTime = {static_cast<uint8_t>(startHour), static_cast<uint8_t>(startMinute),
                    static_cast<uint8_t>(startSecond)};
    a.lEndTime = {static_cast<uint8_t>(endHour), static_cast<uint8_t>(endMinute), static_cast<uint8_t>(endSecond)};
    return a;
}

TEST(PlaceRulesTest, AlarmConfirmRefusesEqualTimesAndTakesAnEarlierEndAsTheNextDay) {
    struct Case {
        const char* name;
        _tagUISTRUCT_ALARMDATA alarm;
        int expected;  // 0 refused, 1 accepted, 2 accepted, ends the next day
    };
    const Case cases[] = {
        {"same hour and minute, other seconds", Alarm(7, 30, 0, 7, 30, 59), 0},
        {"across midnight", Alarm(23, 0, 0, 1, 0, 0), 2},
        {"same hour, earlier minute", Alarm(8, 40, 0, 8, 10, 0), 2},
        {"same hour, later minute", Alarm(8, 10, 0, 8, 40, 0), 1},
        {"morning window", Alarm(6, 0, 0, 10, 0, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChapterSetAlramTime::CheckTimes(c.alarm), c.expected);
    }
}

TEST(PlaceRulesTest, DaySetsSelectTheirPreset) {
    EXPECT_EQ(ChapterSetAlramTime::PresetOf(31), 13);   // Monday to Friday
    EXPECT_EQ(ChapterSetAlramTime::PresetOf(96), 14);   // Saturday and Sunday
    EXPECT_EQ(ChapterSetAlramTime::PresetOf(127), 15);  // every day
    EXPECT_EQ(ChapterSetAlramTime::PresetOf(0), 16);
    EXPECT_EQ(ChapterSetAlramTime::PresetOf(31 ^ 4), 16);  // Wednesday off
    EXPECT_EQ(ChapterSetAlramTime::PresetOf((31 ^ 4) ^ 4), 13);
}

TEST(PlaceRulesTest, FolderRowsShowTheirPlaceCountOnlyWhenTheyHoldPlaces) {
    EXPECT_EQ(ChapterMngRegLocFolder::RowText(u"가족", 0), u"가족");
    EXPECT_EQ(ChapterMngRegLocFolder::RowText(u"가족", 3), u"가족 (3)");
}

// After a delete the place folders' page moves up once it is no longer
// full; the theme folders' page while more folders follow it.
TEST(PlaceRulesTest, TheFolderPageAfterADelete) {
    struct Case {
        int32_t firstRow, rowCount, regLoc, theme;
    };
    const Case cases[] = {
        {0, 3, 0, 0}, {0, 9, 0, 0}, {2, 7, 1, 2}, {2, 8, 2, 2}, {2, 9, 2, 1}, {3, 7, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.firstRow << " rows " << c.rowCount);
        EXPECT_EQ(ChapterMngRegLocFolder::FirstRowAfterDelete(c.firstRow, c.rowCount), c.regLoc);
        EXPECT_EQ(ChapterMngRegThemeFolder::FirstRowAfterDelete(c.firstRow, c.rowCount), c.theme);
    }
}

// The folder picked for the place follows its folder down when an earlier
// folder is deleted; its own folder gone, it falls back to the default one.
TEST(PlaceRulesTest, ThePickedFolderAfterADelete) {
    struct Case {
        int32_t target, deleted, expected;
    };
    const Case cases[] = {{3, 1, 2}, {1, 1, 0}, {0, 1, 0}, {2, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " after " << c.deleted);
        EXPECT_EQ(ChapterMngRegLocFolder::PickTargetAfterDelete(c.target, c.deleted), c.expected);
        EXPECT_EQ(ChapterMngRegThemeFolder::PickTargetAfterDelete(c.target, c.deleted), c.expected);
    }
}

TEST(PlaceRulesTest, VoiceKindsNameTheirTexts) {
    // Registered places: 117 is skipped.
    EXPECT_EQ(places::RegDestVoiceTextId(0), 116);
    EXPECT_EQ(places::RegDestVoiceTextId(1), 118);
    EXPECT_EQ(places::RegDestVoiceTextId(7), 124);
    EXPECT_EQ(places::RegDestVoiceTextId(8), 0);
    // My-theme points have their own order.
    EXPECT_EQ(places::MyThemeVoiceTextId(1), 120);
    EXPECT_EQ(places::MyThemeVoiceTextId(3), 118);
    EXPECT_EQ(places::MyThemeVoiceTextId(6), 0);
}

}  // namespace
