// The driver's journey (tools/journey/journey.txt) with another program
// holding guidance's decisions while the car leaves the route at 누리4가
// (command 1018 before the crossing, 1019 half a minute after it), then
// closed while the new route is guided and started again with the car back
// at its parking place, off that route: the resumed route is planned again
// once, to the place, from the course it was planned for, and the trip goes
// on from what was saved of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guidance/trip_info.h"
#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/source_dir.h"
#include "tests/shell/journey_fixture.h"

namespace {

// The record's notes and re-route lines in order, without their times.
std::vector<std::string> NotesAndReroutes(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* kind : {"\"note\":", "\"reroute\":", "\"run\":"}) {
            const size_t at = line.find(kind);
            if (at != std::string::npos) lines.push_back(line.substr(at, line.size() - at - 1));
        }
    }
    return lines;
}

// journey.txt up to the car on 누리대로 at about 105 s (the line before its
// picture of guidance).
std::string JourneyUntilGuiding() {
    std::ifstream in(testsupport::SourceFile("tools/journey/journey.txt"));
    std::string text, line;
    while (std::getline(in, line) && line != "screenshot 04_guiding.ppm") text += line + "\n";
    return text;
}

class JourneyHoldTest : public navitest::JourneyFixture {};

TEST_F(JourneyHoldTest, HeldOffTheRouteNoRerouteUntilReleasedAndARestartOffTheNewRouteReroutesOnceItsTripGoingOn) {
    dir.Write("hold.txt", JourneyUntilGuiding() +
                              // t = 175 s: 누리4가 ahead, where the car turns left
                              // off the route at about 185 s.
                              "wait 70000\n"
                              "note hold\n"
                              "command 1018\n"
                              // Off the route for about 35 s.
                              "wait 50000\n"
                              "note release\n"
                              "command 1019\n"
                              // Past the trip's first save: the clock starts at 1 s
                              // and the trip is saved 300 s into it.
                              "wait 80000\n"
                              "note guiding the new route\n"
                              "close\n");
    dir.Write("again.txt",
              "note started again at the parking place\n"
              "wait 1000\nexpect-chapter 3\ntouch 400 388\nwait 300\nexpect-chapter 16\n"
              // The car rolls out east on 누리대로, off the resumed route
              // (north on 들꽃길 from 누리4가), and stays short of 누리4가;
              // once it drives the route is planned again, and the trip
              // panel shows the saved trip's distance and what was driven
              // since.
              "wait 60000\n"
              "screenshot trip_going_on.ppm\n"
              "wait 40000\n"
              "note before 누리4가\n"
              "quit\n");
    UseReceiverLog(navitest::kJourneyDrive);
    ASSERT_EQ(Run(dir.File("hold.txt")), 0) << output;
    ASSERT_TRUE(platform::FileExists(root + "/Guide.dat")) << "the new route is saved";
    // The trip as it was saved: from the parking place, over the first
    // route and on the new one.
    std::vector<uint8_t> tripFile;
    ASSERT_TRUE(platform::ReadWholeFile(root + "/User/Navi/Config/TripInfo.dat", tripFile));
    TripRecord saved;
    ASSERT_TRUE(DecodeTripFile(tripFile.data(), tripFile.size(), &saved));
    EXPECT_EQ(std::u16string(saved.startName), u"한빛구 한빛동에서 출발");
    EXPECT_GT(saved.drivenM, 2000);
    EXPECT_GT(saved.drivingS, 200);
    output.clear();
    ASSERT_EQ(Run(dir.File("again.txt")), 0) << output;
    EXPECT_NE(output.find("[SVC] the resumed route's trip goes on from " + std::to_string(saved.drivenM) + " m in " +
                          std::to_string(saved.drivingS) + " s\n"),
              std::string::npos)
        << output;

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("record/trace.jsonl"), bytes));
    const std::vector<std::string> lines = NotesAndReroutes(std::string(bytes.begin(), bytes.end()));
    const std::vector<std::string> expected = {
        R"("run":"start")",
        R"("note":"1 the program starts and reaches the map screen")",
        R"("note":"2 the name search from the drive screen: 가람로한식당 typed by touches")",
        R"("note":"3 the route is planned; guidance starts after the countdown once the car moves")",
        R"("note":"4 the car drives along the route; the driver zooms the map out one step")",
        R"("note":"hold")",
        // Off the route through the hold: nothing until it is released.
        R"("note":"release")",
        R"("reroute":"start")",
        R"("reroute":"taken")",
        R"("note":"guiding the new route")",
        R"("run":"end","code":0)",
        R"("run":"start")",
        R"("note":"started again at the parking place")",
        // One re-route from the resumed route's course, taken (a request
        // without the course's points or the route option was refused and
        // asked again every few seconds).
        R"("reroute":"start")",
        R"("reroute":"taken")",
        R"("note":"before 누리4가")",
        R"("run":"end","code":0)",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_NE(output.find("[STARTUP] saved route resumed"), std::string::npos) << output;
    EXPECT_EQ(output.find("Distance Error"), std::string::npos) << output;

    // The trip panel over the map goes on from the saved distance (a new
    // trip would show the few hundred metres since the restart).
    std::vector<uint8_t> shot;
    ASSERT_TRUE(platform::ReadWholeFile(dir.File("record/trip_going_on.ppm"), shot));
    testsupport::PpmImage image;
    ASSERT_TRUE(testsupport::DecodePpm(shot, &image));
    const testsupport::GoldenResult golden = testsupport::CompareWithGolden(
        image, "tests/shell/golden/journey_trip_going_on.ppm", "journey_trip_going_on");
    EXPECT_TRUE(golden.ok) << golden.message;
}

}  // namespace
