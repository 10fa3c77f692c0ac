// Guidance states and guidance-point lists of any shape through every part
// the drive screen draws from them (turn panel, lanes, speed, camera and
// warning, highway panel, junction and destination panels, status strip,
// button bar), on each drive-screen chapter, with presses on the parts'
// controls in between. No board is loaded (every control call finds no
// control); what is tested is the parts' own walking of the lists: no
// index outside a list, no division by a length of zero, whatever the
// current point, counts and lengths say.
//
// Input: byte 0 the chapter, byte 1 the panel inputs, then the state's
// words (little-endian 32-bit, read while bytes last), then point records
// of 12 bytes (type, flags, road id, measure, time, services), then
// layout ids to press (16-bit each), then a frame record (car position,
// map and car headings, the view's size and scale) and a map of up to
// 256 x 256 pixels with an area to draw the car mark in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/byte_cursor.h"
#include "screens/drive/car_mark.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/highway_panel.h"
#include "screens/drive/scene_handler.h"
#include "shell/shell_services.h"

namespace {

constexpr const char* kParts[] = {
    "SpeedDigitsPart",  "TurnPanelPart",           "DestinationInfoSceneHandler", "LaneGuidePart",
    "LaneListPart",     "CameraPanelPart",         "DriveButtonBarSceneHandler",  "JunctionPatternSceneHandler",
    "JunctionViewSceneHandler", "DriveStatusBar",  "HighwayPanelPart",            "OverSpeedWarningPart",
};
constexpr int32_t kChapters[] = {16, 95, 31, 33, 96};

// A word of the input; 0 once the bytes ran out.
int32_t Word(platform::ByteReader& r) { return r.Has(4) ? r.I32() : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzzsupport::SilenceTrace();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    platform::ByteReader r(data, size);
    const uint8_t chapterByte = r.U8();
    const uint8_t panelByte = r.U8();
    const int32_t chapter = kChapters[chapterByte % 5];

    DriveGuideView v;
    v.guiding = Word(r) & 1;
    v.turnCount = Word(r);
    for (DriveTurn& t : v.turns) t = {Word(r), Word(r)};
    v.lanePointCount = Word(r);
    for (DriveLanePoint& p : v.lanePoints) {
        p.count = Word(r);
        for (int i = 0; i < 4; ++i) p.words[i] = static_cast<uint32_t>(Word(r));
    }
    v.laneListCount = Word(r);
    for (uint32_t& w : v.laneList) w = static_cast<uint32_t>(Word(r)) % 32;
    v.roadSign.kind = Word(r);
    v.roadSign.count = Word(r);
    for (int32_t& n : v.roadSign.numbers) n = Word(r);
    v.tollPrice = Word(r);
    v.routeLengthM = Word(r);
    v.remainM = Word(r);
    v.remainS = Word(r);
    v.nextPointLengthM = Word(r);
    v.nextPointRemainM = Word(r);
    v.nextPointRemainS = Word(r);
    v.routeProgress = Word(r);
    v.nextViaCode = Word(r);
    v.junctionId = Word(r);
    v.junctionDistanceM = Word(r);
    v.patternDistanceM = Word(r);
    v.currentPoint = Word(r);
    v.travelM = Word(r);
    v.safety.cameraValid = Word(r) & 1;
    v.safety.camera.kind = Word(r);
    v.safety.camera.speedLimitKmh = Word(r);
    v.safety.cameraDistanceM = Word(r);
    v.safety.sectionActive = Word(r) & 1;
    v.safety.sectionLimitKmh = Word(r);
    v.safety.sectionAverageKmh = Word(r);
    v.safety.sectionTravelledM = Word(r);
    v.safety.sectionLengthM = Word(r);
    v.safety.overSpeedAlert = Word(r) & 1;
    v.tripFlag = Word(r) & 1;
    v.tripDistanceM = Word(r);
    v.tripDelayS = Word(r);
    v.fixStatus = (Word(r) & 1) ? 'A' : 'V';
    v.fixSpeedKmh = Word(r);
    v.fixSatellites = Word(r);
    v.matchRoadClass = Word(r);
    v.highwayPanel = (panelByte >> 0) & 1;

    // The guidance points: up to 255 records of what is left.
    auto table = std::make_shared<DriveGuideRouteTable>();
    const int count = r.Has(1) ? r.U8() : 0;
    for (int i = 0; i < count && r.Has(12); ++i) {
        const uint16_t type = r.U16(), flags = r.U16(), road = r.U16();
        const uint16_t measure = r.U16(), time = r.U16(), services = r.U16();
        DriveGuidePointRow p;
        p.type = type % 400;
        p.flags = flags;
        p.roadId = road % 4;
        p.measureM = measure * 10;
        p.measureS = time;
        p.serviceCount = services % 12;
        for (int k = 0; k < kDriveServiceCodeMax; ++k) p.serviceCodes[k] = 100 * (1 + (services >> k) % 7) + k;
        p.name = u"가";
        table->points.push_back(std::move(p));
    }
    v.table = table;
    SetDriveGuideViewForTest(&v);

    CGuidePanelMode panel;
    GuidePanelInputs in;
    in.highwayPanel = v.highwayPanel;
    in.secondPanel = (panelByte >> 1) & 1;
    in.junctionValid = (panelByte >> 2) & 1;
    in.junctionKind = (panelByte >> 3) & 3;
    in.junctionId = v.junctionId;
    in.fullScreenOn = (panelByte >> 5) & 1;
    in.junctionImageExists = [](int, int32_t) { return true; };
    panel.Update(in);
    if (panelByte & 0x40) panel.SetHighwayDismissed(1);
    SetActiveGuidePanel(&panel);

    HighwayPanelPart::ResetRoadMarkers();
    SetCurrentTickCount(100000);
    for (const char* name : kParts)
        if (SceneHandler* h = FindSceneHandler(name)) h->Activate(chapter);
    for (int round = 0; round < 3; ++round) {
        for (const char* name : kParts)
            if (SceneHandler* h = FindSceneHandler(name)) h->Update({chapter, nullptr, 1});
        const int32_t id = r.Has(2) ? r.U16() % 430 : 0;
        for (const char* name : kParts)
            if (SceneHandler* h = FindSceneHandler(name); h && h->OnControlEvent({chapter, nullptr, id, 0, 2})) break;
        SetCurrentTickCount(CurrentTickCount() + 2600);
        if (v.currentPoint < v.PointCount()) ++v.currentPoint;
    }
    for (const char* name : kParts)
        if (SceneHandler* h = FindSceneHandler(name)) h->OnDeactivate(chapter);
    SetActiveGuidePanel(nullptr);
    SetDriveGuideViewForTest(nullptr);
    ClearCurrentTickCount();

    // The draw module's record of a frame, as the painter takes it, and the
    // car mark drawn where it says, as arrow and as picture, into a map of
    // any size: nothing is written outside the picture or the area.
    MneFrameRecord frame;
    frame.gpsOnScreen = {Word(r), Word(r)};
    frame.rotationDeg = Word(r);
    frame.carHeadingDeg = Word(r);
    MneDrawRequest request;
    request.viewWidth = static_cast<uint16_t>(Word(r));
    request.viewHeight = static_cast<uint16_t>(Word(r));
    request.scaleStep = static_cast<uint16_t>(Word(r));
    const DrawViewState state = MakeDrawViewState(frame, request);
    const int32_t mapWidth = 1 + (Word(r) & 0xFF), mapHeight = 1 + (Word(r) & 0xFF);
    const int32_t left = Word(r) % 300, right = Word(r) % 300;
    static DibImage565 map;
    map.Create(mapWidth, mapHeight);
    DrawCarArrow(map, left, 0, right, mapHeight, state.carX, state.carY, state.carHeadingDeg, (panelByte & 0x80) != 0,
                 (panelByte & 0x20) != 0);
    static NvImageData* mark = [] {
        auto* image = new NvImageData();
        image->CreateDib(24, 24, false);
        image->Fill(0x07E0);
        return image;
    }();
    DrawCentredImage(map, left, 0, right, mapHeight, state.carX, state.carY, *mark);
    return 0;
}
