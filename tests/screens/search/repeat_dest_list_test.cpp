// The frequent destinations on board 56 over the frequent-destination
// store: the filter by typed initial consonants, the pages of five, the
// delete questions and what they leave, registering a place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/search/repeat_dest_list.h"
#include "settings/handover.h"
#include "settings/repeat_dest.h"
#include "tests/screens/search/picker_fixture.h"
#include "uikit/ctrl_keyboard.h"

namespace {

using pickertest::PickerScreenTest;

// Builds one store entry: the name's characters are copied into szName without the terminator, and
// sequence goes into Time, so the six fixture places carry Time 1 to 6.
_tagUISTRUCT_REPEATDEST Place(const char16_t* name, int32_t x, int32_t y, int64_t sequence) {
    _tagUISTRUCT_REPEATDEST place;
    place.PosInfo.wcPosition = {x, y};
    std::char_traits<char16_t>::copy(place.PosInfo.szName, name, std::char_traits<char16_t>::length(name));
    place.Time = sequence;
    place.nVCWH[8] = 1;
    return place;
}

// Each test starts from a store holding only the six fixture places, and leaves the store and the
// pending register hand-over empty, because both live in process-wide singletons.
class RepeatDestListTest : public PickerScreenTest {
protected:
    void SetUp() override {
        PickerScreenTest::SetUp();
        CMgrConfigUIDataRepeatDest* store = CMgrConfigUIDataRepeatDest::Instance();
        store->RemoveAll();
        // After ㄴ and then ㄹ are typed, only the two 누리대로 names still match, because the other
        // four begin with other consonants; the filter tests count on this.
        const char16_t* names[] = {u"한빛로약국", u"누리대로병원", u"누리대로구청", u"가람로카페", u"마루로공원", u"새솔로은행"};
        int64_t sequence = 1;
        for (const char16_t* name : names)
            store->AddItem(Place(name, 66590000 + static_cast<int32_t>(sequence) * 1000, 19670000, sequence), 0, 0, 0);
        store->SearchByName(u"", 0);
    }
    void TearDown() override {
        CMgrConfigUIDataRepeatDest::Instance()->RemoveAll();
        CMgrConfigUIInfo::Instance()->PendingRegDest = {};
        PickerScreenTest::TearDown();
    }
    ChapterSchByRepLoc& OpenList() { return Open(std::make_unique<ChapterSchByRepLoc>(kChapterSchByRepLoc)); }
    // Empty row texts are dropped, so the size is the number of places drawn on the current page,
    // at most kPageRows.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int r = 0; r < ChapterSchByRepLoc::kPageRows; ++r)
            if (const std::string t = RowText(ChapterSchByRepLoc::kList, r); !t.empty()) rows.push_back(t);
        return rows;
    }
    // Asserts that the jamo maps to a key on some layout before sending it as a typed character,
    // then updates the screen so the filter and the rows follow it.
    void TypeKey(char16_t jamo) {
        int32_t layout = 0;
        const int32_t key = TypedCharToKeyIndex(jamo, &layout);
        ASSERT_GE(key, 0);
        m_screen->OnMessage(kChapterMsgTypedChar, jamo, 0);
        m_screen->Update();
    }
    static std::string Name(const _tagUISTRUCT_REPEATDEST& place) {
        return platform::Utf16ToUtf8(std::u16string_view(place.PosInfo.szName));
    }
};

TEST_F(RepeatDestListTest, ListsFiveAPageAndFiltersOnEveryKey) {
    ChapterSchByRepLoc& list = OpenList();
    // Six places over pages of five: the first page draws five rows.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(Rows().size(), 5u);
    // Nothing chosen: delete one and register are dimmed, delete all is not.
    m_screen->Update();
    EXPECT_TRUE(Dimmed(ChapterSchByRepLoc::kDeleteOne));
    EXPECT_TRUE(Dimmed(ChapterSchByRepLoc::kRegister));
    EXPECT_FALSE(Dimmed(ChapterSchByRepLoc::kDeleteAll));
    Golden("pickers_repeat_list");
    TypeKey(u'ㄴ');
    EXPECT_EQ(list.FilterText(), u"ㄴ");
    TypeKey(u'ㄹ');
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Rows().size(), 2u);
    std::vector<std::string> names;
    // The test does not fix the page order of the two matches, so their names are sorted before
    // the comparison.
    for (const auto& place : list.Page()) names.push_back(Name(place));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"누리대로구청", "누리대로병원"}));
}

TEST_F(RepeatDestListTest, DeletingTheOnlyRowOfTheSecondPageMovesBack) {
    ChapterSchByRepLoc& list = OpenList();
    auto* scroll = static_cast<NvCtrlListScroll*>(m_host->GetControl(ChapterSchByRepLoc::kScroll));
    // With the top at 1 the page shows entries 1 to 5, so row 4 is entry 5, the last. Once it is
    // deleted five remain on one page, so the top returns to 0 and the choice moves to the new
    // last entry, 4.
    scroll->SetTopIndex(1);
    m_screen->Update();
    EXPECT_EQ(list.Top(), 1);
    PressRow(ChapterSchByRepLoc::kList, 4);
    m_screen->Update();
    EXPECT_EQ(list.Selected(), 5);
    EXPECT_EQ(list.KeyboardMode(), ChapterSchByRepLoc::kCollapsed);
    const std::string chosen = Name(list.Page()[4]);
    // Scripts the first button of the delete question, the one that deletes.
    Answer({1});
    Press(ChapterSchByRepLoc::kDeleteOne);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Top(), 0);
    EXPECT_EQ(list.Selected(), 4);
    for (const auto& place : list.Page()) EXPECT_NE(Name(place), chosen);
    EXPECT_EQ(CMgrConfigUIDataRepeatDest::Instance()->GetCount(0), 5);
    // "아니오" keeps everything.
    Answer({2});
    Press(ChapterSchByRepLoc::kDeleteOne);
    EXPECT_EQ(list.Count(), 5);
}

TEST_F(RepeatDestListTest, DeleteAllLeavesAnEmptyListAndLayoutZero) {
    ChapterSchByRepLoc& list = OpenList();
    PressRow(ChapterSchByRepLoc::kList, 0);
    m_screen->Update();
    Answer({1});
    Press(ChapterSchByRepLoc::kDeleteAll);
    // Deleting all sets the choice to -1 and the keyboard mode to 0, and the delete-all button
    // dims once nothing is left.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(list.KeyboardMode(), 0);
    EXPECT_TRUE(Rows().empty());
    m_screen->Update();
    EXPECT_TRUE(Dimmed(ChapterSchByRepLoc::kDeleteAll));
    EXPECT_EQ(CMgrConfigUIDataRepeatDest::Instance()->GetCount(0), 0);
}

TEST_F(RepeatDestListTest, WithoutASelectionDeleteAndRegisterSaySo) {
    OpenList();
    // The buttons are dimmed; their handlers still refuse with the message.
    for (int32_t button : {ChapterSchByRepLoc::kDeleteOne, ChapterSchByRepLoc::kRegister}) {
        Answer({4});
        // Calling the handler directly goes round the dimmed button. The message box it shows
        // takes the scripted answer and no event is posted, so the store keeps all six places.
        static_cast<BaseChapterBoard*>(m_screen.get())->OnControlEvent(button, 0, 0);
        EXPECT_EQ(m_source.m_script.size(), 1u) << button;  // the box took the press
        EXPECT_TRUE(PostedEvents().empty());
    }
    EXPECT_EQ(CMgrConfigUIDataRepeatDest::Instance()->GetCount(0), 6);
}

TEST_F(RepeatDestListTest, RegisterHandsThePlaceToTheRegisterDialog) {
    ChapterSchByRepLoc& list = OpenList();
    PressRow(ChapterSchByRepLoc::kList, 1);
    m_screen->Update();
    const _tagUISTRUCT_REPEATDEST chosen = list.Page()[1];
    Press(ChapterSchByRepLoc::kRegister);
    // PostedEvents returns the events posted since its previous call, so each check sees only the
    // latest press: 15 after register and 81 after settings.
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{15});
    const _tagUISTRUCT_REGDEST& pending = CMgrConfigUIInfo::Instance()->PendingRegDest;
    EXPECT_EQ(pending.PosInfo.wcPosition, chosen.PosInfo.wcPosition);
    EXPECT_EQ(std::u16string_view(pending.PosInfo.szName), std::u16string_view(chosen.PosInfo.szName));
    Press(ChapterSchByRepLoc::kSettings);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{81});
}

// A row with no place under it chooses nothing.
TEST_F(RepeatDestListTest, RowsPastTheCountChooseNothing) {
    ChapterSchByRepLoc& list = OpenList();
    TypeKey(u'ㄴ');
    TypeKey(u'ㄹ');
    ASSERT_EQ(list.Count(), 2);
    // The filter leaves two places, so row 3 has no entry under it. Pressing it keeps the choice
    // at -1, and the keyboard mode does not become collapsed.
    PressRow(ChapterSchByRepLoc::kList, 3);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_NE(list.KeyboardMode(), ChapterSchByRepLoc::kCollapsed);
}

}  // namespace
