// The driver's journey on the demo root, run whole as a driver does it
// (tools/journey/journey.txt, then restart.txt): the program starts, the
// name search from the drive screen finds 가람로한식당 typed by touches, the
// route is planned and guided after the countdown, the car (the recorded
// drive "Journey/JourneyDrive.gps", tools/writers/journey_drive.h) turns left one
// crossing early at 누리4가, a new route is planned and guided, the car
// arrives; the program is closed and started again on a parked receiver.
// The run's record (--record) is compared with the journey written down
// from the district's map, and its pictures with goldens (a pixel differs
// when a channel is off by more than 8, at most 0.5 % may).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "tests/shell/journey_fixture.h"

namespace {

// The record's lines that tell the journey, without their times: notes,
// screens, sentences (clip ids), the re-route and the arrival. Statuses and
// pictures are left out (the ducking statuses come with every sentence).
std::vector<std::string> JourneyLines(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        std::string body = "{" + line.substr(comma + 1);
        for (const char* kind : {"{\"note\":", "{\"chapter\":", "{\"reroute\":", "{\"arrival\":", "{\"run\":"}) {
            if (body.rfind(kind, 0) == 0) lines.push_back(body);
        }
        if (body.rfind("{\"voice\":", 0) == 0) {
            // The clips only: kind, stage and distance follow the list.
            lines.push_back(body.substr(0, body.find(']') + 1) + "}");
        }
    }
    return lines;
}

// Written from the demo district (tools/writers/demo_map.h, the clip words of
// tools/demo_voice/vocabulary.txt): the route east on 누리대로 to 누리5가 and
// left ("2.9킬로미터 앞 누리5가 에서 좌회전", the crossing named), a speed camera of 50 km/h in the middle of
// every block of 누리대로 ("전방에 700미터 앞 제한속도 50킬로미터", the chime
// at 400 m, "카메라 지점입니다" at it), the left turn at 누리4가 off the route,
// the re-route sentence, the new route north on 들꽃길 to 마루로 (one-way
// east) 1.6 km ahead and three right turns around the block to the place on
// its right-hand side, "잠시 후 목적지입니다", and the two arrival sentences.
const char* const kExpected[] = {
    R"({"run":"start"})",
    R"({"note":"1 the program starts and reaches the map screen"})",
    R"({"chapter":3})",
    R"({"chapter":16})",
    R"({"voice":[505]})",   // 위성 신호를 잡았습니다, with the fix after the first
    R"({"note":"2 the name search from the drive screen: 가람로한식당 typed by touches"})",
    R"({"chapter":6})",
    R"({"chapter":40})",
    R"({"voice":[7]})",     // the first block's camera, passed while the car rolls out
    R"({"note":"3 the route is planned; guidance starts after the countdown once the car moves"})",
    R"({"chapter":18})",
    R"({"chapter":21})",
    R"({"chapter":16})",
    R"({"note":"4 the car drives along the route; the driver zooms the map out one step"})",
    R"({"voice":[471]})",   // the drive screen's guidance start prompt, with the next fix
    // 2.9킬로미터 앞 누리5가 에서 좌회전, with the first fix once the prompt is said
    R"({"voice":[601,3120,532,204]})",
    R"({"voice":[6,579,385]})",
    R"({"voice":[3]})",
    R"({"voice":[7]})",
    R"({"voice":[6,579,385]})",
    R"({"voice":[3]})",
    R"({"voice":[7]})",
    R"({"voice":[6,579,385]})",
    R"({"voice":[582,204]})",
    R"({"note":"5 the car has left the route at 누리4가: a new route after the off-route time"})",
    R"({"reroute":"start"})",
    R"({"voice":[10]})",
    R"({"reroute":"taken"})",
    R"({"voice":[588,205]})",
    R"({"voice":[582,205]})",
    R"({"voice":[577,205]})",
    R"({"voice":[573,205]})",
    R"({"note":"6 the car arrives at 가람로한식당"})",
    R"({"voice":[20]})",
    R"({"voice":[577,205]})",
    R"({"voice":[573,205]})",
    R"({"voice":[20]})",
    R"({"voice":[577,205]})",
    R"({"voice":[573,205]})",
    R"({"voice":[20]})",
    R"({"voice":[573,295]})",
    R"({"voice":[521,295]})",
    R"({"arrival":1})",
    R"({"voice":[501]})",
    R"({"voice":[472]})",
    R"({"run":"end","code":0})",
    R"({"run":"start"})",
    R"({"note":"7 the program starts again: the last position, the recent destination and the map scale are there"})",
    R"({"chapter":3})",
    R"({"chapter":16})",
    R"({"chapter":6})",
    R"({"chapter":83})",
    R"({"run":"end","code":0})",
};

class JourneyRunTest : public navitest::JourneyFixture {
protected:
    void ExpectGolden(const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File("record/" + name + ".ppm"), bytes)) << name;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden =
            testsupport::CompareWithGolden(image, "tests/shell/golden/journey_" + name + ".ppm", "journey_" + name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
};

TEST_F(JourneyRunTest, TheWholeTripFollowsTheDistrictAndSurvivesARestart) {
    UseReceiverLog(navitest::kJourneyDrive);
    ASSERT_EQ(Run("journey.txt"), 0) << output;
    UseReceiverLog(navitest::kJourneyParked);
    ASSERT_EQ(Run("restart.txt"), 0) << output;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("record/trace.jsonl"), bytes));
    const std::vector<std::string> lines = JourneyLines(std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> expected(std::begin(kExpected), std::end(kExpected));
    // Line by line, so that a failure names the step where the journey went
    // another way.
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i) {
        const std::string got = i < lines.size() ? lines[i] : "(none)";
        const std::string want = i < expected.size() ? expected[i] : "(none)";
        if (got != want) {
            ADD_FAILURE() << "line " << i << " of the record: " << got << ", expected " << want;
            break;
        }
    }

    // The other programs hear the route search and the new route around
    // the re-route: status 6 as it starts, 7 when the new route is taken
    // (value 2, a re-route; the first route was value 1).
    const std::string record(bytes.begin(), bytes.end());
    const size_t searching = record.find("\"status\":6,\"value\":2}");
    const size_t started = record.find("\"reroute\":\"start\"");
    const size_t taken = record.find("\"reroute\":\"taken\"");
    const size_t newRoute = record.find("\"status\":7,\"value\":2}");
    ASSERT_NE(searching, std::string::npos);
    ASSERT_NE(newRoute, std::string::npos);
    ASSERT_NE(started, std::string::npos);
    ASSERT_NE(taken, std::string::npos);
    EXPECT_LT(searching, started);
    EXPECT_LT(taken, newRoute);

    // What the restart found in the stored files: the place as the recent
    // destination and the map scale the driver chose while driving.
    std::vector<uint8_t> recent;
    ASSERT_TRUE(platform::ReadWholeFile(root + "/User/Navi/Config/RecentDest.udt", recent));
    std::u16string recentText;
    ASSERT_TRUE(platform::Cp949ToUtf16(std::string_view(reinterpret_cast<const char*>(recent.data()), recent.size()),
                                       recentText));
    EXPECT_NE(recentText.find(u"가람로한식당"), std::u16string::npos);
    EXPECT_TRUE(platform::FileExists(root + "/LastGPS.dat"));
    // The drive screen's view starts at level 12 (100 m); one step out is 11.
    std::vector<uint8_t> map;
    ASSERT_TRUE(platform::ReadWholeFile(root + "/User/Navi/Config/MapSetting.ust", map));
    EXPECT_NE(std::string(map.begin(), map.end()).find("\neRightZoomLevel|1=11\r"), std::string::npos);

    for (const char* name : {"01_map", "02_name_search", "03_route_info", "04_guiding", "05_leaving", "06_rerouted",
                             "06_turn_ahead", "07_arrival", "08_restarted", "09_recent"}) {
        SCOPED_TRACE(name);
        ExpectGolden(name);
    }
}

}  // namespace
