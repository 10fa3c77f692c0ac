// The driver's place screens on their demo boards, in the process: the
// name fields of the safety point, the quick-menu entry and the saved course
// take as many characters as their stored names hold; a safety point is
// registered only on a matched road link and saved or said not to be (the
// store then as it was); the edit dialog keeps the stored name the driver
// did not edit; the my-theme dialog shows the chosen icon's picture and
// saves a changed place under its own name; the saved-place lists count
// their places in the keyword box from the start, step the page back after
// a delete and start again from the top after "delete all", which also
// forgets every search screen's recent keywords and areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "screens/places/edit_my_theme.h"
#include "screens/places/place_list.h"
#include "screens/places/place_parts.h"
#include "screens/places/quick_menu_screens.h"
#include "screens/places/safe_points.h"
#include "screens/route/course_save.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/my_theme.h"
#include "settings/name_field.h"
#include "settings/user_safe_dest.h"
#include "shell/board_helper.h"
#include "tests/screens/search/picker_fixture.h"
#include "tests/shell/shell_board_fixture.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/image_resource.h"
#include "uikit/message_box.h"

namespace {

using namespace places;

class NameLimitsTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override { StartHost(); }
};

TEST_F(NameLimitsTest, TypingStopsAtTheNamesLength) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<BaseChapterBoard>()> make;
        int32_t name, keyboard;
        size_t limit;
    } cases[] = {
        {"safety point", [] { return std::make_unique<ChapterEditRegSafeLoc>(150); }, ChapterEditRegSafeLoc::kName,
         ChapterEditRegSafeLoc::kKeyboard, 16},
        {"quick menu", [] { return std::make_unique<ChapterEditQuickMenu>(115); }, ChapterEditQuickMenu::kName,
         ChapterEditQuickMenu::kKeyboard, 31},
        {"saved course", [] { return std::make_unique<ChapterSaveCourse>(90); }, ChapterSaveCourse::kName,
         ChapterSaveCourse::kKeyboard, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BaseChapterBoard> screen = c.make();
        screen->OnInitBoard();
        screen->ActiveChapter();
        screen->OnControlEvent(c.keyboard, kTextKeyClear, kKeyboardActionKey);
        for (int i = 0; i < 40; ++i) screen->OnControlEvent(c.keyboard, kTextDirectKeyFirst, kKeyboardActionKey);
        NvControl* field = BoardHelper::Control(c.name);
        ASSERT_NE(field, nullptr);
        const char16_t* text = field->GetText(false);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), std::u16string(c.limit, u'Y'));
        screen->DeActiveChapter();
    }
}

// ---- what the place screens share here ---------------------------------------------

// The road network as the safety-point store sees it: one date text. The
// store is made on first use and takes the map set before.
class FixedNetwork : public UserSafeDestMap {
public:
    int GetNetworkVersion(NvString& out) override {
        out = NvString(u"20100301");
        return 1;
    }
    int FindNearestLink(const MapPoint&, int, int32_t&, int32_t&) override { return 0; }
};
FixedNetwork g_network;
class SafeDestMapEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetDefaultUserSafeDestMap(&g_network); }
    void TearDown() override { SetDefaultUserSafeDestMap(nullptr); }
};
const auto* const g_safeDestMap = ::testing::AddGlobalTestEnvironment(new SafeDestMapEnvironment);

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// A config folder of each test's own (the stores write there), the texts
// of the message boxes the screens show, and the stores emptied.
class PlaceScreensTest : public pickertest::PickerScreenTest {
protected:
    void SetUp() override {
        PickerScreenTest::SetUp();
        std::filesystem::create_directories(m_config.File("config"));
        CMgrConfigUIDataUserSafeDest* safe = SafeStore();
        while (safe->GetCount(0) > 0) safe->DeleteItem(0, 0, 0);
        safe->SearchByName(u"");
        safe->RebuildLists(1);
        CMgrConfigUIDataMyTheme::Instance()->RestorePlaces({});
        CMgrConfigUIDataDlgInfo::Instance()->Clear();
        m_source.onDispatch = [this](const NvMessage&) {
            auto* box = dynamic_cast<NvCtrlMessageBox*>(NvToolkit().messageBox);
            const char16_t* text = box && box->m_box[0] ? box->m_box[0]->GetText(false) : nullptr;
            if (text && (m_boxes.empty() || m_boxes.back() != Utf8(text))) m_boxes.push_back(Utf8(text));
        };
        PostedEvents();
    }
    void TearDown() override {
        m_source.onDispatch = nullptr;
        CMgrConfigModuleGPS::Instance()->SetMatchInfo(tagMAPMATCHINFO{});
        PickerScreenTest::TearDown();
    }
    static CMgrConfigUIDataUserSafeDest* SafeStore() { return CMgrConfigUIDataUserSafeDest::Instance(); }
    // The boxes shown from now on are noted (each lets one message pass
    // before it runs out its time-out; n boxes at most).
    void NoteBoxes(int n = 3) {
        m_boxes.clear();
        m_source.m_script.clear();
        for (int i = 0; i < n; ++i) m_source.Add(i == 0 ? 100 : 6000, 0x113, 1026);
    }
    // Answers the next box's question with a button (1 the first), noting
    // its text and that of the boxes after it.
    void AnswerQuestion(int child) {
        m_boxes.clear();
        m_source.m_script.clear();
        m_source.Add(100, 0x113, 1026);
        m_source.Add(100, kNvWmLButtonDown, 0, BoxButton(child));
        m_source.Add(100, 0x113, 1026);
        m_source.Add(6000, 0x113, 1026);
    }
    // The store's file in the config folder.
    std::string StoreFile(const char* name) const { return m_config.File("config") + "/" + name; }
    // A folder where the file of a store should be: every save fails.
    void BlockFile(const char* name) { ASSERT_TRUE(std::filesystem::create_directories(StoreFile(name))); }
    void UnblockFile(const char* name) { std::filesystem::remove_all(StoreFile(name)); }

    std::vector<std::string> m_boxes;
};

// ---- safety points ----------------------------------------------------------------

_tagUISTRUCT_USERSAFEDEST SafePoint(const std::u16string& name, int32_t limit) {
    _tagUISTRUCT_USERSAFEDEST p;
    p.nLimit = limit;
    p.LinkID = 4711;
    p.PosInfo.wcPosition = {66590000, 19670000};
    CopyNameField(p.PosInfo.szName, kCourseNameUnits, name);
    CMgrConfigUIDataUserSafeDest::TileOfPosition(p.PosInfo.wcPosition, p.TileIDx, p.TileIDy);
    return p;
}

std::vector<std::string> SafeNames(CMgrConfigUIDataUserSafeDest& store) {
    std::vector<std::string> names;
    for (int i = 0; i < store.GetCount(0); ++i) {
        _tagUISTRUCT_USERSAFEDEST p;
        if (store.GetItem(i, &p, 0) == 1) names.push_back(Utf8(NameFieldView(p.PosInfo.szName, kCourseNameUnits)));
    }
    return names;
}

// What the file holds, read by a store of its own.
std::vector<std::string> SafeNamesInFile() {
    CMgrConfigUIDataUserSafeDest file(&g_network);
    return SafeNames(file);
}

void MatchOnRoad(int32_t status, int32_t linkId) {
    tagMAPMATCHINFO match;
    match.status = status;
    match.x = 66590000;
    match.y = 19670000;
    match.headingDeg = 90;
    match.linkId = linkId;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
}

using SafePointsTest = PlaceScreensTest;

// Only a position matched to a road link is registered; without one the
// screen says so once and goes back, and a limit pressed registers nothing.
TEST_F(SafePointsTest, OnlyAPositionOnAMatchedRoadLinkIsRegistered) {
    struct Case {
        const char* what;
        int32_t status, linkId;
        bool registered;
    } cases[] = {
        {"no match", 0, 4711, false},
        {"matched without a link", 1, 0, false},
        {"matched on a link", 1, 4711, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchOnRoad(c.status, c.linkId);
        const int before = SafeStore()->GetCount(0);
        ChapterRegCurPosSafeLoc& screen = Open(std::make_unique<ChapterRegCurPosSafeLoc>(kChapterRegCurPosSafeLoc));
        EXPECT_EQ(screen.PositionValid(), c.registered);
        NoteBoxes();
        screen.Update();
        screen.OnControlEvent(9, 0, 0);  // 60 km/h
        if (c.registered) {
            EXPECT_EQ(m_boxes, (std::vector<std::string>{"현재 위치가 안전운전지점으로\n등록되었습니다."}));
            EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{43}));
            ASSERT_EQ(SafeStore()->GetCount(0), before + 1);
            _tagUISTRUCT_USERSAFEDEST added;
            ASSERT_EQ(SafeStore()->GetItem(before, &added, 0), 1);
            EXPECT_EQ(added.LinkID, 4711);
            EXPECT_EQ(added.nLimit, 60);
        } else {
            EXPECT_EQ(m_boxes, (std::vector<std::string>{"GPS 신호가 잡히지 않았거나\n도로 위가 아닙니다."}));
            EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{90}));
            EXPECT_EQ(SafeStore()->GetCount(0), before);
        }
        m_screen.reset();
    }
}

// A registration whose file cannot be written (a folder in its place) is
// said so, and the store stays as it was, in memory too: the next save
// that works writes the points it had and the new one, not the failed one.
TEST_F(SafePointsTest, ARegistrationThatCannotBeSavedIsSaidAndLeavesTheStoreAsItWas) {
    ASSERT_EQ(SafeStore()->AddItem(SafePoint(u"학교 앞", 30), 1), 1);
    MatchOnRoad(1, 4711);
    ChapterRegCurPosSafeLoc& screen = Open(std::make_unique<ChapterRegCurPosSafeLoc>(kChapterRegCurPosSafeLoc));
    BlockFile("RegSafeDest.udt");
    NoteBoxes();
    screen.OnControlEvent(9, 0, 0);  // 60 km/h
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"지점을 저장하지 못했습니다."}));
    EXPECT_TRUE(PostedEvents().empty());  // the screen stays
    EXPECT_EQ(SafeNames(*SafeStore()), (std::vector<std::string>{"학교 앞"}));
    EXPECT_EQ(SafeStore()->GetCount(CMgrConfigUIDataUserSafeDest::kModeFiltered), 1);

    UnblockFile("RegSafeDest.udt");
    NoteBoxes();
    screen.OnControlEvent(11, 0, 0);  // 80 km/h
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"현재 위치가 안전운전지점으로\n등록되었습니다."}));
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{43}));
    ASSERT_EQ(SafeStore()->GetCount(0), 2);
    EXPECT_EQ(SafeNamesInFile().size(), 2u);
    _tagUISTRUCT_USERSAFEDEST added;
    ASSERT_EQ(SafeStore()->GetItem(1, &added, 0), 1);
    EXPECT_EQ(added.nLimit, 80);
}

// An edit that cannot be saved is said so and undone in the store; the
// dialog stays with the driver's edit for another try.
TEST_F(SafePointsTest, AnEditThatCannotBeSavedIsSaidAndUndone) {
    ASSERT_EQ(SafeStore()->AddItem(SafePoint(u"학교 앞", 30), 1), 1);
    ASSERT_EQ(SafeStore()->AddItem(SafePoint(u"시장 입구", 50), 1), 1);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    ASSERT_EQ(SafeStore()->GetItem(1, &info->PendingSafeDest, 0), 1);
    info->PendingSafeDestIndex = 1;
    ChapterEditRegSafeLoc& dialog = Open(std::make_unique<ChapterEditRegSafeLoc>(kChapterEditRegSafeLoc));
    dialog.OnControlEvent(ChapterEditRegSafeLoc::kKeyboard, kTextKeyClear, kKeyboardActionKey);
    for (int i = 0; i < 3; ++i)
        dialog.OnControlEvent(ChapterEditRegSafeLoc::kKeyboard, kTextDirectKeyFirst, kKeyboardActionKey);
    BlockFile("RegSafeDest.udt");
    NoteBoxes();
    dialog.OnControlEvent(ChapterEditRegSafeLoc::kSave, 0, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"지점을 저장하지 못했습니다."}));
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_EQ(SafeNames(*SafeStore()), (std::vector<std::string>{"학교 앞", "시장 입구"}));

    UnblockFile("RegSafeDest.udt");
    NoteBoxes();
    dialog.OnControlEvent(ChapterEditRegSafeLoc::kSave, 0, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"지점이 수정되었습니다."}));
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{90}));
    EXPECT_EQ(SafeNames(*SafeStore()), (std::vector<std::string>{"학교 앞", "YYY"}));
    EXPECT_EQ(SafeNamesInFile(), (std::vector<std::string>{"학교 앞", "YYY"}));
}

// A stored name longer than can be typed (an area name registered on 148,
// 20 characters) is saved back whole when only the limit is changed: on
// 150 the limit button opens 151, whose choice the dialog then saves.
TEST_F(SafePointsTest, AStoredNameTheDriverDidNotEditIsSavedWhole) {
    const std::u16string area = u"제주특별자치도 서귀포시 대정읍 하모리";
    ASSERT_EQ(area.size(), 20u);
    ASSERT_EQ(SafeStore()->AddItem(SafePoint(area, 60), 1), 1);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    ASSERT_EQ(SafeStore()->GetItem(0, &info->PendingSafeDest, 0), 1);
    info->PendingSafeDestIndex = 0;
    auto dialog = std::make_unique<ChapterEditRegSafeLoc>(kChapterEditRegSafeLoc);
    dialog->ActiveChapter();
    EXPECT_EQ(Text(ChapterEditRegSafeLoc::kName), Utf8(area));
    dialog->OnControlEvent(ChapterEditRegSafeLoc::kSpeed, 0, 0);
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{ChapterEditRegSafeLoc::kEventSpeed}));
    dialog->DeActiveChapter();

    ChapterRegCurPosSafeLoc& speed = Open(std::make_unique<ChapterRegCurPosSafeLoc>(kChapterSafeLocSpeed));
    EXPECT_FALSE(speed.AddMode());
    speed.OnControlEvent(11, 0, 0);  // 80 km/h
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{43}));
    speed.DeActiveChapter();
    m_screen.reset();

    dialog->ActiveChapter();
    NoteBoxes();
    dialog->OnControlEvent(ChapterEditRegSafeLoc::kSave, 0, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"지점이 수정되었습니다."}));
    _tagUISTRUCT_USERSAFEDEST saved;
    ASSERT_EQ(SafeStore()->GetItem(0, &saved, 0), 1);
    EXPECT_EQ(Utf8(NameFieldView(saved.PosInfo.szName, kCourseNameUnits)), Utf8(area));
    EXPECT_EQ(saved.nLimit, 80);
    EXPECT_EQ(SafeNamesInFile(), (std::vector<std::string>{Utf8(area)}));
    dialog->DeActiveChapter();
}

// ---- the my-theme dialog ------------------------------------------------------------

_tagUISTRUCT_MYTHEME ThemePlace(const std::u16string& name, int32_t icon = 0) {
    _tagUISTRUCT_MYTHEME p;
    p.nIcon = icon;
    p.PosInfo.wcPosition = {66590000, 19670000};
    CopyNameField(p.PosInfo.szName, kCourseNameUnits, name);
    return p;
}

using MyThemeDialogTest = PlaceScreensTest;

// The icon row shows the picture of image 1127 + icon over the button
// (drawn in every state); icon 0 shows the text "no icon".
TEST_F(MyThemeDialogTest, TheIconRowShowsTheChosenIconsPicture) {
    for (const int32_t icon : {0, 3, 10}) {
        SCOPED_TRACE(icon);
        CMgrConfigUIInfo::Instance()->PendingMyTheme = ThemePlace(u"누리몰", icon);
        Open(std::make_unique<ChapterEditMyTheme>(kChapterMyThemeAdd));
        NvControl* button = BoardHelper::Control(ChapterEditMyTheme::kIcon);
        ASSERT_NE(button, nullptr);
        if (icon == 0) {
            EXPECT_EQ(Text(ChapterEditMyTheme::kIcon), Utf8(TableText(312)));
            EXPECT_EQ(button->m_images[4], nullptr);
        } else {
            EXPECT_EQ(Text(ChapterEditMyTheme::kIcon), "");
            ASSERT_NE(button->m_images[4], nullptr);
            const std::unique_ptr<NvImageRsc> expected = NvLoadImageRsc(1127 + icon);
            ASSERT_NE(expected, nullptr);
            const NvImageData* shown = button->m_images[4]->Current();
            const NvImageData* want = expected->Current();
            ASSERT_TRUE(shown && want);
            ASSERT_EQ(shown->width, want->width);
            ASSERT_EQ(shown->height, want->height);
            for (int32_t y = 0; y < want->height; ++y)
                for (int32_t x = 0; x < want->width; ++x)
                    ASSERT_EQ(shown->Pixel(x, y), want->Pixel(x, y)) << x << ", " << y;
            for (int state = 1; state <= 4; ++state)
                EXPECT_NE(button->m_attr1 & NvOverlayBitsA(state), 0) << "state " << state;
        }
        m_screen.reset();
    }
}

// A changed place keeps its own name without a complaint; another place's
// name is refused, for a changed and for a new place.
TEST_F(MyThemeDialogTest, AChangedPlaceIsSavedUnderItsOwnName) {
    struct Case {
        const char* what;
        int32_t chapter;
        int32_t storedIndex;
        std::u16string name;
        bool saved;
        std::string box;
    } cases[] = {
        {"changed, its own name", kChapterMyThemeModify, 0, u"누리몰", true, "마이테마가 수정되었습니다."},
        {"changed to the other's name", kChapterMyThemeModify, 0, u"한빛공원", false,
         "이미 동일한 이름의 지점이 존재합니다.\n이름을 변경하여 주십시오."},
        {"new, under a name that exists", kChapterMyThemeAdd, -1, u"누리몰", false,
         "이미 동일한 이름의 지점이 존재합니다.\n이름을 변경하여 주십시오."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMgrConfigUIDataMyTheme* store = CMgrConfigUIDataMyTheme::Instance();
        store->RestorePlaces({ThemePlace(u"누리몰", 1), ThemePlace(u"한빛공원", 2)});
        _tagUISTRUCT_MYTHEME place = ThemePlace(c.name, 5);
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        info->PendingMyTheme = place;
        info->PendingMyThemeIndex = c.storedIndex;
        ChapterEditMyTheme& dialog = Open(std::make_unique<ChapterEditMyTheme>(c.chapter));
        NoteBoxes();
        EXPECT_EQ(dialog.Save(), c.saved);
        EXPECT_EQ(m_boxes, (std::vector<std::string>{c.box}));
        ASSERT_EQ(store->GetItemCount(), 2);
        _tagUISTRUCT_MYTHEME first;
        ASSERT_EQ(store->GetStoredItem(0, &first), 1);
        EXPECT_EQ(Utf8(NameFieldView(first.PosInfo.szName, kCourseNameUnits)), "누리몰");
        EXPECT_EQ(first.nIcon, c.saved ? 5 : 1);
        m_screen.reset();
    }
}

// ---- the saved-place lists ----------------------------------------------------------

// Places in a list of their own: the name filter keeps the places whose
// name holds the text.
class FakePlaces : public PlaceListSource {
public:
    explicit FakePlaces(int count) {
        for (int i = 0; i < count; ++i) names.push_back(u"장소" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        SetFilter(u"", 0);
    }
    void SetFilter(const std::u16string& text, int32_t) override {
        shown.clear();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].find(text) != std::u16string::npos) shown.push_back(static_cast<int>(i));
    }
    void SetOrder(int32_t order) override { m_order = order; }
    int32_t Order() const override { return m_order; }
    int32_t Count() override { return static_cast<int32_t>(shown.size()); }
    bool Row(int32_t position, PlaceListRow& out) override {
        if (position < 0 || position >= Count()) return false;
        out = PlaceListRow{};
        out.stored = shown[static_cast<size_t>(position)];
        out.name = names[static_cast<size_t>(out.stored)];
        out.position = {66590000 + 100 * out.stored, 19670000};
        return true;
    }
    bool Delete(int32_t position) override {
        if (position < 0 || position >= Count()) return false;
        names.erase(names.begin() + shown[static_cast<size_t>(position)]);
        shown.clear();
        return true;
    }
    bool DeleteAll() override {
        names.clear();
        shown.clear();
        return true;
    }
    bool Save() override {
        ++saves;
        return true;
    }
    void ClearFilter() override { SetFilter(u"", 0); }

    std::vector<std::u16string> names;
    std::vector<int> shown;
    int saves = 0;

private:
    int32_t m_order = 0;
};

class PlaceListTest : public PlaceScreensTest {
protected:
    PlaceListChapter& OpenList(int32_t chapter, int places) {
        auto source = std::make_unique<FakePlaces>(places);
        m_places = source.get();
        return Open(std::make_unique<PlaceListChapter>(chapter, std::move(source)));
    }
    std::string KeywordCount() {
        auto* box = dynamic_cast<NvCtrlComboBox*>(m_host->GetControl(PlaceListChapter::kKeyword));
        NvControl* field = box ? box->GetTextControl() : nullptr;
        const char16_t* text = field ? field->GetText(true) : nullptr;
        return Utf8(text ? text : u"");
    }
    NvCtrlListScroll* Scroll() {
        return dynamic_cast<NvCtrlListScroll*>(m_host->GetControl(PlaceListChapter::kScroll));
    }
    FakePlaces* m_places = nullptr;
};

// Each list opens with the number of its places in the keyword box.
TEST_F(PlaceListTest, TheKeywordBoxCountsThePlacesFromTheStart) {
    for (const int32_t chapter : {kChapterSchByRecLoc, kChapterSchByRegLoc, kChapterSchByRegTheme}) {
        SCOPED_TRACE(chapter);
        PlaceListChapter& list = OpenList(chapter, 7);
        EXPECT_EQ(list.PlaceCount(), 7);
        EXPECT_EQ(KeywordCount(), "[7]");
        EXPECT_EQ(RowText(PlaceListChapter::kList, 0), "장소A");
        m_screen.reset();
    }
}

// Deleting the last place of a full last page moves the page back by one
// row, and the choice with it.
TEST_F(PlaceListTest, DeletingOnAFullLastPageStepsThePageBack) {
    PlaceListChapter& list = OpenList(kChapterSchByRegLoc, 7);
    NvCtrlListScroll* scroll = Scroll();
    ASSERT_NE(scroll, nullptr);
    scroll->SetTopIndex(2);
    list.Update();
    ASSERT_EQ(list.TopIndex(), 2);
    list.OnControlEvent(PlaceListChapter::kList, 0, 4);
    ASSERT_EQ(list.SelectedIndex(), 6);
    AnswerQuestion(1);
    list.OnControlEvent(PlaceListChapter::kDelete, 0, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"선택하신 항목을 삭제하시겠습니까?"}));
    EXPECT_EQ(list.PlaceCount(), 6);
    EXPECT_EQ(list.TopIndex(), 1);
    EXPECT_EQ(scroll->GetTopIndex(), 1);
    EXPECT_EQ(list.SelectedIndex(), 5);
    EXPECT_EQ(RowText(PlaceListChapter::kList, 0), "장소B");
    EXPECT_EQ(RowText(PlaceListChapter::kList, 4), "장소F");
    EXPECT_EQ(KeywordCount(), "[6]");
    EXPECT_EQ(m_places->saves, 1);
}

// "Delete all" on the recent destinations: the count read again (0), the
// page and its scroll bar back at the top, and the recent keywords and
// areas of every search screen forgotten and saved so.
TEST_F(PlaceListTest, DeleteAllEmptiesTheListAndForgetsEverySearchScreensKeywords) {
    CMgrConfigUIDataDlgInfo* dialogs = CMgrConfigUIDataDlgInfo::Instance();
    dialogs->AddRecentText(u"ChapterSchByName", u"한빛");
    dialogs->SetAreaCode(u"SEARCH_KIND_NAME", 1030);
    ASSERT_EQ(dialogs->Save(nullptr), 1);
    ASSERT_EQ(dialogs->GetCount(), 2);
    PlaceListChapter& list = OpenList(kChapterSchByRecLoc, 7);
    NvCtrlListScroll* scroll = Scroll();
    ASSERT_NE(scroll, nullptr);
    scroll->SetTopIndex(2);
    list.Update();
    ASSERT_EQ(list.TopIndex(), 2);
    AnswerQuestion(1);
    list.OnControlEvent(PlaceListChapter::kButton8, 0, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"모든 항목을 삭제하시겠습니까?"}));
    EXPECT_EQ(list.PlaceCount(), 0);
    EXPECT_EQ(list.TopIndex(), 0);
    EXPECT_EQ(scroll->m_total, 0);
    EXPECT_EQ(scroll->GetTopIndex(), 0);
    EXPECT_EQ(RowText(PlaceListChapter::kList, 0), "");
    EXPECT_EQ(KeywordCount(), "[0]");
    EXPECT_TRUE(Dimmed(PlaceListChapter::kButton8));
    EXPECT_EQ(dialogs->GetCount(), 0);
    // The saved file holds none either.
    dialogs->AddRecentText(u"ChapterSchByName", u"누리");
    ASSERT_EQ(dialogs->Load(nullptr), 1);
    EXPECT_EQ(dialogs->GetCount(), 0);
}

}  // namespace
