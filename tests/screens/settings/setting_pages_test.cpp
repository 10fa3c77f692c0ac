// The settings pages on their demo boards: each page's control stored by
// apply under its key in "\UISetting.ust" (read back by a reader of the
// file's own lines), back leaving the file as it was, reset asked first,
// child pages editing the parent's record, and the rules of the pages
// (weights, grids, the time keypad, POI categories, menu order, map style).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "screens/settings/map_display_page.h"
#include "screens/settings/poi_pages.h"
#include "screens/settings/route_pages.h"
#include "screens/settings/simple_pages.h"
#include "screens/settings/style_pages.h"
#include "screens/settings/voice_pages.h"
#include "screens/settings/volume_traffic_pages.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/hw_control.h"
#include "shell/periodic_links.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "tests/screens/settings/menu_fixture.h"
#include "tests/guidance/sound_fixture.h"
#include "uikit/ctrl_list.h"
#include "uikit/image_resource.h"

namespace {

using menutest::PostedEvents;

// "key|type=value" lines of a settings file, by key.
std::map<std::string, std::string> ReadSettingsFile(const std::string& path) {
    std::map<std::string, std::string> out;
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return out;
    std::u16string text;
    platform::Cp949ToUtf16(std::string(bytes.begin(), bytes.end()), text);
    const std::string utf8 = platform::Utf16ToUtf8(text);
    size_t at = 0;
    while (at < utf8.size()) {
        size_t end = utf8.find('\n', at);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        const size_t eq = line.find('=', bar == std::string::npos ? 0 : bar);
        if (bar != std::string::npos && eq != std::string::npos) out[line.substr(0, bar)] = line.substr(eq + 1);
        at = end + 1;
    }
    return out;
}

class SoundLinks : public PeriodicLinks {
public:
    int PlayVoice(int channel, uint32_t, const uint32_t* ids, int count) override {
        for (int i = 0; i < count; ++i) played.push_back({channel, ids[i]});
        return 1;
    }
    std::vector<std::pair<int, uint32_t>> played;
};

class SettingPageTest : public menutest::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
        g.m_pcm = 1;
        g.m_soundBrightness = 1;
        g.m_autoSoundBrightness = 1;
        g.m_capture = 1;
        g.m_alterRoute = 1;
        g.m_crossImage = 1;
        g.m_extendWave = 1;
        CMgrConfigUISetting::Instance()->SaveUISetting();
        m_source.m_script.clear();
        SetConditionValue(COND_CAPTURE, 0);
    }
    void TearDown() override {
        SetPoiCategoryLookup({});
        SetPoiSymbolLookup({});
        MenuScreenTest::TearDown();
    }
    std::string SettingsFile() const { return m_config.File("config/UISetting.ust"); }
    std::string FileBytes() const {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(SettingsFile(), bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string Stored(const std::string& key) { return ReadSettingsFile(SettingsFile())[key]; }
    // The message box's answer: child 1 "예", 2 "아니오", 4 the single button.
    uint32_t BoxButton(int child) {
        const tagUISCRIPT_CONTROL* box = m_host->Script()->GetControl(779);
        const tagUISCRIPT_CONTROL* button = m_host->Script()->GetControl(780 + child);
        return NvMakePoint(400 - box->width / 2 + button->image[0].x + button->width / 2,
                           240 - box->height / 2 + button->image[0].y + button->height / 2);
    }
    bool Checked(int32_t id) { return BoardHelper().IsControlChecked(id) == 1; }
    void Answer(int child) {
        m_source.m_script.clear();
        m_source.Add(100, kNvWmLButtonDown, 0, BoxButton(child));
    }
};

// ---- every page: a press, then back, apply or reset ------------------------------

// A key of "\UISetting.ust": its value after the page's presses and apply,
// and after a reset answered "예" and apply (the settings' defaults).
struct StoredKey {
    std::string key;
    std::string applied;
    std::string reset;
};

struct PageCase {
    const char* name;
    std::function<std::unique_ptr<BaseChapter>()> make;
    std::vector<int32_t> presses;  // a control id, or {list id, row} as list id * 1000 + row
    int32_t apply;
    int32_t back;
    int32_t reset;  // 0: the page has none
    bool asks;      // reset asks first
    std::vector<StoredKey> stored;
    std::vector<int32_t> applyEvents = {kChapterEventBack};
};

template <class Page>
std::function<std::unique_ptr<BaseChapter>()> Make() {
    return [] { return std::make_unique<Page>(); };
}

std::vector<PoiCategory> DemoCategories(int32_t code, int level);

TEST_F(SettingPageTest, EachPageStoresOnApplyNothingOnBackAndResetsWhenAnswered) {
    SetPoiCategoryLookup(DemoCategories);
    // Values from the pages' tables; the defaults they start from (and a
    // reset gives) are the settings' defaults.
    const std::string menu0 = "eArrMenuIDMainMenu[  0]";
    const std::vector<PageCase> cases = {
        {"auto zoom", Make<ChapterAutoZoomPage>(), {13}, 7, 2, 6, true, {{"eMapAutoZoomInBy", "2", "1"}}},
        {"junction", Make<ChapterDetailCrossPage>(), {17, 20}, 6, 2, 5, true,
         {{"bDetailCrossFullScreen", "1", "0"}, {"bDetailCrossTunnel", "0", "1"}}},
        {"item draw", Make<ChapterItemDrawPage>(), {18}, 6, 2, 5, true, {{"lPOIDrawScreen.bFullMap", "0", "1"}}},
        {"auto theme", Make<ChapterAutoThemePage>(), {11, 15}, 7, 2, 6, true, {{"nThemeCate", "13", "31"}}},
        {"car type", Make<ChapterCarTypePage>(), {14}, 7, 2, 6, true, {{"eCarType", "6", "1"}}},
        {"repeat", Make<ChapterRepeatDestPage>(), {21, 26, 29, 31}, 6, 2, 5, true,
         {{"eRepeatCountFilterType", "3", "2"},
          {"nRepeatDestPopupTime", "30", "10"},
          {"nRepeatDestPopupMaxLine", "7", "5"},
          {"bRepeatDestPopupFindName", "1", "0"}}},
        {"map", Make<ChapterMapDisplayPage>(), {13, 25}, 143, 138, 142, true,
         {{"eCarMark", "3", "1"}, {"eMapFontSize", "3", "2"}}},
        {"route", Make<ChapterRouteSettingPage>(), {13, 34, 37}, 44, 39, 43, true,
         {{"eDefaultRouteOption", "3", "1"}, {"bRouteWithGoalDir", "0", "1"}, {"bRouteWithAlternative", "1", "0"}}},
        {"weights", Make<ChapterRouteWeightPage>(), {28, 28, 45}, 9, 4, 8, true,
         {{"lOptimumRouteOption.yHighWay", "7", "5"}, {"lOptimumRouteOption.yDetourLeftTurn", "4", "5"}}},
        {"voice", Make<ChapterVoiceGuidePage>(), {28}, 7, 2, 6, true, {{"eTurnPointGuide", "3", "1"}}},
        {"highway grid", Make<ChapterHiwayVoicePage>(), {27}, 6, 2, 8, false,
         {{"bArrBasicVoiceGuideHiway[  0][  0]", "0", "1"}, {"bArrBasicVoiceGuideHiway[  4][  0]", "0", "1"}}},
        {"normal-road grid", Make<ChapterNormalwayVoicePage>(), {34}, 6, 2, 8, false,
         {{"bArrBasicVoiceGuideNormalway[  1][  3]", "1", "0"}, {"bArrBasicVoiceGuideNormalway[  0][  3]", "1", "0"}}},
        {"camera distances", Make<ChapterCameraDistancePage>(), {22, 46}, 6, 2, 8, false,
         {{"bArrSafeVoiceGuideType[  0][  0][  0]", "1", "0"}, {"bArrSafeVoiceGuideType[  1][  1][  3]", "1", "0"}}},
        {"safe driving", Make<ChapterSafeDriveItemPage>(), {14, 28}, 7, 2, 6, true,
         {{"nSafeDriveGuideItem", std::to_string(0xFFFFF ^ 0x1 ^ 0x80000), "1048575"}}},
        {"speed alarm", Make<ChapterSpeedAlarmPage>(), {18, 20, 24}, 7, 2, 6, true,
         {{"bSpeedOverAlram", "0", "1"}, {"eSpeedOverAlramType", "2", "1"}, {"ySpeedOverAlramLimit", "10", "0"}}},
        {"other voice", Make<ChapterEtcVoiceItemPage>(), {13}, 7, 2, 6, true, {{"nEtcVoiceGuideItem", "3", "7"}}},
        {"volume", Make<ChapterVolumeBrightPage>(), {33, 26}, 9, 4, 8, true,
         {{"eAppVolumeMP3AtGuide", "3", "2"}, {"bTouchSoundUse", "0", "1"}}},
        {"traffic", Make<ChapterTrafficSettingPage>(), {36, 28, 43}, 9, 4, 8, true,
         {{"yTPEGAutoReRouteTime", "30", "5"}, {"eTPEGDrawRoadType", "3", "1"}, {"bViewRTM", "0", "1"}}},
        // The list pages. The route conditions store the default option and
        // the traffic flag when they start the search (event 12).
        {"route conditions", [] { return std::make_unique<ChapterRouteConditions>(25); }, {22}, 7, 2, 0, false,
         {{"eDefaultRouteOption", "2", ""}}, {12}},
        {"re-route", [] { return std::make_unique<ChapterRouteConditions>(26); }, {24, 31}, 7, 2, 0, false,
         {{"eDefaultRouteOption", "4", ""}, {"bRouteWithTPEG", "0", ""}}, {12}},
        // Categories 11 and 12 (the demo's first two top-level buttons).
        {"POI display", Make<ChapterPoiDisplayPage>(), {24, 26}, 6, 2, 0, false,
         {{"nArrPOIID[  0]", "11", ""}, {"nArrPOIID[  1]", "12", ""}}},
        // Main row 0 (category 11), then its first sub-category 1101.
        {"POI categories", Make<ChapterPoiCategoryPage>(), {20000, 22000}, 6, 2, 0, false,
         {{"nArrPOIID[  0]", "1101", ""}}},
        // Menu 1 (control 16): two items per page, template 2.
        {"menu style", Make<ChapterMenuStylePage>(), {16, 20, 33}, 7, 2, 6, true,
         {{"nArrMainMenuMaxPageItem[  1]", "2", "8"}, {"nArrMenuUITempleteIndex[  1]", "2", "0"}}},
        {"map style", Make<ChapterMapStylePage>(), {16, 29}, 7, 2, 6, true,
         {{"nMapUITempleteIndex", "1", "0"}, {"nMapUIColorTempleteIndex", "1", "0"}}},
        // Menu 0's first row touched and moved down: its first two entries
        // (11010, 11020) change places.
        {"menu order", Make<ChapterMenuOrderPage>(), {11000, 8}, 5, 2, 6, true,
         {{menu0 + "[  0]", "11020", "11010"}, {menu0 + "[  1]", "11010", "11020"}}},
    };
    auto pressAll = [this](const std::vector<int32_t>& presses) {
        for (int32_t id : presses) {
            if (id < 1000) {
                Press(id);
                continue;
            }
            // A list row: the middle of the row.
            NvControl* list = m_host->GetControl(id / 1000);
            ASSERT_TRUE(list && list->IsKindOf(&NvCtrlList::kClass)) << id;
            auto* rows = static_cast<NvCtrlList*>(list);
            const int height = list->GetRect().height / std::max(1, rows->RowCount());
            Press(id / 1000, (id % 1000) * height + height / 2);
        }
    };
    auto restart = [this] {
        CMgrConfigUISetting::FillDefaults(Settings());
        CMgrConfigUISetting::Instance()->SaveUISetting();
        return FileBytes();
    };
    auto close = [this] {
        m_screen->DeActiveChapter();
        m_screen.reset();
        m_source.m_script.clear();
        PostedEvents();
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = restart();
        // Back: the file and the live settings stay as they were.
        m_screen = c.make();
        m_screen->ActiveChapter();
        pressAll(c.presses);
        Press(c.back);
        EXPECT_EQ(FileBytes(), before);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
        close();
        // Apply: every key as the page's table says.
        m_screen = c.make();
        m_screen->ActiveChapter();
        pressAll(c.presses);
        Press(c.apply);
        for (const StoredKey& k : c.stored) EXPECT_EQ(Stored(k.key), k.applied) << k.key;
        EXPECT_EQ(PostedEvents(), c.applyEvents);
        close();
        if (c.reset == 0) continue;
        // Reset answered "아니오": the presses stand.
        if (c.asks) {
            restart();
            m_screen = c.make();
            m_screen->ActiveChapter();
            pressAll(c.presses);
            Answer(2);
            Press(c.reset);
            Press(c.apply);
            for (const StoredKey& k : c.stored) EXPECT_EQ(Stored(k.key), k.applied) << "no: " << k.key;
            close();
        }
        // Reset answered "예" (or without a question): the defaults.
        restart();
        m_screen = c.make();
        m_screen->ActiveChapter();
        pressAll(c.presses);
        if (c.asks) Answer(1);
        Press(c.reset);
        Press(c.apply);
        for (const StoredKey& k : c.stored) EXPECT_EQ(Stored(k.key), k.reset) << "yes: " << k.key;
        close();
    }
    ApplyMapStyle(0, 0);
}

TEST_F(SettingPageTest, MenuStyleHidesTheTrafficMenuWithoutTraffic) {
    CMgrConfigGlobalData::Instance().m_tpeg = 0;
    auto& page = Open(std::make_unique<ChapterMenuStylePage>());
    EXPECT_TRUE(Dimmed(18));
    Press(18);
    EXPECT_EQ(page.CurrentMenu(), 0);
    Press(19);
    EXPECT_EQ(page.CurrentMenu(), 4);
    m_screen->DeActiveChapter();
    CMgrConfigGlobalData::Instance().m_tpeg = 1;
    auto& again = Open(std::make_unique<ChapterMenuStylePage>());
    EXPECT_FALSE(Dimmed(18));
    Press(18);
    EXPECT_EQ(again.CurrentMenu(), 3);
}

TEST_F(SettingPageTest, SubMenuPageStoresItsChildrenOnApplyAndItsResetAtOnce) {
    const std::string first = "eArrMenuIDSubMenu[  0]";
    const std::string tool = "eArrMenuIDSubToolBar[  0]";
    // The editors (chapters 121, 123) edit the handed-over children in place.
    auto edit = [this] {
        auto& page = static_cast<ChapterSubMenuStylePage&>(*m_screen);
        Press(14);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{119});
        CMgrConfigUISettingDlgSubMenuOrder* sub = TakeHandOver(CMgrConfigUIInfo::Instance()->m_pSubMenuOrder);
        ASSERT_EQ(sub, &page.Record().subMenuOrder);
        sub->eArrMenuIDSubMenu[0] = 21010;
        Press(15);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{122});
        CMgrConfigUISettingDlgHotMenuOrder* bar = TakeHandOver(CMgrConfigUIInfo::Instance()->m_pToolBarOrder);
        ASSERT_EQ(bar, &page.Record().hotMenuOrder);
        bar->eArrMenuIDSubToolBar[0] = 12060;
    };
    const std::string before = FileBytes();
    Open(std::make_unique<ChapterSubMenuStylePage>());
    edit();
    Press(2);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    m_screen->DeActiveChapter();
    Open(std::make_unique<ChapterSubMenuStylePage>());
    edit();
    Press(7);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    EXPECT_EQ(Stored(first), "21010");
    EXPECT_EQ(Stored(tool), "12060");
    m_screen->DeActiveChapter();
    // Reset: "아니오" keeps the file; "예" stores the defaults (60040, 12010)
    // at once, and back does not take them away.
    Open(std::make_unique<ChapterSubMenuStylePage>());
    const std::string applied = FileBytes();
    Answer(2);
    Press(6);
    EXPECT_EQ(FileBytes(), applied);
    Answer(1);
    Press(6);
    EXPECT_EQ(Stored(first), "60040");
    EXPECT_EQ(Stored(tool), "12010");
    Press(2);
    EXPECT_EQ(Stored(first), "60040");
    EXPECT_EQ(Settings().eArrMenuIDSubMenu[0], 60040);
}

TEST_F(SettingPageTest, ScreenStyleResetRestoresBothStylesAtOnce) {
    // The map style's colours on the screen: the style page's panel 25.
    auto colour = [this] {
        m_host->LoadBoard(98);
        NvControl* panel = m_host->GetControl(25);
        const NvRect r = panel->GetRect();
        m_host->DrawFrame(true, true);
        return m_window->Frame().Pixel(r.x + r.width / 2, r.y + r.height / 2);
    };
    const auto day = colour();
    Settings().nMapUIColorTempleteIndex = 1;
    Settings().nArrMenuUITempleteIndex[2] = 3;
    Settings().nArrMainMenuMaxPageItem[4] = 2;
    CMgrConfigUISetting::Instance()->SaveUISetting();
    ApplyMapStyle(0, 1);
    ASSERT_NE(colour(), day);
    const std::string before = FileBytes();
    Open(std::make_unique<ChapterScreenStylePage>());
    // The two style pages open from here.
    Press(14);
    Press(15);
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{114, 115}));
    Answer(2);
    Press(6);
    EXPECT_EQ(FileBytes(), before);
    Answer(1);
    Press(6);
    // Both stored at once, without an apply, and the map style shown.
    EXPECT_EQ(Stored("nMapUIColorTempleteIndex"), "0");
    EXPECT_EQ(Stored("nArrMenuUITempleteIndex[  2]"), "0");
    EXPECT_EQ(Stored("nArrMainMenuMaxPageItem[  4]"), "8");
    Press(2);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    m_screen->DeActiveChapter();
    m_screen.reset();
    EXPECT_EQ(colour(), day);
    ApplyMapStyle(0, 0);
}

TEST_F(SettingPageTest, HomeAppliesFirst) {
    SetPoiCategoryLookup(DemoCategories);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseChapter>()> make;
        std::vector<int32_t> presses;
        int32_t home;
        std::string key, value;
    };
    const std::vector<Case> cases = {
        {"car type", Make<ChapterCarTypePage>(), {12}, 3, "eCarType", "4"},
        {"map", Make<ChapterMapDisplayPage>(), {13}, 139, "eCarMark", "3"},
        {"traffic", Make<ChapterTrafficSettingPage>(), {36}, 5, "yTPEGAutoReRouteTime", "30"},
        {"POI display", Make<ChapterPoiDisplayPage>(), {24}, 3, "nArrPOIID[  0]", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMgrConfigUISetting::FillDefaults(Settings());
        CMgrConfigUISetting::Instance()->SaveUISetting();
        m_screen = c.make();
        m_screen->ActiveChapter();
        for (int32_t id : c.presses) Press(id);
        Press(c.home);
        EXPECT_EQ(Stored(c.key), c.value);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventHome});
        m_screen->DeActiveChapter();
        m_screen.reset();
    }
    // The menu order writes its list back first.
    ChapterMenuOrderPage order;
    order.ToggleRow(0);
    order.MoveDown();
    order.OnCurrentPosition();
    EXPECT_EQ(Stored("eArrMenuIDMainMenu[  0][  0]"), "11020");
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventHome});
}

TEST_F(SettingPageTest, ControlsOfMissingFeaturesAreHidden) {
    CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    struct Case {
        const char* name;
        int32_t CMgrConfigGlobalData::*flag;
        std::function<std::unique_ptr<BaseChapter>()> make;
        std::vector<int32_t> hidden;
        int32_t kept;  // a control of the same page that stays
    };
    const std::vector<Case> cases = {
        {"junction without CROSSIMG", &CMgrConfigGlobalData::m_crossImage, Make<ChapterDetailCrossPage>(),
         {17, 18, 9, 10, 13}, 19},
        {"route without TPEG", &CMgrConfigGlobalData::m_tpeg, Make<ChapterRouteSettingPage>(), {18, 19, 5, 7, 10}, 11},
        {"route without ALTERROUTE", &CMgrConfigGlobalData::m_alterRoute, Make<ChapterRouteSettingPage>(),
         {37, 38, 24, 27, 31}, 33},
        {"route conditions without TPEG", &CMgrConfigGlobalData::m_tpeg,
         [] { return std::make_unique<ChapterRouteConditions>(25); }, {30, 31, 15, 19}, 26},
        {"re-route without TPEG", &CMgrConfigGlobalData::m_tpeg,
         [] { return std::make_unique<ChapterRouteConditions>(26); }, {30, 31, 15, 19}, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the switch: shown.
        m_screen = c.make();
        m_screen->ActiveChapter();
        for (int32_t id : c.hidden) EXPECT_TRUE(Shown(id)) << "with: " << id;
        m_screen->DeActiveChapter();
        const int32_t was = g.*c.flag;
        g.*c.flag = 0;
        m_screen = c.make();
        m_screen->ActiveChapter();
        for (int32_t id : c.hidden) EXPECT_FALSE(Shown(id)) << "without: " << id;
        EXPECT_TRUE(Shown(c.kept));
        m_screen->DeActiveChapter();
        m_screen.reset();
        g.*c.flag = was;
    }
}

TEST_F(SettingPageTest, NightTimesOpenOnlyWithTheUsersNightMode) {
    auto& map = Open(std::make_unique<ChapterMapDisplayPage>());
    auto* record = static_cast<CMgrConfigUISettingDlgMap*>(map.Record());
    ASSERT_EQ(record->eNightMode, 3);
    for (int32_t id : {110, 111}) {
        map.EH_LButtonDown(id, 0, 0, 0);
        EXPECT_TRUE(Dimmed(id)) << id;
        EXPECT_TRUE(PostedEvents().empty()) << id;
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pTimeTarget, nullptr) << id;
    }
    // Night mode 4 (the user's times): each opens the picker on its time.
    map.EH_LButtonDown(109, 0, 0, 0);
    for (int32_t id : {110, 111}) {
        EXPECT_FALSE(Dimmed(id)) << id;
        map.EH_LButtonDown(id, 0, 0, 0);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{76}) << id;
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pTimeTarget, &record->lNightModeUserTime[id - 110]) << id;
    }
    // The picker confirms 07:45 PM into the end time; the map page's apply
    // saves it.
    map.DeActiveChapter();
    {
        ChapterTimePicker picker;
        picker.PressKey(10);
        picker.PressKey(6);   // 7
        picker.Focus(1);
        picker.PressKey(3);   // 4
        picker.PressKey(4);   // 5
        if (!picker.IsPm()) picker.ToggleHalf();
        picker.OnApply();
    }
    map.ActiveChapter();
    EXPECT_EQ(record->lNightModeUserTime[1].uHour, 19);
    EXPECT_EQ(record->lNightModeUserTime[1].uMinute, 45);
    map.EH_LButtonDown(143, 0, 0, 0);
    EXPECT_EQ(Settings().lNightModeUserTime[1].uHour, 19);
    EXPECT_EQ(Settings().lNightModeUserTime[1].uMinute, 45);
    EXPECT_EQ(Settings().eNightMode, 4);
}

TEST_F(SettingPageTest, PresetsFollowTheTables) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseChapter>()> make;
        int32_t control;
        std::string key;    // the grid's key up to its cells
        std::vector<const char*> rows;
    };
    const std::string hi = "bArrBasicVoiceGuideHiway";
    const std::string normal = "bArrBasicVoiceGuideNormalway";
    const std::string cam = "bArrSafeVoiceGuideType";
    const std::vector<Case> cases = {
        {"highway 7", Make<ChapterHiwayVoicePage>(), 7, hi, {"1111", "0000", "0100", "0000", "1111"}},
        {"highway 9", Make<ChapterHiwayVoicePage>(), 9, hi, {"1111", "0111", "1111", "0111", "1111"}},
        {"normal road 7", Make<ChapterNormalwayVoicePage>(), 7, normal, {"1110", "0000", "0000", "0000", "1110"}},
        {"normal road 9", Make<ChapterNormalwayVoicePage>(), 9, normal, {"1111", "0111", "0111", "0111", "1111"}},
        {"cameras 7", Make<ChapterCameraDistancePage>(), 7, cam, {"0100", "1000", "0100", "1000"}},
        {"cameras 9", Make<ChapterCameraDistancePage>(), 9, cam, {"0110", "1110", "0110", "1100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_screen = c.make();
        m_screen->ActiveChapter();
        Press(c.control);
        Press(6);
        const auto stored = ReadSettingsFile(SettingsFile());
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t col = 0; col < 4; ++col) {
                // The camera values are two groups of two rows: [group][row][col].
                char cell[32];
                if (c.key == cam)
                    std::snprintf(cell, sizeof(cell), "[%3zu][%3zu][%3zu]", r / 2, r % 2, col);
                else
                    std::snprintf(cell, sizeof(cell), "[%3zu][%3zu]", r, col);
                const auto at = stored.find(c.key + cell);
                ASSERT_NE(at, stored.end()) << c.key + cell;
                EXPECT_EQ(at->second, std::string(1, c.rows[r][col])) << c.key + cell;
            }
        m_screen->DeActiveChapter();
        m_screen.reset();
        PostedEvents();
    }
}

TEST_F(SettingPageTest, PoiRowsShowTheMapSymbolFirstAndNothingPastTheEnd) {
    // Kind 7 has a map symbol (a 4 x 4 blue square); 12 and 1101 use it.
    SetPoiCategoryLookup([](int32_t code, int level) {
        std::vector<PoiCategory> rows;
        if (code == 0 && level == 1) rows = {{11, u"가", 0}, {12, u"나", 7}, {13, u"다", 0}};
        if (code == 11 && level == 1) rows = {{1101, u"라", 7}, {1102, u"마", 0}};
        return rows;
    });
    SetPoiSymbolLookup([](int32_t kind) -> std::unique_ptr<NvImageData> {
        if (kind != 7) return nullptr;
        auto image = std::make_unique<NvImageData>();
        image->CreateDib(4, 4, false);
        image->kind = RESOURCE_BMP;
        image->Fill(0x001F);
        return image;
    });
    Open(std::make_unique<ChapterPoiCategoryPage>());
    Press(20, 5);  // main row 0: category 11
    auto symbolShown = [this](int32_t id) {
        NvControl* c = m_host->GetControl(id);
        if (!c || c->IsHidden() || !c->m_images[0]) return false;
        const NvImageData* image = c->m_images[0]->Current();
        return image && image->width == 4 && image->Pixel(1, 1) == 0x001F;
    };
    // Main rows: 11 by its code icon, 12 by its symbol (before its code
    // icon), 13 by its code icon.
    EXPECT_TRUE(Shown(24));
    EXPECT_FALSE(symbolShown(24));
    EXPECT_TRUE(symbolShown(25));
    EXPECT_TRUE(Shown(26));
    // Sub rows: 1101 by its symbol; 1102 has neither and hides its icon.
    EXPECT_TRUE(symbolShown(30));
    EXPECT_FALSE(Shown(31));
    // Rows past the end of each list are hidden, with their icons.
    auto* main = static_cast<NvCtrlList*>(m_host->GetControl(20));
    auto* sub = static_cast<NvCtrlList*>(m_host->GetControl(22));
    ASSERT_GT(main->RowCount(), 3);
    ASSERT_GT(sub->RowCount(), 2);
    for (int r = 0; r < main->RowCount(); ++r) EXPECT_EQ(main->Row(r)->IsHidden(), r >= 3) << "main " << r;
    for (int r = 0; r < sub->RowCount(); ++r) EXPECT_EQ(sub->Row(r)->IsHidden(), r >= 2) << "sub " << r;
    EXPECT_FALSE(Shown(24 + 3));
    EXPECT_FALSE(Shown(30 + 2));
    SetPoiSymbolLookup({});
}

TEST_F(SettingPageTest, ChildPagesKeepWhatTheyApplyAndGiveTheirEditsToTheParent) {
    // A parent page hands a child record over (its control posts the event
    // that opens the child page); the child is edited, then either applied
    // (written at once, kept when the parent is left by back) or left by
    // back (written by the parent's apply).
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseChapter>()> parent;
        int32_t open, event, parentApply, parentBack;
        std::function<std::unique_ptr<BaseChapter>()> child;
        std::vector<int32_t> presses;
        int32_t childApply, childBack;
        std::string key, value, before;
        bool backGivesToParent = true;  // a binding page edits the parent's record in place
    };
    const std::vector<Case> cases = {
        {"highway voice", Make<ChapterVoiceGuidePage>(), 20, 105, 7, 2, Make<ChapterHiwayVoicePage>(), {27}, 6, 2,
         "bArrBasicVoiceGuideHiway[  4][  0]", "0", "1"},
        {"speed alarm", Make<ChapterVoiceGuidePage>(), 24, 109, 7, 2, Make<ChapterSpeedAlarmPage>(), {23}, 7, 2,
         "ySpeedOverAlramLimit", "5", "0"},
        {"route weights", Make<ChapterRouteSettingPage>(), 32, 102, 44, 39, Make<ChapterRouteWeightPage>(), {28}, 9, 4,
         "lOptimumRouteOption.yHighWay", "6", "5"},
        {"traffic screens", Make<ChapterTrafficSettingPage>(), 25, 97, 9, 4, Make<ChapterItemDrawPage>(), {18}, 6, 2,
         "lTPEGDrawScreen.bFullMap", "0", "1"},
        // Menu 0's first row moved down: 11020 leads. The list goes into the
        // record only by the page's own apply (or home); back drops it.
        {"menu order", Make<ChapterMenuStylePage>(), 5, 116, 7, 2, Make<ChapterMenuOrderPage>(), {11000, 8}, 5, 2,
         "eArrMenuIDMainMenu[  0][  0]", "11020", "11010", false},
    };
    auto pressAll = [this](const std::vector<int32_t>& presses) {
        for (int32_t id : presses) {
            if (id < 1000) {
                Press(id);
                continue;
            }
            auto* list = static_cast<NvCtrlList*>(m_host->GetControl(id / 1000));
            ASSERT_NE(list, nullptr);
            const int height = list->GetRect().height / std::max(1, list->RowCount());
            Press(id / 1000, (id % 1000) * height + height / 2);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool childApplies : {true, false}) {
            SCOPED_TRACE(childApplies ? "child applies" : "child goes back");
            CMgrConfigUISetting::FillDefaults(Settings());
            CMgrConfigUISetting::Instance()->SaveUISetting();
            std::unique_ptr<BaseChapter> parent = c.parent();
            m_screen = std::move(parent);
            m_screen->ActiveChapter();
            Press(c.open);
            EXPECT_EQ(PostedEvents(), std::vector<int32_t>{c.event});
            m_screen->DeActiveChapter();
            parent = std::move(m_screen);
            m_screen = c.child();
            m_screen->ActiveChapter();
            pressAll(c.presses);
            Press(childApplies ? c.childApply : c.childBack);
            EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
            EXPECT_EQ(Stored(c.key), childApplies ? c.value : c.before);
            m_screen->DeActiveChapter();
            m_screen = std::move(parent);
            m_screen->ActiveChapter();
            // Applied by the child: the parent's back keeps it. Left by the
            // child's back: the parent's apply writes it.
            Press(childApplies ? c.parentBack : c.parentApply);
            EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
            EXPECT_EQ(Stored(c.key), childApplies || c.backGivesToParent ? c.value : c.before);
            m_screen->DeActiveChapter();
            m_screen.reset();
        }
    }
}

TEST_F(SettingPageTest, ResetAsksFirst) {
    Open(std::make_unique<ChapterSpeedAlarmPage>());
    Press(18);
    Press(23);
    // "아니오": nothing changes.
    Answer(2);
    Press(6);
    Press(7);
    EXPECT_EQ(Stored("bSpeedOverAlram"), "0");
    EXPECT_EQ(Stored("ySpeedOverAlramLimit"), "5");
    // "예": the defaults (on, limit 0).
    Open(std::make_unique<ChapterSpeedAlarmPage>());
    Answer(1);
    Press(6);
    EXPECT_TRUE(Checked(17));
    EXPECT_TRUE(Checked(22));
    Press(7);
    EXPECT_EQ(Stored("bSpeedOverAlram"), "1");
    EXPECT_EQ(Stored("ySpeedOverAlramLimit"), "0");
}

TEST_F(SettingPageTest, GridPagesResetWithoutAQuestion) {
    Open(std::make_unique<ChapterHiwayVoicePage>());
    Press(7);  // the first preset: row 1 all off
    Press(8);  // reset, no box
    Press(6);
    EXPECT_EQ(Stored("bArrBasicVoiceGuideHiway[  1][  3]"), "1");
}

TEST_F(SettingPageTest, MapPageCaptureSwitchLivesInTheConditionValues) {
    auto& page = Open(std::make_unique<ChapterMapDisplayPage>());
    // Tab 6 holds the switch.
    page.SelectTab(6);
    page.EH_LButtonDown(130, 0, 0, 0);
    EXPECT_EQ(page.CaptureSwitch(), 1);
    int value = -1;
    GetConditionValue(COND_CAPTURE, &value);
    EXPECT_EQ(value, 0);  // nothing before apply
    page.OnApply();
    GetConditionValue(COND_CAPTURE, &value);
    EXPECT_EQ(value, 1);
    // A reset turns the device's switch off at once.
    Answer(1);
    page.EH_LButtonDown(142, 0, 0, 0);
    GetConditionValue(COND_CAPTURE, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(page.CaptureSwitch(), 0);
}

TEST_F(SettingPageTest, CaptureControlsStayHiddenAfterEveryTabEvent) {
    CMgrConfigGlobalData::Instance().m_capture = 0;
    auto& page = Open(std::make_unique<ChapterMapDisplayPage>());
    for (int tab : {6, 5, 6}) {
        page.EH_LButtonDown(145, tab, 5, 0);
        page.EH_LButtonDown(145, tab, 6, 0);
        for (int32_t id : {130, 131, 118, 124, 122}) EXPECT_FALSE(Shown(id)) << tab << " " << id;
    }
    EXPECT_TRUE(Shown(128));
}

TEST_F(SettingPageTest, MapPagePreviews) {
    struct Case {
        int32_t type, size, image;
    };
    // The Part's table; type 1 size 2 is the same as anything outside it.
    for (const Case c : {Case{1, 1, 1068}, Case{1, 2, 1069}, Case{1, 3, 1070}, Case{2, 1, 1071}, Case{2, 3, 1073},
                         Case{3, 1, 1074}, Case{3, 2, 1075}, Case{3, 3, 1076}, Case{4, 1, 1069}, Case{2, 0, 1069}})
        EXPECT_EQ(ChapterMapDisplayPage::FontPreview(c.type, c.size), c.image) << c.type << c.size;
    EXPECT_EQ(ChapterMapDisplayPage::RouteColourPreview(1), 823);
    EXPECT_EQ(ChapterMapDisplayPage::RouteColourPreview(4), 824);
    EXPECT_EQ(ChapterMapDisplayPage::RouteColourPreview(5), 0);
    EXPECT_EQ(ChapterMapDisplayPage::CarMarkPreview(6), 798);
    EXPECT_EQ(ChapterMapDisplayPage::CarMarkPreview(7), 0);
}

// A route colour pressed on the map page shows in its preview at once
// (day: buttons 37 to 40, preview 46; night: 41 to 44, preview 48), before
// anything is applied.
TEST_F(SettingPageTest, ARouteColourPressedShowsInItsPreviewAtOnce) {
    auto& page = Open(std::make_unique<ChapterMapDisplayPage>());
    struct Case {
        int32_t button, preview, image;
    } cases[] = {{38, 46, 822}, {39, 46, 825}, {37, 46, 823}, {43, 48, 825}, {44, 48, 824}, {42, 48, 822}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        page.EH_LButtonDown(c.button, 0, 0, 0);
        const NvImageData* image = m_host->GetControlImage(c.preview, 0, 0);
        EXPECT_EQ(image ? image->resourceId : 0, c.image);
    }
}

TEST_F(SettingPageTest, ChildPageEditsTheParentsRecord) {
    auto& map = Open(std::make_unique<ChapterMapDisplayPage>());
    map.SelectTab(4);
    // The zoom page is closed while automatic zoom is off.
    map.EH_LButtonDown(85, 0, 0, 0);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pAutoZoomRecord, nullptr);
    EXPECT_TRUE(PostedEvents().empty());
    map.EH_LButtonDown(83, 0, 0, 0);
    map.EH_LButtonDown(85, 0, 0, 0);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{99});
    auto* record = static_cast<CMgrConfigUISettingDlgMap*>(map.Record());
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pAutoZoomRecord, &record->autoZoom);
    // The child takes the slot, edits and leaves by back: the parent holds it.
    map.DeActiveChapter();
    {
        ChapterAutoZoomPage child;
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pAutoZoomRecord, nullptr);
        child.ActiveChapter();
        child.EH_LButtonDown(13, 0, 0, 0);
        child.EH_LButtonDown(2, 0, 0, 0);
        child.DeActiveChapter();
    }
    map.ActiveChapter();
    EXPECT_EQ(record->autoZoom.eMapAutoZoomInBy, 2);
    EXPECT_EQ(Settings().eMapAutoZoomInBy, 1);
    // The child applies: written and saved at once; the parent left by back
    // does not take it away.
    map.EH_LButtonDown(85, 0, 0, 0);
    map.DeActiveChapter();
    {
        ChapterAutoZoomPage child;
        child.ActiveChapter();
        child.EH_LButtonDown(13, 0, 0, 0);
        child.EH_LButtonDown(7, 0, 0, 0);
        child.DeActiveChapter();
    }
    map.ActiveChapter();
    EXPECT_EQ(Stored("eMapAutoZoomInBy"), "2");
    map.EH_LButtonDown(138, 0, 0, 0);
    EXPECT_EQ(Settings().eMapAutoZoomInBy, 2);
    EXPECT_EQ(Settings().eMapAutoZoomIn, 2);  // the parent's own change is gone
}

TEST_F(SettingPageTest, LevelButtonsHandTheirFieldToThePicker) {
    auto& page = Open(std::make_unique<ChapterAutoZoomPage>());
    EXPECT_EQ(Text(18), "700m");  // level 9
    EXPECT_EQ(Text(21), "130m");  // level 12
    page.EH_LButtonDown(20, 0, 0, 0);
    auto* record = static_cast<CMgrConfigUISettingDlgAutoZoom*>(page.Record());
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PickTargetSettingValue, &record->eAutoZoomLevelBySpeed[2]);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{110});
    // The distance levels are dimmed in speed mode and open nothing.
    CMgrConfigUIInfo::Instance()->PickTargetSettingValue = nullptr;
    Press(27);
    EXPECT_TRUE(Dimmed(27));
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PickTargetSettingValue, nullptr);
}

// ---- rules ---------------------------------------------------------------------

TEST_F(SettingPageTest, WeightsStopAtZeroAndTen) {
    ChapterRouteWeightPage page;
    for (int i = 0; i < 8; ++i) page.Step(0, 1);
    EXPECT_EQ(page.Weight(0), 10);
    for (int i = 0; i < 12; ++i) page.Step(6, -1);
    EXPECT_EQ(page.Weight(6), 0);
    page.Step(6, 1);
    EXPECT_EQ(page.Weight(6), 1);
}

TEST(VoiceGrid, DefaultsAndPresetsFollowTheTables) {
    UISettingRecord defaults;
    CMgrConfigUISetting::FillDefaults(defaults);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(defaults.bArrBasicVoiceGuideHiway[r][c], kHiwayDefault.cells[r][c]) << r << c;
            EXPECT_EQ(defaults.bArrBasicVoiceGuideNormalway[r][c], kNormalwayDefault.cells[r][c]) << r << c;
        }
    const int32_t* distances = &defaults.bArrSafeVoiceGuideType[0][0][0];
    for (int n = 0; n < 16; ++n) EXPECT_EQ(distances[n], kCameraDistanceDefault[n]) << n;
}

TEST(VoiceGrid, MasterRules) {
    int32_t grid[5][4];
    std::copy(&kHiwayDefault.cells[0][0], &kHiwayDefault.cells[0][0] + 20, &grid[0][0]);
    // Column 3's master off: its rows 1-4 go off with it.
    ApplyVoiceGridRule(grid, 0, 3);
    grid[0][3] = 0;
    for (int r = 1; r < 5; ++r) EXPECT_EQ(grid[r][3], 0);
    // On again: the rows stay off.
    ApplyVoiceGridRule(grid, 0, 3);
    grid[0][3] = 1;
    for (int r = 1; r < 5; ++r) EXPECT_EQ(grid[r][3], 0);
    // A row turned on in a column whose master is off turns the master on.
    grid[0][1] = 0;
    ApplyVoiceGridRule(grid, 1, 1);
    EXPECT_EQ(grid[0][1], 1);
    // Turning a row off leaves the master.
    ApplyVoiceGridRule(grid, 4, 2);
    EXPECT_EQ(grid[0][2], 1);
}

TEST_F(SettingPageTest, ExtendedVoiceGate) {
    CMgrConfigGlobalData::Instance().m_extendWave = 0;
    auto& page = Open(std::make_unique<ChapterVoiceGuidePage>());
    Answer(4);
    page.EH_LButtonDown(20, 0, 0, 0);
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pVoiceHiwayRecord, nullptr);
    page.EH_LButtonDown(22, 0, 0, 0);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{107});
    CMgrConfigUIInfo::Instance()->m_pSafeVoiceDistRecord = nullptr;
}

TEST_F(SettingPageTest, SpeedAlarmPlaysSentencesThreeToFiveOnChannelOne) {
    SoundLinks links;
    SetPeriodicLinks(&links);
    Open(std::make_unique<ChapterSpeedAlarmPage>());
    Press(19);
    Press(20);
    Press(21);
    SetPeriodicLinks(nullptr);
    EXPECT_EQ(links.played, (std::vector<std::pair<int, uint32_t>>{{1, 3}, {1, 4}, {1, 5}}));
    EXPECT_TRUE(Checked(21));
}

TEST_F(SettingPageTest, SpeedAlarmSamplesReachTheSoundUnitsInterfaceChannel) {
    // The program's sound unit on capture sinks, over a bank holding
    // sentences 3, 4 and 5 as raw clips of 300, 400 and 500 samples, so each
    // captured sound tells which sentence it was.
    testsupport::TempDir banks;
    std::vector<writers::BankClip> clips(3);
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(writers::MakeBankClip(3 + i, 0, soundtest::Tone(300 + 100 * i, 440), clips[i]));
    std::string error;
    ASSERT_TRUE(writers::WriteVoiceBanks(banks.Path(), clips, &error)) << error;
    CaptureAudioSink* sinks[2] = {};
    MgrSoundManager& sound = MgrSoundManager::Instance();
    ASSERT_EQ(sound.Init(banks.Path(), {},
                         [&sinks](int channel) {
                             auto sink = std::make_unique<CaptureAudioSink>();
                             sinks[channel] = sink.get();
                             return sink;
                         }),
              1);
    CMgrConfigGlobalData::Instance().m_extendWave = 1;
    ASSERT_NE(sinks[1], nullptr);
    SetPeriodicLinks(&ProgramPeriodicLinks());  // the sound unit
    Open(std::make_unique<ChapterSpeedAlarmPage>());
    size_t heard = 0;
    for (int32_t id : {19, 20, 21}) {
        Press(id);
        ++heard;
        for (int i = 0; i < 100 && sinks[1]->SoundCount() < heard; ++i) sinks[1]->Written().Wait(100);
        ASSERT_EQ(sinks[1]->SoundCount(), heard) << id;
        // Played out before the next press.
        for (int i = 0; i < 100 && sound.IsPlaying(1); ++i) {
            m_clock.Advance(1000);
            sound.Unit(1)->Settled().Wait(100);
        }
    }
    EXPECT_TRUE(Checked(21));
    const std::vector<CaptureAudioSink::Sound> played = sinks[1]->Sounds();
    const size_t onGuidance = sinks[0] ? sinks[0]->SoundCount() : 0u;
    SetPeriodicLinks(nullptr);
    sound.Release();
    ASSERT_EQ(played.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(played[i].pcm.size(), 2 * (300 + 100 * i)) << "sentence " << 3 + i;
    EXPECT_EQ(onGuidance, 0u) << "nothing on the guidance channel";
}

TEST_F(SettingPageTest, SafeDriveClearAll) {
    auto& page = Open(std::make_unique<ChapterSafeDriveItemPage>());
    page.EH_LButtonDown(8, 0, 0, 0);
    page.EH_LButtonDown(7, 0, 0, 0);
    EXPECT_EQ(Stored("nSafeDriveGuideItem"), "0");
}

TEST_F(SettingPageTest, TrafficTimesOnlyWithAutomaticReroute) {
    Open(std::make_unique<ChapterTrafficSettingPage>());
    EXPECT_TRUE(Checked(34));
    Press(33);
    m_screen->Update();
    for (int32_t id : {34, 35, 36}) EXPECT_TRUE(Dimmed(id)) << id;
    Press(36);
    Press(9);
    EXPECT_EQ(Stored("yTPEGAutoReRouteTime"), "5");
    EXPECT_EQ(Stored("bTPEGAutoReRoute"), "0");
}

TEST_F(SettingPageTest, DeviceVolumeChangesAtOnceAndStaysAfterBack) {
    // The volume the program keeps itself (the "SWVOLUME" mode).
    CMgrConfigGlobalData::Instance().m_swVolumeControl = 1;
    CMgrHWControl& hw = CMgrHWControl::Instance();
    hw.Reset();
    int before = 0;
    hw.GetVolume(&before);
    auto& page = Open(std::make_unique<ChapterVolumeBrightPage>());
    // The device starts at the top level: down twice, up once.
    page.EH_LButtonDown(27, 0, 0, 0);
    page.EH_LButtonDown(27, 0, 0, 0);
    page.EH_LButtonDown(28, 0, 0, 0);
    int after = 0;
    hw.GetVolume(&after);
    EXPECT_EQ(after, before - 1);
    Press(4);
    int kept = 0;
    hw.GetVolume(&kept);
    EXPECT_EQ(kept, after);
    hw.Reset();
    CMgrConfigGlobalData::Instance().m_swVolumeControl = 0;
}

TEST_F(SettingPageTest, VolumePageHidesWhatTheDeviceLacks) {
    CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    g.m_soundBrightness = 0;
    g.m_autoSoundBrightness = 0;
    Open(std::make_unique<ChapterVolumeBrightPage>());
    for (int32_t id : {27, 28, 29, 30, 13, 14, 11}) EXPECT_FALSE(Shown(id)) << id;
    for (int32_t id : {31, 34, 17}) EXPECT_TRUE(Shown(id)) << id;
    m_screen->DeActiveChapter();
    g.m_pcm = 0;
    Open(std::make_unique<ChapterVolumeBrightPage>());
    for (int32_t id : {31, 36, 17}) EXPECT_FALSE(Shown(id)) << id;
}

TEST_F(SettingPageTest, TimePickerKeypad) {
    tagUISTRUCT_NIGHTTIME time{19, 30, 0};
    CMgrConfigUIInfo::Instance()->m_pTimeTarget = &time;
    ChapterTimePicker picker;
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_pTimeTarget, nullptr);
    EXPECT_EQ(picker.Hour12(), 7);
    EXPECT_TRUE(picker.IsPm());
    // Keys 0-9 type 1..9, 0; "2" then "5": hour 2, the 5 goes to the minute.
    picker.Focus(0);
    picker.Focus(1);
    picker.PressKey(10);  // clears both
    picker.Focus(0);
    picker.PressKey(1);
    picker.PressKey(4);
    EXPECT_EQ(picker.Hour12(), 2);
    EXPECT_EQ(picker.Minute(), 5);
    EXPECT_EQ(picker.FocusedField(), 1);
    picker.ToggleHalf();
    EXPECT_EQ(picker.Hour24(), 2);
    picker.OnApply();
    EXPECT_EQ(time.uHour, 2);
    EXPECT_EQ(time.uMinute, 5);
    // Deleting from an empty minute goes back to the hour.
    picker.PressKey(11);
    picker.PressKey(11);
    EXPECT_EQ(picker.FocusedField(), 0);
    EXPECT_EQ(picker.Minute(), 0);
    EXPECT_EQ(picker.Hour12(), 0);
}

TEST(TimePicker, TwelveHourForms) {
    struct Case {
        uint8_t stored;
        int32_t hour12;
        bool pm;
    };
    for (const Case c : {Case{0, 12, false}, Case{1, 1, false}, Case{11, 11, false}, Case{12, 12, true},
                         Case{13, 1, true}, Case{23, 11, true}}) {
        tagUISTRUCT_NIGHTTIME time{c.stored, 0, 0};
        CMgrConfigUIInfo::Instance()->m_pTimeTarget = &time;
        ChapterTimePicker picker;
        EXPECT_EQ(picker.Hour12(), c.hour12) << int(c.stored);
        EXPECT_EQ(picker.IsPm(), c.pm) << int(c.stored);
        // And back: 12 AM is 0, 0 PM is 12.
        EXPECT_EQ(picker.Hour24(), c.stored);
    }
    tagUISTRUCT_NIGHTTIME time{12, 0, 0};
    CMgrConfigUIInfo::Instance()->m_pTimeTarget = &time;
    ChapterTimePicker picker;
    picker.PressKey(10);  // 0 PM
    EXPECT_EQ(picker.Hour24(), 12);
}

// ---- POI categories ------------------------------------------------------------

std::vector<PoiCategory> DemoCategories(int32_t code, int level) {
    std::vector<PoiCategory> rows;
    if (code == 0 && level == 0) {
        for (int i = 1; i <= 14; ++i) rows.push_back({10 + i, u"분류"});
        return rows;
    }
    if (code == 0 && level == 1) {
        for (int32_t id : {11, 12, 24, 13}) rows.push_back({id, u"분류"});
        return rows;
    }
    for (int i = 1; i <= 4; ++i) rows.push_back({code * 100 + i, u"세부"});
    return rows;
}

TEST(PoiSelectionRules, ChoosingAndDropping) {
    PoiSelection s;
    s.Press(1101);
    s.Press(1102);
    s.Press(1103);
    EXPECT_EQ(s.StateOf(11), 1);
    int count = 0;
    s.StateOf(11, &count);
    EXPECT_EQ(count, 3);
    // The parent replaces its three children.
    s.Press(11);
    EXPECT_EQ(s.Ids(), std::vector<int32_t>{11});
    // Again: removed.
    s.Press(11);
    EXPECT_TRUE(s.Ids().empty());
    // The ninth drops the first.
    for (int32_t id = 1201; id <= 1209; ++id) s.Press(id);
    EXPECT_EQ(s.Ids().size(), 8u);
    EXPECT_EQ(s.Ids().front(), 1202);
    EXPECT_EQ(s.Ids().back(), 1209);
    // A deeper id counts below its grandparent.
    PoiSelection deep;
    deep.Press(130105);
    EXPECT_EQ(deep.StateOf(13), 1);
    EXPECT_EQ(deep.StateOf(1301), 1);
    EXPECT_EQ(deep.StateOf(1302), 0);
}

TEST_F(SettingPageTest, PoiPagesShareTheirChoice) {
    SetPoiCategoryLookup(DemoCategories);
    auto& display = Open(std::make_unique<ChapterPoiDisplayPage>());
    EXPECT_EQ(display.TopLevel().size(), 14u);
    display.OnControlEvent(24, 0, 0);  // category 11
    EXPECT_EQ(display.Selection().Ids(), std::vector<int32_t>{11});
    // On to page 105 with the choice so far.
    display.OnControlEvent(7, 0, 0);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{103});
    display.DeActiveChapter();
    {
        ChapterPoiCategoryPage category;
        EXPECT_EQ(category.Selection().Ids(), std::vector<int32_t>{11});
        ASSERT_EQ(category.MainList().size(), 3u);  // 24 left out
        category.ChooseMain(0);
        EXPECT_EQ(category.MainText(0), u"분류\r(All)  ");
        category.PressSub(1);  // 1102: the chosen main category makes way
        EXPECT_EQ(category.Selection().Ids(), std::vector<int32_t>{1102});
        EXPECT_EQ(category.MainText(0), u"분류\r(1)  ");
        EXPECT_EQ(category.SubText(1), u"세부\r(v)  ");
        // Left by back: page 98 keeps its own choice.
    }
    display.ActiveChapter();
    EXPECT_EQ(display.Selection().Ids(), std::vector<int32_t>{11});
    display.OnControlEvent(7, 0, 0);
    display.DeActiveChapter();
    {
        ChapterPoiCategoryPage category;
        category.ChooseMain(1);
        category.PressSub(0);
        category.OnControlEvent(6, 0, 0);  // apply
    }
    EXPECT_EQ(Stored("nArrPOIID[  0]"), "11");
    EXPECT_EQ(Stored("nArrPOIID[  1]"), "1201");
    display.ActiveChapter();
    EXPECT_EQ(display.Selection().Ids(), (std::vector<int32_t>{11, 1201}));
}

// Left by back, page 98 leaves its choice in the record it was handed (the
// map page's, which its own apply stores), without storing it itself.
TEST_F(SettingPageTest, PoiDisplayPageLeavesItsChoiceInTheHandedRecord) {
    SetPoiCategoryLookup(DemoCategories);
    const std::string before = Stored("nArrPOIID[  0]");
    CMgrConfigUISettingDlgPOI mapPagesChild;
    CMgrConfigUIInfo::Instance()->m_pPOIRecord = &mapPagesChild;
    auto& display = Open(std::make_unique<ChapterPoiDisplayPage>());
    display.OnControlEvent(24, 0, 0);  // category 11
    display.OnControlEvent(28, 0, 0);  // category 13
    display.DeActiveChapter();
    EXPECT_EQ(mapPagesChild.nArrPOIID[0], 11);
    EXPECT_EQ(mapPagesChild.nArrPOIID[1], 13);
    EXPECT_EQ(mapPagesChild.nArrPOIID[2], 0);
    EXPECT_EQ(Stored("nArrPOIID[  0]"), before);
    m_screen.reset();
}

// ---- menu order, styles --------------------------------------------------------

TEST_F(SettingPageTest, MenuOrderMovesBlocksAndKeepsHiddenEntries) {
    CMgrConfigGlobalData::Instance().m_tpeg = 0;
    // Menu 3 holds the traffic entries (41010-41070): hidden without traffic.
    Settings().eArrMenuIDMainMenu[0][2] = 41010;
    auto handed = std::make_unique<CMgrConfigUISettingDlgMenuOrder>(0);
    CMgrConfigUIInfo::Instance()->m_pMenuOrderRecord = handed.get();
    ChapterMenuOrderPage page;
    const std::vector<int32_t> shown = page.Shown();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 41010), 0);
    // Nothing chosen: the notice, nothing moves.
    Answer(4);
    EXPECT_EQ(page.MoveUp(), 0);
    // A block touching the top does not move, even with another row below.
    page.ToggleRow(0);
    page.ToggleRow(2);
    EXPECT_EQ(page.MoveUp(), 0);
    EXPECT_EQ(page.Shown(), shown);
    page.ToggleRow(0);
    EXPECT_EQ(page.MoveUp(), 1);
    EXPECT_EQ(page.Shown()[1], shown[2]);
    EXPECT_EQ(page.Selected(), std::vector<int>{1});
    page.WriteBack();
    const std::string key = "eArrMenuIDMainMenu[  0]";
    EXPECT_EQ(Stored(key + "[  1]"), std::to_string(shown[2]));
    // The hidden entry after the shown ones, then zeros.
    EXPECT_EQ(Stored(key + "[" + std::string(3 - std::to_string(shown.size()).size(), ' ') +
                     std::to_string(shown.size()) + "]"),
              "41010");
    EXPECT_EQ(Stored(key + "[ 23]"), "0");
}

TEST_F(SettingPageTest, EntriesHiddenByASwitchComeBackWhenItIsTurnedOn) {
    struct Case {
        const char* name;
        int32_t CMgrConfigGlobalData::*flag;
        int32_t entry;
    };
    for (const Case c : {Case{"traffic", &CMgrConfigGlobalData::m_tpeg, 41010},
                         Case{"DMB", &CMgrConfigGlobalData::m_dmb, 51010}}) {
        SCOPED_TRACE(c.name);
        CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
        const int32_t was = g.*c.flag;
        CMgrConfigUISetting::FillDefaults(Settings());
        // Menu 0: 11010, 11020, the entry, 11030, ...
        int32_t* menu = Settings().eArrMenuIDMainMenu[0];
        std::copy_backward(menu + 2, menu + kUIMainMenuPageItems - 1, menu + kUIMainMenuPageItems);
        menu[2] = c.entry;
        CMgrConfigUISetting::Instance()->SaveUISetting();
        g.*c.flag = 0;
        std::vector<int32_t> shown;
        {
            ChapterMenuOrderPage page;
            shown = page.Shown();
            EXPECT_EQ(std::count(shown.begin(), shown.end(), c.entry), 0);
            page.ToggleRow(1);
            EXPECT_EQ(page.MoveUp(), 1);
            page.WriteBack();
        }
        ASSERT_GE(shown.size(), 2u);
        std::swap(shown[0], shown[1]);
        // On again: the entry is back, after the entries that were shown.
        g.*c.flag = 1;
        ChapterMenuOrderPage page;
        std::vector<int32_t> expected = shown;
        expected.push_back(c.entry);
        EXPECT_EQ(page.Shown(), expected);
        g.*c.flag = was;
    }
}

TEST_F(SettingPageTest, SettingsAreSavedWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(SettingsFile()).parent_path();
    auto others = [&folder] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "UISetting.ust" && entry.path().filename() != "MapSetting.ust")
                names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<std::string> before = others();
    // An apply replaces the file and leaves nothing beside it.
    Open(std::make_unique<ChapterCarTypePage>());
    Press(12);
    Press(7);
    EXPECT_EQ(Stored("eCarType"), "4");
    EXPECT_EQ(others(), before);
    m_screen->DeActiveChapter();
    // A write that fails (the disk refuses more than 64 bytes a file): the
    // old file stays as it was, and no part of the new one is left.
    const std::string old = FileBytes();
    Open(std::make_unique<ChapterCarTypePage>());
    Press(14);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Press(7);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(FileBytes(), old);
    EXPECT_EQ(others(), before);
}

TEST_F(SettingPageTest, TrafficTimeMarkFollowsTheRecordOnEveryUpdate) {
    // Stored 15 minutes, automatic re-routing turned off (the times dim),
    // then reset: on, 5 minutes. The buttons were dimmed when the reset
    // changed the minutes; once usable again they show the new minutes.
    Settings().yTPEGAutoReRouteTime = 15;
    CMgrConfigUISetting::Instance()->SaveUISetting();
    Open(std::make_unique<ChapterTrafficSettingPage>());
    EXPECT_TRUE(Checked(35));
    Press(33);
    EXPECT_TRUE(Dimmed(35));
    Answer(1);
    Press(8);
    m_screen->Update();
    EXPECT_FALSE(Dimmed(34));
    EXPECT_TRUE(Checked(34));
    EXPECT_FALSE(Checked(35));
    EXPECT_FALSE(Checked(36));
}

// A page that counts its hooks: the texts are filled on every activation,
// the page's own refresh runs on every update.
class HookCountPage : public RecordPage<CMgrConfigUISettingDlgCarInfo> {
public:
    HookCountPage() : RecordPage(127, {4, 2, 3, 0, 6, 7, true}, nullptr) {}
    int32_t OnUpdate() override {
        ++updates;
        return 0;
    }
    int texts = 0;
    int updates = 0;

protected:
    void DeclareBindings() override {}
    void FillTexts() override { ++texts; }
};

TEST_F(SettingPageTest, PageHooksRunWhereTheFrameworkCallsThem) {
    auto& page = Open(std::make_unique<HookCountPage>());
    EXPECT_EQ(page.texts, 1);
    EXPECT_EQ(page.updates, 0);
    page.Update();
    page.Update();
    EXPECT_EQ(page.updates, 2);
    EXPECT_EQ(page.texts, 1);
    page.DeActiveChapter();
    page.ActiveChapter();
    EXPECT_EQ(page.texts, 2);
    EXPECT_EQ(page.updates, 2);
}

TEST_F(SettingPageTest, MapStyleShowsAtOnceAndBackPutsTheStoredStyleBack) {
    auto& page = Open(std::make_unique<ChapterMapStylePage>());
    NvControl* panel = m_host->GetControl(25);
    ASSERT_NE(panel, nullptr);
    const NvRect r = panel->GetRect();
    auto colour = [&] {
        m_host->DrawFrame(true, true);
        return m_window->Frame().Pixel(r.x + r.width / 2, r.y + r.height / 2);
    };
    const auto day = colour();
    Press(29);
    EXPECT_EQ(page.PreviewImage(), 1207);
    Press(5);
    EXPECT_EQ(Stored("nMapUIColorTempleteIndex"), "1");
    EXPECT_NE(colour(), day);
    // Reset shows the defaults at once but stores nothing; back puts the
    // stored style back.
    Answer(1);
    Press(6);
    EXPECT_EQ(colour(), day);
    EXPECT_EQ(Stored("nMapUIColorTempleteIndex"), "1");
    Press(2);
    // The next board drawn is in the stored colours.
    m_host->LoadBoard(98);
    EXPECT_NE(colour(), day);
    ApplyMapStyle(0, 0);
}

TEST_F(SettingPageTest, MapStylePreviewPagesStayInRange) {
    auto& page = Open(std::make_unique<ChapterMapStylePage>());
    for (int i = 0; i < 6; ++i) Press(22);
    EXPECT_EQ(page.PreviewPage(), 4);
    EXPECT_EQ(Text(24), "(4/4)");
    Press(16);
    EXPECT_EQ(page.PreviewPage(), 1);
    EXPECT_EQ(page.PreviewImage(), 1211);
    for (int i = 0; i < 6; ++i) Press(21);
    EXPECT_EQ(page.PreviewPage(), 1);
}

TEST_F(SettingPageTest, BadStoredValuesFallBack) {
    Settings().nArrMainMenuMaxPageItem[0] = 5;
    Settings().nArrMenuUITempleteIndex[0] = 9;
    Settings().eArrMenuIDMainMenu[0][0] = 99999;
    Settings().eCarMark = 9;
    Settings().yTPEGAutoReRouteTime = 7;
    Settings().nMapUITempleteIndex = 7;
    Settings().nMapUIColorTempleteIndex = -3;
    // Through the file: saved, forgotten, read again.
    CMgrConfigUISetting::Instance()->SaveUISetting();
    CMgrConfigUISetting::FillDefaults(Settings());
    CMgrConfigUISetting::Instance()->Load();
    Open(std::make_unique<ChapterMenuStylePage>());
    for (int32_t id = 20; id <= 24; ++id) EXPECT_FALSE(Checked(id)) << id;
    for (int32_t id = 31; id <= 34; ++id) EXPECT_FALSE(Checked(id)) << id;
    m_screen->DeActiveChapter();
    // Template 9 of menu 0: "previous" steps from the last template (3) to
    // 2, "next" stops at the last; -4 of menu 1: "next" steps from 0 to 1.
    struct Step {
        int32_t stored;
        int32_t press;
        int32_t shown;
    };
    for (const Step st : {Step{9, 29, 2}, Step{9, 30, 3}, Step{-4, 30, 1}, Step{-4, 29, 0}}) {
        auto& style = Open(std::make_unique<ChapterMenuStylePage>());
        style.Record().nArrMenuUITempleteIndex[0] = st.stored;
        Press(st.press);
        EXPECT_EQ(style.Record().nArrMenuUITempleteIndex[0], st.shown) << st.stored << " " << st.press;
        EXPECT_TRUE(Checked(31 + st.shown)) << st.stored << " " << st.press;
        m_screen->DeActiveChapter();
    }
    Open(std::make_unique<ChapterMapDisplayPage>());
    for (int32_t id = 11; id <= 16; ++id) EXPECT_FALSE(Checked(id)) << id;
    m_screen->DeActiveChapter();
    Open(std::make_unique<ChapterTrafficSettingPage>());
    for (int32_t id : {34, 35, 36}) EXPECT_FALSE(Checked(id)) << id;
    m_screen->DeActiveChapter();
    // The map style: no choice shown; a colour chosen makes a whole style
    // once the layout is chosen too; back puts nothing bad on the screen.
    Open(std::make_unique<ChapterMapStylePage>());
    for (int32_t id : {15, 16, 28, 29}) EXPECT_FALSE(Checked(id)) << id;
    Press(2);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    m_screen->DeActiveChapter();
    auto& map = Open(std::make_unique<ChapterMapStylePage>());
    Press(27);
    Press(15);
    EXPECT_EQ(map.PreviewImage(), 1207);
    Press(5);
    EXPECT_EQ(Stored("nMapUITempleteIndex"), "0");
    EXPECT_EQ(Stored("nMapUIColorTempleteIndex"), "1");
    ApplyMapStyle(0, 0);
    m_screen->DeActiveChapter();
    // The unknown entry is kept by the menu order's write-back.
    ChapterMenuOrderPage order;
    order.WriteBack();
    const auto stored = ReadSettingsFile(SettingsFile());
    bool kept = false;
    for (const auto& [key, value] : stored)
        if (key.rfind("eArrMenuIDMainMenu[  0]", 0) == 0 && value == "99999") kept = true;
    EXPECT_TRUE(kept);
    EXPECT_EQ(stored.at("nArrMainMenuMaxPageItem[  0]"), "5");
}

// ---- route conditions ----------------------------------------------------------

// The route page's choices go to the current course when applied, the
// traffic flag among them.
TEST_F(SettingPageTest, TheRoutePageAppliesItsTrafficChoiceToTheCourse) {
    struct Case {
        int32_t button, traffic;
    } cases[] = {{19, 0}, {18, 1}, {19, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto& page = Open(std::make_unique<ChapterRouteSettingPage>());
        Press(c.button);
        page.OnApply();
        EXPECT_EQ(m_course->Body().bRouteWithTPEG, c.traffic);
    }
}

// On the route conditions list, option 5 is dimmed while the wizard is
// chosen, and the wizard while option 5 is.
TEST_F(SettingPageTest, TheRouteConditionsDimOptionFiveUnderTheWizard) {
    Open(std::make_unique<ChapterRouteConditions>(25));
    struct Case {
        int32_t button;
        bool optionFiveDimmed, wizardDimmed;
    } cases[] = {{26, true, false}, {27, false, false}, {25, false, true}, {21, false, false}, {26, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Press(c.button);
        EXPECT_EQ(Dimmed(25), c.optionFiveDimmed);
        EXPECT_EQ(Dimmed(26), c.wizardDimmed);
    }
}

TEST_F(SettingPageTest, RerouteRequestTypes) {
    m_course->SetDestination(MakeCoursePos(menutest::kHome.x, menutest::kHome.y, u"집"));
    m_course->GetRoutedCourse().AssignFrom(*m_course);
    struct Case {
        int32_t wizard, keep, type;
    };
    for (const Case c : {Case{0, 0, 8}, Case{0, 1, 5}, Case{1, 0, 4}}) {
        ChapterRouteConditions page(26);
        page.m_wizard = c.wizard;
        page.m_option = 2;
        page.m_keep = c.keep;
        page.StartSearch();
        EXPECT_EQ(m_course->m_eRouteType, c.type) << c.wizard << c.keep;
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{12});
        _tagUISTRUCT_COURSEPOS start;
        EXPECT_EQ(m_course->GetStartPoint(&start), 0);
    }
    // The option became the stored default.
    EXPECT_EQ(Stored("eDefaultRouteOption"), "2");
    ChapterRouteConditions first(25);
    first.StartSearch();
    EXPECT_EQ(m_course->m_eRouteType, 4);
    PostedEvents();
}

}  // namespace

namespace {

// ---- every page on its board (goldens, looked at) --------------------------------

TEST_F(SettingPageTest, PagesOnTheirBoards) {
    SetPoiCategoryLookup(DemoCategories);
    m_course->SetDestination(MakeCoursePos(menutest::kHome.x, menutest::kHome.y, u"집"));
    struct Shot {
        const char* name;
        std::function<std::unique_ptr<BaseChapter>()> make;
    };
    const std::vector<Shot> shots = {
        {"settings_auto_zoom", Make<ChapterAutoZoomPage>()},
        {"settings_junction", Make<ChapterDetailCrossPage>()},
        {"settings_item_draw", Make<ChapterItemDrawPage>()},
        {"settings_auto_theme", Make<ChapterAutoThemePage>()},
        {"settings_car_type", Make<ChapterCarTypePage>()},
        {"settings_repeat_dest", Make<ChapterRepeatDestPage>()},
        {"settings_map", Make<ChapterMapDisplayPage>()},
        {"settings_time_picker", Make<ChapterTimePicker>()},
        {"settings_route", Make<ChapterRouteSettingPage>()},
        {"settings_route_weights", Make<ChapterRouteWeightPage>()},
        {"settings_reroute", [] { return std::make_unique<ChapterRouteConditions>(26); }},
        {"settings_voice", Make<ChapterVoiceGuidePage>()},
        {"settings_voice_highway", Make<ChapterHiwayVoicePage>()},
        {"settings_voice_normal_road", Make<ChapterNormalwayVoicePage>()},
        {"settings_camera_distances", Make<ChapterCameraDistancePage>()},
        {"settings_safe_driving", Make<ChapterSafeDriveItemPage>()},
        {"settings_speed_alarm", Make<ChapterSpeedAlarmPage>()},
        {"settings_other_voice", Make<ChapterEtcVoiceItemPage>()},
        {"settings_volume", Make<ChapterVolumeBrightPage>()},
        {"settings_traffic", Make<ChapterTrafficSettingPage>()},
        {"settings_poi", Make<ChapterPoiDisplayPage>()},
        {"settings_poi_categories", Make<ChapterPoiCategoryPage>()},
        {"settings_menu_style", Make<ChapterMenuStylePage>()},
        {"settings_map_style", Make<ChapterMapStylePage>()},
        {"settings_menu_order", Make<ChapterMenuOrderPage>()},
        {"settings_sub_menu", Make<ChapterSubMenuStylePage>()},
        {"settings_screen_style", Make<ChapterScreenStylePage>()},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        m_screen = shot.make();
        m_screen->ActiveChapter();
        Golden(shot.name);
        m_screen->DeActiveChapter();
        m_screen.reset();
    }
}

}  // namespace

namespace {

TEST_F(SettingPageTest, RemoteSelectStartsTheSearchAtMostTwiceASecond) {
    const uint32_t select = RegisteredShellMessage(kRmcSelName);
    ASSERT_NE(select, 0u);
    ChapterRouteConditions page(25);
    struct Step {
        uint32_t tick;
        bool starts;
    };
    // A second select within 500 ms of the one taken does nothing.
    for (const Step s : {Step{10000, true}, Step{10300, false}, Step{10499, false}, Step{10500, true}}) {
        SetCurrentTickCount(s.tick);
        page.OnMessage(select, 0, 0);
        EXPECT_EQ(PostedEvents(), s.starts ? std::vector<int32_t>{12} : std::vector<int32_t>{}) << s.tick;
    }
    ClearCurrentTickCount();
}

}  // namespace
