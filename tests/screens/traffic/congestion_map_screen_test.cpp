// The second broadcaster's congestion maps on their boards: the road map's
// stored tab (a field of its own, out of range opens the first tab and is
// stored back), the section map's position count (doubled for the
// summaries 8336-8347 only) and a damaged handed-on record that lays no
// positions.
#include "screens/traffic/congestion_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/global_data.h"
#include "settings/handover.h"
#include "tests/shell/shell_board_fixture.h"
#include "tools/writers/cttsum_link_writer.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class MbcMapScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        StartHost();
        // The road map's four tabs: 8324, 401, 8323, 5319.
        m_root.Write("TPEG/MBC/CTTSUM.LNK", Bytes(writers::BuildCttsumCatalogue({
                                               {"수도권", 100000, 0, 0, 0, 0},
                                               {"경부고속도로", 100001, 8324, 6, 0, 0},
                                               {"서해안고속도로", 100002, 401, 4, 0, 0},
                                               {"영동고속도로", 100003, 8323, 5, 0, 0},
                                               {"부산도시고속", 100004, 5319, 3, 0, 0},
                                           })));
        m_root.Write("TPEG/MBC/SPEED.DAT", Bytes(writers::BuildCttsumSpeed({{8324001, "가", "나"}})));
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), m_savedRoot);
        std::fill(std::begin(global.m_rootFolder), std::end(global.m_rootFolder), u'\0');
        const std::string path = m_root.Path();
        std::copy(path.begin(), path.end(), global.m_rootFolder);
    }
    void TearDown() override {
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(m_savedRoot), std::end(m_savedRoot), global.m_rootFolder);
        ShellBoardTest::TearDown();
    }

    testsupport::TempDir m_root;
    char16_t m_savedRoot[CMgrConfigGlobalData::kTextChars] = {};
};

TEST_F(MbcMapScreenTest, TheRoadMapOpensOnItsOwnStoredTab) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    struct Case {
        int32_t stored, tab, summary;
    } cases[] = {{0, 1, 8324}, {5, 1, 8324}, {-1, 1, 8324}, {1, 1, 8324}, {4, 4, 5319}, {2, 2, 401}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        info->SetTrafficTabMBC(c.stored);
        info->SetTrafficTab(7);
        info->SetTrafficWord(3);
        ChapterMBCCTTSUMRoadMap screen;
        screen.OnInitBoard();
        EXPECT_EQ(screen.CurrentTab(), c.tab);
        EXPECT_EQ(info->GetTrafficTabMBC(), c.tab);
        EXPECT_EQ(screen.Section().summaryIndex, c.summary);
        // The first broadcaster's page and the traffic word stay as they were.
        EXPECT_EQ(info->GetTrafficTab(), 7);
        EXPECT_EQ(info->GetTrafficWord(), 3);
    }
    info->SetTrafficTabMBC(1);
    ChapterMBCCTTSUMRoadMap screen;
    screen.OnInitBoard();
    screen.OnControlEvent(9, 0, 0);
    EXPECT_EQ(info->GetTrafficTabMBC(), 3);
    // A tab's section is taken without doubling.
    EXPECT_EQ(screen.PositionCount(), 5);
}

TEST_F(MbcMapScreenTest, TheSectionMapDoublesTheCountOf8336To8347AndLaysNothingOfADamagedRecord) {
    struct Case {
        int32_t summary, count, positions;
    } cases[] = {
        {8335, 5, 5}, {8336, 5, 10}, {8347, 5, 10}, {8348, 5, 5}, {8340, 256, 512}, {8324, 0x7FFFFFFF, 0},
        {8324, 257, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.summary << " " << c.count);
        tagCTTSUMSECTION section;
        section.code = 100001;
        section.summaryIndex = c.summary;
        section.positionCount = c.count;
        StoreTrafficSection(section);
        ChapterMBCCTTSUMMap screen;
        screen.OnInitBoard();
        EXPECT_EQ(screen.PositionCount(), c.positions);
    }
}

}  // namespace
