/*
 * Fills the per-frame overlay inputs through two interchangeable sources. The settings-backed
 * source reads, in turn, the global data, the UI settings, the GPS module, the search module, the
 * UI info, the course and the guidance service, taking each service's lock while it reads that
 * service. It rebuilds the shared route set only when a route table, a size or a row option
 * changed. The fixed source keeps one stored copy behind a mutex. The free helpers turn route,
 * search and marker data into overlay form.
 */
#include "render/overlay_inputs.h"

#include <algorithm>

#include "settings/course_current.h"
#include "platform/byte_cursor.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/module_draw.h"
#include "settings/module_gps.h"
#include "settings/module_sch.h"
#include "settings/module_svc.h"
#include "settings/ui_setting.h"

// Clamps both ends into the point array. Example: 10 points and segments {{-2,3},{3,12}} give
// first 0 and last 9. When the clamped range is inverted it returns false and leaves the outputs
// untouched.
bool MneRoutePath::PointRange(int32_t* first, int32_t* last) const {
    if (points.empty() || segments.empty()) return false;
    const int32_t n = static_cast<int32_t>(points.size());
    const int32_t a = std::clamp(segments.front()[0], 0, n - 1);
    const int32_t b = std::clamp(segments.back()[1], 0, n - 1);
    if (b < a) return false;
    *first = a;
    *last = b;
    return true;
}

// Projects the position onto each piece k→k+1 of the segment and keeps the piece with the smallest
// squared distance. The strict less-than keeps the earlier piece on a tie. Example: for segment
// {5,8}, if piece 6→7 is nearest the result is 1.
int32_t MneLastPointPassed(const MneRoutePath& path, int32_t segment, const MapPoint& position) {
    if (segment < 0 || segment >= static_cast<int32_t>(path.segments.size())) return 0;
    const int32_t n = static_cast<int32_t>(path.points.size());
    const int32_t first = path.segments[static_cast<size_t>(segment)][0];
    const int32_t last = std::min(path.segments[static_cast<size_t>(segment)][1], n - 1);
    // A negative first index, or a segment clamped down to one point or fewer, gives 0.
    if (first < 0 || last <= first) return 0;
    int32_t best = first;
    double bestD = -1.0;
    for (int32_t k = first; k < last; ++k) {
        const MapPoint& a = path.points[static_cast<size_t>(k)];
        const MapPoint& b = path.points[static_cast<size_t>(k) + 1];
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        const double px = static_cast<double>(position.x) - a.x, py = static_cast<double>(position.y) - a.y;
        const double len2 = dx * dx + dy * dy;
        // Clamping t to 0..1 measures the distance to the piece rather than to its infinite line.
        // A zero-length piece is measured from its start point.
        const double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        const double ex = t * dx - px, ey = t * dy - py;
        const double d = ex * ex + ey * ey;
        if (bestD < 0 || d < bestD) bestD = d, best = k;
    }
    return best - first;
}

// ---- Settings-backed source -------------------------------------------------------------

namespace {

void CopyRoute(const GuideRoute& route, int32_t enabled, int32_t option, MneRoutePath& out) {
    out.enabled = enabled;
    out.routeOption = option;
    // When the table has no data, the points stay as they were; a freshly made set's rows start
    // empty.
    if (const MapPoint* p = route.pathPoints.Data()) out.points.assign(p, p + route.pathPoints.Count());
    out.segments.clear();
    for (int32_t i = 0; i < route.sections.Count(); ++i)
        out.segments.push_back({route.sections[i].firstPathPoint, route.sections[i].lastPathPoint});
}

void CopyRing(const GpsHistoryRing& ring, MneTrailRing& out) {
    for (int i = 0; i < MneTrailRing::kSize; ++i) out.points[static_cast<size_t>(i)] = {ring.points[i].x, ring.points[i].y};
    // The count is clamped to 0..512 so readers never walk past the ring.
    out.count = std::clamp(ring.count, 0, MneTrailRing::kSize);
    // The newest entry is the slot before writeIndex, so a writeIndex of 0 gives 511. The second
    // modulo fixes the negative remainder that C++ % gives for negative operands.
    out.newest = ((ring.writeIndex - 1) % MneTrailRing::kSize + MneTrailRing::kSize) % MneTrailRing::kSize;
}

}  // namespace

void MneSearchPagePoints(const SearchResultRecord* page, int count, std::vector<MapPoint>* out) {
    out->clear();
    for (int i = 0; i < count; ++i) {
        // The place's position at bytes 24 and 28 of a result.
        platform::ByteReader r(page[i].bytes, sizeof page[i].bytes);
        r.Seek(24);
        const MapPoint p{r.I32(), r.I32()};
        // Reading stops at the first blank record, so records after it are skipped even when they
        // hold a position.
        if (p.x == 0 && p.y == 0) break;
        out->push_back(p);
    }
}

void MneUserMarkersOf(const UIExternalPos* entries, int count, std::array<MneUserMarker, 16>* out) {
    out->fill(MneUserMarker{});
    // Entries past sixteen are ignored, and a negative count leaves every marker cleared by the
    // fill.
    for (int i = 0; i < std::min(count, 16); ++i)
        (*out)[static_cast<size_t>(i)] = MneUserMarker{entries[i].nValid, MapPoint{entries[i].x, entries[i].y}};
}

void MneSettingsOverlayInputs::Read(MneOverlayInputs* out) {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    out->drawAnti = global.m_drawAnti;
    out->previewSlot = global.m_routePreview.routeSlot;
    out->previewFirst = global.m_routePreview.counters[0];
    out->previewLast = global.m_routePreview.counters[1];
    out->selectedRoute = global.m_selectedRoute.load(std::memory_order_acquire);
    out->selectedOption = global.m_selectedRouteOption.load(std::memory_order_acquire);
    // Row s is the route planned with the option of slot s.
    std::array<int32_t, 4> options{};
    for (size_t s = 0; s < options.size(); ++s)
        options[s] = global.m_routeRowOptions[s].load(std::memory_order_acquire);

    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        const UISettingRecord& r = ui->Record();
        out->routeColourDay = r.eRouteColorDay;
        out->routeColourNight = r.eRouteColorNight;
        out->mapScreenMode = r.eMapScreenMode;
        out->leftMapMode = r.eLeftMapMode;
        out->rightMapMode = r.eRightMapMode;
        out->viewGpsLog = r.bViewGPSLog;
    }
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) {
        out->position = gps->GetMatchedPosition();
        GpsHistoryRing ring;
        gps->GetHistoryRing(CMgrConfigModuleGPS::kRawRing, &ring);
        CopyRing(ring, out->rawTrail);
        gps->GetHistoryRing(CMgrConfigModuleGPS::kMatchedRing, &ring);
        CopyRing(ring, out->matchedTrail);
    }
    if (CMgrConfigModuleSCH* search = CMgrConfigModuleSCH::Instance()) {
        MgrLock hold(*search->GetLock());
        MneSearchPagePoints(search->results, CMgrConfigModuleSCH::kResultPageSize, &out->searchPoints);
    }
    if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) {
        UIExternalPos entries[kUIExternalPosCount];
        const int held = info->GetExternalPositions(entries);
        // When no external position is held, all markers are cleared. Otherwise the whole array is
        // passed, not only the held entries.
        MneUserMarkersOf(entries, held > 0 ? kUIExternalPosCount : 0, &out->userMarkers);
    }
    _tagUISTRUCT_COURSEINFO body;
    CMgrConfigModuleDraw* drawSettings = CMgrConfigModuleDraw::Instance();
    // A preview course from the drawing settings wins, and the current course is read only when
    // there is none. With neither, the course fields keep whatever the caller's struct held.
    const bool preview = drawSettings && drawSettings->GetPreviewCourse(&body);
    CMgrConfigUIInfoCourseCurrent* course = preview ? nullptr : CMgrConfigUIInfoCourseCurrent::Instance();
    if (course) course->CopyCourseTo(&body);
    if (preview || course) {
        out->courseStart = body.lStartPosInfo.PosInfo.wcPosition;
        std::vector<MapPoint> valid;
        for (const _tagUISTRUCT_COURSEPOS& p : body.lCoursePosInfo)
            if (p.IsValid()) valid.push_back(p.PosInfo.wcPosition);
        // The last valid position is the goal and the valid ones before it, in order, are the via
        // points. With none valid, the goal is (0, 0) and there are no via points.
        out->courseGoal = valid.empty() ? MapPoint{} : valid.back();
        if (!valid.empty()) valid.pop_back();
        out->courseVia = std::move(valid);
        out->courseTarget = out->courseGoal;
    }
    if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) {
        out->routeState = svc->GetState();
        // The route simulation suspends guidance's voice, not its tracking:
        // the car's place on the route is known in both states.
        out->guidanceOnRoute = svc->IsFollowingRoute();
        MgrLock hold(*svc->GetLock());
        // The routes' tables are replaced whenever a route changes, so their
        // addresses and sizes tell whether the set must be built again.
        std::array<const void*, 5> keys{};
        std::array<std::array<int32_t, 2>, 5> counts{};
        // An unused slot gets a null key and counts of -1, so it differs from a used slot whose
        // route is empty (counts 0).
        for (int s = 0; s < 4; ++s) {
            const GuideRoute* r = svc->IsSlotUsed(s) ? svc->SlotRoute(s) : nullptr;
            keys[static_cast<size_t>(s)] = r ? r->pathPoints.Data() : nullptr;
            counts[static_cast<size_t>(s)] = r ? std::array<int32_t, 2>{r->pathPoints.Count(), r->sections.Count()}
                                               : std::array<int32_t, 2>{-1, -1};
        }
        GuideRoute& selected = svc->SelectedRoute();
        keys[4] = selected.pathPoints.Data();
        counts[4] = {selected.pathPoints.Count(), selected.sections.Count()};
        // A new set is made, never an old one edited, so a frame still holding the previous
        // pointer sees it unchanged. The version goes up by one with each rebuild.
        if (!m_routes || keys != m_routeKeys || counts != m_routeCounts || options != m_routeOptions) {
            auto set = std::make_shared<MneRouteSet>();
            set->version = ++m_version;
            for (int s = 0; s < 4; ++s) {
                if (const GuideRoute* r = svc->IsSlotUsed(s) ? svc->SlotRoute(s) : nullptr)
                    CopyRoute(*r, 1, options[static_cast<size_t>(s)], set->rows[static_cast<size_t>(s)]);
            }
            // The driven route is enabled only when guide data is reported present with exactly 1;
            // its option is always 0.
            CopyRoute(selected, svc->IsGuideDataPresent() == 1 ? 1 : 0, 0, set->driven);
            m_routes = std::move(set);
            m_routeKeys = keys;
            m_routeCounts = counts;
            m_routeOptions = options;
        }
        out->routes = m_routes;
        // The car on the route: guidance tracks the link it is on, which is
        // the route's segment of that index; the last point passed is the
        // start of the piece of that link nearest to the car.
        const GuideTrackingState& tracking = svc->Tracking();
        out->car = MneRouteCar{};
        const MneRoutePath& driven = m_routes->driven;
        // The car stays at the default (unknown, position (0, 0)) unless guidance follows the
        // route and the link index is a valid segment of the driven route.
        if (out->guidanceOnRoute && tracking.linkIndex >= 0 &&
            tracking.linkIndex < static_cast<int32_t>(driven.segments.size())) {
            out->car.known = 1;
            out->car.segment = tracking.linkIndex;
            out->car.pointOffset = MneLastPointPassed(driven, tracking.linkIndex, out->position);
            out->car.position = out->position;
        }
    }
}

int MneSettingsOverlayInputs::TakeRouteChanged() {
    CMgrConfigModuleDraw* draw = CMgrConfigModuleDraw::Instance();
    if (draw == nullptr) return 0;
    int32_t expected = 1;
    // The compare-and-swap from 1 to 0 makes the flag one-shot: a second call returns 0 until it
    // is set again, and any other value is left as it is and gives 0.
    return draw->routeChanged.compare_exchange_strong(expected, 0, std::memory_order_acq_rel) ? 1 : 0;
}

void MneSettingsOverlayInputs::ResetRoutePreview() { CMgrConfigGlobalData::Instance().ResetRoutePreview(); }

// ---- Fixed source -------------------------------------------------------------------------

void MneFixedOverlayInputs::Read(MneOverlayInputs* out) {
    std::lock_guard<std::mutex> hold(m_mutex);
    *out = m_inputs;
}

void MneFixedOverlayInputs::Set(const MneOverlayInputs& inputs) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_inputs = inputs;
}

void MneFixedOverlayInputs::SetRouteChanged() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_routeChanged = 1;
}

int MneFixedOverlayInputs::TakeRouteChanged() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Reading and clearing under one lock means a set made between two takes is reported once and
    // never lost.
    const int was = m_routeChanged;
    m_routeChanged = 0;
    return was;
}

void MneFixedOverlayInputs::ResetRoutePreview() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // These are the header's defaults: slot -1 with last before first means no preview.
    m_inputs.previewSlot = -1;
    m_inputs.previewFirst = 0;
    m_inputs.previewLast = -1;
}

void MneFixedOverlayInputs::ClearSimulationMarker() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_inputs.simulationMarker = 0;
}
