// The re-route of the full-map drive screen in the whole program, run in
// this process with its threads: the driver's journey on the demo district
// (tools/journey/journey.txt up to the car leaving its route at 누리4가).
// A route planner stand-in behind the program's drive links never answers
// the first re-route and answers the second late (with the route planner's
// own answer). While the first is planned the screen goes on: frames are
// drawn, the old route stays guided, and touches close the re-route popup,
// open the zoom popup and zoom out; the screen stops the planner after
// 60 s (status 7 tells the other programs) and plans again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "route/module_rp.h"
#include "settings/module_svc.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "support/source_dir.h"
#include "support/temp_dir.h"
#include "tests/screens/drive/drive_program_root.h"
#include "tools/writers/journey_drive.h"

namespace {

// The second re-route is answered this long after it was asked.
constexpr uint32_t kLateAnswerMs = 8000;

// Called on the main thread only (the drive screen's update). Only the
// re-routes off the route (type 1) are its own.
class PlannerStandIn : public DriveRoutePlanner {
public:
    int DoReRoute(const RouteRequest& request, int type) override {
        if (type != 1) return ModuleRP::Instance()->DoReRoute(request, type);
        ++requests;
        if (requests == 1) {
            firstAt = platform::GetTickCount();
            return 1;   // taken, and never answered
        }
        secondAt = platform::GetTickCount();
        return ModuleRP::Instance()->DoReRoute(request, type);
    }
    int GetRouteStatus() override {
        if (requests == 1) {
            if (stopped) return kRouteFailed;
            Watch();
            return kRouteBusy;
        }
        if (requests > 1 && platform::GetTickCount() - secondAt < kLateAnswerMs) return kRouteBusy;
        return ModuleRP::Instance()->GetRouteStatus();
    }
    void SetStopFlag(int flag) override {
        if (requests == 1 && flag == 1 && !stopped) {
            stopped = true;
            stoppedAt = platform::GetTickCount();
        } else {
            ModuleRP::Instance()->SetSearchCancel(flag);
        }
    }

    // What the screen and guidance show on each tick of the first re-route.
    void Watch() {
        ++watchedTicks;
        BoardHelper helper;
        if (helper.IsPopupOpen(kDriveReroutePopup)) {
            rerouteOpenTicks++;
        } else if (rerouteOpenTicks > 0) {
            rerouteClosedAfterOpen = true;
        }
        if (helper.IsPopupOpen(kDriveZoomPopupA) || helper.IsPopupOpen(kDriveZoomPopupB)) zoomPopupSeen = true;
        const UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
        const int32_t zoom = ui.eLeftZoomLevel * 100 + ui.eRightZoomLevel;
        if (firstZoom < 0) firstZoom = zoom;
        if (zoom != firstZoom) zoomChanged = true;
        if (ChapterManager* manager = ChapterManager::Current()) {
            if (auto* drive = dynamic_cast<ChapterDrive*>(manager->GetCurrentChapter())) {
                if (framesAtStart < 0) framesAtStart = drive->FramesDrawn();
                framesAtEnd = drive->FramesDrawn();
            }
        }
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        std::vector<int32_t> links;
        {
            MgrLock hold(*svc->GetLock());
            const GuideRoute& route = svc->SelectedRoute();
            if (route.LinkIds()) links.assign(route.LinkIds(), route.LinkIds() + route.linkCount);
        }
        if (oldRoute.empty()) oldRoute = links;
        if (svc->IsGuiding() != 1 || links.empty() || links != oldRoute) ++ticksOffTheOldRoute;
    }

    int requests = 0;
    uint32_t firstAt = 0, secondAt = 0, stoppedAt = 0;
    bool stopped = false;
    int watchedTicks = 0, rerouteOpenTicks = 0, ticksOffTheOldRoute = 0;
    bool rerouteClosedAfterOpen = false, zoomPopupSeen = false, zoomChanged = false;
    int32_t firstZoom = -1;
    int64_t framesAtStart = -1, framesAtEnd = -1;
    std::vector<int32_t> oldRoute;
};

// The re-route's statuses and steps from the run's record, in order.
std::vector<std::string> RerouteEvents(const std::string& trace) {
    std::vector<std::string> events;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        for (const char* what : {"\"status\":6,\"value\":2", "\"status\":7,\"value\":2", "\"status\":6,\"value\":3",
                                 "\"status\":7,\"value\":3", "\"reroute\":\"start\"", "\"reroute\":\"taken\"",
                                 "\"reroute\":\"failed\""}) {
            if (line.find(what) != std::string::npos) events.push_back(what);
        }
    }
    return events;
}

// The journey's script up to the car leaving its route, without its
// pictures and without the touch that closes the frequent destinations
// (this root has none to show).
std::string JourneyUntilOffRoute() {
    std::ifstream in(testsupport::SourceFile("tools/journey/journey.txt"));
    std::string script;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("note 5", 0) == 0) return script;
        if (line.rfind("screenshot", 0) != 0 && line != "touch 100 200") script += line + "\n";
    }
    return {};
}

TEST(DriveRerouteProgramTest, APlannerThatNeverAnswersIsStoppedWhileTheScreenGoesOn) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    std::string error;
    ASSERT_TRUE(drivetest::WriteDriveProgramRoot(root, &error)) << error;
    {
        CMgrMap map;
        ASSERT_EQ(map.Open(root), 1);
        const std::vector<writers::DriveFix> drive = writers::PlanJourneyDrive(map);
        map.Close();
        ASSERT_FALSE(drive.empty());
        ASSERT_TRUE(platform::AtomicReplaceFile(platform::ResolveUnder(root, writers::kDemoDriveFile),
                                                writers::FormatNmeaDrive(drive, writers::DemoDriveOptions())));
    }
    const std::string journey = JourneyUntilOffRoute();
    ASSERT_FALSE(journey.empty());
    drivetest::RegisterProgramScreens();
    PlannerStandIn planner;
    SetDriveRoutePlanner(&planner);
    // At 185 s the car is about to leave the route; the first re-route
    // starts about 10 s later. 20 s into it the driver touches beside the
    // popup, opens the zoom popup and zooms out. The second re-route starts
    // about 65 s after the first and its route is taken 8 s later.
    dir.Write("script.txt", journey +
                                "wait 30000\n"
                                "touch 100 200\n"
                                "wait 1000\n"
                                "touch 700 37\n"
                                "wait 500\n"
                                "touch 50 388\n"
                                "wait 90000\n"
                                "expect-chapter 16\n"
                                "quit\n");
    NaviOptions options;
    options.dataRoot = root;
    options.ipcFolder = dir.File("ipc");
    options.headless = true;
    options.scriptPath = dir.File("script.txt");
    options.recordFolder = dir.File("record");
    options.traceLevel = 2;
    options.localTime = "2026-12-12T14:30";
    EXPECT_EQ(RunNavi(options), 0);
    SetDriveRoutePlanner(nullptr);

    ASSERT_EQ(planner.requests, 2) << "one re-route stopped, one taken";
    ASSERT_TRUE(planner.stopped);
    EXPECT_GE(planner.stoppedAt - planner.firstAt, kRerouteDeadlineMs) << "not stopped before its bound";
    EXPECT_LT(planner.stoppedAt - planner.firstAt, kRerouteDeadlineMs + 300) << "stopped on the tick its bound passed";
    EXPECT_EQ(planner.ticksOffTheOldRoute, 0) << "the old route is guided while the new one is planned";
    // A fix a second comes and each is drawn: some 60 frames in 60 s.
    EXPECT_GE(planner.framesAtEnd - planner.framesAtStart, 40);
    EXPECT_GT(planner.rerouteOpenTicks, 0);
    EXPECT_TRUE(planner.rerouteClosedAfterOpen) << "a touch beside the re-route popup closes it";
    EXPECT_TRUE(planner.zoomPopupSeen) << "the zoom popup opens while the route is planned";
    EXPECT_TRUE(planner.zoomChanged) << "and zooms";
    const std::vector<std::string> expected = {
        "\"status\":6,\"value\":2", "\"reroute\":\"start\"", "\"reroute\":\"failed\"", "\"status\":7,\"value\":2",
        "\"status\":6,\"value\":2", "\"reroute\":\"start\"", "\"reroute\":\"taken\"",
        "\"status\":7,\"value\":2"};
    EXPECT_EQ(RerouteEvents(dir.File("record/trace.jsonl")), expected);
    std::printf("first re-route at %u, stopped %u ms later, second %u ms after the first; %d ticks watched, "
                "%lld frames\n",
                planner.firstAt, planner.stoppedAt - planner.firstAt, planner.secondAt - planner.firstAt,
                planner.watchedTicks, static_cast<long long>(planner.framesAtEnd - planner.framesAtStart));
}

}  // namespace
