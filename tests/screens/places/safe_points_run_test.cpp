// The driver's safety points run whole in the program on the demo data
// root, headless, touched as a driver does: the matched position of the
// replayed drive registered with 60 km/h (its road link stored), the same
// without a GPS fix (the notice, and nothing stored even when a limit is
// pressed right after it), and the second point of a filtered list renamed
// and given another limit (exactly that point changes). What the screens
// leave in "\RegSafeDest.udt" is read back line by line ("key|type=value",
// CP949).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/nv_time.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "screens/places/safe_points.h"
#include "tests/shell/program_run_fixture.h"

namespace {

TEST(SafePointTexts, RowSpeedTextAndButtons) {
    _tagUISTRUCT_USERSAFEDEST p;
    CMgrConfigUIDataUserSafeDest::ResetItem(&p);
    p.nLimit = 60;
    p.tTime = NvTime(2009, 3, 5, 14, 0, 0).GetTime();
    const std::u16string name = u"학교 앞";
    std::copy(name.begin(), name.end(), p.PosInfo.szName);
    EXPECT_EQ(SafeLocRowText(p), u"학교 앞 [60km/h]\r09.03.05 ");
    const std::pair<int32_t, int> texts[] = {{40, 640}, {60, 642}, {120, 648}, {30, 639}, {0, 639}, {65, 639}, {130, 639}};
    for (const auto& [limit, text] : texts) EXPECT_EQ(SafeLocSpeedTextId(limit), text) << limit;
    EXPECT_EQ(SafeLocSpeedOfButton(6), 30);
    EXPECT_EQ(SafeLocSpeedOfButton(15), 120);
    EXPECT_EQ(SafeLocSpeedOfButton(16), 0);
    EXPECT_EQ(SafeLocButtonOfSpeed(60), 9);
    EXPECT_EQ(SafeLocButtonOfSpeed(65), -1);
}

struct StoredPoint {
    std::string name;
    int limit = 0;
    int link = 0;
};

std::vector<StoredPoint> ReadPoints(const std::string& path) {
    std::map<std::string, std::string> lines;
    std::vector<uint8_t> bytes;
    std::vector<StoredPoint> points;
    if (!platform::ReadWholeFile(path, bytes)) return points;
    std::u16string text;
    if (!platform::Cp949ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text))
        return points;
    const std::string utf8 = platform::Utf16ToUtf8(text);
    size_t at = 0;
    while (at < utf8.size()) {
        size_t eol = utf8.find('\n', at);
        if (eol == std::string::npos) eol = utf8.size();
        std::string line = utf8.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find('|');
        const size_t eq = line.find('=', bar == std::string::npos ? 0 : bar);
        if (bar != std::string::npos && eq != std::string::npos) lines[line.substr(0, bar)] = line.substr(eq + 1);
        at = eol + 1;
    }
    const int n = lines.count("nItemCount") ? std::stoi(lines["nItemCount"]) : 0;
    for (int i = 0; i < n; ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "SafeDest%03d.", i);
        StoredPoint p;
        p.name = lines[std::string(prefix) + "PosInfo.szName"];
        p.limit = std::stoi(lines[std::string(prefix) + "nLimit"]);
        p.link = std::stoi(lines[std::string(prefix) + "LinkID"]);
        points.push_back(p);
    }
    return points;
}

constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
constexpr const char* kBoxOnly = "touch 400 312\n";
// Board 80: the limits in two rows of five (140 x 76, 148 apart).
std::string SpeedButton(int limit) {
    const int i = limit / 10 - 3;
    return "touch " + std::to_string(40 + 148 * (i % 5) + 70) + " " + std::to_string(i < 5 ? 198 : 306) + "\n";
}
// Board 37: rows 62 high from y 108; modify below the list.
std::string Row(int row) { return "touch 170 " + std::to_string(108 + row * 62 + 31) + "\n"; }
constexpr const char* kModify = "touch 150 450\n";
// Board 79: the limit button, save, the keyboard's clear key.
constexpr const char* kSpeed = "touch 220 148\n";
constexpr const char* kSave = "touch 105 436\n";
constexpr const char* kClearKey = "touch 548 439\n";

class SafePointsRunTest : public navitest::ProgramRunFixture {
protected:
    SafePointsRunTest() : ProgramRunFixture("tests/screens/places/golden") {}
    void SetUp() override {
        ProgramRunFixture::SetUp();
        if (HasFatalFailure()) return;
        file = root + "/User/Navi/Config/RegSafeDest.udt";
    }

    std::string file;
};

// While the replayed drive is matched to a road, 60 km/h registers the
// position: one point more, with the limit and the road link.
TEST_F(SafePointsRunTest, TheMatchedPositionIsRegisteredWithItsLimit) {
    ASSERT_EQ(Run(std::string(kToDrive) + "wait 3000\nevent 136\nwait 300\nexpect-chapter 148\n" +
                  Shot("safe_speed_register") + SpeedButton(60) + "wait 300\n" + kBoxOnly +
                  "wait 300\nexpect-chapter 16\n"),
              0)
        << output;
    const std::vector<StoredPoint> points = ReadPoints(file);
    ASSERT_EQ(points.size(), 4u) << output;
    EXPECT_EQ(points.back().limit, 60);
    EXPECT_NE(points.back().link, 0);
    EXPECT_TRUE(Has("limit 60")) << output;
    ExpectGolden("safe_speed_register");
}

// Without a GPS fix the screen says so and goes back; a limit pressed at
// once after the notice registers nothing (no position, no record).
TEST_F(SafePointsRunTest, WithoutAFixNothingIsRegistered) {
    const std::string iniPath = platform::ResolveUnder(root, "App\\System.ini");
    std::vector<uint8_t> ini;
    ASSERT_TRUE(platform::ReadWholeFile(iniPath, ini));
    std::string text(ini.begin(), ini.end());
    const size_t at = text.find("GPSREPLAY|");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find('\n', at) - at + 1);
    ASSERT_TRUE(platform::AtomicReplaceFile(iniPath, text));
    ASSERT_EQ(ReadPoints(file).size(), 3u);
    ASSERT_EQ(Run(std::string(kToDrive) + "event 136\nwait 300\nexpect-chapter 148\n" + kBoxOnly + SpeedButton(30) +
                  SpeedButton(60) + "wait 300\nexpect-chapter 16\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[PLACES] chapter 148: no matched road, nothing registered")) << output;
    EXPECT_FALSE(Has("safety point \"")) << output;
    // (The load links the demo points to their roads and writes them once;
    // no point is added.)
    EXPECT_EQ(ReadPoints(file).size(), 3u);
}

// The list filtered by "ㅅㅅ" holds 새솔초교 앞 and 새솔시장 입구 (stored
// second and third): the second row renamed to 교문 with 120 km/h changes
// exactly 새솔시장 입구.
TEST_F(SafePointsRunTest, EditingTheSecondFilteredRowChangesThatPoint) {
    const std::vector<StoredPoint> before = ReadPoints(file);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(before[2].name, "새솔시장 입구");
    ASSERT_EQ(Run(std::string(kToDrive) + "event 137\nwait 300\nexpect-chapter 149\ntype ㅅㅅ\nwait 300\n" + Row(1) +
                  "wait 900\n" + Shot("safe_points_chosen") + kModify + "wait 300\nexpect-chapter 150\n" + kSpeed +
                  "wait 300\nexpect-chapter 151\n" + SpeedButton(120) + "wait 300\nexpect-chapter 150\n" +
                  kClearKey + "type ㄱㅛㅁㅜㄴ\nwait 150\n" + Shot("safe_point_edit") + kSave + "wait 300\n" +
                  kBoxOnly + "wait 300\nexpect-chapter 149\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[PLACES] chapter 149: 2 points, rows from 0: 새솔초교 앞|새솔시장 입구")) << output;
    const std::vector<StoredPoint> after = ReadPoints(file);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].name, "교문");
    EXPECT_EQ(after[2].limit, 120);
    for (int i : {0, 1}) {
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].limit, before[i].limit);
    }
    ExpectGolden("safe_points_chosen");
    ExpectGolden("safe_point_edit");
}

}  // namespace
