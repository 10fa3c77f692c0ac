// The number search's texts: the typed number split into main and sub
// number (as the driver types it, with the sign and the dash), the number
// part of a row that names the course point, and the distance texts of rows
// and preview.
#include <gtest/gtest.h>

#include "screens/search/number_search.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "tests/screens/search/picker_fixture.h"
#include "tests/search/search_module_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "uikit/ctrl_list.h"

namespace {

TEST(NumberSearchText, TypedNumberGivesMainAndSub) {
    struct Case {
        std::u16string typed;
        int32_t main, sub;
        bool inRange;
    };
    const Case cases[] = {
        {u"", 0, 0, true},             // the screen opens with a search for 0 and 0
        {u"123-45", 123, 45, true},
        {u"12-3", 12, 3, true},
        {u"12-", 12, 0, true},
        {u"123", 123, 0, true},
        {u"-7", -7, 7, false},         // the leading value keeps its sign
        {u"10000", 10000, 0, false},
        {u"9999-9999", 9999, 9999, true},
        {u"0-10000", 0, 10000, false},
        {u"12-3-4", 12, 3, true},      // the sub number ends at the second dash
        {u"--5", 0, 0, true},          // no digits after the first sign
        {u"99999999999", 2147483647, 0, false},
        {u"5-99999999999", 5, 2147483647, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        const LotNumber n = ParseLotNumber(c.typed);
        EXPECT_EQ(n.main, c.main);
        EXPECT_EQ(n.sub, c.sub);
        EXPECT_EQ(n.InRange(), c.inRange);
    }
}

SearchNumberRow NumberRow(std::u16string_view name, uint8_t mark, uint16_t main, uint16_t sub) {
    SearchNumberRow row;
    std::copy(name.begin(), name.end(), row.szName);
    row.bMountain = mark;
    row.wMainNo = main;
    row.wSubNo = sub;
    return row;
}

TEST(NumberSearchText, NumberAndDistanceTexts) {
    struct RowCase {
        SearchNumberRow row;
        std::u16string text;
    };
    const RowCase rowCases[] = {
        {NumberRow(u"누리동", 1, 5, 0), u"누리동 산 5 - 0"},
        {NumberRow(u"누리동", 1, 7, 2), u"누리동 산 7 - 2"},
        {NumberRow(u"누리동", 0, 57, 1), u"누리동 57 - 1"},
        {NumberRow(u"한빛로", 0, 9999, 9999), u"한빛로 9999 - 9999"},
        {NumberRow(u"별빛 마을", 2, 12, 0), u"별빛 마을 12 - 0"},  // only 1 marks a mountain lot
    };
    for (const RowCase& c : rowCases) EXPECT_EQ(NumberRowText(c.row), c.text);
    struct Case {
        uint32_t metres;
        std::u16string row, preview;
    };
    const Case cases[] = {
        {0, u"\\r[0m]", u"현위치에서 0m"},
        {999, u"\\r[999m]", u"현위치에서 999m"},
        {1000, u"\\r[1.0km]", u"현위치에서 1.0km"},
        {12345, u"\\r[12.3km]", u"현위치에서 12.3km"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberRowDistanceText(c.metres), c.row) << c.metres;
        EXPECT_EQ(DistanceFromHereText(c.metres), c.preview) << c.metres;
    }
}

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

// The screen on board 54 over the demo district, opened on an area as the
// dong/li search hands it over.
class NumberScreenTest : public pickertest::PickerScreenTest {
protected:
    ChapterSchByStrNum& OpenOn(uint32_t area, int32_t chapter = kChapterSchByLotNumber) {
        m_area = area;
        CMgrConfigUIInfo::Instance()->NumberEntryArea = &m_area;
        return Open(std::make_unique<ChapterSchByStrNum>(chapter));
    }
    void ScrollTo(ChapterSchByStrNum& screen, int top) {
        auto* scroll = static_cast<NvCtrlListScroll*>(m_host->GetControl(kNumScroll));
        ASSERT_NE(scroll, nullptr);
        scroll->SetTopIndex(top);
        screen.Update();
    }
    uint32_t m_area = 0;
};

// 누리동 (103002) holds 21 lots; the list shows six rows a page.
constexpr uint32_t kNuriDong = 103002;

TEST_F(NumberScreenTest, OpeningSearchesZeroAndRowsPastTheCountChooseNothing) {
    ChapterSchByStrNum& screen = OpenOn(kNuriDong);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->NumberEntryArea, nullptr);  // taken once
    EXPECT_EQ(screen.AreaName(), u"서울특별시 한빛구 누리동");
    EXPECT_EQ(screen.LastNumber().main, 0);
    EXPECT_EQ(screen.TotalCount(), 21);
    EXPECT_EQ(RowText(kNumList, 0), "누리동 5 - 0");
    EXPECT_EQ(RowText(kNumList, 1), "누리동 6 - 2");
    // From lot 18 on: 산5, 산7-2, 산22, then three rows past the count that
    // choose nothing.
    ScrollTo(screen, 18);
    EXPECT_EQ(screen.TopIndex(), 18);
    struct Row {
        int row;
        const char* text;
        int32_t selected;  // after pressing it
    };
    const Row rows[] = {
        {0, "누리동 산 5 - 0", 18}, {1, "누리동 산 7 - 2", 19}, {2, "누리동 산 22 - 0", 20}, {3, "", 20}, {5, "", 20}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(RowText(kNumList, r.row), r.text);
        PressRow(kNumList, r.row);
        EXPECT_EQ(screen.SelectedIndex(), r.selected);
    }
}

// The building-number screen's keyword search looks around the chosen road
// within 1000 m, over every area.
class BuildingNumberProbe : public ChapterSchByStrNum {
public:
    BuildingNumberProbe() : ChapterSchByStrNum(kChapterSchByBuildingNumber) {}
    using ChapterSchByStrNum::PrepareRequest;
};

TEST_F(NumberScreenTest, TheBuildingNumberKeywordSearchLooksWithinAKilometre) {
    m_area = kNuriDong;
    CMgrConfigUIInfo::Instance()->NumberEntryArea = &m_area;
    BuildingNumberProbe& screen = Open(std::make_unique<BuildingNumberProbe>());
    ASSERT_TRUE(screen.PrepareRequest());
    EXPECT_EQ(screen.Request().nRadius, 1000u);
    EXPECT_EQ(screen.Request().uAreaCode, 0u);
}

TEST_F(NumberScreenTest, AFailedNumberSearchListsNothing) {
    // No such area: the search module answers -1.
    ASSERT_EQ(CModuleSCH::Instance()->SearchAddrLotNumber(99999999, 0, 0, 0, 0, nullptr), -1);
    ChapterSchByStrNum& screen = OpenOn(99999999);
    EXPECT_EQ(screen.TotalCount(), 0);
    EXPECT_EQ(screen.RowsOnPage(), 0);
    EXPECT_EQ(RowText(kNumList, 0), "");
    auto* scroll = static_cast<NvCtrlListScroll*>(m_host->GetControl(kNumScroll));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->m_total, 0);
}

TEST_F(NumberScreenTest, LotTypeInTheKeywordSearchWaitsForTheNextNumberSearch) {
    ChapterSchByStrNum& screen = OpenOn(kNuriDong);
    Press(kNumRadioKeyword);
    EXPECT_EQ(screen.Request().SearchKindID, kNumberKindKeyword);
    Press(kNumLotType);
    EXPECT_TRUE(screen.Mountain());
    EXPECT_EQ(Text(kNumLotType), "산번지");
    EXPECT_EQ(screen.Request().SearchKindID, kNumberKindKeyword);  // no number search
    Press(kNumRadioNumber);
    EXPECT_EQ(screen.Request().SearchKindID, kNumberKindLot);
    // The mountain search from 0: the nearest lot below the first mountain
    // lot, then the three mountain lots.
    ASSERT_EQ(screen.TotalCount(), 4);
    EXPECT_EQ(RowText(kNumList, 1), "누리동 산 5 - 0");
    Press(kNumLotType);
    EXPECT_EQ(Text(kNumLotType), "번지");
    EXPECT_EQ(screen.TotalCount(), 21);
}

}  // namespace
