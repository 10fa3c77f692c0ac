/*
 * Holds the guidance service's route state: candidate routes in kGuideSlotCount slots, the
 * selected route with its route points, and the tracking, status, camera and voice records. These
 * sit under the object's lock, while the flags and re-route words are atomics. Map look-ups
 * (version, road names, link ends) go through services installed by SetGuideMapServices; each one
 * is copied under a file-level mutex and called without it. SetSlotRoute fills a slot, SelectSlot
 * moves it into the selected route and RefillSelectedRoute swaps in tables for the same links.
 * StoreGuideState tracks progress, and SaveGuideData and LoadGuideData write and read the selected
 * route in the route folder.
 */
#include "settings/module_svc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/debug_trace.h"
#include "mapdb/version_check.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"

namespace {

// Guards g_services only; every look-up copies the function it needs under it.
std::mutex g_servicesMutex;
GuideMapServices g_services;

// The version line of the base map under the data root, as the version
// screen shows it; unavailable when the map file cannot be opened.
int DefaultMapVersion(std::u16string& out) {
    out.clear();
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    const std::u16string root(global.m_rootFolder);
    if (root.empty()) return 0;
    MneVersionTrailer trailer;
    const int result = CheckVersion(platform::Utf16ToUtf8(root), kMneVersionBaseMap, &trailer);
    if (result == kMneVersionCannotOpen) return 0;
    MneVersionField version{};
    MneVersionField date{};
    FillVersionLine(result, trailer, version, date);
    out = MneVersionFieldText(version);
    return out.empty() ? 0 : 1;
}

int CurrentMapVersion(std::u16string& out) {
    // The function is copied under the mutex and called after the mutex is released, so a slow
    // service does not hold up SetGuideMapServices or other look-ups.
    std::function<int(std::u16string&)> source;
    {
        std::lock_guard<std::mutex> hold(g_servicesMutex);
        source = g_services.mapVersion;
    }
    if (!source) return DefaultMapVersion(out);
    out.clear();
    // With a service installed the base map is not read; only a return of 1 with a non-empty text
    // gives 1.
    return source(out) == 1 && !out.empty() ? 1 : 0;
}

int LookUpRoadName(int32_t nameId, std::u16string& out) {
    std::function<int(int32_t, std::u16string&)> source;
    {
        std::lock_guard<std::mutex> hold(g_servicesMutex);
        source = g_services.roadName;
    }
    out.clear();
    // With no road-name service the result is 0 and the name is empty.
    return source ? source(nameId, out) : 0;
}

int LookUpLinkEnds(int32_t linkId, MapPoint& begin, MapPoint& end) {
    std::function<int(int32_t, MapPoint&, MapPoint&)> source;
    {
        std::lock_guard<std::mutex> hold(g_servicesMutex);
        source = g_services.linkEnds;
    }
    // With no link service the result is 0, which CheckRouteContinuity reads as a gap.
    return source ? source(linkId, begin, end) : 0;
}

// "%s%s" of the route folder and the name, as a native path; false when
// there is no name, no route folder yet (the name alone would land in the
// file system's root) or the path is too long.
bool GuideFilePath(const char16_t* name, std::string& out) {
    out.clear();
    if (!name || !*name) return false;
    std::u16string path(CMgrConfigGlobalData::Instance().m_routeFolder);
    if (path.empty()) return false;
    path += name;
    return platform::NativePath(platform::Utf16ToUtf8(path), out);
}

void CopyName(const std::u16string& text, char16_t (&out)[kGuideNameUnits]) {
    // Cuts the text to kGuideNameUnits - 1 units and zero-fills the rest, so the name always ends
    // in a terminator.
    const size_t n = std::min(text.size(), kGuideNameUnits - 1);
    std::copy_n(text.data(), n, out);
    std::fill(out + n, out + kGuideNameUnits, u'\0');
}

}  // namespace

void SetGuideMapServices(GuideMapServices services) {
    std::lock_guard<std::mutex> hold(g_servicesMutex);
    // Replaces all three services at once; look-ups already running keep the copy they took.
    g_services = std::move(services);
}

// ---------------------------------------------------------------- GuideRoute

bool GuideRoute::AllocateArrays(int32_t count) {
    // Every array is released before any check, so after a failure, even for a negative count, the
    // route holds none and linkCount is 0.
    for (auto& array : arrays) array.Release();
    linkCount = 0;
    if (count < 0) return false;
    for (auto& array : arrays) {
        // All or nothing: one failed allocation releases the arrays already made.
        if (!array.Allocate(count)) {
            for (auto& a : arrays) a.Release();
            return false;
        }
    }
    linkCount = count;
    return true;
}

// Assigning a default route drops every array and resets every field.
void GuideRoute::Release() { *this = GuideRoute(); }

// ------------------------------------------------------- CMgrConfigModuleSVC

CMgrConfigModuleSVC::CMgrConfigModuleSVC() : m_constructTickMs(platform::GetTickCount()) {}

CMgrConfigModuleSVC::~CMgrConfigModuleSVC() = default;

int CMgrConfigModuleSVC::SetSlotRoute(int slot, GuideRoute route, const GuideRoutePoint* points, int pointCount) {
    // Arguments are checked before the lock; a bad slot or point count leaves the slot untouched.
    if (slot < 0 || slot >= kGuideSlotCount) return 0;
    if (pointCount < 0 || pointCount > kGuideRoutePointMax || (pointCount > 0 && !points)) return 0;
    MgrLock hold(m_lock);
    m_slotRoutes[slot] = std::move(route);
    // Clearing the whole slot first means no points of an earlier, longer route survive beyond
    // pointCount.
    std::fill(std::begin(m_slotPoints[slot]), std::end(m_slotPoints[slot]), GuideRoutePoint{});
    std::copy_n(points, pointCount, m_slotPoints[slot]);
    m_slotPointCount[slot] = pointCount;
    // Setting a used slot again replaces its route without counting the slot twice.
    if (!m_slotUsed[slot]) {
        m_slotUsed[slot] = 1;
        ++m_slotsInUse;
    }
    return 1;
}

int CMgrConfigModuleSVC::IsSlotUsed(int slot) const {
    if (slot < 0 || slot >= kGuideSlotCount) return 0;
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_slotUsed[slot];
}

int CMgrConfigModuleSVC::GetSlotsInUse() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_slotsInUse;
}

GuideRoute* CMgrConfigModuleSVC::SlotRoute(int slot) {
    if (slot < 0 || slot >= kGuideSlotCount) return nullptr;
    return &m_slotRoutes[slot];
}

int CMgrConfigModuleSVC::SelectSlot(int slot) {
    if (slot < 0 || slot >= kGuideSlotCount) return 0;
    // The planner's kind bits for the same index are read under the planner's lock. That lock is
    // released before this object's lock is taken, so the two locks are not held together here.
    MgrConfigModuleRP* planner = MgrConfigModuleRP::Instance();
    if (!planner) return 0;
    uint32_t kind = 0;
    {
        MgrLock plannerHold(*planner->GetLock());
        if (const RouteResultEntry* result = planner->GetResult(slot)) kind = result->mode & MgrConfigModuleRP::kKindMask;
    }

    MgrLock hold(m_lock);
    // The slot's route moves into the selected route and the slot is left empty. The previously
    // selected route is replaced.
    m_route = std::move(m_slotRoutes[slot]);
    m_slotRoutes[slot] = GuideRoute();
    std::copy(std::begin(m_slotPoints[slot]), std::end(m_slotPoints[slot]), m_points);
    m_pointCount = m_slotPointCount[slot];
    std::fill(std::begin(m_slotPoints[slot]), std::end(m_slotPoints[slot]), GuideRoutePoint{});
    m_slotPointCount[slot] = 0;
    // The slot goes back to the free count; the guard keeps m_slotsInUse from going below 0.
    if (m_slotUsed[slot]) {
        m_slotUsed[slot] = 0;
        if (m_slotsInUse > 0) --m_slotsInUse;
    }
    // Marks guide data present and publishes the planner's kind, which is 0 when the planner has
    // no result at that index. It also stamps the selection time.
    m_dataPresent.store(1, std::memory_order_release);
    m_routeKind.store(static_cast<int32_t>(kind), std::memory_order_release);
    m_selectTickMs.store(platform::GetTickCount(), std::memory_order_release);
    return 1;
}

int CMgrConfigModuleSVC::RefillSelectedRoute(GuideRoute tables) {
    MgrLock hold(m_lock);
    // Accepts replacement tables only for the same route: the same link count and the same ids in
    // the same order. Links {7, 9} match {7, 9}; {9, 7} is refused and the selected route is kept.
    // The route word stays the selected route's.
    const int32_t n = m_route.linkCount;
    if (n <= 0 || tables.linkCount != n || !m_route.LinkIds() || !tables.LinkIds() ||
        !std::equal(m_route.LinkIds(), m_route.LinkIds() + n, tables.LinkIds()))
        return 0;
    tables.routeWord = m_route.routeWord;
    m_route = std::move(tables);
    return 1;
}

// Caller holds m_lock.
void CMgrConfigModuleSVC::ClearSelectedLocked() {
    m_route.Release();
    m_pointCount = 0;
    std::fill(std::begin(m_points), std::end(m_points), GuideRoutePoint{});
}

int CMgrConfigModuleSVC::ClearGuideData() {
    MgrLock hold(m_lock);
    ClearSelectedLocked();
    return 1;
}

int CMgrConfigModuleSVC::ClearSlotGuideData() {
    MgrLock hold(m_lock);
    for (int s = 0; s < kGuideSlotCount; ++s) {
        if (!m_slotUsed[s]) continue;
        m_slotRoutes[s].Release();
        std::fill(std::begin(m_slotPoints[s]), std::end(m_slotPoints[s]), GuideRoutePoint{});
        m_slotPointCount[s] = 0;
        m_slotUsed[s] = 0;
    }
    // Unused slots are already empty, so every slot is now free.
    m_slotsInUse = 0;
    return 1;
}

int CMgrConfigModuleSVC::ClearGuideStatus() {
    MgrLock hold(m_lock);
    m_status = GuideStatusBlock();
    return 1;
}

int CMgrConfigModuleSVC::ResetTrackingState() {
    MgrLock hold(m_lock);
    m_tracking = GuideTrackingState();  // both indices -1, the rest 0
    // Restarts the re-route minute from now.
    m_tracking.stampTickMs = platform::GetTickCount();
    return 1;
}

int CMgrConfigModuleSVC::GetRoutePointCount() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_pointCount;
}

int CMgrConfigModuleSVC::GetRoutePoint(int index, GuideRoutePoint* out) const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    // An index outside 0..pointCount-1 or a null out gives 0 and writes nothing.
    if (!out || index < 0 || index >= m_pointCount) return 0;
    *out = m_points[index];
    return 1;
}

GuideTrackingState CMgrConfigModuleSVC::GetTracking() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_tracking;
}

GuideStatusBlock CMgrConfigModuleSVC::GetStatus() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_status;
}

// ------------------------------------------------------------ saved route

int CMgrConfigModuleSVC::SaveGuideData(const char16_t* name) {
    std::string path;
    // Nothing is written without a name and a route folder.
    if (!GuideFilePath(name, path)) {
        DebugTrace(1, "[SVC] Guide.dat: no usable file name\n");
        return 0;
    }

    std::vector<uint8_t> bytes;
    // With no guide data present, bytes stay empty and the file is replaced by an empty one, which
    // LoadGuideData refuses.
    if (IsGuideDataPresent()) {
        // The version comes first: without it nothing may touch the file.
        std::u16string mapVersion;
        if (!CurrentMapVersion(mapVersion)) {
            DebugTrace(1, "[SVC] Guide.dat not saved: no map version\n");
            return 0;
        }
        GuideDatRecord record;
        record.mapVersion = mapVersion;
        record.routeKind = GetRouteKind();
        record.moduleState = kGuideDatModuleState;
        record.dataPresent = 1;
        {
            // The route is copied under the lock and encoded after it is released, so the file
            // work runs without holding it.
            MgrLock hold(m_lock);
            record.routeWord = m_route.routeWord;
            record.pointCount = m_pointCount;
            std::copy(std::begin(m_points), std::end(m_points), record.points);
            const int32_t* links = m_route.LinkIds();
            if (m_route.linkCount > 0 && links) record.links.assign(links, links + m_route.linkCount);
        }
        // Encoding fails when the points or links exceed what the file format holds; the file is
        // then left untouched.
        if (!EncodeGuideDat(record, bytes)) {
            DebugTrace(1, "[SVC] Guide.dat not saved: %d route points, %zu links do not fit the file\n",
                       record.pointCount, record.links.size());
            return 0;
        }
    }

    std::string error;
    DebugTrace(3, "[SVC] Guide.dat: saving %zu bytes\n", bytes.size());
    // The file is replaced as a whole; on failure the reason comes back in error.
    if (!platform::AtomicReplaceFile(path, bytes, &error)) {
        DebugTrace(1, "[SVC] Guide.dat not saved: %s\n", error.c_str());
        return 0;
    }
    return 1;
}

int CMgrConfigModuleSVC::LoadGuideData(const char16_t* name) {
    std::string path;
    if (!GuideFilePath(name, path)) return 0;
    platform::File file;
    if (!file.Open(path)) return 0;
    const int64_t size = file.Size();
    // No valid route makes a bigger file; nothing is read beyond that.
    if (size <= 0 || static_cast<uint64_t>(size) > kGuideDatMaxBytes) {
        DebugTrace(1, "[SVC] Guide.dat refused: %lld bytes\n", static_cast<long long>(size));
        return 0;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A short read refuses the file instead of decoding part of it.
    if (!file.ReadExactAt(0, bytes.data(), bytes.size())) {
        DebugTrace(1, "[SVC] Guide.dat refused: cannot be read\n");
        return 0;
    }
    file.Close();

    std::u16string mapVersion;
    // The file's content is checked against the current map's version, so that version is needed
    // before decoding.
    if (!CurrentMapVersion(mapVersion)) {
        DebugTrace(1, "[SVC] Guide.dat refused: no map version\n");
        return 0;
    }
    GuideDatRecord record;
    // DecodeGuideDat gets the map version; any status other than kOk refuses the file and leaves
    // the selected route as it was.
    const GuideDatStatus status = DecodeGuideDat(bytes.data(), bytes.size(), mapVersion, record);
    if (status != GuideDatStatus::kOk) {
        DebugTrace(1, "[SVC] Guide.dat refused: %s\n", GuideDatStatusText(status));
        return 0;
    }

    // Built aside, so a failure leaves the route guidance had.
    GuideRoute route;
    // Only the link ids and the route word come from the file; RefillSelectedRoute can later
    // supply the other tables for these same links.
    if (!route.AllocateArrays(static_cast<int32_t>(record.links.size()))) {
        DebugTrace(1, "[SVC] Guide.dat refused: no memory for %zu links\n", record.links.size());
        return 0;
    }
    std::copy(record.links.begin(), record.links.end(), route.LinkIds());
    route.routeWord = record.routeWord;

    MgrLock hold(m_lock);
    // The old route's tables index the old links; they go with it.
    ClearSelectedLocked();
    m_route = std::move(route);
    // Points, kind, module state and presence all come from the record, set under the same lock as
    // the route.
    m_pointCount = record.pointCount;
    std::copy(std::begin(record.points), std::end(record.points), m_points);
    m_routeKind.store(record.routeKind, std::memory_order_release);
    m_state.Set(record.moduleState);
    m_dataPresent.store(record.dataPresent, std::memory_order_release);
    return 1;
}

int CMgrConfigModuleSVC::DeleteGuideFile(const char16_t* name) {
    std::string path;
    if (!GuideFilePath(name, path)) return 0;
    // Success is judged by the file being gone afterwards, so deleting a name that does not exist
    // also gives 1.
    platform::RemoveFile(path);
    return platform::FileExists(path) ? 0 : 1;
}

int CMgrConfigModuleSVC::GetGuideFileVersion(std::u16string* out) const {
    // Always 1; a null out only skips the copy.
    if (out) *out = kGuideFileVersion;
    return 1;
}

// ----------------------------------------------------------------- re-route

int32_t CMgrConfigModuleSVC::SetReRouteState(int32_t state) {
    // Returns the value it stored, unchanged.
    m_reRouteState.store(state, std::memory_order_release);
    return state;
}

int32_t CMgrConfigModuleSVC::IncrementReRouteCount() {
    MgrLock hold(m_lock);
    // The count lives in the tracking record, so ResetTrackingState also sets it back to 0.
    return ++m_tracking.reRouteCount;
}

void CMgrConfigModuleSVC::ClearReRouteCount() {
    MgrLock hold(m_lock);
    m_tracking.reRouteCount = 0;
}

void CMgrConfigModuleSVC::StampReRouteTime() {
    MgrLock hold(m_lock);
    m_tracking.stampTickMs = platform::GetTickCount();
}

int CMgrConfigModuleSVC::IsReRouteMinutePassed() const {
    // The stamp is read under the lock and the tick is taken after. Stamp 1000 with now 61000
    // gives 60000 > 59999, so 1; now 60999 gives 0.
    uint32_t stamp;
    {
        MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
        stamp = m_tracking.stampTickMs;
    }
    // Unsigned difference: correct across the 49-day wrap of the tick.
    return platform::GetTickCount() - stamp > 59999u ? 1 : 0;
}

uint32_t CMgrConfigModuleSVC::GetReRouteStamp() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_tracking.stampTickMs;
}

void CMgrConfigModuleSVC::SetAlternativeHeld(int held, int32_t branchTravelM) {
    // Distance and passed count are stored before the held flag. Releasing the hold zeroes both.
    m_altBranchTravelM.store(held ? branchTravelM : 0, std::memory_order_release);
    m_altPassedM.store(0, std::memory_order_release);
    m_altHeld.store(held ? 1 : 0, std::memory_order_release);
}

int32_t CMgrConfigModuleSVC::UpdateBranchPassedDistance() {
    // Without a hold, the last stored value is returned unchanged, which is 0 after a release.
    if (!GetAlternativeHeld()) return m_altPassedM.load(std::memory_order_acquire);
    int32_t travel;
    {
        MgrLock hold(m_lock);
        travel = m_guideState.travelLengthM;
    }
    // Passed distance is travel beyond the branch: branch at 1200 m and travel at 1500 m gives
    // 300. Travel at or before the branch leaves the last value. The 64-bit difference cannot
    // overflow, and the stored result is capped at INT32_MAX.
    const int64_t beyond = static_cast<int64_t>(travel) - m_altBranchTravelM.load(std::memory_order_acquire);
    if (beyond > 0) m_altPassedM.store(static_cast<int32_t>(std::min<int64_t>(beyond, INT32_MAX)), std::memory_order_release);
    return m_altPassedM.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------- questions

int CMgrConfigModuleSVC::CheckRouteContinuity(int slot) const {
    // Link ids are copied under the lock so the map look-ups below run without it.
    std::vector<int32_t> links;
    {
        MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
        if (slot < 0 || slot >= kGuideSlotCount || !m_slotUsed[slot]) return kSlotNotInUse;
        const GuideRoute& route = m_slotRoutes[slot];
        if (route.linkCount <= 0 || !route.LinkIds()) return kNoLinks;
        links.assign(route.LinkIds(), route.LinkIds() + route.linkCount);
    }
    // A single link counts as continuous; no look-up is made.
    if (links.size() == 1) return 1;
    // Map look-ups run without this object's lock.
    MapPoint begin, end, nextBegin, nextEnd;
    if (!LookUpLinkEnds(links[0], begin, end)) return kRouteGap;
    for (size_t i = 1; i < links.size(); ++i) {
        // Each link must begin where the previous one ended; a failed look-up also counts as a
        // gap.
        if (!LookUpLinkEnds(links[i], nextBegin, nextEnd) || !(end == nextBegin)) return kRouteGap;
        end = nextEnd;
    }
    return 1;
}

int CMgrConfigModuleSVC::SpeedClass(int32_t roadKind, int32_t speedKmh) {
    // Class 1 is the highest speed band and 4 the lowest, with lower thresholds for roadKind above
    // 1. RoadKind 2 at 25 km/h gives 2; roadKind 1 at 25 km/h gives 4.
    if (roadKind > 1) {
        if (speedKmh < 10) return 4;
        if (speedKmh < 20) return 3;
        if (speedKmh < 30) return 2;
        return 1;
    }
    if (speedKmh < 30) return 4;
    if (speedKmh < 50) return 3;
    if (speedKmh < 70) return 2;
    return 1;
}

int CMgrConfigModuleSVC::GetSectionSpeed(int fromPoint, int toPoint, GuideSectionSpeed* out) const {
    if (!out) return 0;
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    const GuideRoute& route = m_route;
    // Section ends are guide points; their link indices pick entries of the cumulative distance
    // and time arrays.
    const int32_t pointCount = route.guidePoints.Count();
    if (fromPoint < 0 || fromPoint >= pointCount || toPoint < 0 || toPoint >= pointCount) return 0;
    const GuidePoint& a = route.guidePoints[fromPoint];
    const GuidePoint& b = route.guidePoints[toPoint];
    if (a.linkIndex < 0 || a.linkIndex >= route.linkCount || b.linkIndex < 0 || b.linkIndex >= route.linkCount) {
        return 0;
    }
    const GuideArray<int32_t>& distance = route.arrays[kGuideArrayDistanceM];
    const GuideArray<int32_t>& time = route.arrays[kGuideArrayTimeS];
    // 1000 m in 60 s gives 1000 / 60 * 3.6 + 0.5 = 60.5, truncated to 60 km/h, class 2 on roadKind
    // 0 or 1. A negative distance is taken as 0, and zero or negative time gives speed 0.
    const int64_t distanceM = std::max<int64_t>(0, int64_t{distance[b.linkIndex]} - distance[a.linkIndex]);
    const int64_t timeS = int64_t{time[b.linkIndex]} - time[a.linkIndex];
    int32_t speedKmh = 0;
    if (timeS > 0) speedKmh = static_cast<int32_t>(static_cast<double>(distanceM) / timeS * 3.6 + 0.5);
    out->speedKmh = speedKmh;
    out->distanceM = static_cast<int32_t>(distanceM);
    out->speedClass = SpeedClass(b.roadKind, speedKmh);
    return 1;
}

int CMgrConfigModuleSVC::GetUpcomingLinks(int32_t distanceM, int32_t* count, int32_t* first) const {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    if (!gps || !count || !first || !IsGuiding()) return 0;
    tagMAPMATCHINFO match;
    gps->GetMatchInfo(&match);
    // The match record is copied before this object's lock is taken; a negative distance left on
    // the link counts as 0.
    const int64_t leftOnLink = std::max<int32_t>(match.distanceToEndM, 0);
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    const int32_t b = m_tracking.linkIndex;
    const int32_t m = m_route.linkCount;
    const int32_t* cumulative = m_route.arrays[kGuideArrayDistanceM].Data();
    // Fails unless the tracked link lies in the route and the distance array covers every link.
    // Take b = 3, 200 m left, cumulative 500, 900 and 1300 for links 3 to 5, and distanceM 700.
    // Then 200 moves to link 4, 600 moves to link 5 and 1000 stops, giving count 3 from first 3.
    // Link b is always counted.
    if (b < 0 || b >= m || !cumulative || m_route.arrays[kGuideArrayDistanceM].Count() < m) return 0;
    // Ahead of the position to the end of link i: what is left of link b
    // and the links between (cumulative distances count to each link's end).
    int32_t i = b;
    while (i + 1 < m && leftOnLink + (int64_t{cumulative[i]} - cumulative[b]) < distanceM) ++i;
    *count = i - b + 1;
    *first = b;
    return 1;
}

int CMgrConfigModuleSVC::GetRouteLinksAhead(int32_t distanceM, std::vector<int32_t>* ids) const {
    if (!ids) return 0;
    ids->clear();
    int32_t count = 0, first = 0;
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    if (!GetUpcomingLinks(distanceM, &count, &first)) return 0;
    const int32_t* links = m_route.LinkIds();
    if (!links || first < 0 || first >= m_route.linkCount) return 0;
    // The count is cut to the links left after first, so the copy stays inside the link array.
    const int32_t n = std::min(count, m_route.linkCount - first);
    ids->assign(links + first, links + first + std::max<int32_t>(n, 0));
    return 1;
}

void CMgrConfigModuleSVC::UpdateRemainingDistance() {
    // The match status is read from the GPS block before this object's lock is taken; with no GPS
    // block it counts as 0.
    int32_t matchStatus = 0;
    if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) {
        tagMAPMATCHINFO match;
        gps->GetMatchInfo(&match);
        matchStatus = match.status;
    }
    MgrLock hold(m_lock);
    const int32_t index = m_tracking.guidePointIndex;
    // Nothing changes when the tracked guide point or its link lies outside the route.
    if (index < 0 || index >= m_route.guidePoints.Count()) return;
    const int32_t link = m_route.guidePoints[index].linkIndex;
    if (link < 0 || link >= m_route.linkCount) return;
    // Delta runs from the driven distance to the end of the guide point's link. Link end 5000 m
    // with 5200 m driven gives -200, so remaining is 0 and behind is 200. With 4000 m driven it
    // gives 1000, stored only when the match status is 1. Otherwise the previous remaining
    // distance stays.
    const int64_t delta = int64_t{m_route.arrays[kGuideArrayDistanceM][link]} - m_status.drivenDistanceM;
    if (delta < 0) {
        m_tracking.remainingDistanceM = 0;
        m_tracking.behindDistanceM = static_cast<int32_t>(-delta);
    } else if (matchStatus == 1) {
        m_tracking.remainingDistanceM = static_cast<int32_t>(delta);
    }
}

int CMgrConfigModuleSVC::GetGuidePointInfo(int index, GuidePointInfo* out) const {
    if (!out) return 0;
    GuidePoint point;
    int32_t nextNameId = 0;
    GuidePointInfo info;
    {
        MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
        const GuideRoute& route = m_route;
        if (index < 0 || index >= route.guidePoints.Count()) return 0;
        point = route.guidePoints[index];
        // The next guide point's first name goes with this point's info; for the last point it
        // stays 0.
        if (index + 1 < route.guidePoints.Count()) nextNameId = route.guidePoints[index + 1].nameIds[0];
        if (point.linkIndex >= 0 && point.linkIndex < route.linkCount) {
            // Distance and time are what is left to the end of the point's link. With the link out
            // of range they keep their GuidePointInfo defaults.
            info.distanceM = route.arrays[kGuideArrayDistanceM][point.linkIndex] - m_status.drivenDistanceM;
            info.timeS = route.arrays[kGuideArrayTimeS][point.linkIndex] - m_status.drivenTimeS;
        }
    }
    info.guideType = point.guideType;
    info.flags = point.flags;
    info.laneCount = point.laneCount;
    // Lane words are copied only for four lanes or fewer.
    if (point.laneCount <= 4) std::copy(std::begin(point.laneWords), std::end(point.laneWords), info.laneWords);
    // Names come from the map, outside this object's lock.
    const int32_t nameIds[4] = {point.nameIds[0], nextNameId, point.nameIds[1], point.nameIds[2]};
    // Name slots in order: this point's first name, the next point's first name, then this point's
    // second and third. An id of 0 or less gives an empty, terminated name.
    for (int i = 0; i < 4; ++i) {
        std::u16string name;
        if (nameIds[i] > 0) GetRoadName(nameIds[i], &name);
        CopyName(name, info.names[i]);
    }
    *out = info;
    return 1;
}

int CMgrConfigModuleSVC::GetRoadName(int32_t nameId, std::u16string* out) const {
    std::u16string name;
    // A failed look-up and an empty name both give 0 with an empty out.
    if (!LookUpRoadName(nameId, name)) name.clear();
    if (out) *out = name;
    return name.empty() ? 0 : 1;
}

int CMgrConfigModuleSVC::IsValidRoadName(int32_t nameId, int flag) const {
    if (nameId <= 0) return 0;
    // Flag 1 accepts any positive id without a look-up. Otherwise the name must exist, must not be
    // "X" and must not start with '['.
    if (flag == 1) return 1;
    std::u16string name;
    if (!LookUpRoadName(nameId, name) || name.empty()) return 0;
    return name != u"X" && name.front() != u'[' ? 1 : 0;
}

// ------------------------------------------------------ guidance state

void CMgrConfigModuleSVC::StoreGuideState(const tagSVCGUIDESTATE& state) {
    MgrLock hold(m_lock);
    m_guideState = state;
    // The guidance state is mirrored into tracking (link and guide point) and status (driven
    // distance and time), all under one lock so readers see them agree.
    m_tracking.linkIndex = state.linkIndex;
    m_tracking.guidePointIndex = state.guidePointIndex;
    m_status.guidePointIndex = state.guidePointIndex;
    m_status.drivenDistanceM = state.travelLengthM;
    m_status.drivenTimeS = state.travelTimeS;
    // The route's sections are its links: the car's link is its section.
    if (state.linkIndex >= 0) m_status.currentSection = state.linkIndex;
    // The match state is also kept in its own atomic word.
    m_guideMatchState.store(state.matchState, std::memory_order_release);
}

void CMgrConfigModuleSVC::StoreGuideStateKind(int32_t matchState) {
    MgrLock hold(m_lock);
    m_guideState.matchState = matchState;
    m_guideMatchState.store(matchState, std::memory_order_release);
}

tagSVCGUIDESTATE CMgrConfigModuleSVC::GetGuideState() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_guideState;
}

void CMgrConfigModuleSVC::StoreCameraState(const tagSVCCAMERASTATE& state, int overSpeed) {
    MgrLock hold(m_lock);
    m_cameraState = state;
    // The over-speed value is stored as 0 or 1.
    m_overSpeed = overSpeed ? 1 : 0;
}

int CMgrConfigModuleSVC::GetOverSpeedAlert() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_overSpeed;
}

tagSVCCAMERASTATE CMgrConfigModuleSVC::GetCameraState() const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    return m_cameraState;
}

int CMgrConfigModuleSVC::SetPendingVoice(const int32_t* clips, int count) {
    if (!clips || count <= 0) return 0;
    MgrLock hold(m_lock);
    // A new sentence replaces any pending one. Clips beyond kSvcSentenceMax are dropped, and the
    // flag is set only after the clips are in place.
    m_pendingVoice = SvcPendingVoice();
    m_pendingVoice.count = std::min(count, kSvcSentenceMax);
    std::copy_n(clips, m_pendingVoice.count, m_pendingVoice.clips);
    m_pendingVoiceFlag.store(1, std::memory_order_release);
    return 1;
}

int CMgrConfigModuleSVC::GetPendingVoice(SvcPendingVoice* out) const {
    MgrLock hold(const_cast<CMgrCriticalSection&>(m_lock));
    // Gives 0 while nothing is pending; a null out still reports that a sentence is pending.
    if (!m_pendingVoiceFlag.load(std::memory_order_acquire)) return 0;
    if (out) *out = m_pendingVoice;
    return 1;
}

void CMgrConfigModuleSVC::ClearPendingVoice() {
    MgrLock hold(m_lock);
    m_pendingVoice = SvcPendingVoice();
    m_pendingVoiceFlag.store(0, std::memory_order_release);
}
