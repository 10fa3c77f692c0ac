/*
 * Stands in for the planner, guidance, shell and map drawing so route screens run without them.
 * InstantDrawModule reports every frame as finished and hands out a frame only after one draw has
 * been requested. FakeRouteLinks answers each call from a public field that a test sets
 * beforehand, and logs the call as a line for the test to look up. RouteScreenFixture installs
 * both as process-wide seams in SetUp, together with the course defaults, and resets the shared
 * course and route-option globals. TearDown restores the UI settings and unsets the seams. Tick
 * advances the fake clock by 150 ms before each call of tickFn.
 */
#pragma once
// Fakes the route screen tests share: links that record what the screens
// asked of the planner, guidance and the shell, and a draw module that
// finishes every frame at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "screens/drive/map_painter.h"
#include "screens/route/route_links.h"
#include "settings/course_current.h"
#include "settings/ui_setting.h"
#include "shell/shell_services.h"

namespace routetest {

// Drawing is always reported as done, so a screen never waits on it; each RequestDraw keeps its
// request and counts one more frame.
class InstantDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest& request) override {
        requests.push_back(request);
        ++frame;
        return 1;
    }
    // Until a draw has been requested there is no frame (0). After that, an 800 x 480 image is
    // filled with the single value 0x07E0, so any pixel that differs was drawn over it. The record
    // carries the request count as frame number, scale level 9 and the test's car position.
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (frame == 0) return 0;
        if (out) {
            out->Create(800, 480);
            out->Fill(0x07E0);
        }
        if (record) {
            *record = MneFrameRecord{};
            record->frameNumber = frame;
            record->scaleLevel = 9;
            record->gpsOnScreen = car;
        }
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }

    uint32_t frame = 0;
    // {-1, -1} until a test places the car.
    ScreenPoint car{-1, -1};   // where the frames have the car
    std::vector<MneDrawRequest> requests;
};

class FakeRouteLinks : public RouteScreenLinks {
public:
    // Planning and rerouting both keep the request and return planResult, so one field makes
    // either fail.
    int PlanRoute(const RouteRequest& r, int) override {
        Log("plan");
        requests.push_back(r);
        return planResult;
    }
    int DoReRoute(const RouteRequest& r, int type) override {
        Log("reroute " + std::to_string(type));
        requests.push_back(r);
        return planResult;
    }
    int GetRouteStatus() override { return routeStatus; }
    int32_t LastRouteError() override { return lastError; }
    int CheckGoalRoad(const MapPoint&) override { return goalRoad; }
    void BFreeAllRouteResults() override { Log("free"); }
    int AddDetourLinks(int n, const int32_t*) override {
        Log("detour " + std::to_string(n));
        return n;
    }
    int AddAvoidLinks(int n, const int32_t*) override {
        Log("avoid " + std::to_string(n));
        return n;
    }
    void RestoreAllLinkSets() override { Log("restore sets"); }
    void ClearAllLinkSets() override { Log("clear sets"); }
    int SelectAADSlot(int slot) override {
        Log("select " + std::to_string(slot));
        return 1;
    }
    int GetRouteLinkCount() override { return linkCount; }
    RouteRequest LoadRouteRequest() override { return stored; }
    void StoreRouteRequest(const RouteRequest& r) override { stored = r; }

    int DoSimpleGathering() override {
        Log("gather");
        return gatherResult;
    }
    int IsGatheringIdle() override { return 1; }
    void StopGuidance() override { Log("stop guidance"); }
    void ClearGuideRoute() override { Log("clear guide route"); }
    // -1 when slotReady is 0, otherwise 1.
    int SetGuideRouteSlot(int slot) override {
        Log("guide slot " + std::to_string(slot));
        return slotReady ? 1 : -1;
    }
    void ClearRouteSlots() override { Log("clear slots"); }
    int IsRouteSlotReady(int) override { return slotReady; }
    void StartGuidance() override { Log("start guidance"); }
    int SaveGuideData() override {
        Log("save guide");
        return 1;
    }
    int IsGuiding() override { return guiding; }
    // Copies at most max ids from ahead and returns how many were copied; with ahead empty it
    // returns 0.
    int RouteLinksAhead(int32_t, int32_t* ids, int max) override {
        const int n = std::min(max, static_cast<int>(ahead.size()));
        for (int i = 0; i < n; ++i) ids[i] = ahead[static_cast<size_t>(i)];
        return n;
    }
    int32_t NextRoutePointCode() override { return nextCode; }
    // A slot outside 0..3, or a summary whose lengthM is negative, counts as not planned and
    // leaves out untouched.
    int SlotSummary(int slot, RouteScreenSummary* out) override {
        if (slot < 0 || slot >= 4 || summaries[slot].lengthM < 0) return 0;
        *out = summaries[slot];
        return 1;
    }
    // Unlike SlotSummary, this always copies slot 0, even when it returns 0.
    int GuidedSummary(RouteScreenSummary* out) override {
        *out = summaries[0];
        return summaries[0].lengthM >= 0 ? 1 : 0;
    }

    MapPoint CurrentPosition() override { return here; }
    int32_t SpeedKmh() override { return speed; }
    int FixValid() override { return fixValid; }
    void UseCourseStartAsPosition() override { Log("start as position"); }
    void ResetRouteMatch() override { Log("reset match"); }
    // Invents at most two ids, 100 + entry * 10 + i; entry 1 gives 110 and 111.
    int NearestICLinks(const MapPoint&, int entry, int32_t* ids, int max) override {
        Log("ic " + std::to_string(entry));
        const int n = std::min(max, 2);
        for (int i = 0; i < n; ++i) ids[i] = 100 + entry * 10 + i;
        return n;
    }

    // Only the code is kept in statuses; the value appears only in the log line.
    void BroadcastStatus(int32_t code, int32_t value) override {
        Log("status " + std::to_string(code) + " " + std::to_string(value));
        statuses.push_back(code);
    }
    // Every message gets the same reply, answer, whatever its type or text.
    uint32_t ShowMessage(int type, int textId, int) override {
        Log("message " + std::to_string(type) + " " + std::to_string(textId));
        messages.push_back(textId);
        return answer;
    }
    void PostChapterEvent(int event) override {
        Log("event " + std::to_string(event));
        events.push_back(event);
    }
    bool CompanionMode() override { return companion; }
    int32_t DeferredRouteAction() override { return deferred; }
    void ClearDeferredRouteAction() override { deferred = 0; }
    int StartGuidanceWithRoute(int index) override {
        Log("guide route " + std::to_string(index));
        return 1;
    }
    void EndGuidanceAndClearCourse(int) override { Log("end guidance"); }
    void ClearRouteAndGuideState() override { Log("clear route state"); }
    std::u16string AreaNameOfPoint(const MapPoint&) override { return u"여기"; }
    void SaveCourse() override { Log("save course"); }
    // 98 is the only id with its own text; every other id gets one fixed string.
    std::u16string Text(int, int id) override { return id == 98 ? u"목적지까지" : u"코드 없음"; }

    void Log(const std::string& line) { log.push_back(line); }
    // Lines must match whole, not as substrings, so log assertions spell numbers exactly, e.g.
    // "guide route 2".
    bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    // The index of the first line, -1 when absent.
    int IndexOf(const std::string& line) const {
        const auto it = std::find(log.begin(), log.end(), line);
        return it == log.end() ? -1 : static_cast<int>(it - log.begin());
    }

    // By default every call succeeds, the fix is valid and nothing is being guided.
    int planResult = 1;
    int routeStatus = 1;
    int32_t lastError = 0;
    int goalRoad = 1;
    int linkCount = 10;
    int gatherResult = 1;
    int slotReady = 1;
    int guiding = 0;
    int32_t nextCode = 0;
    int32_t speed = 0;
    int fixValid = 1;
    int32_t deferred = 0;
    bool companion = false;   // the companion application holds the screen
    uint32_t answer = 0x1000;
    MapPoint here{66580000, 19660000};
    std::vector<int32_t> ahead;
    RouteScreenSummary summaries[4];
    RouteRequest stored;
    std::vector<RouteRequest> requests;
    std::vector<std::string> log;
    std::vector<int32_t> statuses;
    std::vector<int> messages;
    std::vector<int> events;
};

// Handed to SetCourseDefaultsSource so courses take default-constructed defaults.
inline CourseDefaults TestCourseDefaults() { return CourseDefaults{}; }

// Links, draw module, clock, UI settings and a fresh course for one test.
class RouteScreenFixture : public ::testing::Test {
protected:
    // The UI record is copied before FillDefaults overwrites it, so TearDown can put the
    // process-wide settings back. The current course, its routed course, both backups and the
    // route-option globals are cleared so no test inherits another's route.
    void SetUp() override {
        SetRouteScreenLinks(&links);
        SetDrawModuleSeam(&draw);
        SetCourseDefaultsSource(&TestCourseDefaults);
        ui = &CMgrConfigUISetting::Instance()->Record();
        savedUi = *ui;
        CMgrConfigUISetting::FillDefaults(*ui);
        course = CMgrConfigUIInfoCourseCurrent::Instance();
        course->Reset();
        course->GetRoutedCourse().Reset();
        course->ClearBackup(0);
        course->ClearBackup(1);
        g_nSelectedRouteOption = 0;
        g_uPlannedRouteOptions = 0;
        g_bAdoptRouteOnDrive = 0;
        g_bGuideStartPromptPending = 0;
        ResetRouteOptionSlots(0);
    }
    // The seams are unset because they point at this fixture's members, which are destroyed right
    // after.
    void TearDown() override {
        *ui = savedUi;
        SetRouteScreenLinks(nullptr);
        SetDrawModuleSeam(nullptr);
        SetCourseDefaultsSource(nullptr);
    }
    // A course from the car to a destination over n via points.
    void SetCourse(int vias) {
        for (int i = 0; i < vias; ++i)
            course->AddWayPoint(MakeCoursePos(66581000 + i * 1000, 19661000, u"경유지"));
        course->SetDestination(MakeCoursePos(66590000, 19665000, u"목적지"));
    }
    // At 150 ms a step, seven ticks pass one second (1050 ms) and 60 ticks pass 9 s.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(150);
            tickFn();
        }
    }

    // scoped is declared after clock and so is built from the clock already constructed; swapping
    // the two members would hand it an unbuilt clock.
    platform::FakeClock clock{100000};
    platform::ScopedClock scoped{clock};
    FakeRouteLinks links;
    InstantDrawModule draw;
    UISettingRecord* ui = nullptr;
    UISettingRecord savedUi{};
    CMgrConfigUIInfoCourseCurrent* course = nullptr;
    // Does nothing until a test points it at its screen's update.
    std::function<void()> tickFn = [] {};
};

}  // namespace routetest
