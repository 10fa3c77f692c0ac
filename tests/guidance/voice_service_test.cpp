// The voice service on small routes drawn as tables: links of 100 m, the
// guidance points on them, the car's travelled distance. Which kind is said
// at which stage, the speed window of the near stage, the rule that one kind
// does not speak twice while another waits, and the follow-ups.
#include "guidance/voice_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/collect_data.h"
#include "mapdb/small_readers.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "support/temp_dir.h"
#include "tools/writers/small_readers_writer.h"

namespace {

constexpr int32_t kLinkM = 100;

struct PointDef {
    int link;          // the point lies at the end of this link
    int code;
    int roadClass, lanes;
    int nextClass, nextLanes;
};

// A route of n links of 100 m, its guidance points, the origin at the start
// and the goal at the end of the last link.
tagSVCROUTEDATA Route(int n, const std::vector<PointDef>& points) {
    tagSVCROUTEDATA d;
    for (int i = 0; i < n; ++i) {
        d.linkIds.push_back(1000 + i);
        d.lengthM.push_back(kLinkM);
        d.cumLengthM.push_back(kLinkM * (i + 1));
        d.section.push_back(0);
    }
    tagSVCROADSECTION s;
    s.roadClass = points.empty() ? 3 : points.front().roadClass;
    s.lastLink = n - 1;
    d.sections.push_back(s);
    for (const PointDef& p : points) {
        tagSVCGUIDEPOINT g;
        g.flags = GUIDE_TURN;
        g.linkIndex = p.link;
        g.turnCode = p.code;
        g.roadClass = p.roadClass;
        g.laneCount = static_cast<int16_t>(p.lanes);
        g.nextRoadClass = p.nextClass;
        g.nextLaneCount = static_cast<int16_t>(p.nextLanes);
        d.guidePoints.push_back(g);
    }
    tagSVCGUIDEPOINT goal;
    goal.flags = GUIDE_GOAL;
    goal.linkIndex = n - 1;
    goal.turnCode = 318;
    goal.roadClass = goal.nextRoadClass = 6;
    goal.laneCount = goal.nextLaneCount = 2;
    d.guidePoints.push_back(goal);
    for (int k = 0; k < 2; ++k) {
        tagSVCROUTEPOINT r;
        r.linkIndex = k == 0 ? 0 : n - 1;
        r.measureM = k == 0 ? 0 : kLinkM * n;
        r.code = k == 0 ? 300 : 318;
        d.routePoints.push_back(r);
    }
    return d;
}

UISettingRecord Defaults() {
    UISettingRecord r{};
    CMgrConfigUISetting::FillDefaults(r);
    return r;
}

class VoiceServiceTest : public ::testing::Test {
protected:
    void Use(const tagSVCROUTEDATA& route, const UISettingRecord& settings = Defaults()) {
        m_route = route;
        m_voice.Init();
        m_voice.SetUserSettings(settings);
        m_voice.BindRoute(&m_route);
    }
    // One update with the car travelM from the route's start.
    std::vector<int32_t> At(int32_t travelM, int32_t speedKmh = 60) {
        tagSVCGUIDESTATE s;
        s.matchState = kSvcMatchOnRoute;
        s.travelLengthM = travelM;
        s.guidePointIndex = 0;
        for (const auto& g : m_route.guidePoints) {
            if (m_route.cumLengthM[static_cast<size_t>(g.linkIndex)] >= travelM) break;
            ++s.guidePointIndex;
        }
        s.routePointIndex = 1;
        s.hipass = m_hipass;
        m_voice.SetDriveInfo(speedKmh, 0);
        tagSVCSENTENCE out;
        if (m_voice.NextAnnouncement(s, &out) != 1) return {};
        return std::vector<int32_t>(out.ids, out.ids + out.count);
    }

    tagSVCROUTEDATA m_route;
    CMgrVoiceService m_voice;
    SvcHipassLanes m_hipass;  // of the toll gate ahead
};

TEST(VoiceStages, TablesAndTheNearWindow) {
    struct Case {
        int group;
        int32_t d;
        int stage;
    } cases[] = {
        {0, 3600, 0}, {0, 3500, 0}, {0, 3499, 7}, {0, 2050, 1}, {0, 1300, 7}, {0, 1000, 2}, {0, 600, 3},
        {0, 300, 4},  {0, 100, 5},  {0, 40, 7},   {2, 1500, 0}, {2, 1900, 0}, {3, 1000, 2}, {3, 40, 5},
        {3, 20, 6},   {4, 45, 5},   {4, 60, 7},   {5, 5000, 7}, {2, 5, 7},
        // The edges of the 500 m stage: 490 to 700 m on every road.
        {0, 700, 3},  {0, 701, 7},  {1, 490, 3},  {1, 489, 7},  {3, 700, 3},  {3, 701, 7},  {4, 700, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(VoiceStageOf(c.group, c.d), c.stage) << c.group << " " << c.d;

    // Road groups: class 0 and 1 alone; classes 2 to 7 by their lanes (4
    // and more, fewer); 8 to 15; the rest.
    struct Group {
        int roadClass, lanes, group;
    } groups[] = {{0, 1, 0}, {1, 6, 1}, {2, 4, 2}, {2, 3, 3}, {7, 4, 2}, {7, 5, 2}, {7, 3, 3},
                  {8, 6, 4}, {15, 1, 4}, {16, 4, 5}, {-1, 4, 5}};
    for (const Group& g : groups)
        EXPECT_EQ(VoiceRoadGroup(g.roadClass, g.lanes), g.group) << g.roadClass << " with " << g.lanes << " lanes";

    // Three lanes in town (group 3) at 30 km/h: 30 / 60 x (150 - 50) + 50 =
    // 100 m is the upper bound.
    EXPECT_FALSE(InNearWindow(3, 3, 30, 120));
    EXPECT_TRUE(InNearWindow(3, 3, 30, 90));
    EXPECT_TRUE(InNearWindow(3, 3, 30, 100));
    EXPECT_FALSE(InNearWindow(3, 3, 30, 101));
    // At the limit and above the stage table's window holds.
    EXPECT_TRUE(InNearWindow(3, 3, 60, 150));
    // Standing: the table's upper bound, the entry's lower bound.
    EXPECT_TRUE(InNearWindow(3, 3, 0, 150));
    EXPECT_FALSE(InNearWindow(3, 3, 0, 29));
    // Four lanes in town (group 2): the near distance by the road after it.
    EXPECT_TRUE(InNearWindow(2, 2, 30, 115));   // 30 / 60 x 70 + 80
    EXPECT_FALSE(InNearWindow(2, 4, 30, 115));  // 30 / 60 x 100 + 50 = 100
    // No column for a road after the turn of group 5: the table's window.
    EXPECT_TRUE(InNearWindow(2, 5, 30, 140));
    // Highways: 80 km/h and a near distance of 100 m.
    EXPECT_FALSE(InNearWindow(0, 0, 40, 130));  // 40 / 80 x 50 + 100 = 125
    EXPECT_TRUE(InNearWindow(0, 0, 90, 140));
    // Small roads: disabled entry, the table's 30..50.
    EXPECT_TRUE(InNearWindow(4, 4, 20, 45));
}

TEST_F(VoiceServiceTest, HighwayTurnAtItsStagesOnce) {
    // An exit (103) at the end of link 99: 10 km along a four-lane
    // expressway.
    Use(Route(120, {{99, 103, 0, 4, 1, 1}}));
    const int32_t point = 100 * kLinkM;
    EXPECT_EQ(At(point - 3600), (std::vector<int32_t>{606, 244}));
    EXPECT_TRUE(At(point - 3550).empty());  // stage 0 said once
    EXPECT_TRUE(At(point - 2200).empty());
    EXPECT_EQ(At(point - 2050), (std::vector<int32_t>{592, 244}));
    EXPECT_TRUE(At(point - 1300).empty());
    EXPECT_EQ(At(point - 1000), (std::vector<int32_t>{582, 244}));
    EXPECT_EQ(At(point - 600), (std::vector<int32_t>{577, 244}));
    // Stage 4 is off on highways by the user's grid.
    EXPECT_TRUE(At(point - 300).empty());
    EXPECT_EQ(At(point - 120, 100), (std::vector<int32_t>{521, 244}));
    EXPECT_TRUE(At(point - 20, 100).empty());
}

// Spoken names come from the name records: a record's 24-bit value is its
// clip (0: not spoken). A turn in town (group 2) at stage 0 says every name:
// the junction's clip then 532, the direction's then 519; stage 2 says none
// (the normal-road grid has both name switches off there). Without the
// extended voice bank no name is said.
TEST_F(VoiceServiceTest, NamesSpokenFromTheirRecords) {
    testsupport::TempDir dir;
    writers::NameFileBuilder builder;
    const uint32_t crossing = builder.Add("누리4가", 3119);
    const uint32_t toward = builder.Add("한빛지구", 3126, 7);
    const uint32_t silent = builder.Add("무명로");
    ASSERT_TRUE(platform::MakeDirectories(dir.File("Map")));
    ASSERT_TRUE(platform::AtomicReplaceFile(dir.File("Map/RN.ndb"), builder.Bytes()));
    CMneNameMapFile names;
    ASSERT_EQ(names.Open(dir.Path()), 1);
    const CMgrVoiceService::NameVoice voice = CMgrVoiceService::NameFileVoice(&names);
    struct Case {
        int32_t nameId;
        std::vector<int32_t> ids;
    } cases[] = {{static_cast<int32_t>(crossing), {3119}}, {static_cast<int32_t>(toward), {3126}},
                 {static_cast<int32_t>(silent), {}}, {0, {}}, {-4, {}}, {900000, {}}};
    for (const Case& c : cases) {
        const VoiceNameIds v = voice(c.nameId);
        EXPECT_EQ(std::vector<int32_t>(v.ids, v.ids + v.count), c.ids) << c.nameId;
    }

    tagSVCROUTEDATA route = Route(40, {{29, 13, 3, 4, 6, 2}});
    route.guidePoints[0].junctionName = static_cast<int32_t>(crossing);
    route.guidePoints[0].directionName1 = static_cast<int32_t>(toward);
    int32_t& extended = CMgrConfigGlobalData::Instance().m_extendWave;
    const int32_t saved = extended;
    for (int bank : {1, 0}) {
        SCOPED_TRACE(bank);
        extended = bank;
        Use(route);
        m_voice.SetNameVoice(voice);
        const int32_t point = 30 * kLinkM;
        // 2.0 km (set A 2000 m: 544 + 33 + 15), then the right turn (205).
        EXPECT_EQ(At(point - 2000), bank ? (std::vector<int32_t>{592, 3119, 532, 3126, 519, 205})
                                         : (std::vector<int32_t>{592, 205}));
        EXPECT_EQ(At(point - 1000), (std::vector<int32_t>{582, 205}));
    }
    extended = saved;
}

// A toll gate (94) at the end of a one-lane ramp (class 1) whose high-pass
// lanes are 1 to 4 of kind 1: up to stage 4 the lane numbers are called
// (2001, 1900 + n, 2004, 2008); at the near stage no lane call, and no
// 1508 since the kind is not 0. Without the lanes: no lane call, and 1508
// at the near stage.
TEST_F(VoiceServiceTest, TollGateCallsItsHighPassLanes) {
    Use(Route(40, {{29, 94, 1, 1, 6, 2}}));
    const int32_t point = 30 * kLinkM;
    m_hipass.found = 1;
    m_hipass.lanes[0] = 1;
    m_hipass.lanes[2] = 4;
    for (int i = 0; i < 4; ++i) m_hipass.numbers[i] = i + 1;
    EXPECT_EQ(At(point - 600), (std::vector<int32_t>{577, 263, 2001, 1901, 1902, 1903, 1904, 2004, 2008}));
    EXPECT_EQ(At(point - 120, 100), (std::vector<int32_t>{521, 263}));

    Use(Route(40, {{29, 94, 1, 1, 6, 2}}));
    m_hipass = SvcHipassLanes();
    EXPECT_EQ(At(point - 600), (std::vector<int32_t>{577, 263}));
    EXPECT_EQ(At(point - 120, 100), (std::vector<int32_t>{521, 263, 1508}));
}

TEST_F(VoiceServiceTest, NearStageFollowsTheSpeedWindowAndTheUserGrid) {
    UISettingRecord all = Defaults();
    for (int c = 0; c < 4; ++c) all.bArrBasicVoiceGuideNormalway[0][c] = 1;
    // A right turn in town on three lanes onto three lanes.
    Use(Route(20, {{9, 13, 3, 3, 3, 3}}), all);
    const int32_t point = 10 * kLinkM;
    EXPECT_TRUE(At(point - 120, 30).empty());
    EXPECT_EQ(At(point - 90, 30), (std::vector<int32_t>{521, 205}));
    // The default grid keeps the near stage off in town: the final call only.
    Use(Route(20, {{9, 13, 3, 3, 3, 3}}));
    EXPECT_TRUE(At(point - 90, 30).empty());
    EXPECT_EQ(At(point - 20, 30), (std::vector<int32_t>{20}));
    // Voice amount 2: the turn phrase, dropped from 40 km/h on.
    UISettingRecord two = Defaults();
    two.eTurnPointGuide = 2;
    Use(Route(20, {{9, 13, 3, 3, 3, 3}}), two);
    EXPECT_TRUE(At(point - 20, 40).empty());
    Use(Route(20, {{9, 13, 3, 3, 3, 3}}), two);
    EXPECT_EQ(At(point - 20, 39), (std::vector<int32_t>{205}));
}

TEST_F(VoiceServiceTest, OneKindDoesNotSpeakTwiceWhileAnotherWaits) {
    Use(Route(40, {{29, 19, 3, 4, 3, 4}}));
    const int32_t point = 30 * kLinkM;
    m_voice.PushVoiceId(476);
    m_voice.PushVoiceId(477);
    // The direct sentence first (its id outweighs the turn's link index),
    // then the turn, though the second direct sentence still waits.
    EXPECT_EQ(At(point - 1000), (std::vector<int32_t>{476}));
    EXPECT_EQ(At(point - 990), (std::vector<int32_t>{582, 204}));
    EXPECT_EQ(At(point - 980), (std::vector<int32_t>{477}));
    EXPECT_TRUE(At(point - 970).empty());
    EXPECT_EQ(m_voice.IsIdle(), 1);
}

TEST_F(VoiceServiceTest, FollowUpsWithinTheirGap) {
    struct Case {
        int roadClass, lanes;
        int gapLinks;
        bool followed;
    } cases[] = {
        {0, 4, 12, false},  // highway: 1200 m is too far
        {0, 4, 9, true},    // 900 m is not
        {1, 2, 10, true},   // the other road of group 1 too: 1000 m
        {1, 2, 11, false},
        {3, 3, 4, false},   // in town the limit is 300 m
        {3, 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.roadClass << " gap " << c.gapLinks);
        UISettingRecord all = Defaults();
        for (int col = 0; col < 4; ++col) all.bArrBasicVoiceGuideNormalway[0][col] = 1;
        Use(Route(60, {{19, 13, c.roadClass, c.lanes, c.roadClass, c.lanes},
                       {19 + c.gapLinks, 19, c.roadClass, c.lanes, c.roadClass, c.lanes}}),
            all);
        const std::vector<int32_t> said = At(20 * kLinkM - 100, 100);
        ASSERT_GE(said.size(), 2u);
        EXPECT_EQ(said[0], 521);
        EXPECT_EQ(said[1], 205);
        if (c.followed) {
            const int32_t gap = c.gapLinks * kLinkM;
            std::vector<int32_t> want = {521, 205, 522};
            if (gap > 300) want.push_back(CMneMakeVoiceData::DistanceId(kPhraseSetB, gap));
            want.push_back(204);
            EXPECT_EQ(said, want);
        } else {
            EXPECT_EQ(said.size(), 2u);
        }
    }
}

TEST_F(VoiceServiceTest, GoalAfterTheLastTurnAndTheRepeat) {
    Use(Route(20, {{9, 13, 3, 3, 6, 2}}));
    // Before the turn the goal waits; after it the goal speaks at its
    // stages (no final call for a route point).
    EXPECT_TRUE(At(900).empty());
    EXPECT_EQ(At(1500), (std::vector<int32_t>{577, 295}));
    EXPECT_EQ(At(1700), (std::vector<int32_t>{573, 295}));
    EXPECT_EQ(At(1900), (std::vector<int32_t>{521, 295}));
    EXPECT_TRUE(At(1985).empty());
    tagSVCGUIDESTATE s;
    s.matchState = kSvcMatchOnRoute;
    s.travelLengthM = 1400;
    s.guidePointIndex = 1;
    s.routePointIndex = 1;
    tagSVCSENTENCE out;
    ASSERT_EQ(m_voice.RepeatGuide(s, &out), 1);
    EXPECT_EQ(std::vector<int32_t>(out.ids, out.ids + out.count), (std::vector<int32_t>{578, 295}));
}

TEST_F(VoiceServiceTest, CameraEventsOncePerStageAndOffTheRouteNoTurns) {
    Use(Route(40, {{29, 19, 0, 4, 0, 4}}));
    SvcCameraEvent cam;
    cam.announce = 1;
    cam.cameraId = 77;
    cam.kind = 1;
    cam.speedLimitKmh = 100;
    cam.stage = 2;
    cam.displayedStage = 2;
    cam.distanceM = 1000;
    cam.warningType = 2;
    m_voice.SetCameraEvent(cam);
    EXPECT_EQ(m_voice.IsIdle(), 0);
    // Off the route only what waits outside the route speaks.
    tagSVCGUIDESTATE off;
    off.matchState = kSvcMatchOffReroute;
    tagSVCSENTENCE out;
    ASSERT_EQ(m_voice.NextAnnouncement(off, &out), 1);
    EXPECT_EQ(std::vector<int32_t>(out.ids, out.ids + out.count), (std::vector<int32_t>{6, 582, 390}));
    // The same camera at the same stage again: said already.
    m_voice.SetCameraEvent(cam);
    EXPECT_EQ(m_voice.NextAnnouncement(off, &out), 0);
    cam.stage = 3;
    cam.distanceM = 600;
    m_voice.SetCameraEvent(cam);
    ASSERT_EQ(m_voice.NextAnnouncement(off, &out), 1);
    EXPECT_EQ(std::vector<int32_t>(out.ids, out.ids + out.count), (std::vector<int32_t>{6, 578, 390}));
    EXPECT_EQ(m_voice.IsIdle(), 1);
}

TEST_F(VoiceServiceTest, GuidedPointsOutweighTheOneTimeCallWhichAResetForgets) {
    // Only the goal is left, at the end of link 19. A kilometre before it
    // the goal (weighed by the link index of the next guidance point, 19)
    // goes before the one-time call (1).
    Use(Route(20, {}));
    m_voice.RequestOneTimeCall();
    EXPECT_EQ(At(1000), (std::vector<int32_t>{582, 295}));
    EXPECT_EQ(At(1010), (std::vector<int32_t>{424}));
    m_voice.RequestOneTimeCall();
    m_voice.ResetGuidance();
    EXPECT_EQ(m_voice.IsIdle(), 1) << "a reset of the guidance forgets the one-time call";
}

// A sentence that cannot be built (no distance phrase beyond 500 km, none
// below 10 m) is not taken as said: it is tried again on the next update.
TEST_F(VoiceServiceTest, ASentenceThatFailsStaysDue) {
    struct Case {
        const char* what;
        std::vector<PointDef> points;
        int links;
        std::vector<int32_t> then;
    } cases[] = {
        {"a turn 500.1 km ahead, then at 500 km", {{5049, 13, 3, 3, 3, 3}}, 5100, {880, 205}},
        {"the goal 500.1 km ahead, then at 500 km", {}, 5001, {880, 295}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Use(Route(c.links, c.points));
        const int32_t at = (c.points.empty() ? c.links : c.points[0].link + 1) * kLinkM - 500100;
        EXPECT_TRUE(At(at).empty());
        EXPECT_EQ(At(at + 100), c.then);
    }
    // The notice 5 m before its link has no phrase: it keeps waiting (the
    // goal, 1305 m ahead, is in no stage).
    Use(Route(20, {}));
    m_voice.SetPendingNotice(7);
    EXPECT_TRUE(At(695).empty());
    EXPECT_EQ(m_voice.IsIdle(), 0);
}

// At the near stage a right turn with no name of its own is "at the next
// crossing" (492) when a road of another name ends less than 131 m before
// it, found walking back to the previous guidance point. Links of 100 m;
// the previous point at the end of link 5, the turn at the end of link 9.
TEST_F(VoiceServiceTest, NextCrossingFoundWalkingBackToThePreviousPoint) {
    constexpr int32_t kTurnRoad = 1, kCrossRoad = 2, kPreviousRoad = 3;
    struct Case {
        const char* what;
        int32_t link8, link7;   // road names of the links before the turn's
        int previousClasses;     // road class before and after the previous point
        int32_t spoken;
    } cases[] = {
        {"another road ends 100 m before", kCrossRoad, kTurnRoad, 3, 492},
        {"the turn's own road, the other 200 m before", kTurnRoad, kCrossRoad, 3, 205},
        {"unnamed, then the other road 200 m before", 0, kCrossRoad, 3, 205},
        {"the previous point's road", kPreviousRoad, kTurnRoad, 3, 205},
        {"the previous point between roads of class 12", kCrossRoad, kTurnRoad, 12, 205},
    };
    UISettingRecord all = Defaults();
    for (int col = 0; col < 4; ++col) all.bArrBasicVoiceGuideNormalway[0][col] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagSVCROUTEDATA route = Route(20, {{5, 19, c.previousClasses, 3, c.previousClasses, 3}, {9, 13, 3, 3, 3, 3}});
        route.sections.clear();
        route.section.clear();
        for (int i = 0; i < 20; ++i) {
            tagSVCROADSECTION s;
            s.roadClass = 3;
            s.nameId = i == 8 ? c.link8 : i == 7 ? c.link7 : i == 5 ? kPreviousRoad : kTurnRoad;
            s.firstLink = s.lastLink = i;
            route.sections.push_back(s);
            route.section.push_back(i);
        }
        Use(route, all);
        EXPECT_EQ(At(10 * kLinkM - 90, 30), (std::vector<int32_t>{521, c.spoken}));
    }
}

}  // namespace
