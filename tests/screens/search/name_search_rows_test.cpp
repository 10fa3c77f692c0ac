// The name search's rows on board 61: each row shows the map symbol of its
// place's category when the draw module has one, else the image without a
// symbol.
#include <gtest/gtest.h>


#include "screens/search/name_search.h"
#include "screens/search/search_parts.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "shell/shell_services.h"
#include "shell/speech_link.h"
#include "support/temp_dir.h"
#include "tests/screens/search/picker_fixture.h"
#include "tests/search/search_module_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/image_resource.h"
#include "uikit/nv_text.h"

namespace {

// The program's search module on the demo district for the whole program.
class DemoSearchModule : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(writers::WriteDemoSearch(m_dir.Path()));
        ASSERT_TRUE(searchtest::StartModule(*CModuleSCH::Instance(), m_dir.Path()));
    }
    void TearDown() override { CModuleSCH::Instance()->Stop(); }

private:
    testsupport::TempDir m_dir;
};
const auto* const g_module = ::testing::AddGlobalTestEnvironment(new DemoSearchModule);

class NameSearchRowsTest : public pickertest::PickerScreenTest {
protected:
    void TearDown() override {
        SetSearchSymbolSource(nullptr);
        PickerScreenTest::TearDown();
    }
    // Keys of the Hangul layout by their index, then the search module's
    // answer followed until the first page is shown (bounded).
    void TypeAndWait(ChapterSchByName& screen, std::initializer_list<int32_t> keys) {
        for (int32_t key : keys) screen.OnControlEvent(9, key, kKeyboardActionKey);
        ASSERT_TRUE(searchtest::WaitFor([&] {
            screen.PollResults();
            return !screen.FirstPagePending();
        }));
    }
};

TEST_F(NameSearchRowsTest, RowsShowTheirCategorysMapSymbolElseTheNoSymbolImage) {
    // The pharmacies' category (index 121: code 40100) has a green symbol,
    // every other category none.
    SetSearchSymbolSource([](uint32_t code) -> std::unique_ptr<NvImageData> {
        if (code != 40100) return nullptr;
        return std::unique_ptr<NvImageData>(NvCreateImageData(12, 10, 0x00FF00, false));
    });
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    TypeAndWait(screen, {20, 12});  // ㅎ ㅂ (the keys after the four groups and three function keys)
    ASSERT_EQ(screen.RowsOnPage(), 4);
    EXPECT_EQ(RowText(7, 0), "한빛로약국");
    NvCtrlList* list = List(7);
    ASSERT_NE(list, nullptr);
    const NvImageData* pharmacy = list->Row(0)->m_images[4]->Current();
    ASSERT_NE(pharmacy, nullptr);
    EXPECT_EQ(pharmacy->width, 12);
    EXPECT_EQ(pharmacy->Pixel(5, 5), 0x07E0);
    for (int row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        const NvImageData* none = list->Row(row)->m_images[4]->Current();
        ASSERT_NE(none, nullptr);
        EXPECT_NE(none->width, 12);
        EXPECT_TRUE(none->pooled);  // the shared image without a symbol
    }
}

// The dong/li and road-name searches keep the keyboard to its Hangul keys:
// the other groups' keys are dead and the fourth is hidden.
TEST_F(NameSearchRowsTest, DongLiAndRoadNameSearchesTypeOnlyHangul) {
    for (const int32_t chapter : {kChapterSchByDongLi, kChapterSchByRoadName}) {
        SCOPED_TRACE(chapter);
        Open(std::make_unique<ChapterSchByDongLi>(chapter));
        auto* kb = dynamic_cast<NvCtrlKeyboard*>(m_host->GetControl(9));
        ASSERT_NE(kb, nullptr);
        EXPECT_EQ(kb->Group(), 0);
        EXPECT_FALSE(NvIsControlDisabled(kb->Key(0)));
        EXPECT_TRUE(NvIsControlDisabled(kb->Key(1)));
        EXPECT_TRUE(NvIsControlDisabled(kb->Key(2)));
        EXPECT_FALSE(kb->FourthGroupAvailable());
    }
}

// A dong's row tells how far it lies from here: 5243 units (0.01 degree)
// south of 한빛동's place is 0.01 x 110978 m = 1.1 km at 37 degrees.
TEST_F(NameSearchRowsTest, DongRowsTellTheirDistanceFromHere) {
    SearchAreaRow areas[8];
    char16_t parent[40];
    const int n = CModuleSCH::Instance()->GetAreaList(1030, 1, parent, areas, 8);
    const SearchAreaRow* hanbit = nullptr;
    for (int i = 0; i < n; ++i)
        if (areas[i].uAreaCode == 103001u) hanbit = &areas[i];
    ASSERT_NE(hanbit, nullptr);
    tagMAPMATCHINFO here;
    here.x = static_cast<int32_t>(hanbit->x);
    here.y = static_cast<int32_t>(hanbit->y) - 5243;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(here);
    auto& screen = Open(std::make_unique<ChapterSchByDongLi>(kChapterSchByDongLi));
    for (int32_t key : {20, 12}) screen.OnControlEvent(9, key, kKeyboardActionKey);  // ㅎ ㅂ
    const bool answered = searchtest::WaitFor([&] {
        screen.PollResults();
        return !screen.FirstPagePending();
    });
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(tagMAPMATCHINFO{});
    ASSERT_TRUE(answered);
    ASSERT_GE(screen.RowsOnPage(), 1);
    EXPECT_EQ(screen.Page()[0].uAreaCode, 103001u);
    const std::string sub = RowText(7, 0, true);
    EXPECT_EQ(sub.substr(sub.rfind('[')), "[1.1km]") << sub;
}

// A row's sub-place button ("내부") stands beside the row's texts: they end
// before it, so the distance is not covered.
TEST_F(NameSearchRowsTest, TheSubPlaceButtonStandsBesideTheRowsDistance) {
    ShellSearchSwitches& switches = ShellSearchSwitches::Instance();
    const ShellSearchSwitches saved = switches;
    switches.subPlaceFeature = 1;
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    TypeAndWait(screen, {11, 10, 10, 7, 14});  // ㅁ ㄹ ㄹ ㄱ ㅇ: 마루로공원 and its sub-places
    switches = saved;
    ASSERT_GE(screen.RowsOnPage(), 1);
    ASSERT_TRUE(screen.Page()[0].bDetail);
    NvCtrlList* list = List(7);
    ASSERT_NE(list, nullptr);
    NvControl* button = m_host->GetControl(29);  // the first row's
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(NvNode::Visible(button));
    const NvRect& row = list->Row(0)->GetRect();
    for (const bool sub : {false, true}) {
        SCOPED_TRACE(sub ? "address and distance" : "name");
        NvText* text = list->Row(0)->GetTextObject(sub, false);
        ASSERT_NE(text, nullptr);
        EXPECT_LE(row.x + text->TextBox(0).width, button->GetRect().x);
    }
}

// The screen opens with nothing searched: the first search starts with the
// driver's first key.
TEST_F(NameSearchRowsTest, OpeningSearchesNothingUntilTheFirstKey) {
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    EXPECT_FALSE(screen.FirstPagePending()) << "no search of an empty keyword";
    EXPECT_EQ(screen.RowsOnPage(), 0);
    TypeAndWait(screen, {20});
    EXPECT_GT(screen.RowsOnPage(), 0);
}

class DongLiProbe : public ChapterSchByDongLi {
public:
    DongLiProbe() : ChapterSchByDongLi(kChapterSchByDongLi) {}
    using ChapterSchByDongLi::PrepareRequest;
    int32_t KeywordId() const { return m_layout.keyword; }
};

// The text of the keyword box's field.
std::string KeywordBoxText(NvControl* box) {
    auto* combo = dynamic_cast<NvCtrlComboBox*>(box);
    NvControl* field = combo ? combo->GetTextControl() : nullptr;
    const char16_t* t = field ? field->GetText(false) : nullptr;
    return platform::Utf16ToUtf8(t ? t : u"");
}

// With no keyword, an area narrower than a province (a city or district,
// or a dong) stands in the keyword box by its own name; a province or the
// whole country does not.
TEST_F(NameSearchRowsTest, TheDongSearchTakesTheNameOfAnAreaBelowAProvinceAsItsKeyword) {
    struct Case {
        uint32_t area;
        bool named;
    } cases[] = {{0, false}, {10, false}, {1030, true}, {103002, true}};
    const uint32_t saved = CMgrConfigUIDataDlgInfo::Instance()->GetAreaCode(kDlgSearchName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        CMgrConfigUIDataDlgInfo::Instance()->SetAreaCode(kDlgSearchName, c.area);
        DongLiProbe& screen = Open(std::make_unique<DongLiProbe>());
        ASSERT_EQ(screen.Request().uAreaCode, c.area);
        ASSERT_TRUE(screen.PrepareRequest());
        char16_t name[64] = {};
        const bool hasName = CModuleSCH::Instance()->GetAreaName(c.area, name, 0) > 0;
        if (c.named) {
            ASSERT_TRUE(hasName) << "an area of the demo data";
            const std::u16string full(name);
            const size_t arrow = full.rfind(u'>');
            const std::u16string last = arrow == std::u16string::npos ? full : full.substr(arrow + 1);
            EXPECT_EQ(KeywordBoxText(m_host->GetControl(screen.KeywordId())), platform::Utf16ToUtf8(last));
        } else {
            EXPECT_EQ(KeywordBoxText(m_host->GetControl(screen.KeywordId())), "");
        }
    }
    CMgrConfigUIDataDlgInfo::Instance()->SetAreaCode(kDlgSearchName, saved);
}

// The middle-word buttons (21, 22) wait for a keyword of two characters.
TEST_F(NameSearchRowsTest, TheWordButtonsWaitForTwoCharacters) {
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    const struct {
        int32_t key;
        bool dimmed;
    } kKeys[] = {{20, true}, {12, false}};  // ㅎ, then ㅂ
    for (const auto& k : kKeys) {
        SCOPED_TRACE(k.key);
        TypeAndWait(screen, {k.key});
        EXPECT_EQ(Dimmed(21), k.dimmed);
        EXPECT_EQ(Dimmed(22), k.dimmed);
    }
}

// An order button searches again only when it changes the order: a press
// on the button already checked starts nothing.
TEST_F(NameSearchRowsTest, AnOrderButtonSearchesOnlyWhenTheOrderChanges) {
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    TypeAndWait(screen, {20});  // ㅎ
    const struct {
        int32_t button;
        bool searches;
        uint8_t order;
    } kPresses[] = {{14, false, 0}, {15, true, 1}, {15, false, 1}, {14, true, 0}};
    for (const auto& p : kPresses) {
        SCOPED_TRACE(p.button);
        Press(p.button);
        EXPECT_EQ(screen.FirstPagePending(), p.searches);
        EXPECT_EQ(screen.Request().eOrderBy, p.order);
        ASSERT_TRUE(searchtest::WaitFor([&] {
            screen.PollResults();
            return !screen.FirstPagePending();
        }));
    }
}

// The remote's UP and DOWN walk the rows; past the page's edge the page
// moves by one row. UP on the page's top row moves the page up and keeps
// its top row chosen; UP on the first result does nothing.
TEST_F(NameSearchRowsTest, RemoteUpOnThePagesTopRowMovesThePageUp) {
    CMgrConfigGlobalData::Instance().m_voiceware = 1;
    SpeechRecogLink::Instance().Reset();
    ChapterSchByName& screen = Open(std::make_unique<ChapterSchByName>());
    TypeAndWait(screen, {8});  // ㄴ
    ASSERT_EQ(screen.RowsOnPage(), 6);
    ASSERT_GT(screen.TotalCount(), 7);
    const struct {
        int which;  // 2 UP, 3 DOWN
        int32_t selected;
        int32_t top;
    } kSteps[] = {
        {3, 5, 0},  // no choice yet: the page's last row
        {3, 6, 1},  // on the last row: the page moves down
        {2, 5, 1}, {2, 4, 1}, {2, 3, 1}, {2, 2, 1},
        {2, 1, 1},  // the page's top row
        {2, 0, 0},  // on the top row: the page moves up
        {2, 0, 0},  // the first result
    };
    uint32_t tick = 10000;
    int step = 0;
    for (const auto& s : kSteps) {
        SCOPED_TRACE(step++);
        tick += 500;
        EXPECT_EQ(screen.OnRemoconMessage(s.which, tick), 1);
        EXPECT_EQ(screen.SelectedIndex(), s.selected);
        EXPECT_EQ(screen.TopIndex(), s.top);
        ASSERT_NE(List(7), nullptr);
        EXPECT_EQ(List(7)->GetCurSel(), s.selected - s.top);
    }
    SpeechRecogLink::Instance().Reset();
    CMgrConfigGlobalData::Instance().m_voiceware = 0;
}

}  // namespace
