// The region picker's ball scroll over lists of exactly twenty and of
// twenty-one entries: the search data of the demo district with two more
// provinces, one of twenty districts and one of twenty-one.
#include <gtest/gtest.h>

#include <string>

#include "screens/search/code_pickers.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "tests/screens/search/picker_fixture.h"
#include "tests/search/search_module_fixture.h"
#include "tools/writers/search_db_writer.h"
#include "uikit/ctrl_list.h"

namespace {

// Two province codes the demo data leaves free, and their district counts.
constexpr uint32_t kTwenty = 97;
constexpr uint32_t kTwentyOne = 98;
uint32_t Districts(uint32_t province) { return province == kTwenty ? 20 : 21; }

class SearchModuleWithLongLists : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        writers::SearchDbSource source = writers::DemoSearchSource(&error);
        ASSERT_FALSE(source.lotAreas.empty()) << error;
        for (const uint32_t province : {kTwenty, kTwentyOne}) {
            source.lotAreas.push_back({province, "도" + std::to_string(province), {}});
            for (uint32_t k = 1; k <= Districts(province); ++k)
                source.lotAreas.push_back({province * 100 + k, "군" + std::to_string(k), {}});
        }
        ASSERT_TRUE(writers::WriteSearchDb(m_dir.File("Search"), source, false, &error)) << error;
        ASSERT_TRUE(searchtest::StartModule(*CModuleSCH::Instance(), m_dir.Path()));
    }
    void TearDown() override { CModuleSCH::Instance()->Stop(); }

private:
    testsupport::TempDir m_dir;
};
const auto* const g_module = ::testing::AddGlobalTestEnvironment(new SearchModuleWithLongLists);

class RegionPickerScrollTest : public pickertest::PickerScreenTest {
protected:
    void TearDown() override {
        CMgrConfigUIInfo::Instance()->m_RegionPick = {};
        PickerScreenTest::TearDown();
    }
};

// Twenty entries or fewer fit the twenty cells and hide the scroll; from
// twenty-one it shows, with a line for every four entries begun.
TEST_F(RegionPickerScrollTest, TheScrollHidesAtTwentyEntriesOrFewer) {
    const struct {
        uint32_t province;
        int32_t wholeRow;
        int entries;
        bool shown;
        int32_t lines;
    } kCases[] = {
        {kTwenty, 0, 20, false, 5},
        {kTwenty, 1, 21, true, 6},
        {kTwentyOne, 0, 21, true, 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.province) + " whole row " + std::to_string(c.wholeRow));
        uint32_t code = 0;
        CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
        pick = {};
        pick.pResultCode = &code;
        pick.bWholeRow = c.wholeRow;
        ChapterRegionPicker& picker = Open(std::make_unique<ChapterRegionPicker>(kChapterRegionPicker));
        int32_t cell = -1;
        for (int k = 0; k < kRegionCells; ++k)
            if (Text(kRegionFirstCell + k) == "도" + std::to_string(c.province)) cell = kRegionFirstCell + k;
        ASSERT_NE(cell, -1);
        Press(cell);
        ASSERT_EQ(picker.ParentCode(), static_cast<int32_t>(c.province));
        EXPECT_EQ(static_cast<int>(picker.Entries().size()), c.entries);

        EXPECT_EQ(Shown(kRegionScroll), c.shown);
        auto* scroll = dynamic_cast<NvCtrlBallScroll*>(m_host->GetControl(kRegionScroll));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->m_total, c.lines);
    }
}

}  // namespace
