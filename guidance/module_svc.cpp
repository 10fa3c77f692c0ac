/*
 * Runs the route-guidance service: a worker thread that sets up the services and gathers planned
 * routes, plus the calls that drive guidance from the position fixes. Start creates the thread,
 * waits for it to report ThreadUp, then posts an init message; the thread answers by calling
 * InitServices and moves the shared state to Ready. DoSimpleGathering posts one gather request at
 * a time, and the thread's SimpleGathering turns a planner result into route data in one of four
 * slots. SetGuideRouteSlot or RestoreGuideRoute makes a route active, and the Update* calls run
 * GuidanceStep on each tick, publishing the guide state, cameras and voice to the settings object.
 * Slot, active-route and voice state is shared under m_dataLock, m_collect is used under
 * m_gatherLock, and flags and timestamps are atomics.
 */
#include "guidance/module_svc.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "foundation/debug_trace.h"
#include "mapdb/mgr_map.h"
#include "mapdb/road_network.h"
#include "platform/byte_cursor.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/thread_util.h"
#include "settings/course_current.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "settings/route_point_set.h"

namespace {

// Elapsed times below are unsigned differences of these ticks, so they stay right if the counter
// wraps around its 32 bits.
uint32_t Now() { return platform::GetTickCount(); }

// The route's points as the gathering takes them: the origin on the first
// link, via point k at the end of leg k, the goal on the last link.
std::vector<tagSVCROUTEPOINTIN> PlannedRoutePoints(CMgrMap* map, const std::vector<int32_t>& links,
                                                   const std::vector<int32_t>& legEnds, const RouteRequest& request) {
    // The list is start, vias, goal; with viaCount 2 it holds four positions, and legEnds gives
    // one link index per via.
    std::vector<MapPoint> positions{request.points.start};
    // Clamping keeps a negative or oversized viaCount from the decoded request from indexing past
    // the via array.
    const int vias = std::clamp<int32_t>(request.points.viaCount, 0, kRouteRequestMaxVia);
    for (int k = 0; k < vias; ++k) positions.push_back(request.points.via[k]);
    positions.push_back(request.points.goal);
    // Shape-based points are preferred; the fallback below runs only without a map or road lines,
    // or when MakeRoutePoints gives nothing.
    if (map && map->RoadLines()) {
        std::vector<tagSVCROUTEPOINTIN> points = MakeRoutePoints(*map->RoadLines(), links, legEnds, positions);
        if (!points.empty()) return points;
    }
    // Without shapes: the points at the ends of their legs.
    std::vector<tagSVCROUTEPOINTIN> points;
    // The only caller passes a non-empty link list, so last is at least 0.
    const int32_t last = static_cast<int32_t>(links.size()) - 1;
    for (size_t k = 0; k < positions.size(); ++k) {
        tagSVCROUTEPOINTIN p;
        p.position = positions[k];
        // With 3 links, legEnds {1} and start, one via and goal, the indices come out 0,
        // clamp(1,0,2)=1 and 2.
        p.linkIndex = k == 0 ? 0 : k + 1 == positions.size() ? last : std::clamp(legEnds[k - 1], 0, last);
        points.push_back(p);
    }
    return points;
}

}  // namespace

// The record holds the link index, link id, x, y and offset as int32 values, then five zero words;
// DecodeSvcRoutePoint and RestoreGuideRoute read it back in this order.
GuideRoutePoint EncodeSvcRoutePoint(const tagSVCROUTEPOINTIN& point, int32_t linkId) {
    platform::ByteWriter w;
    w.I32(point.linkIndex);
    w.I32(linkId);
    w.I32(point.position.x);
    w.I32(point.position.y);
    w.I32(point.offsetM);
    for (int i = 0; i < 5; ++i) w.I32(0);
    GuideRoutePoint record;
    std::copy(w.Data().begin(), w.Data().end(), record.bytes);
    return record;
}

// The link id is skipped here; RestoreGuideRoute reads it separately to check each record against
// the route's links.
tagSVCROUTEPOINTIN DecodeSvcRoutePoint(const GuideRoutePoint& record) {
    platform::ByteReader r(record.bytes, sizeof record.bytes);
    tagSVCROUTEPOINTIN p;
    p.linkIndex = r.I32();
    r.I32();  // the link id
    p.position.x = r.I32();
    p.position.y = r.I32();
    p.offsetM = r.I32();
    return p;
}

// ------------------------------------------------------------- the thread

CModuleSVCThread::~CModuleSVCThread() { CMgrWorkThread::StopThread(kMgrUnlimitedStopWaitMs); }

// A missing module or failed registration sets Ended, so the wait in Start stops at once; success
// sets ThreadUp, the state Start polls for.
int CModuleSVCThread::InitInstance() {
    SetQuitFlag(0);
    if (!m_data) return 0;
    if (!m_module) {
        m_data->SetState(kSvcStateEnded);
        return 0;
    }
    if (!RegistThread()) {
        m_data->SetState(kSvcStateEnded);
        return 0;
    }
    m_data->SetState(kSvcStateThreadUp);
    return 1;
}

// Message loop and state machine: any message in NoThread moves to ThreadUp, an init message in
// ThreadUp runs InitServices, and gather requests are served only in Ready or Guiding. The loop
// ends on the quit code, the quit flag or a failed init.
void CModuleSVCThread::Run() {
    uint8_t payload[kMgrModuleMaxPayload];
    while (!GetQuitFlag()) {
        uint32_t sender = 0, code = 0, length = 0;
        // The wait has no timeout; a failed read loops so the quit flag is checked again.
        if (!GetThreadMessage(&sender, &code, payload, sizeof payload, &length, nullptr, kMgrInfinite)) continue;
        if (code == kSvcMsgQuit) break;
        const int32_t state = m_data->GetState();
        if (state == kSvcStateNoThread) {
            m_data->SetState(kSvcStateThreadUp);
        } else if (state == kSvcStateThreadUp && code == kSvcMsgInit) {
            // The payload is UTF-16 code units read until a zero unit or the end; Start always
            // appends the zero.
            platform::ByteReader r(payload, length);
            std::u16string folder;
            while (r.Has(2)) {
                const char16_t c = static_cast<char16_t>(r.U16());
                if (c == u'\0') break;
                folder.push_back(c);
            }
            // InitServices returns 1, 0 or -1, and anything but 1 sets NoThread and ends the
            // thread.
            if (m_module->InitServices(folder) == 1) {
                m_data->SetState(kSvcStateReady);
            } else {
                m_data->SetState(kSvcStateNoThread);
                break;
            }
        } else if (code == kSvcMsgGather) {
            platform::ByteReader r(payload, length);
            // r.Ok() is false when the payload is shorter than four bytes, and the request is then
            // dropped like one in a wrong state.
            const int32_t slot = r.I32();
            if ((state == kSvcStateReady || state == kSvcStateGuiding) && r.Ok()) {
                m_module->SimpleGathering(slot);
            } else {
                // Not gathered: the next request must not wait for it.
                DebugTrace(1, "[SVC] gathering of slot %d dropped in state %d\n", slot, state);
                // Passing -1 only sets the finished flag again, which DoSimpleGathering tests
                // before it accepts the next request.
                m_module->SimpleGathering(-1);
            }
        }
    }
    // Services are released here only when a stop was asked for (Stopping); after a failed init
    // the state is NoThread and nothing is released by the thread.
    if (m_data->GetState() == kSvcStateStopping && m_module->Release() == 1) m_data->SetState(kSvcStateEnded);
}

// Runs whenever the thread ends, so the shared state ends as Ended whichever way the loop was
// left.
int CModuleSVCThread::ExitInstance() {
    if (m_data) m_data->SetState(kSvcStateEnded);
    UnregistThread();
    DebugTrace(2, "[SVC] MODULESVC ended\n");
    return 0;
}

int CModuleSVCThread::StopThread(uint32_t timeoutMs) {
    // A stop from inside the worker itself or of a thread never created skips the Stopping mark.
    if (GetThreadHandle() == 0 || IsOwnThread()) return CMgrWorkThread::StopThread(timeoutMs);
    // Stopping is what lets Run's tail release the services; an Ended state is not overwritten.
    if (m_data && IsThreadRunning()) m_data->SetStateUnless(kSvcStateStopping, kSvcStateEnded);
    return CMgrWorkThread::StopThread(timeoutMs);
}

// ------------------------------------------------------------- the module

CModuleSVC::CModuleSVC() {
    // Default point sources; SetUserPointSources replaces them, and an empty source falls back to
    // these.
    m_themeSource = MyThemePointSource();
    m_poiSource = RegDestPointSource();
}

CModuleSVC::~CModuleSVC() { Stop(kMgrUnlimitedStopWaitMs); }

// Returns 0 if already initialised, if a settings singleton is missing, if an earlier thread still
// runs, or if any step fails; 1 means only that the init message was posted, and readiness is then
// read from IsReady or GetInitState.
int CModuleSVC::Start(const std::u16string& mapFolder) {
    if (IsInitialised()) return 0;
    m_data = CMgrConfigModuleSVC::Instance();
    m_gps = CMgrConfigModuleGPS::Instance();
    if (!m_data || !m_gps || !MgrConfigModuleRP::Instance()) return 0;
    if (m_thread) {
        // A thread that did not end at an earlier stop must go first.
        if (m_thread->IsThreadRunning()) return 0;
        m_thread.reset();
    }
    // The failure flag is cleared before the thread exists, so GetInitState reads it fresh for
    // this attempt.
    m_startFailed.store(0, std::memory_order_release);
    m_data->SetState(kSvcStateNoThread);
    m_thread = MakeWorker<CModuleSVCThread>(this, m_data);
    // Every failure path marks the failure for GetInitState, stops the thread, keeps the thread
    // object if its stop did not report 1, and leaves the state Ended.
    const auto fail = [this] {
        m_startFailed.store(1, std::memory_order_release);
        if (m_thread && m_thread->StopThread(kMgrUnlimitedStopWaitMs) == 1) m_thread.reset();
        m_data->SetState(kSvcStateEnded);
        return 0;
    };
    if (!m_thread->CreateThread(0, 0, 0)) return fail();
    {
        // The camera service is set up under m_dataLock, the lock GuidanceStep, ClearGuideRoute
        // and Release hold when they use m_ando and m_sectionCamera.
        MgrLock hold(m_dataLock);
        m_ando.SetUserCameras(&m_userCamera);
        if (m_ando.Init() != 1) return fail();
        m_sectionCamera = tagSVCCAMERASTATE();
    }
    // The thread says it is up; the wait is bounded (and ends at once when
    // the thread is gone).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
    // InitInstance sets Ended on its failures, so a dead thread is caught by IsThreadRunning here
    // instead of waiting out the bound.
    for (platform::PollNaps naps; m_data->GetState() != kSvcStateThreadUp; naps.Sleep()) {
        if (std::chrono::steady_clock::now() >= until || !m_thread->IsThreadRunning()) return fail();
    }
    platform::ByteWriter w;
    // One unit is kept for the terminating zero: with a payload limit of 256 bytes, at most 127
    // units plus the zero fit.
    const size_t units = std::min<size_t>(mapFolder.size(), kMgrModuleMaxPayload / 2 - 1);
    for (size_t i = 0; i < units; ++i) w.U16(mapFolder[i]);
    w.U16(0);
    if (!CMgrWorkThread::SendThreadMessage(kModuleSVCThreadName, kSvcMsgInit, w.Data().data(),
                                           static_cast<uint32_t>(w.Size()), kPostTimeoutMs))
        return fail();
    return 1;
}

// Ready only; Guiding and Suspended count as not ready, so StartGuidance and this agree.
int CModuleSVC::IsReady() const {
    return IsInitialised() && m_data && m_data->GetState() == kSvcStateReady ? 1 : 0;
}

// Returns 1 once initialised in any state numbered from Ready to Suspended, -2 when the start
// failed, ended or lost its thread, and 0 while the start is still under way.
int CModuleSVC::GetInitState() const {
    if (!m_data) return -2;
    if (IsInitialised()) {
        const int32_t state = m_data->GetState();
        if (state >= kSvcStateReady && state <= kSvcStateSuspended) return 1;
    }
    if (m_startFailed.load(std::memory_order_acquire)) return -2;
    const int32_t state = m_data->GetState();
    if (state == kSvcStateEnded || (m_thread && !m_thread->IsThreadRunning())) return -2;
    return 0;
}

// Returns 1 when there is no thread, when the stop reported 1, or when the thread object was
// dropped.
int CModuleSVC::Stop(uint32_t timeoutMs) {
    if (!m_thread) return 1;
    const int rc = m_thread->StopThread(timeoutMs);
    if (!m_thread->IsThreadRunning()) {
        m_thread.reset();
        // A thread that ended before its stop (a failed start) left its
        // services as they were.
        if (IsInitialised()) Release();
    }
    return rc == 1 || !m_thread ? 1 : 0;
}

// Runs on the worker thread from Run; -1 means no open map or the toll file failed, 0 a later
// service failed, 1 success.
int CModuleSVC::InitServices(const std::u16string& mapFolder) {
    (void)mapFolder;  // the readers come from the open map-data manager
    m_map = CMgrMap::Instance();
    if (!m_map || !m_map->IsOpen()) {
        DebugTrace(1, "[SVC] InitServices: no map\n");
        return -1;
    }
    if (m_toll.Open(u"\\Toll.dat", m_map->TollGates()) != 1) {
        DebugTrace(1, "[SVC] InitServices: Toll.dat fails\n");
        return -1;
    }
    // The collector is given the toll reader opened just above, so the toll file must open first.
    if (m_collect.Init(*m_map, &m_toll) != 1) return 0;
    MgrLock hold(m_dataLock);
    // Guide, voice and trip are set up under m_dataLock, which GuidanceStep holds while it uses
    // them.
    if (m_guide.Init(m_map) != 1 || m_voice.Init() != 1 || m_trip.Init() != 1) return 0;
    // Spoken names: the voice ids of the map's name records.
    m_voice.SetNameVoice(CMgrVoiceService::NameFileVoice(m_map->Names()));
    m_slogan.Init();
    if (m_userPoi.Init(m_poiSource) != 1 || m_userTheme.Init(m_themeSource) != 1 || m_ando.Init() != 1) return 0;
    // m_initialised is stored last, with release order, so a caller that reads it with acquire
    // sees the services already set up.
    m_repeatRequest.store(0, std::memory_order_release);
    m_initialised.store(1, std::memory_order_release);
    return 1;
}

// Always returns 1, which Run's tail needs before it sets Ended; the parts GuidanceStep touches
// are released under m_dataLock.
int CModuleSVC::Release() {
    m_toll.Close();
    m_collect.Reset();
    {
        MgrLock hold(m_dataLock);
        m_voice.Release();
        m_userPoi.Release();
        m_userTheme.Release();
        m_ando.Release();
        // Unbinding the observer drops its pointer into m_active before the services under it go
        // away.
        m_observer.Unbind();
    }
    m_trip.Reset();
    m_initialised.store(0, std::memory_order_release);
    m_repeatRequest.store(0, std::memory_order_release);
    return 1;
}

// ------------------------------------------------------------- gathering

int CModuleSVC::FindGatheringSlot() const {
    // The next slot to fill is the gathered count: with 3 planner results and 1 slot gathered it
    // returns 1; with 3 gathered, or 4 or more, it returns -1.
    MgrConfigModuleRP* planner = MgrConfigModuleRP::Instance();
    if (!planner) return -1;
    // The planner count is read before m_dataLock is taken, so the two locks are not held together
    // here.
    const int results = planner->GetResultCount();
    MgrLock hold(m_dataLock);
    if (m_gatheredCount >= 4) return -1;
    return results > m_gatheredCount ? m_gatheredCount : -1;
}

// Only one gathering runs at a time, guarded by m_gatherFinished; returns -2 when busy or the
// settings are missing, -1 when there is nothing to gather or the post fails, and 1 when the
// request is queued.
int CModuleSVC::DoSimpleGathering() {
    if (!CMgrConfigModuleSVC::Instance()) {
        DebugTrace(1, "DoSimpleGathering() CMgrConfigModuleSVC::Instance() Fail!!\n");
        return -2;
    }
    if (!m_gatherFinished.load(std::memory_order_acquire)) {
        const uint32_t startedMs = m_gatherStartMs.load(std::memory_order_acquire);
        // A running gathering blocks new requests for kGatherBoundMs from its start; after that it
        // is taken as lost.
        if (Now() - startedMs < kGatherBoundMs) {
            DebugTrace(1, "DoSimpleGathering() Gathring Continue Fail!!\n");
            return -2;
        }
        // A gathering that never reported its end does not block forever.
        DebugTrace(1, "[SVC] a gathering started %u ms ago is given up\n", Now() - startedMs);
    }
    // The gathering is claimed before the slot is looked up, and every path that does not post
    // sets the flag back.
    m_gatherFinished.store(0, std::memory_order_release);
    m_gatherStartMs.store(Now(), std::memory_order_release);
    const int slot = FindGatheringSlot();
    if (slot < 0) {
        // Nothing to gather: the flag goes back, or every later request
        // would be refused.
        m_gatherFinished.store(1, std::memory_order_release);
        DebugTrace(1, "DoSimpleGathering() FindGatheringSlot Fail!! ==> Finish:%d\n", 1);
        return -1;
    }
    // Sent as an int32 because Run reads the slot with I32.
    const int32_t slotNumber = slot;
    if (CMgrWorkThread::SendThreadMessage(kModuleSVCThreadName, kSvcMsgGather, &slotNumber, sizeof slotNumber,
                                          kPostTimeoutMs)) {
        DebugTrace(2, "DoSimpleGathering() __SendMessage Success!! : SlotNum:%d ==> Finish:%d\n", slot, 0);
        return 1;
    }
    // The thread never gets the request, so nothing else would set the flag back.
    m_gatherFinished.store(1, std::memory_order_release);
    DebugTrace(1, "DoSimpleGathering() __SendMessage Fail!! ==> Finish:%d\n", 1);
    return -1;
}

// m_collect keeps state across SetRoute, Gather, BuildGuideRoute and Snapshot, and both the worker
// thread and RestoreGuideRoute use it; m_gatherLock keeps that sequence whole. tables may be null
// when only the route data is wanted.
int CModuleSVC::GatherInto(const std::vector<int32_t>& links, const std::vector<int32_t>& traffic,
                           const std::vector<tagSVCROUTEPOINTIN>& points, tagSVCROUTEDATA* out, GuideRoute* tables) {
    MgrLock hold(m_gatherLock);
    if (m_collect.SetRoute(static_cast<int>(links.size()), links.data(), traffic.data(),
                           static_cast<int>(points.size()), points.data()) != 1 ||
        m_collect.Gather() != 1)
        return 0;
    if (tables && m_collect.BuildGuideRoute(tables) != 1) return 0;
    *out = m_collect.Snapshot();
    return 1;
}

// Runs on the worker thread: copies planner result slot under the planner's lock, gathers it,
// stores its tables and records in the settings and its data in m_slots, and sets the finished
// flag on every path, including slot -1.
int CModuleSVC::SimpleGathering(int slot) {
    int ok = 0;
    if (slot >= 0 && slot < 4) {
        std::vector<int32_t> links, traffic, legEnds;
        RouteRequest request;
        MgrConfigModuleRP* planner = MgrConfigModuleRP::Instance();
        if (planner) {
            MgrLock plannerHold(*planner->GetLock());
            if (const RouteResultEntry* e = planner->GetResult(slot)) {
                // The result is copied while the planner lock is held so it cannot change
                // mid-copy; the gathering below works on the copies.
                links.assign(e->links.get(), e->links.get() + e->linkCount);
                if (e->values) traffic.assign(e->values.get(), e->values.get() + e->linkCount);
                legEnds.assign(e->inlineValues, e->inlineValues + std::clamp<int32_t>(e->inlineCount, 0, kRouteResultMaxInline));
            }
            request = DecodeRouteRequest(planner->RouteRequest());
        }
        // A result without per-link values gets zero traffic, and legEnds is padded to the via
        // count so PlannedRoutePoints can read legEnds[k - 1] for every via.
        traffic.resize(links.size(), 0);
        legEnds.resize(static_cast<size_t>(std::clamp<int32_t>(request.points.viaCount, 0, kRouteRequestMaxVia)), 0);
        tagSVCROUTEDATA gathered;
        if (!links.empty()) {
            const std::vector<tagSVCROUTEPOINTIN> points = PlannedRoutePoints(m_map, links, legEnds, request);
            // The guidance settings keep the slot in their own form (the
            // drawing and the saved route read it).
            GuideRoute route;
            ok = GatherInto(links, traffic, points, &gathered, &route);
            if (ok) {
                // These records are what the settings keep for a saved route and what
                // RestoreGuideRoute later checks against the route's links.
                GuideRoutePoint records[kGuideRoutePointMax];
                const int count = std::min<int>(static_cast<int>(points.size()), kGuideRoutePointMax);
                for (int k = 0; k < count; ++k)
                    records[k] = EncodeSvcRoutePoint(points[static_cast<size_t>(k)],
                                                     links[static_cast<size_t>(points[static_cast<size_t>(k)].linkIndex)]);
                if (m_data) m_data->SetSlotRoute(slot, std::move(route), records, count);
            }
        }
        if (ok) {
            MgrLock hold(m_dataLock);
            // A slot gathered again is overwritten, and the count grows only the first time a slot
            // is filled.
            m_slots[slot].data = std::move(gathered);
            if (!m_slots[slot].gathered) {
                m_slots[slot].gathered = 1;
                ++m_gatheredCount;
            }
            m_gatherTickMs.store(Now(), std::memory_order_release);
            DebugTrace(2, "SimpleGathering(%dSlot) Success!! ==> Finish:%d\n", slot, 1);
        } else {
            DebugTrace(1, "SimpleGathering(%dSlot) Fail!! ==> Finish:%d\n", slot, 1);
        }
    }
    // Set on success, failure and a dropped request alike, so DoSimpleGathering accepts the next
    // one.
    m_gatherFinished.store(1, std::memory_order_release);
    return ok ? 1 : -1;
}

int CModuleSVC::GetGatheredSlotCount() const {
    MgrLock hold(m_dataLock);
    return m_gatheredCount;
}

int CModuleSVC::IsSlotGuidable(int slot) const {
    MgrLock hold(m_dataLock);
    // A slot counts only below the gathered count, flagged, and bindable by the position observer.
    if (slot < 0 || slot >= 4 || slot >= m_gatheredCount || !m_slots[slot].gathered) return 0;
    return CMneObserveCurrentPos::CanBind(&m_slots[slot].data) ? 1 : 0;
}

SvcVoiceAnnouncement CModuleSVC::GetLastAnnouncement() const {
    MgrLock hold(m_dataLock);
    return m_voice.LastAnnouncement();
}

// Copies the totals, the per-class toll totals and the first three main roads.
SvcRouteSummary SummarizeRoute(const tagSVCROUTEDATA& route) {
    SvcRouteSummary s;
    s.totalLengthM = route.totalLengthM;
    s.totalTimeS = route.totalTimeS;
    for (int i = 0; i < kTollVehicleClasses; ++i) s.tollTotals[i] = route.tollTotals[i];
    for (int i = 0; i < 3; ++i) s.mainRoads[i] = route.mainRoads[i];
    return s;
}

int CModuleSVC::GetSlotSummary(int slot, SvcRouteSummary* out) const {
    MgrLock hold(m_dataLock);
    if (slot < 0 || slot >= 4 || !m_slots[slot].gathered) return 0;
    if (out) *out = SummarizeRoute(m_slots[slot].data);
    return 1;
}

int CModuleSVC::GetActiveSummary(SvcRouteSummary* out) const {
    MgrLock hold(m_dataLock);
    if (!m_activePresent) return 0;
    if (out) *out = SummarizeRoute(m_active);
    return 1;
}

int CModuleSVC::GetActiveRoute(tagSVCROUTEDATA* out) const {
    MgrLock hold(m_dataLock);
    if (!m_activePresent) return 0;
    if (out) *out = m_active;
    return 1;
}

int CModuleSVC::GetSlotRoute(int slot, tagSVCROUTEDATA* out) const {
    MgrLock hold(m_dataLock);
    if (slot < 0 || slot >= 4 || !m_slots[slot].gathered) return 0;
    if (out) *out = m_slots[slot].data;
    return 1;
}

// ------------------------------------------------------------- control

int CModuleSVC::SetGuideRouteSlot(int slot) {
    // Moves a gathered slot into the active route and binds the observer to it; returns -1 for a
    // slot not gathered or when binding fails.
    std::u16string startName, goalName;
    int32_t routeLengthM = 0;
    MapPoint goal{};
    {
        MgrLock hold(m_dataLock);
        if (slot < 0 || slot >= 4 || slot >= m_gatheredCount || !m_slots[slot].gathered) return -1;
        m_active = std::move(m_slots[slot].data);
        m_slots[slot].data = tagSVCROUTEDATA();
        m_slots[slot].gathered = 0;
        // The slot is emptied and the count drops by one; the other slots keep their data in
        // place.
        --m_gatheredCount;
        m_activePresent = 1;
        m_altAvailable = 0;
        if (m_data) m_data->SetAlternativeHeld(0);
        // The last guide state and the guide's route progress are cleared so the next step does
        // not carry the old route's position or events.
        m_lastState = tagSVCGUIDESTATE();
        m_guide.ResetRoute();
        if (m_observer.Bind(&m_active) != 1) {
            // On a failed bind the moved data stays in m_active but is marked absent, and the slot
            // stays emptied.
            m_activePresent = 0;
            return -1;
        }
        // Names and goal are copied under the lock; the trip is started after it is released.
        if (!m_active.routePoints.empty()) {
            startName = m_active.routePoints.front().text;
            goalName = m_active.routePoints.back().text;
            goal = m_active.routePoints.back().position;
        }
        routeLengthM = m_active.totalLengthM;
    }
    if (m_data) {
        m_data->SelectSlot(slot);
        m_data->ClearGuideStatus();
    }
    m_guideStartMs.store(Now(), std::memory_order_release);
    // A new route to the goal of the running trip (a re-route) does not
    // start the trip again: the report at arrival covers the whole drive
    // against the route planned first.
    m_trip.StartOrContinueTrip(startName, goalName, goal, routeLengthM, CMgrConfigUIInfoCourseCurrent::Instance());
    return 1;
}

int CModuleSVC::StartGuidance() {
    // Only from Ready; the voice is reset so no sentence of an earlier drive is left pending.
    if (!m_data || m_data->GetState() != kSvcStateReady) return -1;
    {
        MgrLock hold(m_dataLock);
        m_voice.Reset();
    }
    m_data->SetState(kSvcStateGuiding);
    m_guideStartMs.store(Now(), std::memory_order_release);
    return 1;
}

int CModuleSVC::StopGuidance() {
    // Only from Guiding, and back to Ready; the active route and slots stay.
    if (!m_data || m_data->GetState() != kSvcStateGuiding) return -1;
    m_data->SetState(kSvcStateReady);
    return 1;
}

int CModuleSVC::SuspendGuidance() {
    if (!m_data) return -2;
    // Already suspended gives -1; no settings, not guiding or no active route gives -2.
    if (m_data->GetState() == kSvcStateSuspended) return -1;
    MgrLock hold(m_dataLock);
    // The state is read again under the lock, together with the active route.
    if (m_data->GetState() != kSvcStateGuiding || !m_activePresent) return -2;
    m_voice.ResetGuidance();
    m_data->SetState(kSvcStateSuspended);
    return 1;
}

int CModuleSVC::ResumeGuidance() {
    if (!m_data || m_data->GetState() != kSvcStateSuspended) return -1;
    // The guide status is cleared before guiding resumes so the first step after it republishes
    // fresh values.
    m_data->ClearGuideStatus();
    {
        MgrLock hold(m_dataLock);
        m_voice.ResetGuidance();
    }
    m_data->SetState(kSvcStateGuiding);
    return 1;
}

void CModuleSVC::ClearGuideRoute() {
    {
        MgrLock hold(m_dataLock);
        m_observer.Unbind();
        m_guide.BindSlot(nullptr, 0);
        m_active = tagSVCROUTEDATA();
        m_activePresent = 0;
        m_altAvailable = 0;
        if (m_data) m_data->SetAlternativeHeld(0);
        m_voice.Reset();
        m_ando.Reset();
        // The cameras of the route that ended are no longer warned of; the
        // next fix looks again.
        m_sectionCamera = tagSVCCAMERASTATE();
        m_overSpeed = 0;
    }
    if (m_data) {
        m_data->ClearGuideData();
        m_data->SetGuideDataPresent(0);
    }
}

void CModuleSVC::ClearRouteSlots() {
    {
        MgrLock hold(m_dataLock);
        for (Slot& s : m_slots) s = Slot();
        m_gatheredCount = 0;
        m_altAvailable = 0;
        if (m_data) m_data->SetAlternativeHeld(0);
    }
    if (m_data) m_data->ClearSlotGuideData();
    ResetRouteTracking();
}

void CModuleSVC::ResetGuideData() {
    // Active route first, then the slots, then the status the settings show.
    ClearGuideRoute();
    ClearRouteSlots();
    if (m_data) m_data->ClearGuideStatus();
}

void CModuleSVC::ResetRouteTracking() {
    {
        MgrLock hold(m_dataLock);
        m_observer.ResetIndex();
        m_lastState = tagSVCGUIDESTATE();
        m_guide.ResetRoute();
    }
    if (m_data) m_data->ResetTrackingState();
}

int CModuleSVC::AttachGuideRoute() {
    // Binds the observer to the current active route again; -1 when there is none or the bind
    // fails.
    MgrLock hold(m_dataLock);
    if (!m_activePresent) return -1;
    return m_observer.Bind(&m_active) == 1 ? 1 : -1;
}

void CModuleSVC::ResetTripInfo(int keepText) {
    // Ends the trip, keeping its text when keepText is non-zero, then clears the tracking state in
    // the settings and in the observer.
    m_trip.EndTrip(keepText != 0);
    if (m_data) m_data->ResetTrackingState();
    MgrLock hold(m_dataLock);
    m_observer.ResetIndex();
}

int CModuleSVC::IsOnRouteLink() {
    // Returns 0 without GPS, settings, a match of status 1 or 2, or an active route; -1 when the
    // matched link is not on the route to return to; otherwise the match status.
    if (!m_gps || !m_data) return 0;
    tagMAPMATCHINFO match;
    m_gps->GetMatchInfo(&match);
    MgrLock hold(m_dataLock);
    if ((match.status != 1 && match.status != 2) || !m_activePresent) return 0;
    // The route to come back to is the alternative (slot 0) once one was
    // gathered, else the active route.
    const tagSVCROUTEDATA& route = m_slots[0].gathered ? m_slots[0].data : m_active;
    if (route.linkIds.empty()) return -1;
    if (std::find(route.linkIds.begin(), route.linkIds.end(), match.linkId) == route.linkIds.end()) return -1;
    return match.status;
}

int EvaluateAlternativeRoute(const tagSVCROUTEDATA& a, const tagSVCROUTEDATA& b, const tagSVCGUIDESTATE& last,
                             SvcAlternative* out) {
    const int na = static_cast<int>(a.linkIds.size()), nb = static_cast<int>(b.linkIds.size());
    // Each route needs one cumulative length per link, since the lengths below are indexed like
    // the link ids.
    if (na == 0 || nb == 0 || a.cumLengthM.size() != a.linkIds.size() || b.cumLengthM.size() != b.linkIds.size())
        return -1;
    // Walk both from the current position to where they part.
    int i = std::clamp(last.linkIndex, 0, na - 1);
    int j = 0;
    while (j < nb && b.linkIds[static_cast<size_t>(j)] != a.linkIds[static_cast<size_t>(i)]) ++j;
    if (j == nb) return -1;
    while (i < na && j < nb && a.linkIds[static_cast<size_t>(i)] == b.linkIds[static_cast<size_t>(j)]) ++i, ++j;
    // The part must fall inside both routes; a route that ends while still shared has no part.
    if (i >= na || j >= nb || i == 0 || j == 0) return -1;
    const int ip = i, jp = j;
    // ... and on to where they meet again.
    std::unordered_map<int32_t, int> ahead;
    // emplace keeps the first index of a link id, so the rejoin point is the earliest one on a.
    for (int k = ip; k < na; ++k) ahead.emplace(a.linkIds[static_cast<size_t>(k)], k);
    int im = -1, jm = -1;
    // The first link of b after the part that a also has ahead of the part is where they meet
    // again.
    for (int k = jp; k < nb && im < 0; ++k) {
        auto it = ahead.find(b.linkIds[static_cast<size_t>(k)]);
        if (it != ahead.end()) im = it->second, jm = k;
    }
    if (im < 0) return -1;

    // Driven length plus the route's origin offset is on the same base as cumLengthM, and partAbs
    // is the cumulative length at the end of the last shared link.
    const int32_t travelAbs = last.travelLengthM + a.originOffsetM;
    const int32_t partAbs = a.cumLengthM[static_cast<size_t>(ip - 1)];
    // The part must lie within kAltPartAheadM ahead of the car, after at least kAltMinDrivenM
    // driven and with more than kAltMinRemainM left.
    if (partAbs - travelAbs > CModuleSVC::kAltPartAheadM) return -1;
    if (last.travelLengthM < CModuleSVC::kAltMinDrivenM) return -1;
    if (last.remainLengthM <= CModuleSVC::kAltMinRemainM) return -1;
    // The alternative may be longer than what is left of the active route
    // by a fifth of it at most.
    const int64_t remainActive = last.remainLengthM;
    const int64_t remainAlt = b.totalLengthM;
    // Rejects when the alternative exceeds the remaining length by more than a fifth: with 10000 m
    // left, 12000 m gives 20000 < 20000, false, and is kept; 12001 m gives 20000 < 20010 and is
    // rejected.
    if (remainActive * 2 < (remainAlt - remainActive) * 10) return -1;

    // The road class is that of b's section at its first diverging link; class 0 is used when the
    // section is not known.
    int32_t partClass = 0;
    if (static_cast<size_t>(jp) < b.section.size()) {
        const size_t s = static_cast<size_t>(b.section[static_cast<size_t>(jp)]);
        if (s < b.sections.size()) partClass = b.sections[s].roadClass;
    }
    // Classes above 15 never give an alternative.
    if (partClass > 15) return -1;
    // l1 and l2 are the detour lengths on a and b from the end of the last shared link to the end
    // of the link before the rejoin.
    const int32_t l1 = a.cumLengthM[static_cast<size_t>(im - 1)] - a.cumLengthM[static_cast<size_t>(ip - 1)];
    const int32_t l2 = b.cumLengthM[static_cast<size_t>(jm - 1)] - b.cumLengthM[static_cast<size_t>(jp - 1)];
    // A short detour pair is dropped: both within the class limit and l2 at least half l1. For
    // class 1 with l1 1800 m and l2 1500 m, both are within 2000 m and 1500 >= 900, so it is
    // rejected; l2 800 m would pass.
    const int32_t limit = partClass == 0 ? 4000 : partClass == 1 ? 2000 : 1000;
    if (l1 <= limit && l2 <= limit && l2 >= l1 / 2) {
        const char* km = partClass == 0 ? "4" : partClass == 1 ? "2" : "1";
        DebugTrace(1, "### 대안경로 얍삽이 제거 : L1(%d m) <= %s Km, L2(%d m) <= %s Km, L2(%d m) >= L1/2(%d m) ###\n", l1,
                   km, l2, km, l2, l1 / 2);
        return -1;
    }
    if (out) {
        out->partIndex = ip;
        out->partLinkId = b.linkIds[static_cast<size_t>(jp)];
        // branchTravelM is the travel length at the part, measured from the route's origin offset
        // like last.travelLengthM.
        out->branchTravelM = partAbs - a.originOffsetM;
        out->l1M = l1;
        out->l2M = l2;
    }
    return 1;
}

int CModuleSVC::CheckAlternativeRoute() {
    // Runs only while guiding, with an active route, a gathered slot 0 and no alternative already
    // held.
    if (!m_data || m_data->GetState() != kSvcStateGuiding) return -1;
    MgrLock hold(m_dataLock);
    if (!m_activePresent || !m_slots[0].gathered || m_altAvailable) return -1;
    SvcAlternative found;
    if (EvaluateAlternativeRoute(m_active, m_slots[0].data, m_lastState, &found) != 1) return -1;
    // The alternative is held once: later calls return -1 until it is cleared, and the part link
    // is kept for CheckAlternativePassed.
    m_altAvailable = 1;
    m_altLinkId = found.partLinkId;
    m_data->SetAlternativeHeld(1, found.branchTravelM);
    m_voice.SetPendingNotice(found.partIndex);
    return 1;
}

// Takes the route data by value and makes it active with the same resets as SetGuideRouteSlot; 0
// when the observer cannot bind it.
int CModuleSVC::AdoptRouteData(tagSVCROUTEDATA data) {
    MgrLock hold(m_dataLock);
    m_active = std::move(data);
    m_activePresent = 1;
    m_altAvailable = 0;
    if (m_data) m_data->SetAlternativeHeld(0);
    m_lastState = tagSVCGUIDESTATE();
    m_guide.ResetRoute();
    if (m_observer.Bind(&m_active) != 1) {
        m_activePresent = 0;
        return 0;
    }
    m_guideStartMs.store(Now(), std::memory_order_release);
    return 1;
}

int CModuleSVC::CheckAlternativePassed() {
    MgrLock hold(m_dataLock);
    // Passed when the last matched link is the part link; link id 0 never counts.
    return m_altAvailable && m_lastMatchedLink != 0 && m_lastMatchedLink == m_altLinkId ? 1 : 0;
}

int CModuleSVC::StampRerouteCheck(int force) {
    // Returns 1 at most once per kRerouteCheckMs unless forced, and a forced call restarts that
    // interval.
    const uint32_t now = Now();
    // Forced: an alternative search starts.
    if (force && m_data) m_data->StampAlternativeSearch(now);
    if (force || now - m_rerouteCheckMs.load(std::memory_order_acquire) >= kRerouteCheckMs) {
        m_rerouteCheckMs.store(now, std::memory_order_release);
        return 1;
    }
    return 0;
}

// Milliseconds since guidance, a route change or ResetProgressTimer last stamped the start.
uint32_t CModuleSVC::GetGuideElapsed() const { return Now() - m_guideStartMs.load(std::memory_order_acquire); }

void CModuleSVC::ResetProgressTimer() { m_guideStartMs.store(Now(), std::memory_order_release); }

void CModuleSVC::SetPendingNotice(int32_t value) {
    MgrLock hold(m_dataLock);
    m_voice.SetPendingNotice(value);
}

void CModuleSVC::PushVoiceId(int32_t id) {
    MgrLock hold(m_dataLock);
    m_voice.PushVoiceId(id);
}

TripRecord CModuleSVC::GetTripRecord() const { return m_trip.Record(); }

void CModuleSVC::SetTripRecord(const TripRecord& record) { m_trip.SetRecord(record); }

TripPanelFigures CModuleSVC::GetTripPanelFigures(int32_t plannedS, int32_t carType) const {
    // Tolls stay zero when no route is active.
    int32_t tolls[kTollVehicleClasses] = {};
    {
        MgrLock hold(m_dataLock);
        if (m_activePresent) std::copy(std::begin(m_active.tollTotals), std::end(m_active.tollTotals), tolls);
    }
    return TripPanelFiguresOf(m_trip.Record(), m_trip.IsActive(), plannedS, tolls, carType);
}

// A source with count 0 falls back to the default; when already initialised both point services
// are set up again with the new sources.
void CModuleSVC::SetUserPointSources(SvcPointSource theme, SvcPointSource poi) {
    MgrLock hold(m_dataLock);
    m_themeSource = theme.count ? std::move(theme) : MyThemePointSource();
    m_poiSource = poi.count ? std::move(poi) : RegDestPointSource();
    if (IsInitialised()) {
        m_userTheme.Init(m_themeSource);
        m_userPoi.Init(m_poiSource);
    }
}

// When set, this lookup replaces the map's address code in RunSmallServices.
void CModuleSVC::SetAreaCodeLookup(std::function<int(const MapPoint&, int32_t*)> lookup) {
    MgrLock hold(m_dataLock);
    m_areaCode = std::move(lookup);
}

// Rebuilds the active route from the settings' selected route and saved point records; routeKind
// and routeWord are not used. Returns 0 when not initialised, on bad arguments, without links,
// when gathering fails or when the selected route changed meanwhile.
int CModuleSVC::RestoreGuideRoute(int pointCount, const GuideRoutePoint* points, int32_t routeKind,
                                  int32_t routeWord) {
    (void)routeKind;
    (void)routeWord;
    if (!IsInitialised() || !m_data || pointCount < 0 || pointCount > kGuideRoutePointMax ||
        (pointCount > 0 && !points))
        return 0;
    std::vector<int32_t> links;
    {
        // The link ids are copied under the settings' lock; the gathering below works on the copy.
        MgrLock hold(*m_data->GetLock());
        const GuideRoute& route = m_data->SelectedRoute();
        if (route.LinkIds()) links.assign(route.LinkIds(), route.LinkIds() + route.linkCount);
    }
    if (links.empty()) return 0;
    // The route points as guidance saved them; a file written otherwise
    // (no records, or records that do not name the route's links) restarts
    // the route at the start of its first link and ends it at the end of
    // its last.
    std::vector<tagSVCROUTEPOINTIN> in;
    // A record must name an in-range link index holding the same link id, with indices not
    // decreasing; one bad record discards them all.
    for (int k = 0; k < pointCount; ++k) {
        const tagSVCROUTEPOINTIN p = DecodeSvcRoutePoint(points[k]);
        platform::ByteReader r(points[k].bytes, sizeof points[k].bytes);
        r.I32();
        const int32_t linkId = r.I32();
        if (p.linkIndex < 0 || p.linkIndex >= static_cast<int32_t>(links.size()) ||
            links[static_cast<size_t>(p.linkIndex)] != linkId || (k > 0 && p.linkIndex < in.back().linkIndex)) {
            in.clear();
            break;
        }
        in.push_back(p);
    }
    // Fewer than two good points: the route runs from the first shape point of the first link to
    // the last shape point of the last link.
    if (in.size() < 2) {
        in.clear();
        std::vector<MapPoint> first, last;
        CMneRoadLineMapFile* lines = m_map ? m_map->RoadLines() : nullptr;
        if (!lines || lines->GetLinkShapeCopy(static_cast<uint32_t>(links.front()), 1, first) != 1 ||
            lines->GetLinkShapeCopy(static_cast<uint32_t>(links.back()), 1, last) != 1 || first.empty() ||
            last.empty())
            return 0;
        in = MakeRoutePoints(*lines, links, {}, {first.front(), last.back()});
        if (in.size() < 2) return 0;
    }
    tagSVCROUTEDATA gathered;
    GuideRoute tables;
    // No traffic is saved with a route, so every link gets zero.
    if (GatherInto(links, std::vector<int32_t>(links.size(), 0), in, &gathered, &tables) != 1) return 0;
    // The file gave the settings' route its link ids only; the drawing, the
    // look-ahead view and the guidance point questions read the rest.
    if (m_data->RefillSelectedRoute(std::move(tables)) != 1) {
        DebugTrace(1, "[SVC] the restored route changed while it was gathered; not taken\n");
        return 0;
    }
    MapPoint goal{};
    {
        MgrLock hold(m_dataLock);
        m_active = std::move(gathered);
        m_activePresent = 1;
        m_altAvailable = 0;
        if (m_data) m_data->SetAlternativeHeld(0);
        m_lastState = tagSVCGUIDESTATE();
        m_guide.ResetRoute();
        if (!m_active.routePoints.empty()) goal = m_active.routePoints.back().position;
    }
    // Both times are stamped after the route becomes active, so the elapsed time counts from the
    // restore.
    m_restoreTickMs.store(Now(), std::memory_order_release);
    m_guideStartMs.store(Now(), std::memory_order_release);
    // The route's trip goes on from what was saved of it, and a new route
    // to the same goal (the car found off the resumed route) goes on with it.
    const int saved = m_trip.Restore(goal);
    const TripRecord trip = m_trip.Record();
    DebugTrace(2, "[SVC] the resumed route's trip goes on from %d m in %d s%s\n", trip.drivenM, trip.drivingS,
               saved ? "" : " (none was saved)");
    return 1;
}

// ------------------------------------------------------------- periodic

int CModuleSVC::UpdatePosition(int voiceAllowed, int newFix) {
    // -1 without GPS settings, -2 without SVC settings.
    if (!CMgrConfigModuleGPS::Instance()) return -1;
    if (!CMgrConfigModuleSVC::Instance()) return -2;
    // A simulated position put in meanwhile is new as well (and its flag
    // does not wait for the route simulation to come back).
    const int simulated = TakeNewMatchData();
    return GuidanceStep(voiceAllowed, 1, newFix == 1 || simulated ? 1 : 0);
}

int CModuleSVC::UpdatePositionSimple(int voiceAllowed) {
    if (!CMgrConfigModuleGPS::Instance()) return -1;
    if (!CMgrConfigModuleSVC::Instance()) return -2;
    // New fix here comes only from the GPS's new-data flag.
    return GuidanceStep(voiceAllowed, 1, TakeNewMatchData());
}

int CModuleSVC::UpdateGuidance(int withVoice) { return GuidanceStep(withVoice, 1, TakeNewMatchData()); }

// voiceDecision 0: no sentence is picked, and a new fix clears any pending voice.
int CModuleSVC::UpdateGuidanceStatus() { return GuidanceStep(0, 0, TakeNewMatchData()); }

int CModuleSVC::TakeNewMatchData() {
    // Falls back to the singleton when Start has not stored the GPS settings.
    CMgrConfigModuleGPS* gps = m_gps ? m_gps : CMgrConfigModuleGPS::Instance();
    return gps && gps->TakeNewMatchData() ? 1 : 0;
}

// Called from GuidanceStep under m_dataLock, once per new fix, for cameras, area slogans, user
// points and the trip.
void CModuleSVC::RunSmallServices(const tagMAPMATCHINFO& match, const GpsFixRecord& fix, int guiding,
                                  tagSVCGUIDESTATE& state) {
    // Cameras on the guided route's links while the car follows the route;
    // off it (or without a route) those of the road ahead of the car, so a
    // camera of the route on another road is not warned of.
    const bool offRoute = state.matchState == kSvcMatchOffReroute || state.matchState == kSvcMatchOffNoReroute;
    const bool onRoute = guiding && !offRoute && m_activePresent && !m_active.linkIds.empty();
    int overSpeed = 0;
    // Cleared before each update so a camera of an earlier fix is not kept when Update reports
    // nothing.
    m_sectionCamera = tagSVCCAMERASTATE();
    const int cameras = m_ando.Update(match, onRoute ? m_active.linkIds.data() : nullptr,
                                      onRoute ? static_cast<int>(m_active.linkIds.size()) : 0, fix.speedKmh,
                                      &m_sectionCamera, &overSpeed);
    // The overspeed value counts only when the camera update returned 1.
    m_overSpeed = cameras == 1 ? overSpeed : 0;
    if (cameras == 1 &&
        m_sectionCamera.announce) {
        SvcCameraEvent e;
        e.announce = 1;
        e.secondCamera = m_sectionCamera.secondCamera;
        e.cameraId = m_sectionCamera.camera.id;
        e.kind = m_sectionCamera.camera.kind;
        e.speedLimitKmh = m_sectionCamera.camera.speedLimitKmh;
        e.warningType = m_sectionCamera.camera.warningType;
        e.stage = m_sectionCamera.camera.stage;
        e.distanceM = m_sectionCamera.camera.distanceM;
        e.secondKind = m_sectionCamera.behind.kind;
        e.secondLimitKmh = m_sectionCamera.behind.speedLimitKmh;
        m_voice.SetCameraEvent(e);
    }
    int32_t area = 0;
    const MapPoint at{match.x, match.y};
    // The set lookup wins; otherwise the map's address code is used, written through the same
    // int32.
    const int haveArea = m_areaCode ? m_areaCode(at, &area)
                                    : (m_map ? m_map->GetAddressCode(at, reinterpret_cast<uint32_t*>(&area)) : 0);
    if (haveArea == 1) {
        // A non-zero slogan id is handed to the voice.
        if (const int32_t slogan = m_slogan.Check(area, match.x, match.y, match.time)) m_voice.SetAreaSlogan(slogan);
    }
    int32_t id = 0;
    if (m_userPoi.Check(match.x, match.y, &id) == 1) m_voice.SetUserPoint(id);
    if (m_userTheme.Check(match.x, match.y, &id) == 1) m_voice.SetUserTheme(id);

    TripUpdate u;
    u.position = at;
    u.fixTimeS = match.time;
    // Packed as decimal digits: year Y, month 3, day 5 gives Y*10000 + 305, and 14:07:09 gives
    // 140709.
    u.date = fix.year * 10000 + fix.month * 100 + fix.day;
    u.time = fix.hour * 10000 + fix.minute * 100 + fix.second;
    u.speedKmh = fix.speedKmh;
    u.remainingS = state.remainTimeS;
    m_trip.Update(u);
}

// One guidance tick: under m_dataLock it observes the matched position, updates the guide state,
// runs the small services on a new fix and picks the voice; after the lock it publishes the
// results. Returns -2 without settings, -1 without GPS, services or a fix or when the guide update
// fails, otherwise 1 for a new fix and -1 for none.
int CModuleSVC::GuidanceStep(int withVoice, int voiceDecision, int newFix) {
    CMgrConfigModuleGPS* gps = m_gps ? m_gps : CMgrConfigModuleGPS::Instance();
    CMgrConfigModuleSVC* data = m_data ? m_data : CMgrConfigModuleSVC::Instance();
    if (!data) return -2;
    if (!gps || !IsInitialised() || !gps->IsFixReceived()) return -1;
    tagMAPMATCHINFO match;
    gps->GetMatchInfo(&match);
    GpsFixRecord fix;
    gps->GetFix(&fix);
    const int32_t moduleState = data->GetState();

    tagSVCGUIDESTATE state;
    tagSVCSENTENCE sentence;
    tagSVCCAMERASTATE cameraState;
    int overSpeed = 0;
    bool haveSentence = false;
    bool clearVoice = false;
    {
        MgrLock hold(m_dataLock);
        SvcObserveInput in;
        in.speedKmh = fix.speedKmh;
        // A suspended module is observed as paused.
        in.paused = moduleState == kSvcStateSuspended ? 1 : 0;
        // The previous tick's events go into the observation of this one.
        in.eventCount = m_lastState.eventCount;
        for (int k = 0; k < 2; ++k) {
            in.eventCode[k] = m_lastState.eventCode[k];
            in.eventDistanceM[k] = m_lastState.eventDistanceM[k];
        }
        SvcObserveResult at;
        int32_t linkLength = 0, linkTime = 0;
        const int matchState = m_observer.Observe(match, in, &at, &linkLength, &linkTime);
        // The guide is rebound on every tick because the active route can change between ticks.
        m_guide.BindSlot(m_activePresent ? &m_active : nullptr, m_activePresent);
        // A failed update leaves before anything is published or m_lastState changes.
        if (m_guide.Update(matchState, match, linkLength, linkTime, at, &state) != 1) return -1;
        m_lastMatchedLink = match.linkId;
        // The position is followed on every tick; a fix is counted, checked
        // and spoken about once.
        if (newFix)
            RunSmallServices(match, fix, moduleState == kSvcStateGuiding || moduleState == kSvcStateSuspended, state);

        m_voice.BindRoute(m_activePresent ? &m_active : nullptr);
        m_voice.SetDriveInfo(fix.speedKmh, in.paused);
        // Between fixes the sentence handed over last stays for the shell
        // to play.
        if (newFix && voiceDecision) {
            // States other than on route, no route and arrived stay quiet once the voice is idle,
            // and the pending voice is cleared.
            const bool kindQuiet = state.matchState != kSvcMatchOnRoute && state.matchState != kSvcMatchNoRoute &&
                                   state.matchState != kSvcMatchArrived;
            if (!withVoice || (kindQuiet && m_voice.IsIdle())) {
                clearVoice = true;
            } else if (m_repeatRequest.exchange(0, std::memory_order_acq_rel)) {
                haveSentence = m_voice.RepeatGuide(state, &sentence) == 1;
            } else {
                haveSentence = m_voice.NextAnnouncement(state, &sentence) == 1;
            }
        } else if (newFix) {
            clearVoice = true;
        }
        // Saved for the next tick's events and for EvaluateAlternativeRoute.
        m_lastState = state;
        cameraState = m_sectionCamera;
        overSpeed = m_overSpeed;
    }
    // Published after the lock is released, from the copies taken under it.
    data->StoreCameraState(cameraState, overSpeed);
    if (clearVoice) data->ClearPendingVoice();
    if (haveSentence) data->SetPendingVoice(sentence.ids, sentence.count);
    // For no match and off route without re-route only the kind is stored; other states store the
    // full guide state.
    if (state.matchState == kSvcMatchNone || state.matchState == kSvcMatchOffNoReroute)
        data->StoreGuideStateKind(state.matchState);
    else
        data->StoreGuideState(state);
    return newFix ? 1 : -1;
}
