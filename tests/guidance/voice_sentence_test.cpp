// The sentence builders: distance, stage, price, lane and limit phrases from
// the vocabulary's tables, the order of the parts of each announcement, and
// the user's voice choices read from a settings record.
#include "guidance/voice_sentence.h"

#include <gtest/gtest.h>

#include <vector>

#include "guidance/toll_price.h"
#include "settings/ui_setting.h"

namespace {

// Copies only the first count ids into a vector, so whole sentences compare with EXPECT_EQ and
// print in full when they differ; any ids past count are ignored.
std::vector<int32_t> Ids(const tagSVCSENTENCE& s) { return std::vector<int32_t>(s.ids, s.ids + s.count); }

// Fills the ids in the order given with n.ids[n.count++] and no bound check, so every list passed
// here must fit in VoiceNameIds.ids.
VoiceNameIds Name(std::initializer_list<int32_t> ids) {
    VoiceNameIds n;
    for (int32_t id : ids) n.ids[n.count++] = id;
    return n;
}

// Each row pairs a phrase set and a distance in metres with the expected id. The rows sit on
// edges: in set A, 14 m still gives 544 and 15 m gives 545, and 4000 m gives 608 in set A but 738
// in set C.
TEST(VoiceSentence, DistancePhrasesOfTheThreeSets) {
    struct Case {
        int set;
        int32_t d;
        int32_t id;
    } cases[] = {
        {kPhraseSetC, 10, 674},     {kPhraseSetC, 300, 703},   {kPhraseSetC, 500, 707},   {kPhraseSetC, 1000, 712},
        {kPhraseSetC, 3000, 732},   {kPhraseSetC, 4000, 738},  {kPhraseSetA, 4000, 608},  {kPhraseSetA, 4200, 739},
        {kPhraseSetA, 4500, 739},   {kPhraseSetA, 10, 544},    {kPhraseSetA, 14, 544},    {kPhraseSetA, 15, 545},
        {kPhraseSetB, 300, 638},    {kPhraseSetB, 301, 638},   {kPhraseSetB, 325, 639},   {kPhraseSetB, 550, 643},
        {kPhraseSetA, 3100, 602},   {kPhraseSetA, 3250, 603},  {kPhraseSetB, 3450, 669},  {kPhraseSetC, 3550, 735},
        {kPhraseSetA, 3650, 606},   {kPhraseSetA, 3800, 607},  {kPhraseSetC, 4100, 738},  {kPhraseSetB, 4400, 739},
        {kPhraseSetA, 9999, 749},   {kPhraseSetA, 10000, 750}, {kPhraseSetA, 15500, 756}, {kPhraseSetC, 100000, 840},
        {kPhraseSetC, 250000, 855}, {kPhraseSetA, 500000, 880},
        // Nothing to say: below 10 m (also below 5 m, which a plain look-up
        // would send to the 4 km phrase) and beyond 500 km.
        {kPhraseSetA, 9, 0},        {kPhraseSetC, 4, 0},       {kPhraseSetC, 0, 0},       {kPhraseSetB, -20, 0},
        {kPhraseSetA, 500001, 0},   {7, 500, 0},
    };
    for (const Case& c : cases) {
        // Names the set and distance, so a failure among the many rows can be traced to its row.
        SCOPED_TRACE(testing::Message() << "set " << c.set << " d " << c.d);
        // An expected 0 marks "nothing to say", and set 7, which is none of the three sets,
        // expects it too.
        EXPECT_EQ(CMneMakeVoiceData::DistanceId(c.set, c.d), c.id);
    }
}

TEST(VoiceSentence, LongDistancesStagesLimitsAndCameraKinds) {
    // The long-distance table answers from 1000 m up to at least 300000 m, and 600000 m is past
    // its end.
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(1000), 1050);
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(12400), 1061);
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(50000), 1099);
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(70000), 979);
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(300000), 860);
    EXPECT_EQ(CMneMakeVoiceData::LongDistanceId(600000), 0);

    // Rows are stages 1 to 5 and columns are the sets read as 0 to 2; stage 5 expects 521 in every
    // set, while stages 1 to 4 differ per set.
    const int32_t stages[5][3] = {{592, 657, 722}, {582, 647, 712}, {577, 642, 707}, {573, 638, 703}, {521, 521, 521}};
    for (int stage = 1; stage <= 5; ++stage)
        for (int set = 0; set < 3; ++set) EXPECT_EQ(CMneMakeVoiceData::StageId(set, stage), stages[stage - 1][set]);
    // Stages 0 and 6 lie outside 1 to 5 and have no stage phrase.
    EXPECT_EQ(CMneMakeVoiceData::StageId(kPhraseSetA, 6), 0);
    EXPECT_EQ(CMneMakeVoiceData::StageId(kPhraseSetA, 0), 0);

    struct Limit {
        int kmh;
        int32_t id;
    } limits[] = {{30, 383}, {50, 385}, {60, 386}, {100, 390}, {110, 391}, {120, 392}, {20, 0}, {130, 0}, {0, 0}, {255, 0}};
    for (const Limit& l : limits) EXPECT_EQ(CMneMakeVoiceData::SpeedLimitId(l.kmh), l.id) << l.kmh;

    // Kinds 2 to 30 that are checked map to ids, while 31 and -1 fall outside and give 0.
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(2), 487);
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(7), 467);
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(22), 357);
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(30), 363);
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(31), 0);
    EXPECT_EQ(CMneMakeVoiceData::CameraKindId(-1), 0);
}

// After the lead-in 524 come one or more ids that depend on the amount, for example three for
// 12500 and one for 3000. Zero and -2 each get a single id and no lead-in. Prices that can't be
// said give an empty list.
TEST(VoiceSentence, PricesSpokenByTheirGroups) {
    struct Case {
        int32_t price;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, {423}},
        {12500, {524, 1228, 1220, 1262}},
        {3000, {524, 1274}},
        {1100, {524, 1219, 1254}},
        {50, {524, 1253}},
        {999999, {524, 1245, 1236, 1227, 1271}},
        {100000, {524, 1292}},
        {2030, {524, 1273}},      // the 30 won below a step are not said
        {-2, {427}},
        {-1, {}},
        {kTollNoFare, {}},        // the toll file's "no fare" is no price
        {40, {}},                 // nothing that can be said: no lead-in either
        {1000000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        // Declared inside the loop, so each case starts from a new sentence and the empty cases
        // show that PriceIds left count at 0.
        tagSVCSENTENCE s;
        CMneMakeVoiceData::PriceIds(c.price, &s);
        EXPECT_EQ(Ids(s), c.ids);
    }
}

TEST(VoiceSentence, TurnAnnouncementsInOrder) {
    CMneMakeVoiceData make;
    VoiceTurnInput in;
    in.turnCode = 13;
    in.phraseSet = kPhraseSetA;
    in.stage = 3;
    in.junction = Name({3101});
    in.direction1 = Name({3201});
    in.direction2 = Name({3202});
    tagSVCSENTENCE s;
    // The second argument is the road group, and 1 means a sentence was built. The expected order
    // is stage phrase, junction, 532, then the second direction before the first, 519, and the
    // turn phrase.
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 3101, 532, 3202, 3201, 519, 205}));

    // Stage 0 speaks the distance; set C ends the junction name with 531,
    // set B with nothing; no names, no phrases.
    in.stage = 0;
    // At stage 0 the lead-in comes from distanceM: 3600 m in set C gives 736, where stage 3 gave
    // 577.
    in.distanceM = 3600;
    in.phraseSet = kPhraseSetC;
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{736, 3101, 531, 3202, 3201, 519, 205}));
    // Set B drops the id after the junction, and clearing direction2 removes that name from the
    // sentence.
    in.phraseSet = kPhraseSetB;
    in.direction2 = VoiceNameIds();
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{671, 3101, 3201, 519, 205}));
    // With no names left, only the distance phrase and the turn phrase remain.
    in.junction = in.direction1 = VoiceNameIds();
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{671, 205}));

    // The final call by the voice amount; the near stage with a named
    // crossing just before the point.
    in.stage = 6;
    // At stage 6 the whole sentence is one id chosen by voiceAmount: 20 for amount 1, the turn
    // phrase 205 for amount 2.
    in.voiceAmount = 1;
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{20}));
    in.voiceAmount = 2;
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{205}));
    in.stage = 5;
    // At the near stage, nearbyCrossing swaps the turn phrase 205 for 492 after 521.
    in.nearbyCrossing = 1;
    ASSERT_EQ(make.TurnAnnouncement(in, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{521, 492}));

    // Ramps skip the names; codes without a phrase and distances without
    // one fail with an empty list.
    in = VoiceTurnInput();
    // Starts from a fresh input, so the names, phrase set and voice amount set above no longer
    // apply. Code 83 at stage 2 leaves the junction name out.
    in.turnCode = 83;
    in.stage = 2;
    in.junction = Name({3101});
    ASSERT_EQ(make.TurnAnnouncement(in, 0, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{582, 265}));
    in.turnCode = 58;
    // A code with no phrase fails with return 0 and leaves an empty sentence rather than a
    // part-built one.
    EXPECT_EQ(make.TurnAnnouncement(in, 0, &s), 0);
    EXPECT_EQ(s.count, 0);
    in.turnCode = 13;
    in.stage = 0;
    // 4 m at stage 0 is below the 10 m floor of DistanceId, so the whole announcement fails.
    in.distanceM = 4;
    EXPECT_EQ(make.TurnAnnouncement(in, 0, &s), 0);
    EXPECT_EQ(s.count, 0);
    // Stage 7 fails too; 6 is the last stage that builds a sentence here.
    in.stage = 7;
    EXPECT_EQ(make.TurnAnnouncement(in, 0, &s), 0);
}

TEST(VoiceSentence, RoadNamesRampsSideRoadsAndSpecialCodes) {
    // A single input carries direction, next-road and junction names for every row, and each row
    // sets only the code, stage and group. Which names appear therefore follows from the code:
    // code 96 keeps only the next road, 3301.
    CMneMakeVoiceData make;
    tagSVCSENTENCE s;
    VoiceTurnInput in;
    in.direction1 = Name({3201});
    in.nextRoad = Name({3301});
    in.junction = Name({3101});
    struct Case {
        int code, stage, group;
        std::vector<int32_t> ids;
    } cases[] = {
        {41, 2, 2, {647, 3201, 519, 3301, 280}},        // road-name turn, set B
        {96, 2, 2, {647, 3301, 226}},                   // the tunnel: no direction names
        {100, 3, 0, {707, 540, 3201, 519, 230}},        // ramp entry, set C
        {111, 5, 0, {521, 541, 3301, 543}},             // at the near stage the road's name
        {103, 2, 0, {582, 3101, 532, 3201, 519, 244}},  // ramp exit in the caller's set
        {115, 5, 0, {521, 3101, 532, 201}},
        {30, 2, 0, {582, 3101, 532, 3201, 519, 253}},   // side road on a highway
        {31, 5, 1, {521, 260}},
        {30, 2, 3, {582, 3101, 532, 3201, 519, 253}},   // elsewhere a plain turn
        {56, 1, 2, {592, 3101, 532, 3201, 519, 1545, 205}},
        {123, 2, 2, {582, 3101, 532, 3201, 519, 446, 431, 543}},
        {135, 2, 2, {582, 3101, 532, 3201, 519, 435, 448}},
        {121, 2, 2, {582, 3101, 532, 3201, 519, 260, 319}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        in.turnCode = c.code;
        in.stage = c.stage;
        // ASSERT inside the loop returns from the test at the first failed build, so later rows
        // are not run after one fails.
        ASSERT_EQ(make.TurnAnnouncement(in, c.group, &s), 1);
        EXPECT_EQ(Ids(s), c.ids);
    }
}

TEST(VoiceSentence, RoutePointsFollowUpsRestAreasAndFixedCalls) {
    CMneMakeVoiceData make;
    tagSVCSENTENCE s;
    // RoutePoint takes the stage, distance, code and one more value. At stage 0 the distance is
    // spoken (800 m gives 580). At stage 5 with a fourth argument of 1, the sentence starts with
    // 522 and adds a distance phrase at 700 m but not at 250 m.
    ASSERT_EQ(make.RoutePoint(4, 0, 318, 0, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{573, 295}));
    ASSERT_EQ(make.RoutePoint(0, 800, 302, 0, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{580, 297}));
    ASSERT_EQ(make.RoutePoint(5, 250, 301, 1, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{522, 296}));
    ASSERT_EQ(make.RoutePoint(5, 700, 320, 1, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{522, 579, 295}));
    EXPECT_EQ(make.RoutePoint(2, 0, 300, 0, &s), 0);

    // A follow-up 200 m away gives 522 and the turn phrase; at 900 m the set B phrase 646 comes
    // between them, as the service test also expects only for gaps over 300 m.
    ASSERT_EQ(make.FollowUpTurn(200, 19, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{522, 204}));
    ASSERT_EQ(make.FollowUpTurn(900, 13, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{522, 646, 205}));

    // A distance of 12400 m is spoken as LongDistanceId(12400), which is 1061, between 517 and
    // 518. A name takes the place of 227, and -1 and 60000 end the sentence in 421 and 422
    // instead.
    ASSERT_EQ(make.RestArea(93, 2, 0, VoiceNameIds(), 12400, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{582, 227, 517, 1061, 518}));
    ASSERT_EQ(make.RestArea(93, 3, 0, Name({3401}), -1, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 3401, 421}));
    ASSERT_EQ(make.RestArea(93, 3, 0, Name({3401}), 60000, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 3401, 422}));
    ASSERT_EQ(make.RestArea(155, 0, 1500, VoiceNameIds(), 5000, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{587, 227, 463}));

    // The distance is looked up in set C (500 m gives 707) and followed by 1518; 5 m has no
    // phrase, so the call fails.
    ASSERT_EQ(make.DistanceCall(500, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{707, 1518}));
    EXPECT_EQ(make.DistanceCall(5, &s), 0);
    ASSERT_EQ(make.AreaSlogan(3500, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{1322, 3500}));
    // The second argument picks the id after the name: 3 gives 1323 and 2 gives 1321, each
    // followed by 1314.
    ASSERT_EQ(make.JunctionName(Name({3101}), 3, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{18, 3101, 1323, 1314}));
    // An id of 0 is never appended.
    ASSERT_EQ(make.JunctionName(Name({0, 3102}), 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{18, 3102, 1321, 1314}));
    // An id of 0 appends nothing, so nothing is built and the call returns 0.
    EXPECT_EQ(make.SingleId(0, &s), 0);
}

TEST(VoiceSentence, TollGatesWithPricesAndBothLaneForms) {
    CMneMakeVoiceData make;
    tagSVCSENTENCE s;
    // Only the first count entries are read. With count 3 the lane call is 2001, then 1900 plus
    // each lane number (1, 2, 12 give 1901, 1902, 1912), then 2004 and 2008.
    const int32_t lanes[7] = {1, 2, 12, 4, 5, 6, 7};
    ASSERT_EQ(make.TollGate(3, 0, 1100, 0, lanes, 3, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 263, 524, 1219, 1254, 2001, 1901, 1902, 1912, 2004, 2008}));
    // Seven lane numbers, or none: no lane call; at the near stage never.
    ASSERT_EQ(make.TollGate(3, 0, 1100, 0, lanes, 7, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 263, 524, 1219, 1254}));
    ASSERT_EQ(make.TollGate(3, 0, 0, 0, lanes, 0, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{577, 263, 423}));
    // At stage 5 the lanes are dropped even with count 2.
    ASSERT_EQ(make.TollGate(5, 0, 1100, 0, lanes, 2, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{521, 263, 524, 1219, 1254}));
    // kTollNoFare leaves out the price entirely, not even 423, so only the stage and gate ids
    // remain.
    ASSERT_EQ(make.TollGate(2, 0, kTollNoFare, 0, lanes, 0, &s), 1);
    EXPECT_EQ(Ids(s), (std::vector<int32_t>{582, 263}));
    // The older base bank: the lane kind's call.
    make.SetBaseCompat(1);
    struct Older {
        int kind;
        std::vector<int32_t> ids;
    } older[] = {{0, {582, 263, 423, 538, 1317, 479}}, {1, {582, 263, 423, 420, 479}}, {2, {582, 263, 423, 1318, 479}}};
    for (const Older& o : older) {
        ASSERT_EQ(make.TollGate(2, 0, 0, o.kind, lanes, 2, &s), 1);
        EXPECT_EQ(Ids(s), o.ids) << o.kind;
    }
}

TEST(VoiceSentence, CameraWarningsByKindAndStage) {
    CMneMakeVoiceData make;
    tagSVCSENTENCE s;
    struct Case {
        int mode, kind, stage, limit, d, shown, style, second;
        std::vector<int32_t> ids;
    } cases[] = {
        {0, 1, 3, 100, 600, 3, 1, 0, {6, 578, 390}},
        {0, 1, 2, 100, 1000, 2, 1, 0, {6, 582, 390}},
        {0, 2, 3, 30, 500, 3, 1, 0, {6, 577, 487, 383}},
        {0, 3, 2, 60, 900, 2, 1, 0, {6, 582, 538, 366, 386}},
        {0, 4, 3, 50, 450, 3, 1, 0, {6, 576, 368}},
        {0, 7, 2, 100, 1000, 2, 1, 0, {6, 582, 467, 390}},
        {0, 8, 3, 100, 500, 3, 1, 0, {6, 577, 468, 390}},
        {0, 22, 3, 0, 250, 3, 1, 1, {6, 341, 357}},
        {0, 22, 3, 0, 250, 3, 1, 0, {6, 538, 357}},
        {0, 5, 2, 50, 900, 2, 1, 0, {6, 538, 466}},
        {0, 17, 3, 0, 500, 3, 1, 0, {6, 538, 364}},
        {0, 1, 4, 100, 300, 4, 1, 0, {3}},
        {0, 1, 4, 100, 300, 4, 2, 0, {4}},
        {0, 1, 4, 100, 300, 4, 3, 0, {5}},
        {0, 22, 4, 0, 300, 4, 3, 0, {}},
        {0, 1, 5, 100, 100, 5, 1, 0, {7}},
        {0, 7, 5, 100, 100, 5, 1, 0, {7, 469, 479}},
        {0, 8, 5, 100, 100, 5, 1, 0, {7, 470}},
        {0, 3, 5, 60, 100, 5, 1, 0, {}},
        {0, 25, 5, 0, 100, 5, 1, 0, {}},
        {1, 1, 5, 80, 100, 5, 1, 0, {522, 388}},
        {1, 7, 5, 100, 100, 5, 1, 0, {522, 467}},
        {1, 8, 5, 100, 100, 5, 1, 0, {522, 468}},
        {1, 22, 5, 0, 100, 5, 1, 0, {522, 357}},
        {1, 6, 5, 0, 100, 5, 1, 0, {522, 371}},
        // A limit outside the clip table is left unsaid.
        {0, 1, 3, 140, 600, 3, 1, 0, {6, 578}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stage " << c.stage << " mode " << c.mode);
        ASSERT_EQ(make.CameraIds(c.mode, c.kind, c.stage, c.limit, c.d, c.shown, c.style, c.second, &s), 1);
        EXPECT_EQ(Ids(s), c.ids);
    }
    // Stages 0 and 6 and kind 31 fail, and the last failed call leaves the sentence empty.
    EXPECT_EQ(make.CameraIds(0, 1, 0, 100, 600, 3, 1, 0, &s), 0);
    EXPECT_EQ(make.CameraIds(0, 1, 6, 100, 600, 3, 1, 0, &s), 0);
    EXPECT_EQ(make.CameraIds(0, 31, 3, 100, 600, 3, 1, 0, &s), 0);
    EXPECT_EQ(s.count, 0);
}

TEST(VoiceSentence, UserChoicesFromTheSettingsRecord) {
    UISettingRecord r{};
    // Choices are read from the record only in Load, so each later change to r is followed by a
    // fresh Load before it is checked.
    CMgrConfigUISetting::FillDefaults(r);
    CMneVoiceGuideUserSetting u;
    u.Load(r);
    // Highway grid 1111 / 0011 / 0111 / 0111 / 1111 over stages 1, 2, 3, 5.
    EXPECT_TRUE(u.StageEnabled(0, 0, 0));
    EXPECT_TRUE(u.StageEnabled(0, 1, 0));
    EXPECT_TRUE(u.StageEnabled(1, 5, 0));
    EXPECT_FALSE(u.StageEnabled(0, 4, 0));
    EXPECT_FALSE(u.StageEnabled(0, 6, 0));
    EXPECT_FALSE(u.ContentSwitch(0, 1, 1, 0));
    EXPECT_TRUE(u.ContentSwitch(0, 3, 1, 0));
    EXPECT_FALSE(u.ContentSwitch(0, 1, 2, 0));
    EXPECT_TRUE(u.ContentSwitch(0, 2, 2, 0));
    EXPECT_TRUE(u.ContentSwitch(0, 1, 4, 0));
    EXPECT_FALSE(u.ContentSwitch(0, 1, 5, 0));  // no row for switches 5 and 6
    EXPECT_TRUE(u.ContentSwitch(0, 0, 6, 0));   // stage 0 has every switch
    // Normal grid 1110 / 0010 / 0110 / 0110 / 1110 over stages 2, 3, 4, 5.
    EXPECT_TRUE(u.StageEnabled(2, 2, 0));
    EXPECT_TRUE(u.StageEnabled(3, 4, 0));
    EXPECT_FALSE(u.StageEnabled(3, 5, 0));
    EXPECT_FALSE(u.StageEnabled(4, 1, 0));
    EXPECT_TRUE(u.StageEnabled(4, 6, 0));
    EXPECT_FALSE(u.ContentSwitch(2, 6, 1, 0));
    EXPECT_TRUE(u.ContentSwitch(2, 6, 1, 1));  // paused: switches on at stage 6
    EXPECT_FALSE(u.StageEnabled(5, 0, 0));     // group 5 never speaks

    // Camera kinds by their mask bits and the stage table.
    EXPECT_TRUE(u.CameraKindEnabled(1));
    EXPECT_FALSE(u.CameraKindEnabled(31));
    // With every bit below 0x100000 set except 0x800, kinds 20 and 21 are off while 22 stays on.
    r.nSafeDriveGuideItem = 0xFFFFF & ~0x800;
    u.Load(r);
    EXPECT_FALSE(u.CameraKindEnabled(20));
    EXPECT_FALSE(u.CameraKindEnabled(21));
    EXPECT_TRUE(u.CameraKindEnabled(22));
    // [0][0] 0110 (stage 4 first): highway speed cameras at stages 3 and 2.
    EXPECT_EQ(u.FirstCameraStage(1, 0), 2);
    EXPECT_FALSE(u.CameraStageEnabled(1, 0, 1));
    EXPECT_TRUE(u.CameraStageEnabled(1, 0, 3));
    EXPECT_FALSE(u.CameraStageEnabled(1, 0, 4));
    EXPECT_FALSE(u.CameraStageEnabled(1, 0, 5));
    // [0][1] 1100: elsewhere at stages 4 and 3.
    EXPECT_EQ(u.FirstCameraStage(2, 3), 3);
    // [1][0] 0100 and [1][1] 1000 for the other kinds; the caution points
    // (kind 17) read the same row.
    EXPECT_EQ(u.FirstCameraStage(4, 0), 3);
    EXPECT_EQ(u.FirstCameraStage(4, 2), 4);
    EXPECT_EQ(u.FirstCameraStage(17, 2), 4);
    EXPECT_TRUE(u.CameraStageEnabled(22, 2, 5));
    // With the mask at 0 no kind is enabled, and the first stage comes back as 7, past every
    // stage.
    r.nSafeDriveGuideItem = 0;
    u.Load(r);
    EXPECT_EQ(u.FirstCameraStage(1, 0), 7);

    // Car type 9 gives vehicle class 1, eTurnPointGuide 0 gives voice amount 1, and
    // nEtcVoiceGuideItem 2 leaves rest areas on but slogans and junction names off.
    r.eCarType = 9;
    r.eTurnPointGuide = 0;
    r.nEtcVoiceGuideItem = 2;
    u.Load(r);
    EXPECT_EQ(u.VehicleClass(), 1);
    EXPECT_EQ(u.VoiceAmount(), 1);
    EXPECT_FALSE(u.AreaSlogansOn());
    EXPECT_TRUE(u.RestAreasOn());
    EXPECT_FALSE(u.JunctionNamesOn());
}

}  // namespace
