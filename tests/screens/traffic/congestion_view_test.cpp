// What the congestion screens compute: the derived summaries, the overlay
// picture ids of both broadcasters and of the united map, the united walk
// over a region's link records, the titles, and the speed table's stretch
// rows (pairing, chaining, the second summary).
#include "screens/traffic/congestion_view.h"
#include "screens/traffic/traffic_screen_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// Summaries by index; a missing index has none.
struct FakeEngine {
    std::map<int32_t, CttsumSummary> summaries;
    std::vector<int32_t> asked;
    CttsumFetch Fetch() {
        return [this](int32_t index, CttsumSummary& out) {
            asked.push_back(index);
            const auto it = summaries.find(index);
            if (it == summaries.end()) return 0;
            out = it->second;
            return 1;
        };
    }
    // Position p gets level levels[p - 1] and speed 10 x p.
    void Add(int32_t index, const std::vector<uint8_t>& levels) {
        CttsumSummary s;
        s.count = static_cast<int>(levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            s.levels[i] = levels[i];
            s.speeds[i] = static_cast<uint8_t>(10 * (i + 1));
        }
        summaries[index] = s;
    }
};

TEST(SectionSummary, DerivedIndexesAreCutFromTheirSourceByTable) {
    FakeEngine engine;
    CttsumSummary source;
    source.count = 200;
    for (int i = 0; i < 200; ++i) source.levels[i] = static_cast<uint8_t>(i);
    source.time.wHour = 7;
    engine.summaries[9001] = source;
    engine.summaries[9002] = source;
    engine.summaries[9002].count = 40;   // shorter than 9022's table reaches

    struct Case {
        int32_t index;
        int count;                       // table entries - 1
        std::vector<std::pair<int, int>> bytes;   // result byte k = source byte b
    } cases[] = {
        {9011, 83, {{0, 1}, {7, 8}, {8, 12}, {44, 78}, {83, 117}}},
        {9012, 92, {{0, 7}, {5, 18}, {45, 82}, {46, 83}, {47, 118}, {92, 163}}},
        {9021, 25, {{0, 1}, {5, 6}, {6, 13}, {12, 25}, {25, 38}}},
        {9022, 27, {{0, 5}, {16, 29}, {17, 30}, {18, 39}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CttsumSummary out;
        ASSERT_EQ(GetSectionSummary(c.index, engine.Fetch(), out), 1);
        EXPECT_EQ(out.count, c.count);
        EXPECT_EQ(out.time.wHour, 7);
        for (const auto& [k, b] : c.bytes) EXPECT_EQ(out.levels[k], b) << "byte " << k;
    }
    // 9022 reaches bytes 40 to 48 of a 40-byte source: no data there.
    CttsumSummary out;
    ASSERT_EQ(GetSectionSummary(9022, engine.Fetch(), out), 1);
    EXPECT_EQ(out.levels[19], 255);
    EXPECT_EQ(out.levels[27], 255);

    // Any other index is fetched as it is; a missing source fails.
    engine.Add(9005, {1, 2});
    ASSERT_EQ(GetSectionSummary(9005, engine.Fetch(), out), 1);
    EXPECT_EQ(out.count, 2);
    engine.summaries.erase(9001);
    EXPECT_EQ(GetSectionSummary(9011, engine.Fetch(), out), 0);
    EXPECT_EQ(GetSectionSummary(9999, engine.Fetch(), out), 0);
}

TEST(OverlayIds, LevelsChooseThePictureOfEachBroadcaster) {
    struct Case {
        uint8_t level;
        int32_t ytn;
        int32_t mbc;
    } cases[] = {
        {0, 90050035, 90050034}, {1, 90050031, 90050031}, {2, 90050032, 90050032},
        {3, 90050033, 90050033}, {4, 90050034, 90050033}, {255, 90050035, 90050034},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        EXPECT_EQ(YtnOverlayId(9005, 3, c.level), c.ytn);
        EXPECT_EQ(MbcOverlayId(9005, 3, c.level), c.mbc);
    }
    EXPECT_EQ(IdImageName(YtnOverlayId(1, 2, 4)), u"ID_00010024");
    EXPECT_EQ(IdImageName(kYtnLegendId), u"ID_99999999");
    EXPECT_EQ(UnitedOverlayId(1, 9005, 3, 2), 190050032);
    EXPECT_EQ(UnitedImageName(UnitedOverlayId(7, 8002, 12, 4)), u"780020124");
    EXPECT_EQ(UnitedImageName(100000000), u"100000000");
}

TEST(UnitedWalk, StaysInTheRegionAndTakesEveryLevelByteAsItIs) {
    FakeEngine engine;
    engine.Add(9005, {1, 3, 255, 0, 5, 9, 10});
    engine.Add(9006, {4, 2});
    engine.summaries[9005].time.wHour = 9;
    const std::vector<tagCTTSUMLINK> links = {{1, 9005, 1}, {1, 9005, 3}, {1, 9006, 1}, {2, 9005, 2},
                                              {2, 9005, 4}, {2, 9006, 2}, {3, 9006, 1}};
    std::vector<int64_t> ids;
    TPEGSystemTime time;
    // Level 255 at position 3 of 9005 on region 1: 1 x 100000000 + 9005 x
    // 10000 + 3 x 10 + 255.
    ASSERT_EQ(BuildUnitedOverlays(links, 1, engine.Fetch(), &ids, &time), 1);
    EXPECT_EQ(ids, (std::vector<int64_t>{190050011, 190050285, 190060014}));
    EXPECT_EQ(time.wHour, 9);
    // Region 2 begins with 9005 again: no picture of region 3 joins it.
    ASSERT_EQ(BuildUnitedOverlays(links, 2, engine.Fetch(), &ids, &time), 1);
    EXPECT_EQ(ids, (std::vector<int64_t>{290050023, 290050040, 290060022}));
    // 0, 5, 9 and 10 as they are too.
    ASSERT_EQ(BuildUnitedOverlays({{6, 9005, 4}, {6, 9005, 5}, {6, 9005, 6}, {6, 9005, 7}}, 6, engine.Fetch(), &ids,
                                  &time),
              1);
    EXPECT_EQ(ids, (std::vector<int64_t>{690050040, 690050055, 690050069, 690050080}));
    // A position past the summary's size has no data.
    ASSERT_EQ(BuildUnitedOverlays({{4, 9006, 3}}, 4, engine.Fetch(), &ids, &time), 1);
    EXPECT_TRUE(ids.empty());

    // A summary that fails ends the walk with 0.
    engine.summaries.erase(9006);
    EXPECT_EQ(BuildUnitedOverlays(links, 1, engine.Fetch(), &ids, &time), 0);
    EXPECT_EQ(ids, (std::vector<int64_t>{190050011, 190050285}));
    // No record for the region: summary 0 is asked for the time.
    engine.asked.clear();
    EXPECT_EQ(BuildUnitedOverlays(links, 5, engine.Fetch(), &ids, &time), 0);
    EXPECT_EQ(engine.asked, (std::vector<int32_t>{0}));
}

TEST(CongestionTitleText, ShowsTheDataTimeOrDashes) {
    TPEGSystemTime time;
    EXPECT_EQ(CongestionTitle(u"올림픽대로", time), u"올림픽대로 (--:--)");
    time.wHour = 8;
    time.wMinute = 5;
    EXPECT_EQ(CongestionTitle(u"올림픽대로", time), u"올림픽대로 (08:05)");
    // Midnight of a dated time is still a time.
    TPEGSystemTime midnight;
    midnight.wYear = 2026;
    EXPECT_EQ(CongestionTitle(u"전국", midnight), u"전국 (00:00)");
}

tagCTTSUMSPEED Row(int32_t code, const char16_t* from, const char16_t* to) {
    tagCTTSUMSPEED r;
    r.code = code;
    std::memcpy(r.fromName, from, std::char_traits<char16_t>::length(from) * 2);
    std::memcpy(r.toName, to, std::char_traits<char16_t>::length(to) * 2);
    return r;
}

struct Expected {
    const char16_t* from;
    const char16_t* to;
    int32_t forwardSpeed, backwardSpeed, forwardLevel, backwardLevel;
};

void ExpectStretches(const std::vector<StretchRow>& rows, const std::vector<Expected>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CttsumName(rows[i].fromName, 16), expected[i].from);
        EXPECT_EQ(CttsumName(rows[i].toName, 16), expected[i].to);
        EXPECT_EQ(rows[i].forwardSpeed, expected[i].forwardSpeed);
        EXPECT_EQ(rows[i].backwardSpeed, expected[i].backwardSpeed);
        EXPECT_EQ(rows[i].forwardLevel, expected[i].forwardLevel);
        EXPECT_EQ(rows[i].backwardLevel, expected[i].backwardLevel);
    }
}

TEST(Stretches, PairsTakeBothDirectionsAndAnUnpairedRowHasNoBackward) {
    FakeEngine engine;
    engine.Add(9007, {1, 2, 3, 4});
    // Position 4 is past what the rows name: position 5 has no data.
    const std::vector<tagCTTSUMSPEED> rows = {Row(9007001, u"가", u"나"), Row(9007003, u"나", u"다"),
                                              Row(9007002, u"나", u"가"), Row(9007005, u"다", u"라")};
    const std::vector<StretchRow> out = PairStretches(rows, engine.summaries[9007]);
    ExpectStretches(out, {{u"가", u"나", 10, 20, 1, 2}, {u"나", u"다", 30, 0, 3, 0}, {u"다", u"라", 0, 0, 0, 0}});
}

TEST(Stretches, ChainingTurnsStretchesToReadAsOneRoad) {
    FakeEngine engine;
    engine.Add(9007, {1, 2, 3, 4, 1, 2});
    // Stored against the road's direction: 나->가 first, then 나->다, then
    // 라->다 whose to-name equals the previous one's.
    const std::vector<tagCTTSUMSPEED> rows = {Row(9007001, u"나", u"가"), Row(9007002, u"가", u"나"),
                                              Row(9007003, u"나", u"다"), Row(9007005, u"라", u"다")};
    std::vector<StretchRow> out = PairStretches(rows, engine.summaries[9007]);
    ChainStretches(out);
    ExpectStretches(out, {{u"가", u"나", 20, 10, 2, 1}, {u"나", u"다", 30, 0, 3, 0}, {u"다", u"라", 0, 50, 0, 1}});
}

TEST(Stretches, TheSecondSummaryFillsMissingSpeeds) {
    StretchRow a;
    std::memcpy(a.fromName, u"가", 2);
    std::memcpy(a.toName, u"나", 2);
    a.forwardSpeed = 40;
    StretchRow b = a;
    b.forwardSpeed = 0;
    std::memcpy(b.fromName, u"나", 2);
    std::memcpy(b.toName, u"다", 2);
    std::vector<StretchRow> first = {a, b};
    // The second list: 다->나 (swapped against b) and 가->나 (same as a).
    StretchRow s1;
    std::memcpy(s1.fromName, u"다", 2);
    std::memcpy(s1.toName, u"나", 2);
    s1.forwardSpeed = 15;
    s1.backwardSpeed = 25;
    StretchRow s2 = a;
    s2.forwardSpeed = 99;
    s2.backwardSpeed = 35;
    MergeSecondStretches(first, {s1, s2});
    // a keeps its own forward speed and takes the backward one; b takes
    // the swapped row's speeds the other way round.
    EXPECT_EQ(first[0].forwardSpeed, 40);
    EXPECT_EQ(first[0].backwardSpeed, 35);
    EXPECT_EQ(first[1].forwardSpeed, 25);
    EXPECT_EQ(first[1].backwardSpeed, 15);
    EXPECT_EQ(SecondSummaryOf(9504).index, 9505);
    EXPECT_EQ(SecondSummaryOf(9504).firstSpeedRow, 2828);
    EXPECT_EQ(SecondSummaryOf(9506).firstSpeedRow, 2858);
    EXPECT_EQ(SecondSummaryOf(9005).index, 0);
    EXPECT_EQ(SpeedText(45), u"45 km/h");
}

// The congestion screens poll the data time when more than 5000 ms have
// passed since the last poll, and refresh only when it has changed.
TEST(SummaryTimePollTest, TheDataTimeIsPolledAfterMoreThan5000Ms) {
    TPEGSystemTime now;
    now.wYear = 2026, now.wMonth = 12, now.wDay = 13, now.wHour = 9;
    SummaryTimePoll poll([&now] { return now; });
    EXPECT_TRUE(poll.Poll(1000));  // the first update takes the time
    poll.ClearRefresh();
    struct Step {
        uint32_t tickMs;
        uint16_t minute;  // the data time's minute from this step on
        bool refresh;
    } steps[] = {
        {1500, 1, false},   // changed, but only 500 ms after the last poll
        {6000, 1, false},   // 5000 ms: not more
        {6001, 1, true},    // the change is seen
        {11002, 1, false},  // polled again: no change
        {12000, 2, false},  // changed 998 ms after that poll
        {16002, 2, false},
        {16003, 2, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tickMs);
        now.wMinute = s.minute;
        EXPECT_EQ(poll.Poll(s.tickMs), s.refresh);
        poll.ClearRefresh();
    }
}

}  // namespace
