#include "screens/drive/drive_guide_view.h"

#include <algorithm>

#include "foundation/critical_section.h"
#include "guidance/collect_data.h"
#include "screens/drive/guide_module_access.h"
#include "settings/course_current.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/ui_setting.h"
#include "shell/route_course_helpers.h"

namespace {

DriveGuideView g_view;
const DriveGuideView* g_testView = nullptr;
CGuidePanelMode* g_panel = nullptr;

std::u16string FieldText(const char16_t* field, int units) {
    int n = 0;
    while (n < units && field[n]) ++n;
    return std::u16string(field, static_cast<size_t>(n));
}

std::u16string RoadNameOf(const CMgrConfigModuleSVC& svc, int32_t nameId) {
    std::u16string name;
    if (nameId > 0) svc.GetRoadName(nameId, &name);
    return name;
}

// The guidance points of the guided route, built once per adopted route
// from a copy the guidance module hands out under its own lock.
std::shared_ptr<const DriveGuideRouteTable> BuildTable(const CMgrConfigModuleSVC& svc, uint32_t key) {
    auto table = std::make_shared<DriveGuideRouteTable>();
    table->routeKey = key;
    tagSVCROUTEDATA route;
    if (!CopyGuidedRoute(&route)) return table;
    const size_t links = route.cumLengthM.size();
    table->points.reserve(route.guidePoints.size());
    for (const tagSVCGUIDEPOINT& g : route.guidePoints) {
        DriveGuidePointRow row;
        row.type = g.turnCode;
        row.flags = g.flags & kGuidePointBits;
        const size_t li = static_cast<size_t>(std::max(0, g.linkIndex));
        if (li < links) {
            row.measureM = route.cumLengthM[li] - route.originOffsetM;
            row.measureS = li < route.cumTimeS.size() ? route.cumTimeS[li] : 0;
        }
        row.roadClass = g.nextRoadClass;
        row.tollPrice = g.tollPrice;
        row.serviceCount = std::clamp(g.serviceCount, 0, std::min(kGuideServiceMax, kDriveServiceCodeMax));
        for (int k = 0; k < row.serviceCount; ++k) row.serviceCodes[k] = g.serviceCodes[k];
        // One motorway stretch: the same entry count while on class 0.
        row.roadId = g.roadClass == 0 || g.nextRoadClass == 0 ? g.highwayEntry + 1 : 0;
        row.name = FieldText(g.text, kGuideTextChars);
        if (row.name.empty()) row.name = RoadNameOf(svc, g.junctionName);
        row.directionName = RoadNameOf(svc, g.directionName1);
        row.exitName = RoadNameOf(svc, g.junctionName);
        table->points.push_back(std::move(row));
    }
    return table;
}

}  // namespace

DriveSafetyView SafetyViewOf(const tagSVCCAMERASTATE& c, int overSpeed) {
    DriveSafetyView v;
    // A camera just passed is announced, not shown.
    if (c.shown && c.camera.warningType != 5) {
        v.cameraValid = 1;
        v.camera.kind = c.camera.kind;
        v.camera.speedLimitKmh = c.camera.speedLimitKmh;
        v.cameraDistanceM = c.camera.distanceM >= 0 ? c.camera.distanceM : -1;
    }
    if (c.section.active) {
        v.sectionActive = 1;
        v.sectionLimitKmh = c.section.speedLimitKmh;
        v.sectionLengthM = std::max(0, c.section.lengthM);
        v.sectionTravelledM = std::clamp(c.section.drivenM, 0, v.sectionLengthM);
        v.sectionElapsedS = std::max(0.0, c.section.elapsedS);
        // The average so far; none before time has passed.
        if (c.section.elapsedS > 0.5)
            v.sectionAverageKmh = static_cast<int32_t>(
                std::clamp(v.sectionTravelledM * 3.6 / c.section.elapsedS + 0.5, 0.0, 999.0));
    }
    v.overSpeedAlert = v.cameraValid && overSpeed ? 1 : 0;
    return v;
}

const DriveGuidePointRow* DriveGuideView::Point(int32_t i) const {
    if (!table || i < 0 || i >= static_cast<int32_t>(table->points.size())) return nullptr;
    return &table->points[static_cast<size_t>(i)];
}

int32_t DriveGuideView::PointDistanceM(int32_t i) const {
    const DriveGuidePointRow* p = Point(i);
    if (!p) return 0;
    // In 64 bits, held to 32: measures far apart must not overflow.
    const int64_t d = int64_t{p->measureM} - travelM;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

bool DriveGuideView::SectionSpeed(int32_t from, int32_t to, DriveSectionSpeed* out) const {
    const DriveGuidePointRow* a = Point(from);
    const DriveGuidePointRow* b = Point(to);
    if (!a || !b || !out) return false;
    DriveSectionSpeed s;
    s.lengthM = std::max(0, b->measureM - a->measureM);
    const int32_t timeS = b->measureS - a->measureS;
    // No time passed gives no speed (and no division).
    s.speedKmh = timeS > 0 ? static_cast<int32_t>(s.lengthM * 3.6 / timeS + 0.5) : 0;
    // Motorways flow faster than other roads before they count as jammed.
    const int32_t free = b->roadClass == 0 ? 80 : 50;
    s.speedClass = s.speedKmh >= free ? 1 : s.speedKmh >= free / 2 ? 2 : s.speedKmh >= free / 4 ? 3 : 4;
    *out = s;
    return true;
}

int32_t DriveGuideView::NextViaIndex(int32_t viaCount) const {
    const int32_t index = ViaPointCodeToIndex(routeProgress);
    // A code beyond the course's via points names nothing to show.
    return index >= 0 && index < viaCount ? index : -1;
}

const DriveGuideView& CurrentDriveGuideView() { return g_testView ? *g_testView : g_view; }

void SetDriveGuideViewForTest(const DriveGuideView* view) { g_testView = view; }

void CaptureDriveGuideView() {
    if (g_testView) return;
    DriveGuideView v;
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) {
        tagMAPMATCHINFO match;
        gps->GetMatchInfo(&match);
        v.matchRoadClass = match.roadClass;
        GpsFixRecord fix;
        gps->GetFix(&fix);
        v.fixStatus = fix.status;
        v.fixSpeedKmh = fix.speedKmh;
        v.fixSatellites = fix.satellitesUsed;
    }
    if (!svc) {
        g_view = std::move(v);
        return;
    }
    tagSVCGUIDESTATE s;
    {
        // One locked copy: the guidance thread stores its state under it.
        MgrLock hold(*svc->GetLock());
        const int32_t state = svc->GetState();
        v.guiding = svc->IsGuideDataPresent() == 1 && (state == 3 || state == 4) ? 1 : 0;
        s = svc->GetGuideState();
    }
    // Cameras are warned about with or without a route.
    v.safety = SafetyViewOf(svc->GetCameraState(), svc->GetOverSpeedAlert());
    if (!v.guiding) {
        g_view = std::move(v);
        return;
    }
    v.turnCount = std::clamp(s.eventCount, 0, 2);
    for (int i = 0; i < v.turnCount; ++i) v.turns[i] = {s.eventCode[i], s.eventDistanceM[i]};
    v.lanePointCount = std::clamp(s.laneDisplay, 0, 2);
    for (int i = 0; i < v.lanePointCount; ++i) {
        v.lanePoints[i].count = std::clamp(s.lanes[i].wordCount, 0, kDriveLaneWordMax);
        for (int w = 0; w < v.lanePoints[i].count; ++w)
            v.lanePoints[i].words[w] = static_cast<uint32_t>(s.lanes[i].words[w]);
    }
    // The lane list: the lanes at the next guidance point itself, when
    // they fit the list's six words.
    if (v.lanePointCount > 0 && s.lanes[0].atGuidePoint == 1 && v.lanePoints[0].count <= kDriveLaneListMax) {
        v.laneListCount = v.lanePoints[0].count;
        std::copy(v.lanePoints[0].words, v.lanePoints[0].words + v.laneListCount, v.laneList);
    }
    const SvcRoadInfo& road = s.nextRoad.roadClass || s.nextRoad.signCount || s.nextRoad.name[0] ? s.nextRoad : s.road;
    v.roadSign.kind = std::clamp(road.roadClass, 0, 4);
    v.roadSign.count = std::clamp(road.signCount, 0, 3);
    for (int i = 0; i < v.roadSign.count; ++i) v.roadSign.numbers[i] = road.signIds[i];
    v.roadSign.name = FieldText(road.name, kSvcStateNameUnits);
    v.directionName1 = FieldText(s.directionName1, kSvcStateNameUnits);
    v.directionName2 = FieldText(s.directionName2, kSvcStateNameUnits);
    v.junctionName = FieldText(s.junctionName, kSvcStateNameUnits);
    v.routeLengthM = s.totalLengthM;
    v.remainM = s.remainLengthM;
    v.remainS = s.remainTimeS;
    v.travelM = s.travelLengthM;
    v.currentPoint = s.guidePointIndex;
    v.routeProgress = s.nextRoutePointCode > 0 ? s.nextRoutePointCode : kRouteProgressNone;
    v.nextViaCode = ViaPointCodeToIndex(s.nextRoutePointCode) >= 0 ? s.nextRoutePointCode : 0;
    v.nextPointLengthM = s.nextRoutePointLengthM;
    v.nextPointRemainM = s.nextRoutePointRemainM;
    v.nextPointRemainS = s.nextRoutePointRemainS;
    v.rerouteFlag = s.offRoute;
    // The junction picture: the exit sign of the junction ahead, "Q" or "S".
    const SvcExitSign& sign = s.exitSign;
    if (sign.kind == 1 || sign.kind == 2) {
        v.junctionValid = sign.show == 1 ? 1 : 0;
        v.junctionKind = sign.kind;
        v.junctionId = sign.number;
        v.junctionDistanceM = sign.distanceM;
        v.patternDistanceM = sign.distanceM;
    }
    // The second panel: the junction view drawn from the map while guidance
    // shows the next turn as a picture (within 300 m, off the motorways).
    // Its id is the guidance point, so a view the driver closed stays
    // closed up to that point and the next turn opens its own.
    if (s.showTurnImage == 1) {
        v.secondPanel = 1;
        v.secondPanelId = s.guidePointIndex;
        if (sign.kind != 1 && sign.kind != 2) v.junctionDistanceM = s.eventDistanceM[0];
    }

    // The guidance-point table: copied again only for another route.
    const uint32_t key = svc->GetSelectTick() ^ static_cast<uint32_t>(s.totalLengthM);
    if (!g_view.table || g_view.table->routeKey != key) v.table = BuildTable(*svc, key);
    else v.table = g_view.table;
    // A toll gate as the next point, and the motorway the car is on.
    if (const DriveGuidePointRow* p = v.Point(v.currentPoint)) {
        if (p->flags & GUIDE_TOLL) v.tollPrice = std::max(0, p->tollPrice);
        v.highwayPanel = p->roadId != 0 && s.road.roadClass == 0 ? 1 : 0;
    }
    // The trip panel: the trip computer's figures while a trip runs.
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    GuidedTripPanel trip;
    if (GetGuidedTripPanel(s.travelTimeS, ui ? ui->Record().eCarType : 1, &trip) && trip.active) {
        v.tripFlag = 1;
        v.tripDistanceM = trip.drivenM;
        v.tripDelayS = trip.delayS;
        v.tripValue = trip.tollWon;
    }
    g_view = std::move(v);
}

GuidePanelInputs GuidePanelInputsOf(const DriveGuideView& v, const UISettingRecord* r) {
    GuidePanelInputs in;
    in.junctionValid = v.junctionValid;
    in.junctionKind = v.junctionKind;
    in.junctionId = v.junctionId;
    in.secondPanel = v.secondPanel;
    in.secondPanelId = v.secondPanelId;
    in.highwayPanel = v.highwayPanel;
    // The junction pictures by name (day or night) of the current view.
    in.junctionImageExists = [](int kind, int32_t) {
        if (kind == 1) return FormatCrossImageNameQ(nullptr) == 1;
        return FormatCrossImageNameS(kind == 3 ? 1 : 0, nullptr) == 1;
    };
    if (r) {
        in.junctionViewsOn = r->bDetailCross;
        in.secondPanelOn = r->bZoomCross;
        in.showClass26 = r->bDetailCrossTunnel;
        in.showClass17 = r->bDetailCrossUnderRoad;
        in.fullScreenOn = r->bDetailCrossFullScreen;
    }
    return in;
}

CGuidePanelMode* ActiveGuidePanel() { return g_panel; }
void SetActiveGuidePanel(CGuidePanelMode* panel) { g_panel = panel; }
int32_t ActiveGuidePanelMode() { return g_panel ? g_panel->GetMode() : CGuidePanelMode::kNormal; }

int32_t CourseViaCount() {
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    return course ? std::clamp(course->GetPointCount(1), 0, 16) : 0;
}

bool NextViaPointPassable(const DriveGuideView& view) {
    const int32_t via = ViaPointCodeToIndex(view.nextViaCode);
    return view.guiding && view.nextViaCode != 0 && via >= 0 && via < CourseViaCount();
}

namespace {
int32_t g_repeatRequests = 0;
}

void RequestGuideRepeatFromParts() {
    ++g_repeatRequests;
    AskGuideRepeat();
}

int32_t GuideRepeatRequestCount() { return g_repeatRequests; }
