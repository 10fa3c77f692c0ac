// Drives heard end to end on the demo district: the route guided by the
// guidance module, the car driven by the route simulation on the program's
// clock, each sentence taken as channel 0 plays it. The expected
// announcements are worked out by hand from the district
// (tools/writers/demo_map.h, demo_drives.h) and the stage windows:
//
//   main avenue: 누리대로 is of class 3 with four lanes (road group 2), the
//   right turn (13) at 누리4가 lies three blocks (about 2650 m) from the
//   start, onto 들꽃길 (class 6, two lanes: group 3); the goal is in the
//   middle of that block, about 445 m after the turn. Group 2 speaks at
//   stage 0 (1500 m and more), 2 (900-1100), 3 (490-700), 4 (250-400),
//   stage 5 is off in the default normal-road grid, and the final call at
//   10-30 m is the chime (20) at voice amount 1.
//
//   expressway: west on the expressway (class 0, four lanes: group 0) from
//   the east end of the link beyond 하늘IC. The rest area is the guidance
//   point at 하늘IC, 2832 m on; the exit onto the ramp (103) at 별빛IC 4250 m
//   further; the toll gate (94, 1100 won for vehicle class 1) at the ramp's
//   end, the ramp being of class 1 (group 1); the goal in the middle of
//   별빛길's second block. Highways speak at stages 0, 1, 2, 3 and 5 (the
//   default highway grid has stage 4 off). Cameras on the way: a speed
//   camera (kind 1, 100 km/h) in the middle of each expressway link, the
//   westward section pair (kinds 7 and 8, 2800 m) near the ends of the
//   eastern link, a speed camera (50 km/h) in the middle of the ramp and the
//   school zones (kind 2, 30 km/h) in the middle of each 별빛길 block. The
//   default camera switches warn speed cameras on highways at stages 2 and
//   3, the other kinds (7 and 8 among them) at stage 3, and in town at
//   stages 3 and 4; a camera is said again as it is passed (stage 5). The
//   road ahead is walked only where it goes on (not onto the ramp at the
//   exit), so the ramp's camera is first seen from the ramp, 446 m ahead.
//
// Spoken names: every name record of the district carries its clip in the
// extended bank (3101 on). A turn speaks the junction name (then 532, "at")
// where the first content switch of its stage is on, the direction names
// (then 519, "toward") where the second is: everything at stage 0; in town
// the junction name at stage 4 only (normal-road rows 0010 and 0110 over
// stages 2, 3, 4, 5); on highways the junction name at stages 3 and 5, the
// direction names at 2, 3 and 5 (rows 0011 and 0111 over stages 1, 2, 3, 5),
// an exit leaving the direction names out at stage 5. A rest area speaks
// its own name (the second name of the links leading into it) instead of
// the plain "rest area" (227).
//
// The voice banks are tones, one per clip of the demo vocabulary (its
// codecs), as long as the clip's words.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "guidance/voice_service.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/cached_folder.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/guide_drive_run.h"
#include "tools/writers/voice_bank_writer.h"

namespace {

bool WriteToneBanks(const std::string& mapFolder) {
    const std::string path = writers::FindDemoVocabulary();
    std::vector<uint8_t> bytes;
    std::vector<writers::VocabularyEntry> entries;
    if (path.empty() || !platform::ReadWholeFile(path, bytes, nullptr) ||
        !writers::ParseVocabulary(std::string(bytes.begin(), bytes.end()), entries, nullptr))
        return false;
    std::vector<writers::BankClip> clips;
    for (const auto& e : entries) {
        int syllables = 0;
        for (unsigned char c : e.text) syllables += (c & 0xC0) != 0x80 && c != ' ';
        const int samples = 22050 * (120 + 40 * syllables) / 1000;
        std::vector<int16_t> pcm(static_cast<size_t>(samples));
        const double hz = 300.0 + (e.id % 17) * 20.0;
        for (int i = 0; i < samples; ++i) pcm[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / 22050));
        writers::BankClip clip;
        if (!writers::MakeBankClip(e.id, e.codec, pcm, clip)) return false;
        clips.push_back(std::move(clip));
    }
    return writers::WriteVoiceBanks(mapFolder, clips);
}

bool WriteRoot(const std::string& dir) {
    return writers::WriteDemoMap(dir) && WriteToneBanks(platform::ResolveUnder(dir, "Map"));
}

const int32_t kNuri4ga = static_cast<int32_t>(writers::DemoNameClip("누리4가"));
const int32_t kByeolbitIC = static_cast<int32_t>(writers::DemoNameClip("별빛IC"));
const int32_t kHanbitJigu = static_cast<int32_t>(writers::DemoNameClip("한빛지구"));
const int32_t kPureunRestArea = static_cast<int32_t>(writers::DemoNameClip("푸른휴게소"));

struct Expected {
    int kind, stage;
    int32_t code;
    std::vector<int32_t> clips;  // empty: checked by the test itself
    int32_t nearM, farM;         // the distance window
};

// At 30 km/h, below every limit on the way. The main street has a speed
// camera (kind 1, 50 km/h) in the middle of each block; in town speed
// cameras are warned at stages 3 (490-700 m) and 4 (200-400 m, the chime)
// and said again as they are passed. The first block's camera is 441 m
// ahead at the start: between the windows, it is warned at once at the stage
// it is shown at (3) with its distance.
const std::vector<Expected> kMainAvenue = {
    {kVoiceTurn, 0, 13, {}, 2600, 2700},
    {kVoiceCamera, 3, 1, {}, 400, 450},
    {kVoiceCamera, 4, 1, {3}, 200, 400},
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceCamera, 3, 1, {6, 579, 385}, 490, 700},
    {kVoiceCamera, 4, 1, {3}, 200, 400},
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceCamera, 3, 1, {6, 579, 385}, 490, 700},
    {kVoiceTurn, 2, 13, {582, 205}, 900, 1100},
    {kVoiceCamera, 4, 1, {3}, 200, 400},
    {kVoiceTurn, 3, 13, {577, 205}, 490, 700},
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceTurn, 4, 13, {573, kNuri4ga, 532, 205}, 250, 400},
    {kVoiceTurn, 6, 13, {20}, 10, 30},
    {kVoiceRoutePoint, 4, 318, {573, 295}, 250, 400},
    {kVoiceRoutePoint, 5, 318, {521, 295}, 30, 150},
    {kVoiceDirect, 7, 501, {501}, 0, 0},
    {kVoiceDirect, 7, 472, {472}, 0, 0},
};

// At 30 km/h nothing is over its limit and every stage is heard.
const std::vector<Expected> kExpressway = {
    {kVoiceCamera, 2, 1, {6, 582, 390}, 900, 1100},
    {kVoiceCamera, 3, 1, {6, 579, 390}, 490, 700},
    {kVoiceTurn, 1, 93, {592, kPureunRestArea, 421}, 1700, 2100},  // rest area, none after it
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceTurn, 2, 93, {582, kPureunRestArea, 421}, 900, 1100},
    {kVoiceTurn, 3, 93, {577, kPureunRestArea, 421}, 490, 700},
    {kVoiceTurn, 5, 93, {521, kPureunRestArea, 421}, 30, 118},      // 30 / 80 x 50 + 100
    {kVoiceTurn, 0, 103, {739, kByeolbitIC, 532, kHanbitJigu, 519, 244}, 4001, 4499},
    {kVoiceCamera, 3, 7, {6, 579, 467, 390}, 490, 700},
    {kVoiceCamera, 5, 7, {7, 469, 479}, 0, 0},          // the section starts
    {kVoiceCamera, 2, 1, {6, 582, 390}, 900, 1100},
    {kVoiceCamera, 3, 1, {6, 579, 390}, 490, 700},
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceTurn, 1, 103, {592, 244}, 1700, 2100},
    {kVoiceCamera, 3, 8, {6, 579, 468, 390}, 490, 700},
    {kVoiceTurn, 2, 103, {582, kHanbitJigu, 519, 244}, 900, 1100},
    {kVoiceCamera, 5, 8, {7, 470}, 0, 0},               // the section ends
    {kVoiceTurn, 3, 103, {577, kByeolbitIC, 532, kHanbitJigu, 519, 244}, 490, 700},
    {kVoiceTurn, 5, 103, {521, kByeolbitIC, 532, 244}, 30, 118},
    {kVoiceCamera, 3, 1, {6, 576, 385}, 440, 450},      // the ramp's camera
    {kVoiceTurn, 3, 94, {577, 263, 524, 1219, 1254}, 490, 700},
    {kVoiceCamera, 5, 1, {7}, 0, 0},
    {kVoiceCamera, 3, 2, {6, 579, 487, 383}, 490, 700},
    {kVoiceTurn, 5, 94, {521, 263, 524, 1219, 1254, 1508}, 30, 118},
    {kVoiceCamera, 4, 2, {3}, 200, 400},
    {kVoiceRoutePoint, 2, 318, {582, 295}, 900, 1100},
    {kVoiceCamera, 5, 2, {7}, 0, 0},
    {kVoiceRoutePoint, 3, 318, {577, 295}, 490, 700},
    {kVoiceCamera, 3, 2, {6, 579, 487, 383}, 490, 700},
    {kVoiceRoutePoint, 4, 318, {573, 295}, 250, 400},
    {kVoiceCamera, 4, 2, {3}, 200, 400},
    {kVoiceRoutePoint, 5, 318, {521, 295}, 30, 150},
    {kVoiceDirect, 7, 501, {501}, 0, 0},
    {kVoiceDirect, 7, 472, {472}, 0, 0},
};

bool Same(const Expected& e, const writers::GuideDriveAnnouncement& a) {
    return e.kind == a.kind && e.stage == a.stage && e.code == a.code;
}

// The camera chime alone: the stage-4 call, or the over-speed alarm that
// repeats while the car is above a camera's limit.
bool Chime(int kind, const std::vector<uint32_t>& clips) {
    return kind == kVoiceCamera && clips.size() == 1 && clips[0] >= 3 && clips[0] <= 5;
}

// What is said, chimes left out, is the expected list (chimes left out) in
// its order: at a higher speed a stage may pass while the channel still
// speaks, never out of turn.
void ExpectInOrder(const std::vector<Expected>& expected, const std::vector<writers::GuideDriveAnnouncement>& said,
                   const std::string& description) {
    size_t at = 0;
    for (const auto& a : said) {
        if (Chime(a.kind, a.clips)) continue;
        while (at < expected.size() &&
               (!Same(expected[at], a) ||
                Chime(expected[at].kind, std::vector<uint32_t>(expected[at].clips.begin(), expected[at].clips.end()))))
            ++at;
        ASSERT_LT(at, expected.size()) << "out of order:\n" << description;
        ++at;
    }
}

class VoiceDriveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        ASSERT_TRUE(testsupport::CopyCachedFolder("voice-drive-root", WriteRoot, s_dir->Path()));
        s_session = new writers::GuideDriveSession();
        std::string error;
        ASSERT_TRUE(s_session->Open(s_dir->Path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_session;
        s_session = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }

    static std::vector<writers::GuideDriveAnnouncement> Drive(const writers::DemoDrive& drive, int speedKmh) {
        writers::GuideDriveOptions o;
        o.drive = drive;
        o.speedKmh = speedKmh;
        std::vector<writers::GuideDriveAnnouncement> said;
        std::string error;
        EXPECT_TRUE(s_session->Run(o, &said, &error)) << error;
        return said;
    }

    // Never two sentences at once, and every sentence sounds for as long as
    // its clips.
    static void CheckAudio(const std::vector<writers::GuideDriveAnnouncement>& said) {
        for (size_t i = 0; i < said.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& a = said[i];
            if (i > 0) {
                EXPECT_GE(a.timeMs, said[i - 1].timeMs + said[i - 1].audioMs);
            }
            std::vector<uint8_t> wave;
            ASSERT_TRUE(s_session->Banks().BuildSentence(a.clips.data(), a.clips.size(), wave));
            uint64_t clipBytes = 0;
            for (uint32_t id : a.clips) {
                EXPECT_GT(s_session->Banks().GetDecodedSize(id), 0u) << "clip " << id;
                clipBytes += s_session->Banks().GetDecodedSize(id);
            }
            ASSERT_EQ(wave.size(), 44 + clipBytes);
            EXPECT_EQ(a.audioMs, clipBytes * 1000 / 44100);
            int peak = 0;
            for (size_t k = 44; k + 1 < wave.size(); k += 2)
                peak = std::max(peak, std::abs(static_cast<int16_t>(wave[k] | wave[k + 1] << 8)));
            EXPECT_GT(peak, 2000);
        }
    }

    static inline testsupport::TempDir* s_dir = nullptr;
    static inline writers::GuideDriveSession* s_session = nullptr;
};

std::string Describe(const std::vector<writers::GuideDriveAnnouncement>& said) {
    std::string s;
    for (const auto& a : said) {
        s += "kind " + std::to_string(a.kind) + " stage " + std::to_string(a.stage) + " code " + std::to_string(a.code) +
             " at " + std::to_string(a.distanceM) + " m:";
        for (uint32_t id : a.clips) s += " " + std::to_string(id);
        s += "\n";
    }
    return s;
}

TEST_F(VoiceDriveTest, MainAvenueRightTurnAndGoal) {
    const auto said = Drive(writers::DemoDriveMainAvenue(), 30);
    ASSERT_EQ(said.size(), kMainAvenue.size()) << Describe(said);
    for (size_t i = 0; i < said.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "announcement " << i << "\n" << Describe(said));
        const Expected& e = kMainAvenue[i];
        EXPECT_EQ(said[i].kind, e.kind);
        EXPECT_EQ(said[i].stage, e.stage);
        EXPECT_EQ(said[i].code, e.code);
        if (e.farM > 0) {
            EXPECT_GE(said[i].distanceM, e.nearM);
            EXPECT_LE(said[i].distanceM, e.farM);
        }
        if (!e.clips.empty()) {
            EXPECT_EQ(std::vector<int32_t>(said[i].clips.begin(), said[i].clips.end()), e.clips);
        }
    }
    // The first call speaks the distance: 2.6 or 2.7 km ahead (set A), at
    // 누리4가, a right turn.
    ASSERT_FALSE(said.empty());
    ASSERT_EQ(said[0].clips.size(), 4u);
    EXPECT_TRUE(said[0].clips[0] == 598 || said[0].clips[0] == 599) << said[0].clips[0];
    EXPECT_EQ(said[0].clips[1], static_cast<uint32_t>(kNuri4ga));
    EXPECT_EQ(said[0].clips[2], 532u);
    EXPECT_EQ(said[0].clips[3], 205u);
    // The first camera with its distance in set A: 400-449 m (575) or 450 m
    // and more (576), and its limit.
    ASSERT_EQ(said[1].clips.size(), 3u);
    EXPECT_EQ(said[1].clips[0], 6u);
    EXPECT_TRUE(said[1].clips[1] == 575 || said[1].clips[1] == 576) << said[1].clips[1];
    EXPECT_EQ(said[1].clips[2], 385u);
    CheckAudio(said);
}

TEST_F(VoiceDriveTest, ExpresswayCamerasSectionTollAndRestArea) {
    const auto said = Drive(writers::DemoDriveExpressway(), 30);
    // The goal's block has a school zone at its middle: passing it after the
    // arrival may still be said.
    ASSERT_GE(said.size(), kExpressway.size()) << Describe(said);
    for (size_t i = 0; i < kExpressway.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "announcement " << i << "\n" << Describe(said));
        const Expected& e = kExpressway[i];
        ASSERT_TRUE(Same(e, said[i]));
        EXPECT_EQ(std::vector<int32_t>(said[i].clips.begin(), said[i].clips.end()), e.clips);
        if (e.farM > 0) {
            EXPECT_GE(said[i].distanceM, e.nearM);
            EXPECT_LE(said[i].distanceM, e.farM);
        }
    }
    for (size_t i = kExpressway.size(); i < said.size(); ++i) EXPECT_EQ(said[i].kind, kVoiceCamera);
    // The section: 2800 m at 100 km/h allow 100.8 s; active from its start
    // camera to its end camera.
    EXPECT_EQ(said[9].sectionActive, 1);
    EXPECT_EQ(said[9].sectionLengthM, 2800);
    EXPECT_DOUBLE_EQ(said[9].sectionAllowedS, 100.8);
    EXPECT_EQ(said[14].sectionActive, 1);
    EXPECT_GT(said[14].sectionDrivenM, said[10].sectionDrivenM);
    EXPECT_EQ(said[16].sectionActive, 0);
    CheckAudio(said);
}

TEST_F(VoiceDriveTest, ExpresswayKeepsItsOrderAtThreeSpeeds) {
    for (int speed : {30, 60, 100}) {
        SCOPED_TRACE(speed);
        auto said = Drive(writers::DemoDriveExpressway(), speed);
        // The goal's block has a school zone at its middle, by the goal:
        // when the car is too fast for it, it is warned of before the
        // arrival, else as it is passed after: not part of the list.
        bool nearGoal = false;
        std::vector<writers::GuideDriveAnnouncement> kept;
        for (const auto& a : said) {
            if (nearGoal && a.kind == kVoiceCamera) continue;
            if (a.kind == kVoiceRoutePoint && a.stage == 5) nearGoal = true;
            kept.push_back(a);
        }
        said = kept;
        ExpectInOrder(kExpressway, said, Describe(said));
        ASSERT_GE(said.size(), 20u) << Describe(said);
        EXPECT_EQ(said.back().code, 472);
        CheckAudio(said);
    }
}

TEST_F(VoiceDriveTest, MainAvenueKeepsItsOrderAtThreeSpeeds) {
    for (int speed : {30, 60, 100}) {
        SCOPED_TRACE(speed);
        const auto said = Drive(writers::DemoDriveMainAvenue(), speed);
        ExpectInOrder(kMainAvenue, said, Describe(said));
        ASSERT_GE(said.size(), 8u) << Describe(said);
        EXPECT_EQ(said.front().stage, 0);
        EXPECT_EQ(said.back().code, 472);
        // Above the 50 km/h of the main street's cameras the alarm repeats,
        // never more often than every 5 s.
        uint32_t lastAlarm = 0;
        bool alarmed = false;
        for (const auto& a : said) {
            if (!Chime(a.kind, a.clips) || a.stage == 4) continue;
            if (alarmed) {
                EXPECT_GE(a.timeMs - lastAlarm, CMgrVoiceService::kOverSpeedRepeatMs);
            }
            lastAlarm = a.timeMs;
            alarmed = true;
        }
        EXPECT_EQ(alarmed, speed > 50);
        CheckAudio(said);
    }
}

}  // namespace
