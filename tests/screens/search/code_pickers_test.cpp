// The region, category, area-code and fuel-brand pickers and the search
// menus on their demo boards, over the search module started on the demo
// district: what each list holds, how far a choice descends, what it
// writes where and which event it posts, and back to the parent; the
// category search's radius buttons and the fuel-price rows' brand symbols
// (over the traffic module loaded on a few stations).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "screens/search/category_search.h"
#include "screens/search/code_pickers.h"
#include "screens/search/oil_price_search.h"
#include "screens/search/phone_search.h"
#include "screens/search/search_parts.h"
#include "screens/search/search_menus.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"
#include "tests/screens/search/picker_fixture.h"
#include "tests/search/search_module_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/traffic_writer.h"
#include "traffic/module_tpeg.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/image_resource.h"

namespace {

using pickertest::PickerScreenTest;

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

std::vector<std::string> Names(const std::vector<_tagUISTRUCT_REGIONITEM>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(platform::Utf16ToUtf8(e.strName.View()));
    return names;
}

std::vector<std::string> Names(const std::vector<_tagUISTRUCT_CODEITEM>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(platform::Utf16ToUtf8(e.strName.View()));
    return names;
}

class CodePickerTest : public PickerScreenTest {
protected:
    void TearDown() override {
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        info->m_RegionPick = {};
        info->m_CategoryPick = {};
        info->PendingCategory = 0;
        info->m_pCodeListResult = nullptr;
        PickerScreenTest::TearDown();
    }
    // The cell (or row) whose text is name.
    int32_t CellOf(const std::string& name, int32_t first, int count) {
        for (int32_t id = first; id < first + count; ++id)
            if (Text(id) == name) return id;
        ADD_FAILURE() << "no cell " << name;
        return first;
    }
    void PressCell(const std::string& name) { Press(CellOf(name, kRegionFirstCell, kRegionCells)); }
    void PressRow(const std::string& name) { Press(CellOf(name, kCategoryFirstRow, kCategoryRows)); }

    uint32_t m_code = 99;
    MapPoint m_position{-1, -1};
    uint32_t m_first = 99;
    uint32_t m_second = 99;
};

// ---- region picker ------------------------------------------------------------------

TEST_F(CodePickerTest, RegionPickerDescendsToItsDepthLimitAndWritesTheArea) {
    CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
    pick.pResultCode = &m_code;
    pick.pResultPos = &m_position;
    pick.strDialogKey = NvString(u"SEARCH_KIND_NAME");
    ChapterRegionPicker& picker = Open(std::make_unique<ChapterRegionPicker>(kChapterRegionPicker));
    // The request was taken and the defaults put back at once.
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_RegionPick.pResultCode, nullptr);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_RegionPick.strDialogKey.GetLength(), 0);
    EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"전국", "서울특별시"}));
    // Twenty cells or fewer: no scroll; the cells past the entries are dimmed.
    EXPECT_FALSE(Shown(kRegionScroll));
    EXPECT_TRUE(Dimmed(kRegionFirstCell + 2));
    EXPECT_EQ(Text(kRegionFirstCell + 2), "");

    PressCell("서울특별시");
    EXPECT_EQ(picker.Depth(), 1);
    EXPECT_EQ(picker.ParentCode(), 10);
    EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"서울특별시 전체", "한빛구"}));
    EXPECT_EQ(m_code, 99u);
    EXPECT_TRUE(PostedEvents().empty());
    Golden("pickers_region");

    // 한빛구 has dongs, but a second level is the default limit: it is
    // returned at once, with its position, and kept for the dialog.
    PressCell("한빛구");
    EXPECT_EQ(m_code, 1030u);
    EXPECT_NE(m_position.x, -1);
    EXPECT_EQ(CMgrConfigUIDataDlgInfo::Instance()->GetAreaCode(u"SEARCH_KIND_NAME"), 1030u);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
}

TEST_F(CodePickerTest, RegionPickerWholeCountryRowAndUpAndClose) {
    CMgrConfigUIInfo::Instance()->m_RegionPick.pResultCode = &m_code;
    CMgrConfigUIInfo::Instance()->m_RegionPick.pResultPos = &m_position;
    ChapterRegionPicker& picker = Open(std::make_unique<ChapterRegionPicker>(kChapterRegionPicker));
    PressCell("서울특별시");
    // Up one level, then up from the top closes the picker.
    Press(kPickerBack);
    EXPECT_EQ(picker.Depth(), 0);
    EXPECT_EQ(picker.ParentCode(), 0);
    EXPECT_EQ(Names(picker.Entries()).front(), "전국");
    EXPECT_TRUE(PostedEvents().empty());
    // The whole country: code 0 at (0, 0).
    PressCell("전국");
    EXPECT_EQ(m_code, 0u);
    EXPECT_EQ(m_position, (MapPoint{0, 0}));
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    Press(kPickerBack);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
}

// The address menu's request: no whole-area row, four levels, the return
// event that leads on to the number search, the pointers handed on; for
// the lot-number and the road-name areas.
TEST_F(CodePickerTest, AddressMenuRegionPickerWalksFourLevels) {
    struct Case {
        const char* name;
        int32_t button;
        int32_t event;
        std::vector<const char*> path;
        uint32_t code;
    };
    const Case cases[] = {
        {"lot-number areas", 5, 47, {"서울특별시", "한빛구", "솔내면", "별빛리"}, 10300301},
        // A dong without li and a road (the level under the district) count
        // their lots but list no child: the walk ends on them.
        {"lot-number dong without li", 5, 47, {"서울특별시", "한빛구", "한빛동"}, 103001},
        {"road-name areas", 7, 49, {"서울특별시", "한빛구", "가람로"}, 10300004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChapterSearchMenu& menu = Open(std::make_unique<ChapterSearchMenu>(kChapterAddrSearchMenu));
        Press(c.button);
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{c.event});
        // The picker comes over the menu, which stays (stacked).
        std::unique_ptr<BaseChapter> stacked = std::move(m_screen);
        stacked->DeActiveChapter();
        ChapterRegionPicker& picker = Open(std::make_unique<ChapterRegionPicker>(
            c.button == 5 ? kChapterRegionPickerLot : kChapterRegionPickerRoad));
        EXPECT_NE(Names(picker.Entries()).front(), "전국");
        for (const char* step : c.path) PressCell(step);
        EXPECT_EQ(menu.AreaCode(), c.code);
        EXPECT_NE(menu.AreaPosition(), (MapPoint{}));
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kPickerReturnEvent});
        // The next screen finds where the result went.
        EXPECT_NE(CMgrConfigUIInfo::Instance()->m_RegionPick.pResultCode, nullptr);
        CMgrConfigUIInfo::Instance()->m_RegionPick = {};
        m_screen.reset();
    }
}

// ---- category picker ----------------------------------------------------------------

TEST_F(CodePickerTest, CategoryPickerListsTheSearchCategoriesAndWritesTheCode) {
    CMgrConfigUIInfo::Instance()->m_CategoryPick.pFirstResult = &m_first;
    CMgrConfigUIInfo::Instance()->m_CategoryPick.pSecondResult = &m_second;
    ChapterCategoryPicker& picker = Open(std::make_unique<ChapterCategoryPicker>(kChapterCategoryPicker));
    // The top level has no whole-category row with the search data's tree.
    EXPECT_EQ(picker.Entries().size(), 15u);
    EXPECT_EQ(Names(picker.Entries()).front(), "음식점");
    // Fifteen entries make one page.
    EXPECT_TRUE(Shown(kCategoryFirstPage));
    for (int p = 1; p < kCategoryPages; ++p) EXPECT_FALSE(Shown(kCategoryFirstPage + p)) << p;
    PressRow("음식점");
    EXPECT_EQ(picker.Depth(), 1);
    EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"음식점 전체", "한식", "카페"}));
    Golden("pickers_category");
    PressRow("카페");
    EXPECT_EQ(m_first, 32u);
    EXPECT_EQ(m_second, 99u);  // no second code in the search data's tree
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
    // The whole-category row returns the parent itself.
    PressRow("음식점 전체");
    EXPECT_EQ(m_first, 1u);
    PostedEvents();
    // Up, then close.
    Press(kPickerBack);
    EXPECT_EQ(picker.Depth(), 0);
    EXPECT_EQ(picker.ParentCode(), 0);
    Press(kPickerBack);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
}

// The category picker descends while its depth before the step is below
// the limit: one level more than the region picker's limit allows. With a
// limit of 1 a top-level category still opens; with 0 it is chosen at once.
TEST_F(CodePickerTest, CategoryPickerDescendsWhileItsDepthIsBelowTheLimit) {
    const struct {
        int32_t limit;
        int wantDepth;
        uint32_t wantFirst;   // 99: nothing chosen
    } kCases[] = {{1, 1, 99}, {0, 0, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.limit);
        m_first = 99;
        CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
        pick = {};
        pick.pFirstResult = &m_first;
        pick.nDepthLimit = c.limit;
        ChapterCategoryPicker& picker = Open(std::make_unique<ChapterCategoryPicker>(kChapterCategoryPicker));
        PressRow("음식점");
        EXPECT_EQ(picker.Depth(), c.wantDepth);
        EXPECT_EQ(m_first, c.wantFirst);
        PostedEvents();
        m_screen.reset();
    }
}

TEST_F(CodePickerTest, NearbyMenuCategoryPickerHandsBothCodesOn) {
    ChapterSearchMenu& menu = Open(std::make_unique<ChapterSearchMenu>(kChapterAroundSearchMenu));
    // Without a routed destination only the first mode can be chosen.
    EXPECT_FALSE(Dimmed(5));
    EXPECT_TRUE(Dimmed(6));
    EXPECT_TRUE(Dimmed(7));
    Press(6);
    EXPECT_TRUE(PostedEvents().empty());
    Press(5);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{36});
    std::unique_ptr<BaseChapter> stacked = std::move(m_screen);
    stacked->DeActiveChapter();
    ChapterCategoryPicker& picker = Open(std::make_unique<ChapterCategoryPicker>(kChapterCategoryPickerAround));
    EXPECT_EQ(Text(kCategoryTitle), "주변검색");
    // No whole row at the top; a level down it heads the list.
    EXPECT_EQ(Names(picker.Entries()).front(), "음식점");
    Golden("pickers_category_around");
    PressRow("음식점");
    EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"음식점 전체", "한식", "카페"}));
    PressRow("카페");
    // The category index the around search uses, and the around code.
    EXPECT_EQ(menu.FirstCategory(), 32u);
    EXPECT_EQ(menu.SecondCategory(), 102u);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kPickerReturnEvent});
    const CMgrConfigUIInfo::CategoryPickRequest& handed = CMgrConfigUIInfo::Instance()->m_CategoryPick;
    ASSERT_NE(handed.pFirstResult, nullptr);
    EXPECT_EQ(*handed.pFirstResult, 32u);
}

TEST_F(CodePickerTest, MenuCategoryPickerWithoutARequestLeadsOnToTheCategorySearch) {
    ChapterCategoryPicker& picker = Open(std::make_unique<ChapterCategoryPicker>(kChapterCategoryPickerMenu));
    EXPECT_EQ(picker.Request().nReturnEvent, kPickerReturnEvent);
    PressRow("주유소");
    PressRow("충전소");
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->PendingCategory, 62u);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kPickerReturnEvent});
}

// ---- area-code and fuel-brand pickers -----------------------------------------------

TEST_F(CodePickerTest, AreaCodePickerListsTheAreasAndWritesTheCode) {
    uint16_t word = 0;
    CMgrConfigUIInfo::Instance()->m_RegionPick.pAreaCodeWord = &word;
    CMgrConfigUIInfo::Instance()->m_RegionPick.strDialogKey = NvString(u"SEARCH_KIND_PHONE");
    ChapterTelAreaPicker& picker = Open(std::make_unique<ChapterTelAreaPicker>(kChapterTelAreaPicker));
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_RegionPick.pAreaCodeWord, nullptr);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_RegionPick.strDialogKey.GetLength(), 0);
    ASSERT_FALSE(picker.Entries().empty());
    EXPECT_LE(picker.Entries().size(), 16u);
    for (const auto& e : picker.Entries()) EXPECT_NE(e.wCode, 0);
    EXPECT_FALSE(Shown(kRegionScroll));
    const auto& last = picker.Entries().back();
    const std::string text = platform::Utf16ToUtf8(last.strName.View()) + " (0" + std::to_string(last.wCode) + ")";
    const int32_t cell = kRegionFirstCell + static_cast<int32_t>(picker.Entries().size()) - 1;
    EXPECT_EQ(Text(cell), text);
    EXPECT_TRUE(Dimmed(cell + 1));
    Golden("pickers_area_code");
    Press(cell);
    EXPECT_EQ(word, last.wCode);
    EXPECT_EQ(CMgrConfigUIDataDlgInfo::Instance()->GetAreaCode(u"SEARCH_KIND_PHONE"), last.wCode);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kPickerReturnEvent});
}

TEST_F(CodePickerTest, FuelBrandPickerListCodeAndAFailedList) {
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    const int32_t filter = ui.eOilFilter;
    for (const auto& [oilFilter, listCode] : {std::pair{4, 11}, std::pair{1, 10}}) {
        ui.eOilFilter = oilFilter;
        CMgrConfigUIInfo::Instance()->m_CategoryPick.pFirstResult = &m_first;
        ChapterOilBrandPicker& picker = Open(std::make_unique<ChapterOilBrandPicker>(kChapterOilBrandPicker));
        EXPECT_EQ(picker.ListCode(), listCode);
        EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_CategoryPick.pFirstResult, nullptr);
        // The traffic module is not running here: no list, every row dimmed.
        EXPECT_TRUE(picker.Entries().empty());
        for (int k = 0; k < kCategoryRows; ++k) EXPECT_TRUE(Dimmed(kCategoryFirstRow + k)) << k;
        for (int p = 0; p < kCategoryPages; ++p) EXPECT_FALSE(Shown(kCategoryFirstPage + p));
        Press(kCategoryFirstRow);
        EXPECT_TRUE(PostedEvents().empty());
        m_screen.reset();
    }
    ui.eOilFilter = filter;
}

// The traffic module on three filling stations near 127 E / 37.5 N (two of
// gasoline, brands 1 and 2; one of LPG, brand 5) with their prices of now,
// loaded on first use and kept for the rest of the program (a module loads
// once in a process); stopped at the program's end.
class StationTraffic : public ::testing::Environment {
public:
    static constexpr int32_t kX = 127 * kMapUnitsPerDegree;
    static constexpr int32_t kY = static_cast<int32_t>(37.5 * kMapUnitsPerDegree);
    static bool Load() {
        CModuleTPEG* tpeg = CModuleTPEG::Instance();
        if (s_loaded) return tpeg->IsLoaded() == 1;
        s_loaded = true;
        static testsupport::TempDir traffic;
        std::string error;
        if (!writers::WriteTrafficTables(traffic.Path(), {{100, 0}, {200, 1}}, {0, 1},
                                         {{11, "한빛주유소", 1, 1, {kX, kY}, 2, 0},
                                          {12, "가람주유소", 1, 2, {kX + 100, kY}, 2, 0},
                                          {13, "누리충전소", 2, 5, {kX, kY + 100}, 2, 0}},
                                         &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        const auto now = static_cast<uint32_t>(platform::LocalToEpochSeconds(platform::GetLocalTime()));
        const std::vector<writers::PriceItem> prices = {
            {11, now, {{1, 1700}, {2, 1500}}}, {12, now, {{1, 1650}, {2, 1480}}}, {13, now, {{129, 985}}}};
        if (!writers::WriteTrafficFile(traffic.Path(), "EVT_OPI_TRANSFER_0.bin", writers::BuildOpi(prices), &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        TrafficModuleSettings settings;
        settings.dataRoot = traffic.Path();
        settings.runtimeDir = traffic.Path();
        if (tpeg->Initialize(settings) != 1) return false;
        // Followed to the module's own outcome: every failed load reports a
        // negative start result, and a thread that left its loop loads no
        // more; a hung load is ended by the test's own time limit.
        const CMgrConfigModuleTPEG* store = CMgrConfigModuleTPEG::Instance();
        while (!tpeg->IsLoaded() && tpeg->GetInitState() >= 0 &&
               store->GetState() < CMgrConfigModuleTPEG::kStateLinkEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));   // polling slice
        return tpeg->IsLoaded() == 1;
    }
    void TearDown() override {
        if (s_loaded) CModuleTPEG::Instance()->Shutdown();
    }

private:
    static inline bool s_loaded = false;
};
const auto* const g_traffic = ::testing::AddGlobalTestEnvironment(new StationTraffic);

// With the traffic module loaded on a few stations: the head row and the
// brands of list 10, the head row's choice stores the list code itself.
TEST_F(CodePickerTest, FuelBrandPickerListsTheBrandsAndStoresTheChosenCode) {
    ASSERT_TRUE(StationTraffic::Load()) << CModuleTPEG::Instance()->GetInitState();
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    const int32_t filter = ui.eOilFilter, code = ui.nOilCateCode;
    ui.eOilFilter = 1;
    CMgrConfigUIInfo::Instance()->m_CategoryPick.pFirstResult = &m_first;
    ChapterOilBrandPicker& picker = Open(std::make_unique<ChapterOilBrandPicker>(kChapterOilBrandPicker));
    ASSERT_GE(picker.Entries().size(), 2u);
    EXPECT_EQ(picker.Entries()[0].nCode, 10);
    EXPECT_EQ(Text(kCategoryFirstRow), platform::Utf16ToUtf8(picker.Entries()[0].strName.View()));
    EXPECT_NE(Text(kCategoryFirstRow).find("전체"), std::string::npos);
    EXPECT_FALSE(Dimmed(kCategoryFirstRow + 1));
    Golden("pickers_oil_brand");
    Press(kCategoryFirstRow);
    EXPECT_EQ(ui.nOilCateCode, 10);
    EXPECT_EQ(m_first, 10u);
    // A brand row stores the brand's code.
    m_screen.reset();
    CMgrConfigUIInfo::Instance()->m_CategoryPick.pFirstResult = &m_first;
    ChapterOilBrandPicker& again = Open(std::make_unique<ChapterOilBrandPicker>(kChapterOilBrandPicker));
    const int32_t brand = again.Entries()[1].nCode;
    Press(kCategoryFirstRow + 1);
    EXPECT_EQ(ui.nOilCateCode, brand);
    EXPECT_EQ(m_first, static_cast<uint32_t>(brand));
    ui.eOilFilter = filter;
    ui.nOilCateCode = code;
}

// Each station's row shows the map symbol of its brand code (the gasoline
// brands are 50100 + brand), else the image without a symbol.
TEST_F(CodePickerTest, FuelPriceRowsShowTheMapSymbolOfTheirBrand) {
    ASSERT_TRUE(StationTraffic::Load()) << CModuleTPEG::Instance()->GetInitState();
    // Only brand 1 has a symbol: a green one.
    SetSearchSymbolSource([](uint32_t code) -> std::unique_ptr<NvImageData> {
        if (code != 50101) return nullptr;
        return std::unique_ptr<NvImageData>(NvCreateImageData(12, 10, 0x00FF00, false));
    });
    tagMAPMATCHINFO here;
    here.status = 1;
    here.x = StationTraffic::kX - 50;
    here.y = StationTraffic::kY;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(here);
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    const int32_t filter = ui.eOilFilter, code = ui.nOilCateCode;
    ui.eOilFilter = 1;
    ui.nOilCateCode = 10;
    ChapterSchByOilPrice& screen = Open(std::make_unique<ChapterSchByOilPrice>(kChapterSchByOilPrice));
    EXPECT_EQ(screen.StationCount(), 2);
    NvCtrlList* list = List(ChapterSchByOilPrice::kList);
    ASSERT_NE(list, nullptr);
    int symbols = 0, plain = 0;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(RowText(ChapterSchByOilPrice::kList, row));
        ASSERT_NE(list->Row(row)->m_images[4], nullptr);
        const NvImageData* icon = list->Row(row)->m_images[4]->Current();
        ASSERT_NE(icon, nullptr);
        const bool hanbit = RowText(ChapterSchByOilPrice::kList, row).rfind("한빛주유소", 0) == 0;
        if (hanbit) {
            ++symbols;
            EXPECT_EQ(icon->width, 12);
            EXPECT_EQ(icon->Pixel(5, 5), 0x07E0);
        } else {
            ++plain;
            EXPECT_TRUE(icon->pooled);  // the shared image without a symbol
        }
    }
    EXPECT_EQ(symbols, 1);
    EXPECT_EQ(plain, 1);
    SetSearchSymbolSource(nullptr);
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(tagMAPMATCHINFO{});
    ui.eOilFilter = filter;
    ui.nOilCateCode = code;
}

// The category search around the route: its radius buttons read and
// search 경로상 (on the route), 200 m, 1 km, 5 km and 10 km; around the car
// none, 1, 5, 10 and 20 km.
TEST_F(CodePickerTest, CategorySearchRadiusButtonsAroundTheRouteAndTheCar) {
    struct Case {
        int32_t mode;
        std::vector<std::string> labels;
        std::vector<uint32_t> metres;
    } cases[] = {
        {kAroundRoute, {"경로상", "200m", "1km", "5km", "10km"}, {0, 200, 1000, 5000, 10000}},
        {kAroundCurrent, {"전체", "1km", "5km", "10km", "20km"}, {0, 1000, 5000, 10000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChapterSchByCate& screen = Open(std::make_unique<ChapterSchByCate>(kChapterSchByCateAround), c.mode);
        ASSERT_EQ(screen.AroundMode(), c.mode);
        // From the last button down, so that each press is a change.
        for (int i = 4; i >= 0; --i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Text(15 + i), c.labels[static_cast<size_t>(i)]);
            screen.OnControlEvent(15 + i, 0, 0);
            EXPECT_EQ(screen.Request().nRadius, c.metres[static_cast<size_t>(i)]);
        }
        m_screen.reset();
    }
}

TEST_F(CodePickerTest, PhoneAndCompanyMenuOpensItsSearches) {
    Open(std::make_unique<ChapterSearchMenu>(kChapterPhoneCorpMenu));
    Press(5);
    Press(6);
    EXPECT_EQ(PostedEvents(), (std::vector<int32_t>{67, 68}));
    Golden("pickers_menu_phone_corp");
}

TEST_F(CodePickerTest, MenuGoldens) {
    Open(std::make_unique<ChapterSearchMenu>(kChapterAddrSearchMenu));
    Golden("pickers_menu_address");
    m_screen.reset();
    Open(std::make_unique<ChapterSearchMenu>(kChapterAroundSearchMenu));
    Golden("pickers_menu_around");
}

// The telephone search's own steps on board 61.
class PhoneProbe : public ChapterSchByPhone {
public:
    PhoneProbe() : ChapterSchByPhone(kChapterSchByPhone) {}
    using SearchChapterBase::Keyboard;
    // As a chosen row leaves it: only the special key.
    void Reduce() {
        m_keyboardMode = -1;
        ReduceKeyboard();
    }
    std::u16string Detail(const SearchResult& r) { return DetailText(r); }
    void ShrinkRowBuffer(size_t rows) { m_pageBuffer.resize(rows); }
    int32_t RowsPerPage() const { return m_rowsPerPage; }
};

TEST_F(CodePickerTest, PhoneSearchRecentKeywordsAreNormalisedAndTheKeyboardComesBackOnTheNumberKeys) {
    CMgrConfigUIDataDlgInfo* dialogs = CMgrConfigUIDataDlgInfo::Instance();
    // The newest recent text is item 0.
    dialogs->AddRecentText(kDlgSearchPhone, u"1234-");
    dialogs->AddRecentText(kDlgSearchPhone, u"02-1234");
    PhoneProbe& phone = Open(std::make_unique<PhoneProbe>());
    constexpr int32_t kKeywordBox = 6;
    struct Case {
        int item;
        const char16_t* keyword;
        uint32_t number;
    };
    for (const Case& c : {Case{0, u"021234", 21234}, Case{1, u"1234-", 1234}}) {
        SCOPED_TRACE(c.item);
        phone.Reduce();
        ASSERT_EQ(phone.KeyboardMode(), -1);
        phone.OnControlEvent(kKeywordBox, c.item, 4);
        EXPECT_EQ(RequestKeyword(phone.Request()), c.keyword);
        EXPECT_EQ(phone.Request().uTelNumber, c.number);
        EXPECT_EQ(phone.KeyboardMode(), 2);
        ASSERT_NE(phone.Keyboard(), nullptr);
        EXPECT_EQ(phone.Keyboard()->Group(), 2);
    }
    // A touch on the field brings the number keys back too.
    phone.Reduce();
    phone.OnControlEvent(kKeywordBox, 0, 0);
    EXPECT_EQ(phone.KeyboardMode(), 2);
    // No fourth key group.
    EXPECT_FALSE(phone.Keyboard()->FourthGroupAvailable());
}

TEST_F(CodePickerTest, RowsPerPageAreNeverMoreThanTheRowBufferHolds) {
    PhoneProbe& phone = Open(std::make_unique<PhoneProbe>());
    ASSERT_EQ(phone.RowsPerPage(), 6);   // board 61's list
    phone.ShrinkRowBuffer(3);
    phone.ActiveChapter();
    EXPECT_EQ(phone.RowsPerPage(), 3);
}

// The draw module is not running here: the preview has no map to show and
// says so, instead of taking the ended module for a finished frame.
TEST_F(CodePickerTest, PreviewWithoutADrawModuleIsNoMap) {
    Open(std::make_unique<PhoneProbe>());
    SearchMapPreview preview;
    preview.Refresh();
    ASSERT_EQ(preview.GetState(), SearchMapPreview::kRequest);
    EXPECT_EQ(preview.Run(27, MapPoint{1000, 1000}, MapPoint{}, 13), SearchMapPreview::kNoMap);
    EXPECT_EQ(preview.GetState(), SearchMapPreview::kIdle);
}

TEST_F(CodePickerTest, PhoneSearchDetailShowsTheNumberWithTheAreaSearchedIn) {
    PhoneProbe& phone = Open(std::make_unique<PhoneProbe>());
    SearchResult row;
    row.nDistance = 1800;
    row.uTelNumber = 1234 * 10000 + 567;
    EXPECT_EQ(platform::Utf16ToUtf8(phone.Detail(row)),
              "현위치에서 1.8km (0" + std::to_string(phone.Request().wTelArea) + ")1234-0567");
}

}  // namespace
