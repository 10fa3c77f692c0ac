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

struct Expected {
    int kind, stage;
    int32_t code;
    std::vector<int32_t> clips;  // empty: checked by the test itself
    int32_t nearM, farM;         // the distance window
};

const std::vector<Expected> kMainAvenue = {
    {kVoiceTurn, 0, 13, {}, 2600, 2700},
    {kVoiceTurn, 2, 13, {582, 205}, 900, 1100},
    {kVoiceTurn, 3, 13, {577, 205}, 490, 700},
    {kVoiceTurn, 4, 13, {573, 205}, 250, 400},
    {kVoiceTurn, 6, 13, {20}, 10, 30},
    {kVoiceRoutePoint, 4, 318, {573, 295}, 250, 400},
    {kVoiceRoutePoint, 5, 318, {521, 295}, 30, 150},
    {kVoiceDirect, 7, 501, {501}, 0, 0},
    {kVoiceDirect, 7, 472, {472}, 0, 0},
};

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
    const auto said = Drive(writers::DemoDriveMainAvenue(), 60);
    ASSERT_EQ(said.size(), kMainAvenue.size()) << Describe(said);
    for (size_t i = 0; i < said.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "announcement " << i << "\n" << Describe(said));
        const Expected& e = kMainAvenue[i];
        EXPECT_EQ(said[i].kind, e.kind);
        EXPECT_EQ(said[i].stage, e.stage);
        EXPECT_EQ(said[i].code, e.code);
        if (e.kind != kVoiceDirect) {
            EXPECT_GE(said[i].distanceM, e.nearM);
            EXPECT_LE(said[i].distanceM, e.farM);
        }
        if (!e.clips.empty()) {
            EXPECT_EQ(std::vector<int32_t>(said[i].clips.begin(), said[i].clips.end()), e.clips);
        }
    }
    // The first call speaks the distance: 2.6 or 2.7 km ahead (set A), a
    // right turn.
    ASSERT_FALSE(said.empty());
    ASSERT_EQ(said[0].clips.size(), 2u);
    EXPECT_TRUE(said[0].clips[0] == 598 || said[0].clips[0] == 599) << said[0].clips[0];
    EXPECT_EQ(said[0].clips[1], 205u);
    CheckAudio(said);
}

TEST_F(VoiceDriveTest, MainAvenueKeepsItsOrderAtThreeSpeeds) {
    for (int speed : {30, 60, 100}) {
        SCOPED_TRACE(speed);
        const auto said = Drive(writers::DemoDriveMainAvenue(), speed);
        // What is said is the expected list in its order; at a higher speed a
        // stage may pass while the channel still speaks, never out of turn.
        size_t at = 0;
        for (const auto& a : said) {
            while (at < kMainAvenue.size() &&
                   !(kMainAvenue[at].kind == a.kind && kMainAvenue[at].stage == a.stage && kMainAvenue[at].code == a.code))
                ++at;
            ASSERT_LT(at, kMainAvenue.size()) << "out of order:\n" << Describe(said);
            ++at;
        }
        ASSERT_GE(said.size(), 6u) << Describe(said);
        EXPECT_EQ(said.front().stage, 0);
        EXPECT_EQ(said.back().code, 472);
        CheckAudio(said);
    }
}

}  // namespace
