// The theme menu (the theme selection it hands on, the rows a small
// database lacks), the version screen (the dates of the map files, each
// missing one shown as 00.00.00), the demonstration start's touch, the
// plain boards, the samples' index and the sample panel; goldens of their
// boards.
#include "screens/settings/info_screens.h"

#include "mapdb/version_check.h"
#include "screens/traffic/start_notice.h"
#include "settings/handover.h"
#include "tests/screens/settings/menu_fixture.h"
#include "tools/writers/version_trailer_writer.h"

namespace {

using menutest::PostedEvents;

class InfoScreenTest : public menutest::MenuScreenTest {};

std::string Name(const CMgrConfigUIInfo& info) { return platform::Utf16ToUtf8(info.m_szThemeName); }

TEST_F(InfoScreenTest, ThemeMenuHandsOnItsChoice) {
    ChapterThemeMenu& menu = Open(std::make_unique<ChapterThemeMenu>());
    Golden("menu_theme_menu");
    EXPECT_EQ(Text(ChapterThemeMenu::kOwnThemes), "마이 테마\\n내가 담은 테마");
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Without theme rows (the search data holds none here) a category
    // button stores code 0 and an empty name.
    info->m_nThemeCode = 77;
    info->m_szThemeName[0] = u'x';
    Press(9);
    EXPECT_EQ(info->m_nThemeCode, 0);
    EXPECT_EQ(Name(*info), "");
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{53});
    // The speed theme clears the two further words and keeps the code.
    info->m_nThemeCode = 5;
    info->m_nThemeWords[0] = 3;
    info->m_nThemeWords[1] = 4;
    Press(ChapterThemeMenu::kSpeedTheme);
    EXPECT_EQ(info->m_nThemeCode, 5);
    EXPECT_EQ(info->m_nThemeWords[0], 0);
    EXPECT_EQ(info->m_nThemeWords[1], 0);
    EXPECT_EQ(Name(*info), "테마 SPEED 검색");
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{52});
    Press(ChapterThemeMenu::kOwnThemes);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{54});
    EXPECT_EQ(menu.ChooseTheme(4), 0);
}

TEST_F(InfoScreenTest, VersionDatesWithTheMapFilesRemovedOneByOne) {
    const char* files[5] = {"Map/CameraT1.map", "Map/CameraT2.map", "Map/Base.map", "Map/Road.ndb", "Search/nvr.sdb"};
    // Dates per file; controls 19..23 show files 2, 3, 4, 0, 1.
    const char* dates[5] = {"100701", "100702", "100703", "100704", "100705"};
    for (int i = 0; i < 5; ++i) {
        writers::VersionStamp stamp;
        stamp.major = 1;
        stamp.dateCp949 = dates[i];
        m_config.Write(files[i], "map data");
        ASSERT_TRUE(writers::StampFileVersion(m_config.File(files[i]), stamp));
    }
    const int order[5] = {2, 3, 4, 0, 1};
    for (int removed = -1; removed < 5; ++removed) {
        SCOPED_TRACE(removed);
        if (removed >= 0) std::remove(m_config.File(files[removed]).c_str());
        MneVersionRecord record;
        ASSERT_EQ(GetVersionInfo(m_config.Path(), record), 1);
        std::u16string texts[6];
        FormatVersionTexts(record, texts);
        EXPECT_EQ(platform::Utf16ToUtf8(texts[0]), "Pelox Wiz PC (2.2.19)");
        for (int c = 0; c < 5; ++c) {
            const int file = order[c];
            const std::string d = dates[file];
            const std::string expected =
                file <= removed ? "00.00.00" : d.substr(0, 2) + "." + d.substr(2, 2) + "." + d.substr(4, 2);
            EXPECT_EQ(platform::Utf16ToUtf8(texts[c + 1]), expected) << "control " << 19 + c;
        }
    }
}

TEST_F(InfoScreenTest, VersionDatesThatAreNotSixDigitsReadAsUnknown) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"100705", "10.07.05"}, {"1007", "00.00.00"},     {"10070A", "00.00.00"},
        {"1234567", "00.00.00"}, {"", "00.00.00"},        {"2010.07.05", "00.00.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writers::VersionStamp stamp;
        stamp.dateCp949 = c.stored;
        m_config.Write("Map/Base.map", "map data");
        ASSERT_TRUE(writers::StampFileVersion(m_config.File("Map/Base.map"), stamp));
        MneVersionRecord record;
        ASSERT_EQ(GetVersionInfo(m_config.Path(), record), 1);
        std::u16string texts[6];
        FormatVersionTexts(record, texts);
        EXPECT_EQ(platform::Utf16ToUtf8(texts[1]), c.shown);  // control 19: the base map
    }
}

TEST_F(InfoScreenTest, VersionScreenBoard) {
    Open(std::make_unique<ChapterVersionInfo>());
    EXPECT_EQ(Text(18), "Pelox Wiz PC (2.2.19)");
    Press(6);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    Golden("menu_version_info");
}

TEST_F(InfoScreenTest, DemoStartGoesOnAtATouchOnce) {
    ChapterDemoStart& start = Open(std::make_unique<ChapterDemoStart>());
    Golden("menu_demo_start");
    Press(0);
    Press(0);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kDemoStartEvent});
    EXPECT_TRUE(start.HasPosted());
}

// The samples' index (chapter 155) opens each sample by a touch, goes back
// and home.
TEST_F(InfoScreenTest, SampleIndexOpensEachSample) {
    Open(std::make_unique<ChapterSampleIndex>());
    Golden("menu_sample_index");
    const struct {
        int32_t button;
        int32_t event;   // the chapter it leads to, by the table
    } kCases[] = {{5, 40},   // 156
                  {6, 144},  // 157
                  {7, 145},  // 158
                  {8, 146},  // 159
                  {9, 147},  // 160
                  {2, kChapterEventBack},
                  {3, kChapterEventHome}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.button);
        EXPECT_TRUE(Shown(c.button));
        EXPECT_FALSE(Text(c.button).empty());
        Press(c.button);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{c.event});
    }
    Press(4);  // the title does nothing
    EXPECT_TRUE(PostedEvents().empty());
}

TEST_F(InfoScreenTest, PlainBoardAndSamplePanel) {
    Open(std::make_unique<ChapterPlainBoard>(122, 56));
    Golden("menu_plain_board");
    Press(2);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    m_screen.reset();
    Open(std::make_unique<ChapterSamplePanel>());
    EXPECT_FALSE(Shown(ChapterSamplePanel::kPanel));
    Press(ChapterSamplePanel::kButton);
    EXPECT_TRUE(Shown(ChapterSamplePanel::kPanel));
    // The panel stands on the button.
    NvControl* panel = m_host->GetControl(ChapterSamplePanel::kPanel);
    NvControl* button = m_host->GetControl(ChapterSamplePanel::kButton);
    EXPECT_EQ(panel->GetRect().y + panel->GetRect().height, button->GetRect().y);
    Golden("menu_sample_panel");
}

// Sample 158 on the building board: typed keys go to the keyword box and at
// most 18 characters into the kept text; no search, no event.
TEST_F(InfoScreenTest, SampleKeywordBoardKeepsEighteenCharacters) {
    ChapterSampleKeyword& sample = Open(std::make_unique<ChapterSampleKeyword>());
    EXPECT_EQ(sample.GetBoardId(), 81);
    // ㅋ and ㅓ (the keyboard's key indexes: the Hangul keys from 7).
    sample.OnControlEvent(ChapterSampleKeyword::kKeyboard, 7 + 10, 5);
    sample.OnControlEvent(ChapterSampleKeyword::kKeyboard, 7 + 20, 5);
    EXPECT_EQ(sample.Text(), u"커");
    // Twenty more syllables: the text stops at 18 characters.
    for (int i = 0; i < 20; ++i) {
        sample.OnControlEvent(ChapterSampleKeyword::kKeyboard, 7 + 10, 5);
        sample.OnControlEvent(ChapterSampleKeyword::kKeyboard, 7 + 20, 5);
    }
    EXPECT_EQ(sample.Text().size(), 18u);
    sample.OnControlEvent(ChapterSampleKeyword::kKeyboard, 0, 4);
    EXPECT_EQ(sample.InputMode(), 3);
    EXPECT_TRUE(PostedEvents().empty());
}

}  // namespace
