// The demo district read back through every reader: the same link numbers
// in every file, names in Hangul, lanes, the toll gate and service area.
#include "tools/writers/demo_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>

#include "mapdb/cache_map_file.h"
#include "mapdb/road_network.h"
#include "mapdb/service_map.h"
#include "mapdb/small_readers.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace {

// Fixture sharing one temporary directory that holds the demo map, written once before the first
// test of the suite and deleted after the last; every test reads from the static pointer.
class DemoMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        std::string error;
        // An ASSERT inside the suite setup fails the whole suite if writing fails, and the
        // writer's error text is attached to the message.
        ASSERT_TRUE(writers::WriteDemoMap(dir->Path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static testsupport::TempDir* dir;
};
testsupport::TempDir* DemoMapTest::dir = nullptr;

// Each demo link is looked up by its number in six readers, and each answer must match the list
// the writer built the files from.
TEST_F(DemoMapTest, EveryLinkIsTheSameInEveryFile) {
    const auto& links = writers::DemoLinks();
    ASSERT_GE(links.size(), 24u);
    CMneServiceMainMapFile rg;
    CMneRoadLineMapFile line;
    CMnePathMapFile path;
    CMneNameMapFile rn;
    CMneLinkMapFile cells;
    CMneExtLaneMapFile lane;
    // Open returns 1 on success; all six readers open the same directory.
    ASSERT_EQ(rg.Open(dir->Path()), 1);
    ASSERT_EQ(line.Open(dir->Path()), 1);
    ASSERT_EQ(path.Open(dir->Path()), 1);
    ASSERT_EQ(rn.Open(dir->Path()), 1);
    ASSERT_EQ(cells.Open(dir->Path()), 1);
    ASSERT_EQ(lane.Open(dir->Path()), 1);
    for (const auto& l : links) {
        SCOPED_TRACE(l.number);
        MneLinkGuideRecord r;
        ASSERT_EQ(rg.GetLinkRecord(l.number, &r), 1);
        EXPECT_GT(r.length, 100u);
        EXPECT_EQ(r.roadClass, l.roadClass);
        EXPECT_EQ(r.twoWay, l.twoWay ? 1 : 0);
        // The name is reached through the guide record's nameId, and its UTF-16 text is converted
        // to UTF-8 so it can be compared with the writer's source string.
        const MneNameRecord* name = rn.GetName(r.nameId);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(platform::Utf16ToUtf8(name->text), l.nameUtf8);

        std::vector<MapPoint> shape;
        ASSERT_EQ(line.GetLinkShapeCopy(l.number, 0, shape), 1);
        EXPECT_EQ(shape, l.shape);

        // Every follow-on link starts where this one ends (or, travelled in
        // reverse, ends there).
        std::vector<MnePathEntry> next;
        // A link for which GetLinkPathCopy returns false has no follow-on links, and the join
        // check is skipped for it.
        if (path.GetLinkPathCopy(l.number, next)) {
            for (const auto& n : next) {
                // Demo link numbers start at 1 in list order, so the target's index is its number
                // minus one; the same linkId also carries the direction flag that MneLinkIsReverse
                // reads.
                const auto& target = links.at(MneLinkNumber(n.linkId) - 1);
                const MapPoint joint = MneLinkIsReverse(n.linkId) ? target.shape.back() : target.shape.front();
                EXPECT_EQ(joint, l.shape.back());
            }
        }

        // The tile is found by dividing the start point's coordinates by the level-2 side: with
        // side s, x = 2.5s gives column 2. Only the tile of the first point is checked.
        const int32_t side = GetLevelTileSide(2);
        std::vector<MneLinkEntry> inTile;
        ASSERT_EQ(cells.GetCellLinksCopy(l.shape.front().x / side, l.shape.front().y / side, inTile), 1);
        bool found = false;
        for (const auto& e : inTile) found |= e.linkId == l.number;
        EXPECT_TRUE(found);

        // Lane info is required only for links with two or more lanes; single-lane links are not
        // checked.
        if (l.laneCount >= 2) {
            const MneLaneInfo* info = lane.GetLaneInfo(l.number);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->value4, l.laneCount);
        }
    }
}

// The test counts exactly two toll gates and one service area across all demo links.
TEST_F(DemoMapTest, TollGateAndServiceArea) {
    const auto& links = writers::DemoLinks();
    CMneTollGateMapFile tg;
    CMneSAMapFile sa;
    ASSERT_EQ(tg.Open(dir->Path()), 1);
    ASSERT_EQ(sa.Open(dir->Path()), 1);
    // Gate 1 on the district's ramp: its own fare first; gate 2 on the
    // village's exit: the fare from gate 1 first (2500 won for a car), then
    // its own and the one from gate 4.
    const struct {
        int gate, records, firstOtherGate, firstFare;
    } kGates[] = {{1, 4, 1, 1100}, {2, 3, 1, 2500}};
    int gates = 0, areas = 0;
    for (const auto& l : links) {
        if (l.tollGate) {
            SCOPED_TRACE(l.tollGate);
            const auto* want = std::find_if(std::begin(kGates), std::end(kGates),
                                            [&](const auto& g) { return g.gate == l.tollGate; });
            ASSERT_NE(want, std::end(kGates));
            int count = 0;
            // count receives the number of records stored for the gate, and r points to the first
            // of them.
            const MneTollGateRecord* r = tg.GetTollGate(l.tollGate, &count);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(count, want->records);
            EXPECT_EQ(r[0].bytes[2], want->firstOtherGate);
            // The fare is stored little-endian in bytes 8 and 9; 2500 is 0x09C4, so byte 8 holds
            // 0xC4 and byte 9 holds 0x09.
            EXPECT_EQ(r[0].bytes[8] | r[0].bytes[9] << 8, want->firstFare);
            ++gates;
        }
        const MneServiceAreaInfo* info = sa.GetServiceArea(l.number);
        // The presence of a service area must match the link's flag exactly, so an area returned
        // for the wrong link also fails.
        EXPECT_EQ(info != nullptr, l.serviceArea);
        if (info) {
            EXPECT_EQ(std::u16string(info->name), u"푸른휴게소");
            ++areas;
        }
    }
    EXPECT_EQ(gates, 2);
    EXPECT_EQ(areas, 1);
}

TEST_F(DemoMapTest, TileContainerOnEveryLevel) {
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        // The file is rebuilt on each pass, plain first and then packed, replacing the previous
        // pass's demo.map.
        ASSERT_TRUE(platform::AtomicReplaceFile(dir->File("demo.map"), writers::BuildDemoTileContainer(packed)));
        struct File : CMneCacheMapFile {
            // FixupBlock accepts any block of at least two bytes, which is the length that the
            // check on its first two bytes needs.
            int FixupBlock(const uint8_t*, uint32_t size) override { return size >= 2; }
        } f;
        ASSERT_EQ(f.Open(dir->File("demo.map")), 1);
        MgrSharedBlock* arena = CreateSharedBlock(std::string_view("MAPDBDEMOTEST"), 1024, 1 << 20, 0);
        ASSERT_NE(arena, nullptr);
        ASSERT_EQ(f.AttachCache(arena, 1), 1);
        const MapPoint corner = writers::DemoLinks().front().shape.front();
        for (int level = 1; level <= 6; ++level) {
            const int32_t side = GetLevelTileSide(level);
            const MneTileKey key{level, corner.x / side, corner.y / side};
            uint32_t size = 0;
            int fromCache = -1;
            const uint8_t* block = f.GetBlock(key, &fromCache, &size);
            ASSERT_NE(block, nullptr) << level << " " << MneMapErrorText(f.LastError());
            // Each key is fetched only once from a freshly attached arena, so no block should come
            // from the cache.
            EXPECT_EQ(fromCache, 0);
            EXPECT_GE(block[0] | (block[1] << 8), 1);
            // Every GetBlock is paired with a ReleaseBlock before DetachCache, and the arena is
            // destroyed only after the cache is detached.
            f.ReleaseBlock(key);
        }
        f.DetachCache();
        EXPECT_EQ(DestroySharedBlock(arena), 1);
    }
}

}  // namespace
