// The full-map drive screen as the driver sees it: board 201 of the demo UI
// in a headless board host, the screen (chapter 16, or 95 in route
// simulation) activated and ticked over up to 32 records of what the
// modules report, and closed again. Each record gives a GPS fix and match
// (the car anywhere), a guidance state (turns, lanes, distances, exit sign,
// off the route, arrival), the draw module's answer (a frame record of any
// car position, headings and scale, or a failed or busy frame), the route
// planner's and guidance's answers to a re-route (refused requests, failed
// or endless planning, gatherings) and perhaps a touch. Everything the
// screen draws from them goes through its update, the screen parts and the
// car mark: no read outside a list, no division by zero, whatever they say.
//
// Input: byte 0 the chapter, the map screen mode, whether the eco and
// simulation parts are installed, the trip report, auto zoom, traffic
// re-route and full-screen junction view settings; byte 1 the
// number of guidance points of the guided route, then their records (type,
// flags, road class, toll, services: 8 bytes each), then tick records of
// 96 bytes while bytes last.
//
// The board host and the demo UI are made once, in the set-up: writing the
// UI takes seconds that must not count against an input's time-out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/mgr_text.h"
#include "fuzz/fuzz_support.h"
#include "guidance/module_svc.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/scene_handler.h"
#include "screens/drive/simulation_panel.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/main_queue.h"
#include "shell/shell_services.h"
#include "tests/uikit/ui_test_fonts.h"
#include "tools/writers/settings_writer.h"
#include "tools/writers/ui_resource_writer.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/presenter.h"

namespace {

constexpr int kMaxTicks = 32;
constexpr size_t kTickBytes = 96;

// The draw module as the record says: a frame of the view's size, or none.
class FuzzDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return busy ? 0 : 1; }
    int RequestDraw(const MneDrawRequest& request) override {
        width = request.viewWidth;
        height = request.viewHeight;
        ++frameNumber;
        return refuse ? 0 : 1;
    }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (fail) return 0;
        if (out) {
            out->Create(std::max<int32_t>(1, width), std::max<int32_t>(1, height));
            out->Fill(0x7BEF);
        }
        if (record) {
            *record = frame;
            record->frameNumber = frameNumber;
        }
        return 1;
    }
    int CalcAutoZoom(int level, uint32_t, int* newLevel, uint32_t* tickOut) override {
        if (newLevel) *newLevel = level + zoomStep;
        if (tickOut) *tickOut = 0;
        return zoomStep != 0 ? 1 : 0;
    }
    int PickPOI(int, const ScreenPoint&, int32_t* id) override {
        if (poi) *id = poi;
        return poi ? 1 : 0;
    }
    int ScreenToMap(int, const ScreenPoint& p, MapPoint* out) override {
        *out = {p.x * 100 + 66500000, p.y * 100 + 19600000};
        return 1;
    }

    int32_t width = 800, height = 480;
    uint32_t frameNumber = 0;
    bool busy = false, refuse = false, fail = false;
    int zoomStep = 0;
    int32_t poi = 0;
    MneFrameRecord frame;
};

// The planner's and guidance's answers as the record says; what reaches the
// settings objects (re-route state, stamps) is kept by the test's fields.
class FuzzLinks : public DriveRouteLinks {
public:
    int GuidanceHold() override { return hold; }
    int OffRouteFlag() override { return offRoute; }
    int ArrivalFlag() override { return arrived; }
    int32_t GuidanceState() override { return 3; }
    int32_t ReRouteState() override { return reState; }
    void SetReRouteState(int32_t state) override { reState = state; }
    int IsOnRouteLink() override { return onRoute; }
    uint32_t GuideElapsedMs() override { return guideMs; }
    int32_t RemainingDistanceM() override { return remainM; }
    int32_t RemainingTimeS() override { return remainS; }
    int DoSimpleGathering() override { return gather; }
    int IsGatheringIdle() override { return gatherIdle; }
    int CheckAlternativeRoute() override { return alternative; }
    int CheckRouteContinuity(int) override { return continuity; }
    int AlternativeHeld() override { return alternative > 0; }
    int32_t BranchPassedDistanceM() override { return passedM; }
    int IsRouteSlotReady(int) override { return continuity > 0; }
    int SetGuideRouteSlot(int) override { return continuity > 0 ? 1 : -1; }
    int32_t MatchState() override { return matchState; }
    int32_t MatchRoadClass() override { return roadClass; }
    int SumRouteResults() override { return 0; }
    int32_t PlannerState() override { return 16384; }
    int32_t SinceLastRouteMs() override { return -1; }
    int DoReRoute(const RouteRequest&, int) override { return rerouteResult; }
    int GetRouteStatus() override { return routeStatus; }
    int GetRouteLinkCount() override { return linkCount; }
    int32_t TpegAutoReroute() override { return 1; }
    int32_t RouteWithAlternative() override { return 1; }
    int32_t TpegAutoRerouteMinutes() override { return minutes; }
    int TrafficYear() override { return 2026; }
    RouteRequest GlobalRouteRequest() override {
        RouteRequest r;
        r.sOption.bTP = 1;
        return r;
    }

    int hold = 0, offRoute = 0, arrived = 0, onRoute = 0, gather = 1, gatherIdle = 1, alternative = 0;
    int continuity = 1, rerouteResult = 1, routeStatus = 0, linkCount = 0;
    int32_t reState = 0, matchState = 1, roadClass = 0, remainM = 0, remainS = 0, passedM = 0, minutes = 0;
    uint32_t guideMs = 0;
};

FuzzDrawModule g_draw;
FuzzLinks g_links;
int g_newFix = 0;

// The demo UI, the text tables and the board host, once.
NvBoardManager* Host() {
    static NvBoardManager* host = [] {
        fuzzsupport::SilenceTrace();
        const std::string root = fuzzsupport::MakeTempFolder("drive_parts_fuzz");
        std::string text, error;
        uiwriter::UiSource source;
        if (!uiwriter::ReadDemoUiText(text, &error) || !uiwriter::ParseUiSource(text, source, &error) ||
            !uiwriter::WriteUiResources(source, root, &error) || !settingswriter::WriteDemoSettings(root, &error) ||
            !uitest::MakeTestFonts(root)) {
            std::fprintf(stderr, "drive_parts_fuzz: the demo UI could not be written: %s\n", error.c_str());
            std::abort();
        }
        const std::string ui = root + "/UI";
        static MgrText texts;
        texts.Init(std::u16string(ui.begin(), ui.end()).c_str(), 0);
        NvRegisterStandardControls();
        static NvHeadlessPresenter window(800, 480);
        static NvBoardManager manager(ui.c_str());
        if (manager.Start(&window, 800, 480, 0, 0, 0) != 1 || manager.LoadBoard(kDriveBoardId) != 1) std::abort();
        BoardHelper::SetHost(&manager);
        InstallDrivePopupParts();
        InstallMapViewParts();
        InstallSceneHandlerHooks();
        SetDrawModuleSeam(&g_draw);
        SetDriveRouteLinks(&g_links);
        SetDriveServiceTick([](int) { return g_newFix; });
        return &manager;
    }();
    return host;
}

int32_t Word(platform::ByteReader& r) { return r.Has(4) ? r.I32() : 0; }

// The guided route: guidance points of the record on links of 100 m.
void AdoptRoute(platform::ByteReader& r) {
    const int count = r.Has(1) ? r.U8() % 65 : 0;
    tagSVCROUTEDATA route;
    const int links = count + 2;
    for (int i = 0; i < links; ++i) {
        route.linkIds.push_back(1000 + i);
        route.lengthM.push_back(100);
        route.cumLengthM.push_back(100 * (i + 1));
        route.timeS.push_back(10);
        route.cumTimeS.push_back(10 * (i + 1));
    }
    route.totalLengthM = 100 * links;
    route.totalTimeS = 10 * links;
    for (int i = 0; i < count && r.Has(8); ++i) {
        tagSVCGUIDEPOINT g;
        g.turnCode = r.U16() % 400;
        g.flags = r.U16();
        const uint8_t classes = r.U8();
        g.roadClass = classes & 0xF;
        g.nextRoadClass = classes >> 4;
        g.highwayEntry = r.U8() % 4;
        g.tollPrice = r.U8() * 100 - 100;
        g.serviceCount = r.U8() % 12;
        for (int k = 0; k < kGuideServiceMax; ++k) g.serviceCodes[k] = 100 * (1 + k % 7) + k;
        g.linkIndex = i % links;
        g.text[0] = u'가';
        route.guidePoints.push_back(g);
    }
    if (CModuleSVC* svc = CModuleSVC::Instance()) svc->AdoptRouteData(std::move(route));
}

// One tick's record into the settings objects, the links and the draw module.
bool ReadTick(platform::ByteReader& r, platform::FakeClock& clock, bool* touch, int32_t* tx, int32_t* ty) {
    if (!r.Has(kTickBytes)) return false;
    const size_t start = r.Position();
    const uint8_t flags = r.U8(), answers = r.U8(), more = r.U8(), step = r.U8();
    g_newFix = flags & 1;
    g_links.offRoute = (flags >> 1) & 1;
    g_links.arrived = (flags >> 2) & 1;
    g_draw.fail = (flags >> 3) & 1;
    g_draw.busy = (flags >> 4) & 1;
    *touch = (flags >> 5) & 1;
    const bool guiding = (flags >> 6) & 1;
    g_links.hold = (flags >> 7) & 1;
    static constexpr int kReroute[] = {1, 0, -100, -300, -400, -1, 1, 1};
    static constexpr int kStatus[] = {1, -700, -701, 0, -1, -701, 1, -701};
    g_links.rerouteResult = kReroute[answers & 7];
    g_links.routeStatus = kStatus[(answers >> 3) & 7];
    g_links.gather = (answers >> 6) & 1 ? 1 : -2;
    g_links.gatherIdle = (answers >> 7) & 1;
    g_links.onRoute = static_cast<int>(more & 3) - 1;
    g_links.continuity = (more >> 2) & 1 ? 1 : -1;
    g_links.alternative = (more >> 3) & 1;
    g_links.linkCount = (more >> 4) & 1 ? 10 : 0;
    g_draw.refuse = (more >> 5) & 1;
    g_draw.zoomStep = static_cast<int>((more >> 6) & 3) - 1;
    // Usually a tick, now and then a jump past the re-route's deadline.
    clock.Advance(step == 255 ? 61000 : 150u * (1 + step % 8));

    tagMAPMATCHINFO match;
    match.status = Word(r);
    match.x = Word(r);
    match.y = Word(r);
    match.roadClass = Word(r);
    match.headingDeg = Word(r);
    g_links.matchState = match.status;
    g_links.roadClass = match.roadClass;
    GpsFixRecord fix;
    fix.status = (flags & 1) ? 'A' : 'V';
    fix.speedKmh = r.U8();
    fix.satellitesUsed = r.U8();
    fix.headingDeg = r.U16();
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) {
        gps->SetMatchInfo(match);
        gps->PublishFix(fix);
    }

    tagSVCGUIDESTATE s;
    s.matchState = match.status;
    s.eventCount = r.U8() % 4;
    s.eventCode[0] = r.U16() % 400;
    s.eventCode[1] = r.U16() % 400;
    s.laneDisplay = r.U8() % 4;
    for (SvcLaneSet& lanes : s.lanes) {
        lanes.wordCount = r.U8() % 12;
        lanes.atGuidePoint = lanes.wordCount & 1;
        for (int w = 0; w < 4; ++w) lanes.words[w] = static_cast<int32_t>(uint32_t{r.U16()} << 16 | r.U8());
    }
    s.eventDistanceM[0] = Word(r);
    s.remainLengthM = Word(r);
    s.travelLengthM = Word(r);
    s.guidePointIndex = static_cast<int16_t>(r.U16());
    s.nextRoutePointCode = 300 + r.U8() % 20;
    s.exitSign.kind = r.U8() % 3;
    s.exitSign.show = 1;
    s.exitSign.number = 12000000 + r.U8();
    s.offRoute = g_links.offRoute;
    s.arrived = g_links.arrived;
    // Any two lengths: their sum wraps as the fields would, not as undefined arithmetic.
    s.totalLengthM = static_cast<int32_t>(static_cast<uint32_t>(s.remainLengthM) + static_cast<uint32_t>(s.travelLengthM));
    s.remainTimeS = s.remainLengthM / 10;
    g_links.remainM = s.remainLengthM;
    g_links.remainS = s.remainTimeS;
    g_links.guideMs += 150u * (1 + step % 8);
    g_links.passedM = s.travelLengthM;
    if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) {
        svc->SetState(guiding ? 3 : 2);
        svc->SetGuideDataPresent(guiding ? 1 : 0);
        svc->StoreGuideState(s);
    }

    // The frame: the car anywhere on (or off) the view.
    g_draw.frame = MneFrameRecord();
    g_draw.frame.gpsOnScreen = {static_cast<int16_t>(r.U16()), static_cast<int16_t>(r.U16())};
    g_draw.frame.rotationDeg = static_cast<int16_t>(r.U16());
    g_draw.frame.carHeadingDeg = static_cast<int16_t>(r.U16());
    g_draw.frame.scaleStep = r.U8() % 20;
    g_draw.frame.birdView = r.U8() & 1;
    g_draw.frame.northUp = !g_draw.frame.birdView;
    *tx = r.U16() % 800;
    *ty = r.U16() % 480;
    r.Seek(start + kTickBytes);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Host();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NvBoardManager* host = Host();
    if (size < 2) return 0;
    platform::FakeClock clock(100000);
    platform::ScopedClock scoped(clock);
    platform::ByteReader r(data, size);
    const uint8_t head = r.U8();
    const int32_t chapter = (head & 1) ? 95 : 16;
    if (head & 2) {
        // Installed for good: later inputs see them too.
        InstallEcoParts();
        InstallSimulationPanel();
    }
    UISettingRecord* ui = &CMgrConfigUISetting::Instance()->Record();
    CMgrConfigUISetting::FillDefaults(*ui);
    ui->eMapScreenMode = 1 + (head >> 2) % 3;
    ui->bUseTrip = (head >> 4) & 1;
    ui->eMapAutoZoomIn = (head >> 5) & 1;
    g_links = FuzzLinks();
    g_links.minutes = (head >> 6) & 1;
    ui->bDetailCrossFullScreen = (head >> 7) & 1;
    g_draw.frameNumber = 0;
    AdoptRoute(r);

    {
        ChapterDrive drive(chapter);
        drive.ActiveChapter();
        for (int tick = 0; tick < kMaxTicks; ++tick) {
            bool touch = false;
            int32_t x = 0, y = 0;
            if (!ReadTick(r, clock, &touch, &x, &y)) break;
            drive.Update();
            if (touch) drive.OnMessage(kChapterMsgLButtonDown, 0, static_cast<int64_t>(x | (y << 16)));
        }
        drive.DeActiveChapter();
    }
    // What the screen left behind for the next input.
    host->LoadBoard(kDriveBoardId);
    MainMessage m;
    while (MainQueue::Instance().TryTake(m)) {
    }
    if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) {
        svc->SetState(2);
        svc->SetGuideDataPresent(0);
        svc->StoreGuideState(tagSVCGUIDESTATE());
    }
    if (CModuleSVC* guidance = CModuleSVC::Instance()) guidance->ClearGuideRoute();
    return 0;
}
